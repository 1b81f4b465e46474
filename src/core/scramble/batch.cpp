#include "core/scramble/batch.h"

#include "core/scramble/scrambler.h"

namespace vexilo {

FileResult<void> toggleHeader(const std::filesystem::path& path)
{
    SwapOutcome outcome = Scrambler().swap(path);
    if (outcome.kind == SwapOutcome::Kind::Failed)
        return std::move(*outcome.error);
    return {};
}

BatchResult toggleFiles(const std::vector<std::filesystem::path>& files)
{
    BatchResult result;
    Scrambler scrambler;
    scrambler.reserve(files.size());
    for (const auto& path : files) {
        SwapOutcome outcome = scrambler.swap(path);
        if (outcome.kind == SwapOutcome::Kind::Failed) {
            result.failure = std::move(outcome.error);
            return result;
        }
        ++result.handled;
    }
    return result;
}

} // namespace vexilo
