/*
 * Converts paths between the program's bytes and the UTF-16 of Windows, and makes a path absolute
 * from its text and the current folder, without looking at the disk for the path itself.
 * absoluteCleanPath first settles a root, then drops empty, "." and ".." parts from the rest and
 * joins what is left with "/". parentFolderOf relies on that form, since it looks for forward
 * slashes alone.
 */
#include "core/listing/native_path.h"

#include "core/fs/wtf8.h"

#include <QList>

#include <windows.h>

namespace vexilo {

namespace {

QByteArray bytesOf(std::u16string_view text)
{
    const std::string bytes = wtf8FromUtf16(text);
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// Borrows the characters without a copy, so the result must not outlive `wide`. The cast holds
// because wchar_t has 16 bits on Windows.
std::u16string_view utf16Of(std::wstring_view wide)
{
    return {reinterpret_cast<const char16_t*>(wide.data()), wide.size()};
}

bool isSeparator(char c) { return c == '/' || c == '\\'; }

bool startsWithDrive(const QByteArray& path)
{
    // A path too short gives '\0', which is no letter, so at(1) below is not reached.
    const char letter = path.size() >= 2 ? path.at(0) : '\0';
    return ((letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z')) && path.at(1) == ':';
}

bool isUncPath(const QByteArray& path)
{
    return path.size() >= 2 && isSeparator(path.at(0)) && isSeparator(path.at(1));
}

} // namespace

std::filesystem::path toFsPath(const QByteArray& native)
{
    const std::u16string text = utf16FromWtf8(std::string_view(native.constData(), static_cast<std::size_t>(native.size())));
    return std::filesystem::path(std::wstring(text.begin(), text.end()));
}

QByteArray fromFsPath(const std::filesystem::path& path)
{
    return bytesOf(utf16Of(path.native()));
}

QByteArray nativeNameOf(std::string_view name)
{
    return QByteArray(name.data(), static_cast<qsizetype>(name.size()));
}

QByteArray nativeNameOf(std::wstring_view name)
{
    return bytesOf(utf16Of(name));
}

QByteArray absoluteCleanPath(const QByteArray& path)
{
    // The root the path is taken from, and what comes below it.
    QByteArray root;
    QByteArray rest;
    if (isUncPath(path)) {
        root = "//";
        rest = path.mid(2);
    } else if (startsWithDrive(path) && path.size() > 2 && isSeparator(path.at(2))) {
        // One case for the drive letter and one kind of slash let "c:\a" and "C:/a" come out
        // alike.
        root = path.left(2).toUpper() + '/';
        rest = path.mid(3);
    } else if (!path.isEmpty() && isSeparator(path.at(0))) {
        // Rooted on the current drive.
        root = currentDirectoryBytes().left(3);
        rest = path.mid(1);
    } else {
        // Relative ("a\b", and "C:a", taken from the current folder as
        // Windows keeps one per drive only for the command prompt).
        const QByteArray current = currentDirectoryBytes();
        // With "D:/x" as the current folder, "a\b" gives "D:/x/a/b", and so does "C:a\b", whose
        // drive is dropped. An empty path gives the current folder.
        return absoluteCleanPath(current + '/' + (startsWithDrive(path) ? path.mid(2) : path));
    }
    QList<QByteArray> parts;
    QByteArray part;
    // Ends one part. Doubled separators leave empty parts, which are dropped, and ".." with
    // nothing left to remove stays at the root: "C:/a/../../b" gives "C:/b".
    const auto take = [&] {
        if (part == "..") {
            if (!parts.isEmpty())
                parts.removeLast();
        } else if (!part.isEmpty() && part != ".") {
            parts.push_back(part);
        }
        part.clear();
    };
    for (const char c : rest) {
        if (isSeparator(c))
            take();
        else
            part.append(c);
    }
    // The last part has no separator after it to end it.
    take();
    return root + parts.join('/');
}

QByteArray parentFolderOf(const QByteArray& absolute)
{
    // "C:/a/b" gives "C:/a"; a path without any slash comes back unchanged.
    const qsizetype slash = absolute.lastIndexOf('/');
    // "C:/name": the folder is the drive's root, with its slash.
    if (slash == 2 && startsWithDrive(absolute))
        return absolute.left(3);
    return slash < 0 ? absolute : absolute.left(slash);
}

QByteArray currentDirectoryBytes()
{
    // Asked with no buffer, the call gives the length with the closing null; the second call gives
    // it without. A second result not below the first therefore means the folder changed to a
    // longer one in between.
    const DWORD length = ::GetCurrentDirectoryW(0, nullptr);
    std::wstring folder(length, L'\0');
    const DWORD written = ::GetCurrentDirectoryW(length, folder.data());
    if (written == 0 || written >= length)
        return "C:/";
    folder.resize(written);
    QByteArray bytes = nativeNameOf(folder);
    bytes.replace('\\', '/');
    return bytes;
}

} // namespace vexilo
