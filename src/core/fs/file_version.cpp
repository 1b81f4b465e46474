#include "core/fs/file_version.h"

#include "core/fs/native_file.h"

#include <algorithm>
#include <functional>

namespace vexilo {

std::size_t FileVersionHash::operator()(const FileVersion& version) const noexcept
{
    return FileIdentityHash()(FileIdentity{version.device, version.inode})
        ^ std::hash<long>()(version.modifiedNanoseconds ^ (version.changedNanoseconds << 1));
}

ContentVersion ContentVersion::of(const struct stat& status, std::span<const unsigned char> fromStart) noexcept
{
    ContentVersion version{FileVersion::of(status), {}, std::min(fromStart.size(), kVersionHeadBytes)};
    std::copy_n(fromStart.begin(), version.headBytes, version.head.begin());
    return version;
}

std::optional<ContentVersion> contentVersionOf(NativeFile& file)
{
    std::array<unsigned char, kVersionHeadBytes> head{};
    const FileResult<std::size_t> count = file.readAt(0, head);
    if (!count)
        return std::nullopt;
    return ContentVersion::of(file.status(), std::span(head).first(*count));
}

} // namespace vexilo
