#pragma once

// Windows only: the reasons Windows gives for a failed file operation, in our
// own words.

#include <string_view>
#include <system_error>

namespace vexilo {

// The category of Windows error codes (GetLastError()). Its messages are the
// English wordings below, and its codes compare equal to the std::errc values
// the rest of the program asks about (not found, permission denied,
// read-only, a folder...), so code above the system layer stays one code.
const std::error_category& windowsErrorCategory() noexcept;

// A Windows error code the program words itself, in English for
// vexilo-swap and in Chinese (UTF-8) for the window. The one place either
// wording of a Windows error is written.
struct WindowsErrorWording {
    unsigned long code;
    std::string_view english;
    std::string_view chinese;
};

// The wording of a Windows error code; null for one the program does not
// word (its message is then the system's own, or the bare number).
const WindowsErrorWording* windowsErrorWording(unsigned long code) noexcept;

// Not a Windows code of its own: how the program says that a file could not
// be opened for writing because its read-only attribute is set (Windows says
// only "access denied"). ERROR_FILE_READ_ONLY.
inline constexpr unsigned long kReadOnlyAttributeError = 6009;

} // namespace vexilo
