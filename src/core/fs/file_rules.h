#pragma once

#include "core/fs/file_error.h"

#include <filesystem>
#include <string_view>

namespace vexilo {

// True when the path names an existing regular file or a link to one. FIFOs,
// sockets, devices and directories are never acted on: opening a FIFO would
// freeze the program.
bool fileExists(const std::filesystem::path& path) noexcept;

// What a name leads to, links followed, looked at without opening it: a
// folder, a regular file, or why it is neither (missing, no access, a
// FileRefusal for a FIFO or a device).
enum class PathKind { Folder, RegularFile };
FileResult<PathKind> pathKindOf(const std::filesystem::path& path);

// Hidden files are the dot files. Takes a name as the folder holds it (no
// path object: a folder read asks this of every entry).
bool isHiddenName(std::string_view name) noexcept;

} // namespace vexilo
