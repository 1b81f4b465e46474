#include "cli/swap_targets.h"

#include "core/fs/dir_handle.h"
#include "core/fs/file_error.h"
#include "core/fs/file_rules.h"
#include "core/fs/pseudo_file_systems.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace vexilo::swap {

namespace fs = std::filesystem;

namespace {

std::string systemReason(int error)
{
    return std::error_code(error, std::generic_category()).message();
}

enum class EntryKind { Regular, Folder, LinkToFolder, Refused };

struct Entry {
    std::string name;
    EntryKind kind = EntryKind::Refused;
    std::string reason;
};

// The folder entry's own type says most; links (and file systems that give
// no type) cost one stat, which follows the link.
Entry classify(int dirFd, const dirent& entry)
{
    Entry e{entry.d_name, EntryKind::Refused, {}};
    mode_t type = 0;
    switch (entry.d_type) {
    case DT_REG: e.kind = EntryKind::Regular; return e;
    case DT_DIR: e.kind = EntryKind::Folder; return e;
    case DT_FIFO: type = S_IFIFO; break;
    case DT_SOCK: type = S_IFSOCK; break;
    case DT_CHR: type = S_IFCHR; break;
    case DT_BLK: type = S_IFBLK; break;
    default: {
        const bool isLink = entry.d_type == DT_LNK;
        struct stat st {};
        if (::fstatat(dirFd, entry.d_name, &st, 0) != 0) {
            e.reason = isLink && errno == ENOENT ? make_error_code(FileRefusal::BrokenLink).message()
                                                 : systemReason(errno);
            return e;
        }
        if (S_ISREG(st.st_mode)) {
            e.kind = EntryKind::Regular;
            return e;
        }
        if (S_ISDIR(st.st_mode)) {
            e.kind = isLink ? EntryKind::LinkToFolder : EntryKind::Folder;
            return e;
        }
        type = st.st_mode & S_IFMT;
        break;
    }
    }
    e.reason = make_error_code(refusalForType(type)).message();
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
            refuse_(path, "is a folder (use -r to go through it)");
            return;
        }
        // Named on purpose, so a kernel folder is said to be refused; inside a
        // walk such mounts are passed over quietly.
        walk(path, true);
    }

private:
    void walk(const fs::path& folder, bool named)
    {
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            refuse_(folder, "cannot read folder: " + systemReason(errno));
            return;
        }
        DirHandle dir(::fdopendir(fd));
        if (!dir) {
            ::close(fd);
            refuse_(folder, "cannot read folder: " + systemReason(errno));
            return;
        }
        struct stat st {};
        if (::fstat(fd, &st) == 0 && pseudo_.contains(fd, st.st_dev)) {
            if (named)
                refuse_(folder, make_error_code(FileRefusal::PseudoFileSystem).message());
            return;
        }

        std::vector<Entry> entries;
        for (;;) {
            errno = 0;
            const dirent* entry = ::readdir(dir.get());
            if (!entry) {
                if (errno != 0) {
                    refuse_(folder, "cannot read folder: " + systemReason(errno));
                    return;
                }
                break;
            }
            const std::string_view name(entry->d_name);
            if (name == "." || name == ".." || (!options_.includeHidden && isHiddenName(entry->d_name)))
                continue;
            entries.push_back(classify(fd, *entry));
        }
        std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
        dir.reset(); // one descriptor per level is enough; it is not needed while recursing

        for (const Entry& entry : entries) {
            const fs::path path = folder / entry.name;
            switch (entry.kind) {
            case EntryKind::Regular:
                // Replaced by a folder since the read: not walked, it may be a link.
                if (visit_(path) == Visit::IsFolder)
                    refuse_(path, "is a folder");
                break;
            case EntryKind::Folder:
                walk(path, false);
                break;
            case EntryKind::LinkToFolder:
                break; // not followed inside a walk: it could lead back up
            case EntryKind::Refused:
                refuse_(path, entry.reason);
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
