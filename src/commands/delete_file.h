#pragma once

#include <filesystem>
#include <system_error>

namespace vexilo {

// Removes the one file at path for good (no trash). The path is taken as it
// stands: no globbing, no shell. A directory is never removed. A file that is
// already gone counts as removed. Returns the system's reason otherwise.
std::error_code deleteFile(const std::filesystem::path& path) noexcept;

} // namespace vexilo
