#include "core/scramble/batch.h"

#include "core/scramble/scrambler.h"

#include <algorithm>
#include <iterator>

namespace vexilo {

FileResult<void> toggleHeader(const std::filesystem::path& path)
{
    SwapOutcome outcome = Scrambler().swap(path);
    if (outcome.kind == SwapOutcome::Kind::Failed)
        return std::move(*outcome.error);
    return {};
}

BatchResult toggleFiles(const std::vector<std::filesystem::path>& files, ThumbnailCache& thumbnails,
                        const BeforeFile& beforeFile)
{
    BatchResult result;
    Scrambler scrambler;
    scrambler.reserve(files.size());
    for (const auto& path : files) {
        if (beforeFile && !beforeFile(result.handled, path)) {
            result.stopped = true;
            return result;
        }
        SwapOutcome outcome = scrambler.swap(path);
        if (outcome.kind == SwapOutcome::Kind::Failed) {
            result.failure = std::move(outcome.error);
            return result;
        }
        // Each name that led to the toggled file may name thumbnails of it,
        // also one reaching it again (the batch stops at a file not toggled).
        if (outcome.kind == SwapOutcome::Kind::Changed || outcome.kind == SwapOutcome::Kind::AlreadyDone) {
            ThumbnailSweep sweep = thumbnails.remove(path);
            std::move(sweep.failures.begin(), sweep.failures.end(), std::back_inserter(result.thumbnailFailures));
        }
        ++result.handled;
    }
    return result;
}

BatchResult toggleFiles(const std::vector<std::filesystem::path>& files)
{
    return toggleFiles(files, BeforeFile());
}

BatchResult toggleFiles(const std::vector<std::filesystem::path>& files, const BeforeFile& beforeFile)
{
    ThumbnailCache thumbnails;
    return toggleFiles(files, thumbnails, beforeFile);
}

} // namespace vexilo
