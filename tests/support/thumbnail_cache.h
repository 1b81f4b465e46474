#pragma once

#include "support/scratch_folder.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vexilo::test {

// A shared thumbnail cache of the test's own: XDG_CACHE_HOME points into a
// scratch folder while it lives, and back to what it was afterwards.
class ScratchThumbnailCache {
public:
    ScratchThumbnailCache();
    ~ScratchThumbnailCache();
    ScratchThumbnailCache(const ScratchThumbnailCache&) = delete;
    ScratchThumbnailCache& operator=(const ScratchThumbnailCache&) = delete;

    // The thumbnail folders: every size and two programs' "fail" folders.
    static const std::vector<std::string>& folders();

    // Where the file's thumbnails go, one per folder, as a program names it
    // that resolved its links (the file must exist).
    std::vector<std::filesystem::path> thumbnailsOf(const std::filesystem::path& file) const;
    // The same for a program that was shown the file by this absolute path,
    // links and all (a file manager that browsed a link to a folder).
    std::vector<std::filesystem::path> thumbnailsNamed(const std::filesystem::path& absolutePath) const;
    // Puts a small thumbnail of the file in every folder; returns them.
    std::vector<std::filesystem::path> plant(const std::filesystem::path& file) const;
    std::vector<std::filesystem::path> plantNamed(const std::filesystem::path& absolutePath) const;
    // The cache's "thumbnails" folder.
    std::filesystem::path root() const { return scratch_ / "thumbnails"; }

private:
    ScratchFolder scratch_;
    std::optional<std::string> previous_;
};

// Whether every one, or none, of these paths names something now.
bool allExist(const std::vector<std::filesystem::path>& paths);
bool noneExist(const std::vector<std::filesystem::path>& paths);

} // namespace vexilo::test
