/*
 * Turns a Windows file name into its full "\\?\" form, or refuses it. longPathOf sorts names
 * first: one that already carries a namespace prefix is checked by namesStoredFile and at most has
 * that prefix swapped. Any other name goes through absoluteName, which adds the missing drive or
 * folder, and then tidied, which resolves the components by text alone. absoluteName may leave
 * doubled separators, as tidied drops them.
 */
#include "core/fs/long_path.h"

#include <cwctype>
#include <string_view>
#include <vector>

#include <windows.h>

namespace vexilo {

namespace {

constexpr std::wstring_view kLongPrefix = L"\\\\?\\";
constexpr std::wstring_view kDevicePrefix = L"\\\\.\\";

bool isSeparator(wchar_t c) noexcept
{
    return c == L'\\' || c == L'/';
}

bool isDriveLetter(wchar_t c) noexcept
{
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}

bool startsWithDrive(std::wstring_view name) noexcept
{
    // True for both "C:name" and "C:\name"; callers look at the third character to tell them
    // apart.
    return name.size() >= 2 && isDriveLetter(name[0]) && name[1] == L':';
}

bool startsWithNoCase(std::wstring_view text, std::wstring_view prefix) noexcept
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (::towupper(text[i]) != ::towupper(prefix[i]))
            return false;
    }
    return true;
}

// What follows "\\?\" or "\\.\" names a file on a drive, a share or a
// volume; anything else there is a device, a pipe or the object namespace.
bool namesStoredFile(std::wstring_view rest) noexcept
{
    // A bare drive such as "\\.\C:" fails here, since it names the volume itself; a separator must
    // follow the colon.
    return (startsWithDrive(rest) && rest.size() > 2 && isSeparator(rest[2])) || startsWithNoCase(rest, L"UNC\\")
        || startsWithNoCase(rest, L"Volume{");
}

std::wstring currentFolder()
{
    // With no buffer the call returns the size including the terminating zero; the second call
    // returns the length without it, so the resize drops that zero.
    const DWORD needed = ::GetCurrentDirectoryW(0, nullptr);
    std::wstring folder(needed, L'\0');
    const DWORD length = ::GetCurrentDirectoryW(needed, folder.data());
    folder.resize(length);
    return folder;
}

// The absolute name, not yet tidied: "X:\...", or "\\server\share\...".
std::wstring absoluteName(const std::wstring& name)
{
    // Tested before the single-separator case below, which a share name would match too.
    if (name.size() >= 2 && isSeparator(name[0]) && isSeparator(name[1]))
        return name; // a share
    if (startsWithDrive(name) && name.size() >= 3 && isSeparator(name[2]))
        return name;
    const std::wstring current = currentFolder();
    if (startsWithDrive(name)) {
        // "D:name": relative to that drive's current folder, which only the
        // system knows; asked for the drive alone, so that the name itself
        // is never rewritten.
        wchar_t drive[] = {name[0], L':', L'\0'};
        wchar_t folder[MAX_PATH];
        const DWORD length = ::GetFullPathNameW(drive, MAX_PATH, folder, nullptr);
        std::wstring base = length > 0 && length < MAX_PATH ? std::wstring(folder, length) : std::wstring(drive) + L"\\";
        // With D:\work as that drive's folder, "D:a.jpg" becomes "D:\work\a.jpg".
        return base + L"\\" + name.substr(2);
    }
    if (!name.empty() && isSeparator(name[0]))
        return current.substr(0, 2) + name; // the current drive's root
    return current + L"\\" + name;
}

// The root ("X:" or "\\server\share") and the rest, split into components
// with "." and ".." worked out.
std::wstring tidied(const std::wstring& absolute)
{
    std::size_t rootEnd = 2;
    std::wstring root;
    if (isSeparator(absolute[0])) {
        // \\server\share
        std::size_t at = 2;
        // For "\\srv\pub\a" the first pass stops at 5 and steps to 6, the second stops at 9, so
        // the root becomes "UNC\srv\pub".
        for (int part = 0; part < 2 && at < absolute.size(); ++part) {
            while (at < absolute.size() && !isSeparator(absolute[at]))
                ++at;
            if (part == 0)
                ++at;
        }
        rootEnd = at;
        root = L"UNC\\" + absolute.substr(2, rootEnd - 2);
    } else {
        root = absolute.substr(0, 2);
    }
    for (wchar_t& c : root) {
        if (c == L'/')
            c = L'\\';
    }
    std::vector<std::wstring_view> parts;
    // A lone "\\srv" leaves rootEnd at 6, past its 5 characters, where substr would throw; hence
    // the min.
    const std::wstring_view rest = std::wstring_view(absolute).substr(std::min(rootEnd, absolute.size()));
    std::size_t start = 0;
    while (start <= rest.size()) {
        std::size_t end = start;
        while (end < rest.size() && !isSeparator(rest[end]))
            ++end;
        const std::wstring_view part = rest.substr(start, end - start);
        if (part == L"..") {
            // At the root ".." is dropped, so "C:\a\..\..\b" gives "\\?\C:\b" and never climbs
            // above the drive or share.
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != L".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::wstring result(kLongPrefix);
    result += root;
    for (const std::wstring_view part : parts) {
        result += L'\\';
        result += part;
    }
    // Without the final separator "\\?\C:" would name the volume, not its root folder.
    if (parts.empty())
        result += L'\\';
    return result;
}

} // namespace

FileResult<std::wstring> longPathOf(const std::filesystem::path& path)
{
    const std::wstring& name = path.native();
    // An empty name would otherwise resolve to the current folder.
    if (name.empty())
        return windowsError(ERROR_FILE_NOT_FOUND, path, FileStep::Open);
    const bool longForm = name.starts_with(kLongPrefix);
    if (longForm || name.starts_with(kDevicePrefix) || name.starts_with(L"//?/") || name.starts_with(L"//./")) {
        // All four prefixes are four characters long, so one length cuts any of them.
        if (!namesStoredFile(std::wstring_view(name).substr(kLongPrefix.size())))
            return FileError{make_error_code(FileRefusal::Device), path, FileStep::Open};
        if (longForm)
            return name;
        return std::wstring(kLongPrefix) + name.substr(kDevicePrefix.size());
    }
    return tidied(absoluteName(name));
}

} // namespace vexilo
