#pragma once

#include <string>
#include <system_error>

namespace vexilo {

// A failed file operation: the OS error and the file it concerned.
// what() is "<path>: <the system's own reason>".
class IoError : public std::system_error {
public:
    IoError(int osError, const std::string& path);
    IoError(std::error_code code, const std::string& path);

    const std::string& path() const noexcept { return path_; }

private:
    std::string path_;
};

} // namespace vexilo
