#pragma once

// Windows only: names as the file system takes them, in full.

#include "core/fs/file_error.h"

#include <filesystem>
#include <string>

namespace vexilo {

// The name as a "\\?\" path: absolute, with "/" made "\", repeated
// separators made one and "." and ".." taken away, and nothing else
// changed. Windows then passes it to the file system as it is: no limit of
// 260 characters, and con.jpg, nul or "name." are files in their folder,
// never devices, and keep their trailing dots and spaces. A name already in
// that form is taken as it is. Names in the device namespace ("\\.\COM1",
// "\\?\pipe\x", "\\?\GLOBALROOT\...") are refused as FileRefusal::Device:
// reaching them at all would already talk to a device or a pipe's server.
FileResult<std::wstring> longPathOf(const std::filesystem::path& path);

} // namespace vexilo
