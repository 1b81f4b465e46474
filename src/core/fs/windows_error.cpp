/*
 * Makes Windows error codes usable as std::error_code values, with a readable message and a
 * portable meaning. windowsError ties a code to the one category object and packs it with the path
 * and step. Asked for text, the category tries the wording table, then the system's message, then
 * the bare number. Asked for a comparison with std::errc, it goes through conditionOf instead. The
 * two mappings are independent, so a code may have a wording and no condition.
 */
#include "core/fs/windows_error.h"

#include "core/fs/file_error.h"

#include <algorithm>
#include <array>
#include <string>

#include <windows.h>

namespace vexilo {

namespace {

// The English wordings of the common ones are strerror's, so a message reads
// the same on both systems.
constexpr std::array<WindowsErrorWording, 16> kWordings{{
    {ERROR_FILE_NOT_FOUND, "No such file or directory", "文件不存在"},
    {ERROR_PATH_NOT_FOUND, "No such file or directory", "文件或其所在的文件夹不存在"},
    {ERROR_ACCESS_DENIED, "Permission denied", "没有权限"},
    {kReadOnlyAttributeError, "is read-only (its read-only attribute is set)", "文件是只读的（设置了只读属性）"},
    {ERROR_WRITE_PROTECT, "Read-only file system (the medium is write-protected)", "介质处于写保护状态"},
    {ERROR_SHARING_VIOLATION, "is in use by another program", "正被其他程序使用"},
    {ERROR_LOCK_VIOLATION, "is locked by another program", "已被其他程序锁定"},
    {ERROR_DISK_FULL, "No space left on device", "磁盘空间不足"},
    {ERROR_HANDLE_DISK_FULL, "No space left on device", "磁盘空间不足"},
    {ERROR_FILENAME_EXCED_RANGE, "File name too long", "路径太长"},
    {ERROR_INVALID_NAME, "Invalid file name", "文件名无效"},
    {ERROR_DIRECTORY, "Not a directory", "不是文件夹"},
    {ERROR_BAD_NETPATH, "network path not found", "找不到网络路径"},
    {ERROR_NOT_READY, "the drive is not ready", "驱动器未就绪"},
    {ERROR_CANT_ACCESS_FILE, "cannot be accessed", "无法访问该文件"},
    {ERROR_NOT_ENOUGH_MEMORY, "Cannot allocate memory", "内存不足"},
}};

// The error conditions the program asks about, for the codes that mean them.
std::errc conditionOf(unsigned long code) noexcept
{
    // Several codes may share one condition, so callers that compare with std::errc cannot tell
    // them apart; the message still can. The read-only attribute and a write-protected medium both
    // become read_only_file_system.
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_NETPATH:
        return std::errc::no_such_file_or_directory;
    case ERROR_ACCESS_DENIED:
        return std::errc::permission_denied;
    case kReadOnlyAttributeError:
    case ERROR_WRITE_PROTECT:
        return std::errc::read_only_file_system;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return std::errc::device_or_resource_busy;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return std::errc::no_space_on_device;
    case ERROR_FILENAME_EXCED_RANGE:
        return std::errc::filename_too_long;
    case ERROR_INVALID_NAME:
        return std::errc::invalid_argument;
    case ERROR_DIRECTORY:
        return std::errc::not_a_directory;
    case ERROR_NOT_ENOUGH_MEMORY:
        return std::errc::not_enough_memory;
    default:
        // Zero is the mark for "no mapping", which default_error_condition tests for.
        return std::errc{};
    }
}

// The system's own message, in English where it has one; empty when it has
// none.
std::string systemMessage(unsigned long code)
{
    wchar_t text[512];
    // No insert arguments are passed, so the flag to ignore inserts is needed: placeholders such
    // as %1 then stay in the text as they are. A message too long for the buffer makes the call
    // fail with 0, which ends as an empty string here.
    const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                                          MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), text, 512, nullptr);
    if (length == 0)
        return {};
    // The first call only measures. The length is passed explicitly, so no terminating null is
    // counted and the string gets exactly the bytes of the text.
    const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    std::string message(static_cast<std::size_t>(bytes), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), message.data(), bytes, nullptr, nullptr);
    // System messages usually end with a full stop and a line break; "Text.\r\n" becomes "Text",
    // which can stand inside a longer line.
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.'))
        message.pop_back();
    return message;
}

class WindowsErrorCategory : public std::error_category {
public:
    const char* name() const noexcept override { return "vexilo-windows"; }

    std::string message(int value) const override
    {
        // Undoes the cast to int made in windowsError; a code above the int range is negative in
        // between and comes back as the same 32-bit value.
        const auto code = static_cast<unsigned long>(value);
        if (const WindowsErrorWording* wording = windowsErrorWording(code))
            return std::string(wording->english);
        std::string message = systemMessage(code);
        return message.empty() ? "Windows error " + std::to_string(code) : message;
    }

    std::error_condition default_error_condition(int value) const noexcept override
    {
        const std::errc condition = conditionOf(static_cast<unsigned long>(value));
        // An unmapped code stays a condition of this category, so it equals no std::errc value.
        if (condition == std::errc{})
            return {value, *this};
        return std::make_error_condition(condition);
    }
};

} // namespace

const std::error_category& windowsErrorCategory() noexcept
{
    // Error codes hold a pointer to their category and compare categories by address, so there
    // must be just one object, and it must outlive them.
    static const WindowsErrorCategory category;
    return category;
}

const WindowsErrorWording* windowsErrorWording(unsigned long code) noexcept
{
    const auto found = std::find_if(kWordings.begin(), kWordings.end(),
                                    [&](const WindowsErrorWording& wording) { return wording.code == code; });
    return found == kWordings.end() ? nullptr : &*found;
}

FileError windowsError(unsigned long error, std::filesystem::path path, FileStep step)
{
    return {std::error_code(static_cast<int>(error), windowsErrorCategory()), std::move(path), step};
}

} // namespace vexilo
