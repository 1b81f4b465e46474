#pragma once

// The Windows side of folder_reader.h (included from there).

#include "core/fs/file_error.h"
#include "core/fs/native_file.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace vexilo {

class PseudoFileSystems;

// One entry of a folder as Windows lists it.
struct FolderEntry {
    std::wstring_view name;
    unsigned long attributes = 0; // FILE_ATTRIBUTE_*
    unsigned long reparseTag = 0; // IO_REPARSE_TAG_*, for a reparse point
};

// What a folder entry is. A link or junction to a folder is a folder that is
// a link; a link to a file is taken as a file, and judged when it is opened.
struct EntryType {
    enum class Kind { Regular, Folder } kind = Kind::Regular;
    bool isLink = false;

    bool isRegular() const noexcept { return kind == Kind::Regular; }
    bool isFolder() const noexcept { return kind == Kind::Folder; }
    // A listed entry could always be looked at.
    std::error_code failure() const noexcept { return {}; }
    FileRefusal refusal() const noexcept { return FileRefusal::NotRegular; }
};

// A folder open for reading its entries (FindFirstFileExW over its "\\?\"
// name), closed with the object.
class FolderReader {
public:
    // Opens the folder (a link or junction to one is followed); the system's
    // reason when it cannot be.
    static FileResult<FolderReader> open(const std::filesystem::path& folder);
    FolderReader(FolderReader&&) noexcept;
    FolderReader& operator=(FolderReader&&) noexcept;
    ~FolderReader();

    static std::wstring_view nameOf(const FolderEntry& entry) noexcept { return entry.name; }
    EntryType typeOf(const FolderEntry& entry) const noexcept;
    // Hidden entries are those with the hidden attribute, and the dot files.
    static bool isHidden(const FolderEntry& entry) noexcept;
    // Which folder this is; none when that cannot be asked.
    std::optional<FileIdentity> identity() const;
    // Windows has no kernel file systems of settings and counters.
    bool onPseudoFileSystem(PseudoFileSystems&) const noexcept { return false; }

    // Calls take(entry) for every entry but "." and "..", in the folder's own
    // order; the system's reason when reading fails part way.
    template <typename Take>
    FileResult<void> forEachEntry(Take take)
    {
        for (;;) {
            FileResult<bool> more = next();
            if (!more)
                return more.error();
            if (!*more)
                return {};
            const FolderEntry entry = current();
            if (entry.name != L"." && entry.name != L"..")
                take(entry);
        }
    }

private:
    struct FindCloser {
        void operator()(void* find) const noexcept;
    };
    struct Found;

    FolderReader(void* find, std::unique_ptr<Found> found, std::filesystem::path path) noexcept;

    // Moves to the next entry: false at the end.
    FileResult<bool> next();
    FolderEntry current() const noexcept;

    std::unique_ptr<void, FindCloser> find_;
    std::unique_ptr<Found> found_; // the entry last found
    bool firstTaken_ = false;      // the one FindFirstFileExW found is handed over first
    std::filesystem::path path_;
};

} // namespace vexilo
