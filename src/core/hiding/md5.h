#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vexilo {

using Md5Digest = std::array<std::uint8_t, 16>;

// The MD5 digest of `bytes`. Only for naming things the way other programs
// do (the shared thumbnail cache), never for security.
Md5Digest md5(std::string_view bytes);

// The digest as 32 lower-case hex digits.
std::string toLowerHex(const Md5Digest& digest);

} // namespace vexilo
