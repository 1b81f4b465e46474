/*
 * Builds the text of what() once, after the error is moved into its member.
 */
#include "ui/app/io_error.h"

namespace vexilo {

IoError::IoError(FileError error)
    : std::system_error(error.code), error_(std::move(error)), message_(error_.message()) {}

} // namespace vexilo
