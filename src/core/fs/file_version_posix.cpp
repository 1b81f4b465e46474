// The POSIX side of file_version.h.

#include "core/fs/file_version.h"

#include "core/fs/native_file.h"

#include <functional>
#include <sys/stat.h>

namespace vexilo {

std::size_t FileVersionHash::operator()(const FileVersion& version) const noexcept
{
    return FileIdentityHash()(FileIdentity{version.device, version.inode})
        ^ std::hash<long>()(version.modifiedNanoseconds ^ (version.changedNanoseconds << 1));
}

std::optional<FileVersion> regularFileVersion(const std::filesystem::path& path)
{
    // A stat reaches the inode without calling on its driver: nothing is opened.
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return FileVersion::of(status);
}

std::optional<FileVersion> fileVersionOf(const NativeFile& file)
{
    return FileVersion::of(file.status());
}

} // namespace vexilo
