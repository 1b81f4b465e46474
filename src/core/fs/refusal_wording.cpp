/*
 * Keeps the refusal wordings in one constant table and finds a row by its refusal value. The
 * pointer handed out leads into that table, so it stays good for the whole run and nobody frees
 * it. A caller with a cause passes the row's pattern to withCause, which returns a new string.
 */
#include "core/fs/refusal_wording.h"

#include <algorithm>
#include <array>

namespace vexilo {

namespace {

// Lookup goes by value, so row order is free. The count must follow the rows: with fewer than 12,
// the array would end in zeroed entries with empty text.
constexpr std::array<RefusalWording, 12> kWordings{{
    {FileRefusal::Fifo, "is a FIFO (named pipe), not a regular file", "这是一个命名管道，不是普通文件"},
    {FileRefusal::Socket, "is a socket, not a regular file", "这是一个套接字，不是普通文件"},
    {FileRefusal::Device, "is a device, not a regular file", "这是一个设备，不是普通文件"},
    {FileRefusal::NotRegular, "is not a regular file", "不是普通文件"},
    {FileRefusal::PseudoFileSystem, "is on a kernel file system (such as /proc or /sys), not changed",
     "这是内核文件系统（如 /proc、/sys）中的文件，不予改动"},
    {FileRefusal::BrokenLink, "is a broken symbolic link", "符号链接指向的文件不存在"},
    {FileRefusal::HeaderMayBeMixed, "the file's first bytes may be mixed", "文件开头的字节可能已被打乱",
     "the file's first bytes may be mixed (writing failed: {}; so did writing the original bytes back)",
     "文件开头的字节可能已被打乱（写入失败：{}；恢复原来的字节也失败了）"},
    {FileRefusal::UnknownFormat, "not a picture in a known format", "不是可识别的图片格式"},
    {FileRefusal::ProcNotMounted,
     "not opened: /proc is not mounted, so the file cannot be checked before it is opened",
     "/proc 未挂载，无法在打开前检查该文件，因此未打开"},
    {FileRefusal::Folder, "is a folder", "这是一个文件夹"},
    {FileRefusal::FolderNotRead, "cannot read folder", "无法读取文件夹", "cannot read folder: {}", "无法读取文件夹：{}"},
    {FileRefusal::NotABitmap, "not a valid bitmap", "不是有效的位图"},
}};

} // namespace

const RefusalWording* refusalWording(FileRefusal refusal) noexcept
{
    const auto found = std::find_if(kWordings.begin(), kWordings.end(),
                                    [&](const RefusalWording& wording) { return wording.refusal == refusal; });
    return found == kWordings.end() ? nullptr : &*found;
}

std::string withCause(std::string_view pattern, std::string_view cause)
{
    std::string text(pattern);
    // Only the first "{}" is replaced, and a pattern without one comes back unchanged. "cannot
    // read folder: {}" with "Permission denied" gives "cannot read folder: Permission denied".
    if (const std::size_t at = text.find("{}"); at != std::string::npos)
        text.replace(at, 2, cause);
    return text;
}

} // namespace vexilo
