#pragma once

#include "core/fs/file_error.h"

#include <string>
#include <system_error>

namespace vexilo {

// A failed file operation thrown out of a window handler, so the error box
// shows it. what() is "<path>: <reason>".
class IoError : public std::system_error {
public:
    explicit IoError(FileError error);

    const FileError& error() const noexcept { return error_; }
    const std::filesystem::path::string_type& path() const noexcept { return error_.path.native(); }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    FileError error_;
    std::string message_;
};

// Throws the error of a failed result.
template <typename T>
void throwIfFailed(const FileResult<T>& result)
{
    if (!result)
        throw IoError(result.error());
}

} // namespace vexilo
