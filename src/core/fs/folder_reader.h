#pragma once

#ifdef _WIN32
#include "core/fs/folder_reader_win32.h"
#else

#include "core/fs/dir_handle.h"
#include "core/fs/file_error.h"
#include "core/fs/file_rules.h"
#include "core/fs/native_file.h"

#include <cerrno>
#include <dirent.h>
#include <filesystem>
#include <optional>
#include <string_view>
#include <sys/stat.h>

namespace vexilo {

class PseudoFileSystems;

// What a folder read hands over for each entry.
using FolderEntry = dirent;

// What a folder entry leads to, links followed: the S_IFMT bits of its type,
// or the errno value of the stat that failed (ENOENT behind a link: a broken
// link).
struct EntryType {
    mode_t type = 0;
    bool isLink = false;
    int error = 0;

    bool isRegular() const noexcept { return error == 0 && type == S_IFREG; }
    bool isFolder() const noexcept { return error == 0 && type == S_IFDIR; }
    // Why it cannot be looked at: the stat's reason, or a broken link; none
    // when it could.
    std::error_code failure() const noexcept;
    // Why it is no regular file, when it could be looked at.
    FileRefusal refusal() const noexcept { return refusalForType(type); }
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

    // The entry's name as the folder holds it.
    static std::string_view nameOf(const dirent& entry) noexcept { return entry.d_name; }
    EntryType typeOf(const dirent& entry) const noexcept { return entryType(descriptor(), entry); }
    // Hidden entries are the dot files.
    static bool isHidden(const dirent& entry) noexcept { return isHiddenName(entry.d_name); }
    // Which folder this is; none when that cannot be asked.
    std::optional<FileIdentity> identity() const;
    // True when the folder lies on a kernel file system (pseudo_file_systems.h).
    bool onPseudoFileSystem(PseudoFileSystems& pseudoFileSystems) const;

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

#endif
