/*
 * Judges what a path or name stands for without opening it. fileExists() turns every failure into
 * false, while pathKindOf() keeps the reason for the caller. isHiddenName() looks at the text
 * alone and never asks the file system.
 */
#include "core/fs/file_rules.h"

#ifdef _WIN32
#include "core/fs/long_path.h"

#include <windows.h>
#else
#include <cerrno>
#include <sys/stat.h>
#endif

namespace vexilo {

bool fileExists(const std::filesystem::path& path) noexcept
{
    std::error_code ec;
    // The error_code overload reports a failed look as false; the throwing one would end the
    // program from this noexcept function.
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

FileResult<PathKind> pathKindOf(const std::filesystem::path& path)
{
#ifdef _WIN32
    // In the "\\?\" form nothing names a device; attributes are read
    // from the folder, without opening the file.
    FileResult<std::wstring> full = longPathOf(path);
    if (!full)
        return full.error();
    const DWORD attributes = ::GetFileAttributesW(full->c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return windowsError(::GetLastError(), path, FileStep::Open);
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? PathKind::Folder : PathKind::RegularFile;
#else
    struct stat st {};
    if (path.empty())
        return systemError(ENOENT, path, FileStep::Open);
    // stat follows links, so a link to a folder is a Folder and a broken link fails with ENOENT.
    if (::stat(path.c_str(), &st) != 0)
        return systemError(errno, path, FileStep::Open);
    if (S_ISDIR(st.st_mode))
        return PathKind::Folder;
    if (S_ISREG(st.st_mode))
        return PathKind::RegularFile;
    return FileError{make_error_code(refusalForType(st.st_mode)), path};
#endif
}

bool isHiddenName(std::string_view name) noexcept
{
    return !name.empty() && name.front() == '.';
}

} // namespace vexilo
