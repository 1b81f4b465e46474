#include "scrambler/batch.h"

#include "scrambler/header_swap.h"

namespace vexilo {

BatchResult toggleFiles(const std::vector<std::filesystem::path>& files)
{
    BatchResult result;
    for (const auto& path : files) {
        // No separate existence check: toggleHeader already refuses missing and
        // non-regular files on the descriptor it opens (without blocking), and
        // a second path lookup per file costs about a fifth of the batch.
        if (toggleHeader(path) != ToggleOutcome::Done) {
            result.stoppedAt = path;
            return result;
        }
        ++result.toggled;
    }
    return result;
}

} // namespace vexilo
