#pragma once

#include <QString>

#include <system_error>

namespace vexilo {

class IoError;

// The reason for a failed system call as the window says it: in Chinese for
// the common errors, the system's own text for the rest.
QString reasonText(std::error_code code);

// A failed file operation for the error box: "<path>：<reason>".
QString ioErrorText(const IoError& error);

} // namespace vexilo
