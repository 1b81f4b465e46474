#pragma once

#include "core/fs/dir_handle.h"
#include "core/fs/file_error.h"

#include <cerrno>
#include <dirent.h>
#include <filesystem>
#include <string_view>
#include <sys/stat.h>

namespace vexilo {

// What a folder entry leads to, links followed: the S_IFMT bits of its type,
// or the errno value of the stat that failed (ENOENT behind a link: a broken
// link).
struct EntryType {
    mode_t type = 0;
    bool isLink = false;
    int error = 0;

    bool isRegular() const noexcept { return error == 0 && type == S_IFREG; }
    bool isFolder() const noexcept { return error == 0 && type == S_IFDIR; }
};

// The entry's own type says most; links, and file systems that give no type,
// cost one stat (which follows the link). Nothing is opened.
EntryType entryType(int folderFd, const dirent& entry) noexcept;

// A folder open for reading its entries, closed with the object. The one
// folder reader of the listing and of vexilo-swap's walk.
class FolderReader {
public:
    // Opens the folder (a link to one is followed) without blocking; the
    // system's reason when it cannot be.
    static FileResult<FolderReader> open(const std::filesystem::path& folder);

    int descriptor() const noexcept { return ::dirfd(dir_.get()); }

    // Calls take(entry) for every entry but "." and "..", in the folder's own
    // order; the system's reason when reading fails part way.
    template <typename Take>
    FileResult<void> forEachEntry(Take take)
    {
        for (;;) {
            // readdir reports a failed read only through errno, and `take` may
            // leave errno set, so it is cleared before every call.
            errno = 0;
            const dirent* entry = ::readdir(dir_.get());
            if (!entry) {
                if (errno != 0)
                    return systemError(errno, path_, FileStep::Read);
                return {};
            }
            const std::string_view name(entry->d_name);
            if (name != "." && name != "..")
                take(*entry);
        }
    }

private:
    FolderReader(DirHandle dir, std::filesystem::path path) noexcept : dir_(std::move(dir)), path_(std::move(path)) {}

    DirHandle dir_;
    std::filesystem::path path_;
};

} // namespace vexilo
