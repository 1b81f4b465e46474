/*
 * Turns command-line paths into calls of visit and refuse. forEachTarget hands each path to
 * Walker::named, which classifies it and then visits it, refuses it or walks it as a folder; walk
 * does the same for the entries and calls itself for subfolders. The two treat links to folders
 * differently, so classify reports those as a kind of their own. No list of files is built: the
 * callbacks run during the walk.
 */
#include "swap/swap_targets.h"

#include "files/file_rules.h"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <system_error>

namespace vexilo::swap {

namespace fs = std::filesystem;

namespace {

// Regular also covers links to regular files.
enum class Kind { Regular, Directory, LinkToDirectory, Refused };

struct Classified {
    Kind kind = Kind::Refused;
    std::string reason;
};

std::string systemReason(int error)
{
    return std::error_code(error, std::generic_category()).message();
}

// Expects the mode found after following links, so a link to a FIFO is described as a FIFO.
std::string typeReason(mode_t mode)
{
    if (S_ISFIFO(mode))
        return "is a FIFO (named pipe), not a regular file";
    if (S_ISSOCK(mode))
        return "is a socket, not a regular file";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "is a device, not a regular file";
    return "is not a regular file";
}

// lstat first, so a link's own existence and its target are told apart; only
// stat() follows it. Nothing here opens the path, so FIFOs cannot block.
Classified classify(const fs::path& path)
{
    struct stat own {};
    if (::lstat(path.c_str(), &own) != 0)
        return {Kind::Refused, systemReason(errno)};

    // For anything but a link, own already describes the target and no second lookup is made.
    struct stat target = own;
    const bool isLink = S_ISLNK(own.st_mode);
    if (isLink && ::stat(path.c_str(), &target) != 0) {
        // lstat() has just found the link itself, so ENOENT points to its target. Other errors,
        // such as a loop of links, keep the system's wording.
        if (errno == ENOENT)
            return {Kind::Refused, "is a broken symbolic link"};
        return {Kind::Refused, "symbolic link cannot be followed: " + systemReason(errno)};
    }
    if (S_ISREG(target.st_mode))
        return {Kind::Regular, {}};
    if (S_ISDIR(target.st_mode))
        return {isLink ? Kind::LinkToDirectory : Kind::Directory, {}};
    return {Kind::Refused, typeReason(target.st_mode)};
}

class Walker {
public:
    Walker(const WalkOptions& options, const FileVisitor& visit, const RefusalVisitor& refuse)
        : options_(options), visit_(visit), refuse_(refuse) {}

    void named(const fs::path& path)
    {
        const Classified c = classify(path);
        switch (c.kind) {
        case Kind::Regular:
            visit_(path);
            break;
        case Kind::Directory:
        case Kind::LinkToDirectory: // named on purpose: follow it
            if (options_.recursive)
                walk(path);
            else
                refuse_(path, "is a folder (use -r to go through it)");
            break;
        case Kind::Refused:
            refuse_(path, c.reason);
            break;
        }
    }

private:
    void walk(const fs::path& folder)
    {
        std::vector<fs::path> names;
        std::error_code ec;
        // The folder is read to its end before any entry is acted on, and the iterator is gone
        // before walk calls itself, so nesting does not pile up open folders.
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
            names.push_back(it->path().filename());
        // Set by opening the folder or by a later step. Names read before the error are dropped,
        // so nothing in this folder is visited.
        if (ec) {
            refuse_(folder, "cannot read folder: " + ec.message());
            return;
        }
        // The system returns entries in no fixed order; sorting makes runs repeatable.
        std::sort(names.begin(), names.end());

        for (const auto& name : names) {
            // Tested before classify(), so a skipped entry is not reported, and a skipped folder
            // takes everything below it along.
            if (!options_.includeHidden && isHiddenName(name))
                continue;
            const fs::path path = folder / name;
            const Classified c = classify(path);
            switch (c.kind) {
            case Kind::Regular:
                visit_(path);
                break;
            case Kind::Directory:
                walk(path);
                break;
            case Kind::LinkToDirectory:
                break; // not followed inside a walk: it could lead back up
            case Kind::Refused:
                refuse_(path, c.reason);
                break;
            }
        }
    }

    const WalkOptions& options_;
    const FileVisitor& visit_;
    const RefusalVisitor& refuse_;
};

} // namespace

void forEachTarget(const std::vector<fs::path>& paths, const WalkOptions& options,
                   const FileVisitor& visit, const RefusalVisitor& refuse)
{
    Walker walker(options, visit, refuse);
    for (const auto& path : paths)
        walker.named(path);
}

} // namespace vexilo::swap
