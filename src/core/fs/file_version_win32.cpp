// The Windows side of file_version.h. A name's version is asked in
// native_file_win32.cpp, beside the judging every name goes through.

#include "core/fs/file_version.h"

#include "core/fs/native_file.h"

#include <functional>

#include <windows.h>

namespace vexilo {

std::size_t FileVersionHash::operator()(const FileVersion& version) const noexcept
{
    return FileIdentityHash()(FileIdentity{version.device, version.inode})
        ^ std::hash<std::int64_t>()(version.modified ^ (version.changed << 1));
}

std::optional<FileVersion> fileVersionOfHandle(void* handle) noexcept
{
    // The identity and size, then the times: FILE_BASIC_INFO is the one that
    // has the change time, which setting the last-write time back moves.
    BY_HANDLE_FILE_INFORMATION information;
    FILE_BASIC_INFO times;
    if (!::GetFileInformationByHandle(handle, &information)
        || !::GetFileInformationByHandleEx(handle, FileBasicInfo, &times, sizeof times))
        return std::nullopt;
    return FileVersion{information.dwVolumeSerialNumber,
                       (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow,
                       (std::uint64_t{information.nFileSizeHigh} << 32) | information.nFileSizeLow,
                       times.LastWriteTime.QuadPart, times.ChangeTime.QuadPart};
}

std::optional<FileVersion> fileVersionOf(const NativeFile& file)
{
    return fileVersionOfHandle(file.handle());
}

} // namespace vexilo
