#pragma once

#include "core/fs/file_error.h"

#include <QByteArray>

#include <cstdint>
#include <filesystem>

namespace vexilo {

// A hidden picture's bytes as they read once unhidden, swapped back in memory:
// the file is only read, so its bytes and its times stay as they are. A file
// in no picture format we recognise, one larger than `largest` bytes (EFBIG),
// and anything that is no regular file are refused.
FileResult<QByteArray> readUnhidden(const std::filesystem::path& path, std::uint64_t largest);

} // namespace vexilo
