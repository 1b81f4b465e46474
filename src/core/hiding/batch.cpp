#include "core/hiding/batch.h"

#include "core/hiding/hider.h"

#include <algorithm>
#include <iterator>

namespace vexilo {

FileResult<void> hideOrShowHeader(const std::filesystem::path& path)
{
    HideOutcome outcome = Hider().hideOrShow(path);
    if (outcome.kind == HideOutcome::Kind::Failed)
        return std::move(*outcome.error);
    return {};
}

BatchResult hideOrShowFiles(const std::vector<std::filesystem::path>& files, ThumbnailCache& thumbnails,
                        const BeforeFile& beforeFile)
{
    BatchResult result;
    Hider hider;
    hider.reserve(files.size());
    for (const auto& path : files) {
        if (beforeFile && !beforeFile(result.handled, path)) {
            result.stopped = true;
            return result;
        }
        HideOutcome outcome = hider.hideOrShow(path);
        if (outcome.kind == HideOutcome::Kind::Failed) {
            result.failure = std::move(outcome.error);
            return result;
        }
        // Each name that led to the changed file may name thumbnails of it,
        // also one reaching it again (the batch stops at a file not changed).
        if (outcome.kind == HideOutcome::Kind::Changed || outcome.kind == HideOutcome::Kind::AlreadyDone) {
            ThumbnailSweep sweep = thumbnails.remove(path);
            std::move(sweep.failures.begin(), sweep.failures.end(), std::back_inserter(result.thumbnailFailures));
        }
        ++result.handled;
    }
    return result;
}

BatchResult hideOrShowFiles(const std::vector<std::filesystem::path>& files)
{
    return hideOrShowFiles(files, BeforeFile());
}

BatchResult hideOrShowFiles(const std::vector<std::filesystem::path>& files, const BeforeFile& beforeFile)
{
    ThumbnailCache thumbnails;
    return hideOrShowFiles(files, thumbnails, beforeFile);
}

} // namespace vexilo
