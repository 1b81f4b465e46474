/*
 * Points XDG_CACHE_HOME at a scratch folder and works out where a file's thumbnails would lie in
 * it. The file name comes from the file's URI and is the same in each thumbnail folder, so one
 * file gives six paths, in the order of folders(). The variable belongs to the whole process, so
 * two of these objects must be destroyed in the reverse order of their making.
 */
#include "support/thumbnail_cache.h"

#include "core/hiding/thumbnails.h"
#include "support/file_bytes.h"

#include <algorithm>
#include <cstdlib>

namespace vexilo::test {

namespace fs = std::filesystem;

ScratchThumbnailCache::ScratchThumbnailCache()
{
    // Copied, since setenv may invalidate the pointer getenv gave. An unset variable leaves
    // previous_ empty, and the destructor then unsets it again.
    if (const char* value = std::getenv("XDG_CACHE_HOME"))
        previous_ = value;
    ::setenv("XDG_CACHE_HOME", scratch_.path().c_str(), 1);
    for (const std::string& folder : folders())
        fs::create_directories(root() / folder);
}

ScratchThumbnailCache::~ScratchThumbnailCache()
{
    if (previous_)
        ::setenv("XDG_CACHE_HOME", previous_->c_str(), 1);
    else
        ::unsetenv("XDG_CACHE_HOME");
}

const std::vector<std::string>& ScratchThumbnailCache::folders()
{
    static const std::vector<std::string> all{"normal",   "large", "x-large", "xx-large", "fail/gnome-thumbnail-factory",
                                              "fail/other-viewer"};
    return all;
}

std::vector<fs::path> ScratchThumbnailCache::thumbnailsOf(const fs::path& file) const
{
    // canonical() throws when the file does not exist.
    return thumbnailsNamed(fs::canonical(file));
}

std::vector<fs::path> ScratchThumbnailCache::thumbnailsNamed(const fs::path& absolutePath) const
{
    const std::string name = thumbnailFileName(fileUri(absolutePath.native()));
    std::vector<fs::path> thumbnails;
    for (const std::string& folder : folders())
        thumbnails.push_back(root() / folder / name);
    return thumbnails;
}

namespace {

std::vector<fs::path> planted(std::vector<fs::path> thumbnails)
{
    for (const fs::path& thumbnail : thumbnails)
        writeFile(thumbnail, "\x89PNG thumbnail");
    return thumbnails;
}

} // namespace

std::vector<fs::path> ScratchThumbnailCache::plant(const fs::path& file) const
{
    return planted(thumbnailsOf(file));
}

std::vector<fs::path> ScratchThumbnailCache::plantNamed(const fs::path& absolutePath) const
{
    return planted(thumbnailsNamed(absolutePath));
}

bool allExist(const std::vector<fs::path>& paths)
{
    // symlink_status does not follow links, so a dangling link counts as existing. An empty list
    // gives true here and in noneExist().
    return std::all_of(paths.begin(), paths.end(), [](const fs::path& path) { return fs::exists(fs::symlink_status(path)); });
}

bool noneExist(const std::vector<fs::path>& paths)
{
    return std::none_of(paths.begin(), paths.end(), [](const fs::path& path) { return fs::exists(fs::symlink_status(path)); });
}

} // namespace vexilo::test
