#include "core/text/message_text.h"

#include "core/fs/file_error.h"
#include "core/fs/file_rules.h"
#include "core/fs/refusal_wording.h"
#include "core/text/path_text.h"
#ifdef _WIN32
#include "core/fs/windows_error.h"
#endif

#include <cerrno>
#include <string>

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

} // namespace

QString reasonText(std::error_code code)
{
    if (code.category() == fileRefusalCategory()) {
        if (const RefusalWording* wording = refusalWording(static_cast<FileRefusal>(code.value())))
            return QString::fromUtf8(wording->chinese.data(), static_cast<qsizetype>(wording->chinese.size()));
    }
#ifdef _WIN32
    // Windows errors are worded in Chinese where the program words them,
    // else as the errno value they stand for.
    if (code.category() == windowsErrorCategory()) {
        if (const WindowsErrorWording* wording = windowsErrorWording(static_cast<unsigned long>(code.value())))
            return QString::fromUtf8(wording->chinese.data(), static_cast<qsizetype>(wording->chinese.size()));
        const std::error_condition condition = code.default_error_condition();
        if (condition.category() == std::generic_category()) {
            if (const char16_t* reason = chineseReason(condition.value()))
                return QString::fromUtf16(reason);
        }
    }
    const bool errnoValue = code.category() == std::generic_category();
#else
    // Both categories carry errno values on this system.
    const bool errnoValue = code.category() == std::generic_category() || code.category() == std::system_category();
#endif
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
    return file.has_parent_path() && !pathKindOf(file.parent_path());
}

} // namespace

QString reasonText(const FileError& error)
{
    if (error.code == std::errc::no_such_file_or_directory && folderIsGone(error.path))
        return QString::fromUtf16(u"文件夹不存在");
    if (error.cause && error.code.category() == fileRefusalCategory()) {
        const RefusalWording* wording = refusalWording(static_cast<FileRefusal>(error.code.value()));
        if (wording && !wording->chineseWithCause.empty())
            return QString::fromStdString(withCause(wording->chineseWithCause, reasonText(error.cause).toStdString()));
    }
    return reasonText(error.code);
}

namespace {

QString shownPath(const std::filesystem::path& path)
{
#ifdef _WIN32
    return QString::fromStdWString(path.native());
#else
    const std::string& native = path.native();
    return displayText(QByteArrayView(native.data(), static_cast<qsizetype>(native.size())));
#endif
}

} // namespace

QString fileErrorText(const FileError& error)
{
    return shownPath(error.path) + u'：' + reasonText(error);
}

QString withFullStop(const QString& message)
{
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + QLatin1Char('.');
    return message;
}

} // namespace vexilo
