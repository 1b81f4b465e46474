#include "commands/delete_file.h"

#include <cerrno>
#include <unistd.h>

namespace vexilo {

std::error_code deleteFile(const std::filesystem::path& path) noexcept
{
    if (path.empty())
        return {};
    // unlink, not remove(): it refuses directories and removes a link, not its target.
    if (::unlink(path.c_str()) == 0 || errno == ENOENT)
        return {};
    return {errno, std::generic_category()};
}

} // namespace vexilo
