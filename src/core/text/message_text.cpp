#include "core/text/message_text.h"

#include "core/fs/io_error.h"
#include "core/text/path_text.h"

#include <cerrno>
#include <sys/stat.h>

namespace vexilo {

namespace {

// The interface is Chinese while the system's texts follow the locale, which
// is often English; these are the errors a user of the window meets.
const char16_t* chineseReason(int error)
{
    switch (error) {
    case ENOENT:
        return u"文件或文件夹不存在";
    case ENOTDIR:
        return u"文件夹不存在";
    case EACCES:
    case EPERM:
        return u"权限不够";
    case EROFS:
        return u"文件系统是只读的";
    case ENOSPC:
        return u"磁盘空间不足";
    case EISDIR:
        return u"这是一个文件夹";
    case EFBIG:
        return u"文件过大";
    case EIO:
        return u"输入/输出错误";
    case ENAMETOOLONG:
        return u"文件名太长";
    case ELOOP:
        return u"符号链接层数过多";
    case EBUSY:
        return u"文件或设备正忙";
    default:
        return nullptr;
    }
}

const char16_t* chineseRefusal(FileRefusal refusal)
{
    switch (refusal) {
    case FileRefusal::Fifo:
        return u"这是一个命名管道，不是普通文件";
    case FileRefusal::Socket:
        return u"这是一个套接字，不是普通文件";
    case FileRefusal::Device:
        return u"这是一个设备，不是普通文件";
    case FileRefusal::NotRegular:
        return u"不是普通文件";
    case FileRefusal::PseudoFileSystem:
        return u"这是内核文件系统（如 /proc、/sys）中的文件，不予改动";
    case FileRefusal::BrokenLink:
        return u"符号链接指向的文件不存在";
    case FileRefusal::HeaderMayBeMixed:
        return u"文件开头的字节可能已被打乱";
    case FileRefusal::UnknownFormat:
        return u"不是可识别的图片格式";
    case FileRefusal::ProcNotMounted:
        return u"/proc 未挂载，无法在打开前检查该文件，因此未打开";
    }
    return nullptr;
}

} // namespace

QString reasonText(std::error_code code)
{
    if (code.category() == fileRefusalCategory()) {
        if (const char16_t* reason = chineseRefusal(static_cast<FileRefusal>(code.value())))
            return QString::fromUtf16(reason);
    }
    // Both categories carry errno values on this system.
    const bool errnoValue = code.category() == std::generic_category() || code.category() == std::system_category();
    if (errnoValue) {
        if (const char16_t* reason = chineseReason(code.value()))
            return QString::fromUtf16(reason);
    }
    return QString::fromLocal8Bit(code.message());
}

namespace {

// A file is missing either by itself or with its folder, which another
// program may have removed since the list was read.
bool folderIsGone(const std::filesystem::path& file)
{
    struct stat status {};
    return file.has_parent_path() && ::stat(file.parent_path().c_str(), &status) != 0;
}

} // namespace

QString reasonText(const FileError& error)
{
    if (error.code == std::errc::no_such_file_or_directory && folderIsGone(error.path))
        return QString::fromUtf16(u"文件夹不存在");
    if (error.code == FileRefusal::HeaderMayBeMixed && error.cause)
        return reasonText(error.code) + QStringLiteral("（写入失败：%1；恢复原来的字节也失败了）").arg(reasonText(error.cause));
    return reasonText(error.code);
}

QString ioErrorText(const IoError& error)
{
    return displayText(fromFsPath(error.error().path)) + u'：' + reasonText(error.error());
}

QString withFullStop(const QString& message)
{
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + QLatin1Char('.');
    return message;
}

} // namespace vexilo
