#pragma once

#include <filesystem>
#include <string_view>

namespace vexilo {

// True when the path names an existing regular file or a link to one. FIFOs,
// sockets, devices and directories are never acted on: opening a FIFO would
// freeze the program.
bool fileExists(const std::filesystem::path& path) noexcept;

// Hidden files are the dot files. Takes a name as the folder holds it (no
// path object: a folder read asks this of every entry).
bool isHiddenName(std::string_view name) noexcept;

} // namespace vexilo
