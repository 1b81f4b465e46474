#pragma once

#include <QByteArray>

#include <filesystem>

namespace vexilo {

// File names and paths are the native bytes the system gave, from the folder
// read to the system call; they are often not UTF-8 (names unpacked from
// Windows archives are GBK, say). These helpers keep them so; text is for
// showing them only (core/text/path_text.h).

// The same bytes as a path for the system calls, and back.
std::filesystem::path toFsPath(const QByteArray& native);
QByteArray fromFsPath(const std::filesystem::path& path);

// An absolute path without ".", ".." or repeated separators, worked out on
// the bytes alone (links are not resolved); a relative path is taken from
// the current folder.
QByteArray absoluteCleanPath(const QByteArray& path);

// The process's current working folder, as the system gives it.
QByteArray currentDirectoryBytes();

} // namespace vexilo
