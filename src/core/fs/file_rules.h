#pragma once

#include <filesystem>

namespace vexilo {

// True when the path names an existing regular file or a link to one. FIFOs,
// sockets, devices and directories are never acted on: opening a FIFO would
// freeze the program.
bool fileExists(const std::filesystem::path& path) noexcept;

// Hidden files are the dot files.
bool isHiddenName(const std::filesystem::path& name) noexcept;

} // namespace vexilo
