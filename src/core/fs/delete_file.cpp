#include "core/fs/delete_file.h"

#include <cerrno>
#include <unistd.h>

namespace vexilo {

FileResult<void> deleteFile(const std::filesystem::path& path)
{
    if (path.empty())
        return {};
    // unlink, not remove(): it refuses directories and removes a link, not its target.
    if (::unlink(path.c_str()) == 0 || errno == ENOENT)
        return {};
    return systemError(errno, path, FileStep::Write);
}

} // namespace vexilo
