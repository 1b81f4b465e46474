#pragma once

#include <QString>

#include <system_error>

namespace vexilo {

struct FileError;

// The reason for a failed system call as the window says it: in Chinese for
// the common errors and for the program's own refusals, the system's own
// text for the rest.
QString reasonText(std::error_code code);
// The same for a failed file operation, with what a mixed header's write
// failed of.
QString reasonText(const FileError& error);

// A failed file operation for the error box: "<path>：<reason>".
QString fileErrorText(const FileError& error);

// Appends a full stop to an error message whose last character sorts above
// "." (letters, digits, "?", CJK), not to one ending in ".", ")", "!" or ",".
QString withFullStop(const QString& message);

} // namespace vexilo
