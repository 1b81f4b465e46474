#include "files/io_error.h"

namespace vexilo {

IoError::IoError(int osError, const std::string& path)
    : IoError(std::error_code(osError, std::generic_category()), path) {}

// std::system_error words it as "<path>: <system reason>".
IoError::IoError(std::error_code code, const std::string& path)
    : std::system_error(code, path), path_(path) {}

} // namespace vexilo
