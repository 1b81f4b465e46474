#include "app/message_text.h"

#include "files/io_error.h"

#include <QFile>

#include <cerrno>

namespace vexilo {

namespace {

// The interface is Chinese while the system's texts follow the locale, which
// is often English; these are the errors a user of the window meets.
const char16_t* chineseReason(int error)
{
    switch (error) {
    case ENOENT:
        return u"文件或文件夹不存在";
    case EACCES:
    case EPERM:
        return u"没有权限";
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
        return u"文件名过长";
    case ELOOP:
        return u"符号链接层数过多";
    case EBUSY:
        return u"文件或设备正忙";
    default:
        return nullptr;
    }
}

} // namespace

QString reasonText(std::error_code code)
{
    // Both categories carry errno values on this system.
    const bool errnoValue = code.category() == std::generic_category() || code.category() == std::system_category();
    if (errnoValue) {
        if (const char16_t* reason = chineseReason(code.value()))
            return QString::fromUtf16(reason);
    }
    return QString::fromLocal8Bit(code.message());
}

QString ioErrorText(const IoError& error)
{
    return QFile::decodeName(QByteArray::fromStdString(error.path())) + u'：' + reasonText(error.code());
}

} // namespace vexilo
