#pragma once

#include "core/fs/file_error.h"

#include <filesystem>
#include <functional>
#include <vector>

namespace vexilo {
class PseudoFileSystems;
}

namespace vexilo::swap {

struct WalkOptions {
    bool recursive = false;
    // Also walk into dot folders and take dot files found while walking.
    bool includeHidden = false;
};

// What the visitor found when it tried a path.
enum class Visit {
    Done,     // handled (or refused with its own message)
    IsFolder, // the path is a folder: walk it, or refuse it without -r
};

// Called for every path to act on; it opens the path itself, so a named path
// costs no stat of its own.
using FileVisitor = std::function<Visit(const std::filesystem::path&)>;
// Called for every path that is not acted on, with the reason: a folder
// named without `recursive` is FileRefusal::Folder, one that cannot be read
// FileRefusal::FolderNotRead (with the system's cause).
using RefusalVisitor = std::function<void(const FileError& error)>;

// Expands the command-line paths into the files to act on, in order: named
// paths are visited as they are, and those that turn out to be folders are
// walked (with `recursive`) depth first in byte order of the names. Named
// paths are taken even when hidden, and a named link to a folder is followed;
// inside a walk dot entries are skipped unless `includeHidden`, links to
// folders are not followed (a walk cannot loop), and FIFOs, sockets and
// devices are refused from their folder entry without being opened. A walk
// does not enter kernel pseudo file systems (/proc, /sys...). Everything that
// cannot be used is reported through `refuse` and the rest is still visited.
void forEachTarget(const std::vector<std::string>& paths, const WalkOptions& options,
                   PseudoFileSystems& pseudoFileSystems, const FileVisitor& visit, const RefusalVisitor& refuse);

} // namespace vexilo::swap
