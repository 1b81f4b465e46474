#pragma once

#include <QByteArray>

#include <filesystem>
#include <string_view>

namespace vexilo {

// File names and paths are the native bytes the system gave, from the folder
// read to the system call; on Linux they are often not UTF-8 (names unpacked
// from Windows archives are GBK, say). Windows gives UTF-16, kept as its
// WTF-8 bytes (core/fs/wtf8.h), which go back to the very same UTF-16, with
// "/" between folders. These helpers keep them so; text is for showing them
// only (core/text/path_text.h).

// The same bytes as a path for the system calls, and back.
std::filesystem::path toFsPath(const QByteArray& native);
QByteArray fromFsPath(const std::filesystem::path& path);

// A name as a folder read gives it, in that form.
QByteArray nativeNameOf(std::string_view name);
#ifdef _WIN32
QByteArray nativeNameOf(std::wstring_view name);
#endif

// An absolute path without ".", ".." or repeated separators, worked out on
// the bytes alone (links are not resolved); a relative path is taken from
// the current folder. On Windows "\" is a separator too, and the result
// starts with an upper-case drive ("C:/") or "//server/share".
QByteArray absoluteCleanPath(const QByteArray& path);

// The folder holding an absolute clean path; a root is its own folder's
// root ("/", "C:/").
QByteArray parentFolderOf(const QByteArray& absolute);

// The process's current working folder, as the system gives it.
QByteArray currentDirectoryBytes();

} // namespace vexilo
