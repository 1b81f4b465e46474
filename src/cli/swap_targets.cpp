#include "cli/swap_targets.h"

#include "core/fs/folder_reader.h"
#include "core/fs/file_error.h"
#include "core/fs/file_rules.h"
#include "core/fs/pseudo_file_systems.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <optional>
#include <sys/stat.h>
#include <vector>

namespace vexilo::swap {

namespace fs = std::filesystem;

namespace {

FileError refusal(FileRefusal why, const fs::path& path)
{
    return {make_error_code(why), path, FileStep::Open};
}

// The folder itself, with the system's reason as the cause.
FileError folderNotRead(const FileError& error)
{
    return {make_error_code(FileRefusal::FolderNotRead), error.path, FileStep::Open, error.code};
}

enum class EntryKind { Regular, Folder, LinkToFolder, Refused };

struct Entry {
    std::string name;
    EntryKind kind = EntryKind::Refused;
    // With Refused: why, as an error code about the entry.
    std::error_code reason = {};
};

Entry classify(int folderFd, const dirent& entry)
{
    const EntryType type = entryType(folderFd, entry);
    Entry e{entry.d_name, EntryKind::Refused, {}};
    if (type.error != 0)
        e.reason = type.isLink && type.error == ENOENT ? make_error_code(FileRefusal::BrokenLink)
                                                       : std::error_code(type.error, std::generic_category());
    else if (type.isRegular())
        e.kind = EntryKind::Regular;
    else if (type.isFolder())
        e.kind = type.isLink ? EntryKind::LinkToFolder : EntryKind::Folder;
    else
        e.reason = make_error_code(refusalForType(type.type));
    return e;
}

class Walker {
public:
    Walker(const WalkOptions& options, PseudoFileSystems& pseudo, const FileVisitor& visit,
           const RefusalVisitor& refuse)
        : options_(options), pseudo_(pseudo), visit_(visit), refuse_(refuse) {}

    void named(const fs::path& path)
    {
        if (visit_(path) != Visit::IsFolder)
            return;
        if (!options_.recursive) {
            refuse_(refusal(FileRefusal::Folder, path));
            return;
        }
        // Named on purpose, so a kernel folder is said to be refused; inside a
        // walk such mounts are passed over quietly.
        walk(path, true);
    }

private:
    // The folder's entries, sorted by name; none when the folder is not to be
    // walked (it cannot be read, or is a kernel file system). The folder is
    // closed again on return: one descriptor per level is enough, and it is
    // not needed while recursing.
    std::optional<std::vector<Entry>> entriesOf(const fs::path& folder, bool named)
    {
        FileResult<FolderReader> reader = FolderReader::open(folder);
        if (!reader) {
            refuse_(folderNotRead(reader.error()));
            return std::nullopt;
        }
        const int fd = reader->descriptor();
        struct stat st {};
        if (::fstat(fd, &st) == 0 && pseudo_.contains(fd, st.st_dev)) {
            if (named)
                refuse_(refusal(FileRefusal::PseudoFileSystem, folder));
            return std::nullopt;
        }

        std::vector<Entry> entries;
        const FileResult<void> read = reader->forEachEntry([&](const dirent& entry) {
            if (options_.includeHidden || !isHiddenName(entry.d_name))
                entries.push_back(classify(fd, entry));
        });
        if (!read) {
            refuse_(folderNotRead(read.error()));
            return std::nullopt;
        }
        std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
        return entries;
    }

    void walk(const fs::path& folder, bool named)
    {
        const std::optional<std::vector<Entry>> entries = entriesOf(folder, named);
        if (!entries)
            return;
        for (const Entry& entry : *entries) {
            const fs::path path = folder / entry.name;
            switch (entry.kind) {
            case EntryKind::Regular:
                // Replaced by a folder since the read: not walked, it may be a link.
                if (visit_(path) == Visit::IsFolder)
                    refuse_(refusal(FileRefusal::Folder, path));
                break;
            case EntryKind::Folder:
                walk(path, false);
                break;
            case EntryKind::LinkToFolder:
                break; // not followed inside a walk: it could lead back up
            case EntryKind::Refused:
                refuse_(FileError{entry.reason, path, FileStep::Open});
                break;
            }
        }
    }

    const WalkOptions& options_;
    PseudoFileSystems& pseudo_;
    const FileVisitor& visit_;
    const RefusalVisitor& refuse_;
};

} // namespace

void forEachTarget(const std::vector<std::string>& paths, const WalkOptions& options,
                   PseudoFileSystems& pseudoFileSystems, const FileVisitor& visit, const RefusalVisitor& refuse)
{
    Walker walker(options, pseudoFileSystems, visit, refuse);
    // One path at a time, made where it is used: a batch names thousands.
    for (const std::string& path : paths)
        walker.named(fs::path(path));
}

} // namespace vexilo::swap
