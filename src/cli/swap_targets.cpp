#include "cli/swap_targets.h"

#include "core/fs/folder_reader.h"
#include "core/fs/file_error.h"
#include "core/fs/pseudo_file_systems.h"

#include <algorithm>
#include <optional>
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
    fs::path::string_type name;
    EntryKind kind = EntryKind::Refused;
    // With Refused: why, as an error code about the entry.
    std::error_code reason = {};
};

Entry classify(const FolderReader& reader, const FolderEntry& entry)
{
    const EntryType type = reader.typeOf(entry);
    Entry e{fs::path::string_type(FolderReader::nameOf(entry)), EntryKind::Refused, {}};
    if (const std::error_code failure = type.failure())
        e.reason = failure;
    else if (type.isRegular())
        e.kind = EntryKind::Regular;
    else if (type.isFolder())
        e.kind = type.isLink ? EntryKind::LinkToFolder : EntryKind::Folder;
    else
        e.reason = make_error_code(type.refusal());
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
    struct Listing {
        std::vector<Entry> entries;
        std::optional<FileIdentity> folder;
    };

    bool isAncestor(const FileIdentity& folder) const
    {
        return std::find(ancestors_.begin(), ancestors_.end(), folder) != ancestors_.end();
    }

    // The folder's entries, sorted by name; none when the folder is not to be
    // walked (it cannot be read, is a kernel file system, or is one of the
    // folders being walked already: a loop through a link the system did not
    // show as one, such as a bind mount, or a Unix link seen through Wine).
    // The folder is closed again on return: one descriptor per level is
    // enough, and it is not needed while recursing.
    std::optional<Listing> entriesOf(const fs::path& folder, bool named)
    {
        FileResult<FolderReader> reader = FolderReader::open(folder);
        if (!reader) {
            refuse_(folderNotRead(reader.error()));
            return std::nullopt;
        }
        if (reader->onPseudoFileSystem(pseudo_)) {
            if (named)
                refuse_(refusal(FileRefusal::PseudoFileSystem, folder));
            return std::nullopt;
        }
        Listing listing{{}, reader->identity()};
        if (listing.folder && isAncestor(*listing.folder))
            return std::nullopt;

        const FileResult<void> read = reader->forEachEntry([&](const FolderEntry& entry) {
            if (options_.includeHidden || !FolderReader::isHidden(entry))
                listing.entries.push_back(classify(*reader, entry));
        });
        if (!read) {
            refuse_(folderNotRead(read.error()));
            return std::nullopt;
        }
        std::sort(listing.entries.begin(), listing.entries.end(),
                  [](const Entry& a, const Entry& b) { return a.name < b.name; });
        return listing;
    }

    void walk(const fs::path& folder, bool named)
    {
        const std::optional<Listing> listing = entriesOf(folder, named);
        if (!listing)
            return;
        if (listing->folder)
            ancestors_.push_back(*listing->folder);
        for (const Entry& entry : listing->entries) {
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
        if (listing->folder)
            ancestors_.pop_back();
    }

    const WalkOptions& options_;
    PseudoFileSystems& pseudo_;
    const FileVisitor& visit_;
    const RefusalVisitor& refuse_;
    std::vector<FileIdentity> ancestors_; // the folders being walked, outermost first
};

} // namespace

void forEachTarget(const std::vector<std::string>& paths, const WalkOptions& options,
                   PseudoFileSystems& pseudoFileSystems, const FileVisitor& visit, const RefusalVisitor& refuse)
{
    Walker walker(options, pseudoFileSystems, visit, refuse);
    // One path at a time, made where it is used: a batch names thousands.
    for (const std::string& path : paths)
        walker.named(pathFromText(path));
}

} // namespace vexilo::swap
