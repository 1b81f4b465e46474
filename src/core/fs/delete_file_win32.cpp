// The Windows side of delete_file.h.

#include "core/fs/delete_file.h"

#include "core/fs/long_path.h"

#include <windows.h>

namespace vexilo {

FileResult<void> deleteFile(const std::filesystem::path& path)
{
    if (path.empty())
        return {};
    FileResult<std::wstring> longPath = longPathOf(path);
    if (!longPath)
        return longPath.error();
    // DeleteFileW refuses folders and removes a link, not its target.
    if (::DeleteFileW(longPath->c_str()))
        return {};
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND)
        return {};
    return windowsError(error, path, FileStep::Write);
}

} // namespace vexilo
