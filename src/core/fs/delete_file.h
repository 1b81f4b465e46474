#pragma once

#include "core/fs/file_error.h"

#include <filesystem>

namespace vexilo {

// Removes the one file at path for good (no trash). The path is taken as it
// stands: no globbing, no shell. A directory is never removed. A file that is
// already gone counts as removed, and so does an empty path (no file chosen).
FileResult<void> deleteFile(const std::filesystem::path& path);

} // namespace vexilo
