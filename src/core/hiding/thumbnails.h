#pragma once

#include "core/hiding/md5.h"
#include "core/hiding/resolved_paths.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace vexilo {

// Picture viewers and file managers keep thumbnails of the pictures they
// showed in a cache every program of the user shares (the freedesktop
// thumbnail cache). A hidden picture's thumbnail would still show it, so a
// file whose header is rewritten loses its thumbnails there.

// The URI the desktop names a local file by: "file://" and the absolute
// path, with every byte outside A-Z a-z 0-9 -._~ !$&'()*+,=:@/ written %XX.
// Bytes are encoded as they are, UTF-8 or not.
std::string fileUri(std::string_view absolutePath);

// The name of a thumbnail of the file with that URI: the URI's MD5 in hex,
// then ".png".
std::string thumbnailFileName(std::string_view uri);

// A path as the desktop names a file it was shown by that path: made
// absolute against `currentFolder`, "." and ".." taken away and repeated
// slashes made one, without resolving any link (as GLib does; two leading
// slashes stay two).
std::string absoluteName(std::string_view path, std::string_view currentFolder);

// The shared cache: $XDG_CACHE_HOME/thumbnails, or $HOME/.cache/thumbnails
// when that is unset or not an absolute path; none without an absolute home.
std::optional<std::filesystem::path> sharedThumbnailFolder(const char* xdgCacheHome, const char* home);
std::optional<std::filesystem::path> sharedThumbnailFolder();

struct ThumbnailFailure {
    enum class Step {
        ReadFolder, // a folder of the cache could not be read
        Remove,     // a thumbnail could not be removed
    };
    Step step = Step::Remove;
    std::filesystem::path path; // the thumbnail, or the folder
    std::error_code error;
};

// What one look into the cache for one file found, or removed.
struct ThumbnailSweep {
    std::vector<std::filesystem::path> thumbnails;
    std::vector<ThumbnailFailure> failures;
};

// The thumbnails of files in the shared cache, over one batch. The cache's
// folders (every size, and every program's "fail" folder) are read once, on
// the first file asked about, and their names kept; a file whose thumbnail
// is not there costs no system call for it. With no thumbnail at all a file
// costs nothing more.
//
// A program names a file by the path it was shown: a file manager that
// browsed a link to a folder keeps its thumbnails under the link's path,
// another program under the path with every link resolved. So a name asked
// about stands for both: the name as given, made absolute, and the path it
// resolves to. Other names of the file (another link, a hard link elsewhere)
// are not known here. A thumbnail removed already is no failure.
class ThumbnailCache {
public:
    explicit ThumbnailCache(std::optional<std::filesystem::path> root = sharedThumbnailFolder())
        : root_(std::move(root)) {}

    // The file's thumbnails now in the cache, touching none. A folder that
    // could not be read is a failure of the first call.
    ThumbnailSweep find(const std::filesystem::path& file);
    // Removes them. A thumbnail gone already is no failure.
    ThumbnailSweep remove(const std::filesystem::path& file);

private:
    // A thumbnail in the cache: its name's digest, as two numbers that
    // compare faster than the bytes, and the folder it is in.
    struct Entry {
        std::uint64_t high;
        std::uint64_t low;
        std::uint32_t folder;
        static Entry of(const Md5Digest& digest, std::uint32_t folder);
        bool sameDigest(const Entry& other) const noexcept { return high == other.high && low == other.low; }
        // Never 0, which marks an empty slot.
        std::uint32_t fingerprint() const noexcept { return static_cast<std::uint32_t>(high >> 32) | 1u; }
    };

    void loadOnce(ThumbnailSweep& sweep);
    static bool isReachableFolder(const std::filesystem::path& folder, ThumbnailSweep& sweep);
    void readFolder(const std::filesystem::path& folder, ThumbnailSweep& sweep);
    void readFailFolders(ThumbnailSweep& sweep);
    // The file's thumbnails the cache holds: under the name as given, then
    // under the resolved path, each in the order the folders were read.
    std::vector<std::filesystem::path> thumbnailsOf(const std::filesystem::path& file, ThumbnailSweep& sweep);
    void addPathsOf(const Md5Digest& digest, std::vector<std::filesystem::path>& paths) const;
    const std::string& currentFolder();
    std::vector<std::uint32_t> foldersHolding(const Md5Digest& digest) const;
    void fillTable();

    std::optional<std::filesystem::path> root_;
    bool loaded_ = false;
    std::vector<std::filesystem::path> folders_; // Entry::folder points here
    std::vector<Entry> entries_;                 // every thumbnail read
    // The table over them; see fillTable().
    std::vector<std::uint32_t> fingerprints_;
    std::vector<std::uint32_t> entryAt_;
    ResolvedPaths resolvedPaths_;
    std::optional<std::string> currentFolder_; // asked once, for the first relative name
};

} // namespace vexilo
