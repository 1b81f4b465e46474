// The Windows side of thumbnails.h. Windows keeps the thumbnails Explorer
// shows in a cache database of its own (thumbcache_*.db), one file for many
// pictures, owned by the shell; it is no folder of one file per thumbnail
// that other programs share and may clear. So no thumbnail is ever found or
// removed here, and Windows' caches are never touched (README, "Windows").

#include "core/hiding/thumbnails.h"

namespace vexilo {

std::optional<std::filesystem::path> sharedThumbnailFolder(const char*, const char*)
{
    return std::nullopt;
}

std::optional<std::filesystem::path> sharedThumbnailFolder()
{
    return std::nullopt;
}

ThumbnailSweep ThumbnailCache::find(const std::filesystem::path&)
{
    return {};
}

ThumbnailSweep ThumbnailCache::remove(const std::filesystem::path&)
{
    return {};
}

} // namespace vexilo
