#include "core/fs/file_version.h"

#include "core/fs/native_file.h"

#include <functional>

namespace vexilo {

std::size_t FileVersionHash::operator()(const FileVersion& version) const noexcept
{
    return FileIdentityHash()(FileIdentity{version.device, version.inode})
        ^ std::hash<long>()(version.modifiedNanoseconds ^ (version.changedNanoseconds << 1));
}

} // namespace vexilo
