#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace vexilo::swap {

struct WalkOptions {
    bool recursive = false;
    // Also walk into dot folders and take dot files found while walking.
    bool includeHidden = false;
};

// Called for every regular file (or link to one) to act on.
using FileVisitor = std::function<void(const std::filesystem::path&)>;
// Called for every path that is not acted on, with the reason.
using RefusalVisitor = std::function<void(const std::filesystem::path&, const std::string& reason)>;

// Expands the command-line paths into the files to act on, in order: named
// files as they are, folders (with `recursive`) walked depth first in name
// order. Named paths are taken even when hidden; inside a walk dot entries
// are skipped unless `includeHidden`, and links to folders are not followed,
// so a walk cannot loop. Everything that cannot be used is reported through
// `refuse` and the rest is still visited.
void forEachTarget(const std::vector<std::filesystem::path>& paths, const WalkOptions& options,
                   const FileVisitor& visit, const RefusalVisitor& refuse);

} // namespace vexilo::swap
