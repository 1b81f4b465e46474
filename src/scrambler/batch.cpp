#include "scrambler/batch.h"

#include "files/file_rules.h"
#include "scrambler/header_swap.h"

namespace vexilo {

BatchResult toggleFiles(const std::vector<std::filesystem::path>& files)
{
    BatchResult result;
    for (const auto& path : files) {
        if (!fileExists(path) || toggleHeader(path) != ToggleOutcome::Done) {
            result.stoppedAt = path;
            return result;
        }
        ++result.toggled;
    }
    return result;
}

} // namespace vexilo
