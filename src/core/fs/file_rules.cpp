#include "core/fs/file_rules.h"

namespace vexilo {

bool fileExists(const std::filesystem::path& path) noexcept
{
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

bool isHiddenName(std::string_view name) noexcept
{
    return !name.empty() && name.front() == '.';
}

} // namespace vexilo
