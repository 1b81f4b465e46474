// What both systems share of file_version.h; each system's side is in
// file_version_posix.cpp or file_version_win32.cpp.

#include "core/fs/file_version.h"

#include "core/fs/native_file.h"

#include <algorithm>

namespace vexilo {

ContentVersion ContentVersion::of(const FileVersion& version, std::span<const unsigned char> fromStart) noexcept
{
    ContentVersion content{version, {}, std::min(fromStart.size(), kVersionHeadBytes)};
    std::copy_n(fromStart.begin(), content.headBytes, content.head.begin());
    return content;
}

std::optional<ContentVersion> contentVersionOf(NativeFile& file)
{
    // Asked before the read, so that a write in between shows next time.
    const std::optional<FileVersion> version = fileVersionOf(file);
    if (!version)
        return std::nullopt;
    std::array<unsigned char, kVersionHeadBytes> head{};
    const FileResult<std::size_t> count = file.readAt(0, head);
    if (!count)
        return std::nullopt;
    return ContentVersion::of(*version, std::span(head).first(*count));
}

} // namespace vexilo
