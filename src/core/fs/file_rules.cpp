#include "core/fs/file_rules.h"

namespace vexilo {

bool fileExists(const std::filesystem::path& path) noexcept
{
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

bool isHiddenName(const std::filesystem::path& name) noexcept
{
    const auto& native = name.native();
    return !native.empty() && native.front() == '.';
}

} // namespace vexilo
