#pragma once

#include <dirent.h>
#include <memory>

namespace vexilo {

struct DirCloser {
    void operator()(DIR* dir) const noexcept { ::closedir(dir); }
};
// An open folder stream that closes itself.
using DirHandle = std::unique_ptr<DIR, DirCloser>;

} // namespace vexilo
