#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace vexilo {

// A little-endian field of `size` bytes (at most 4) at `at` in a file's
// header; the caller has checked that the bytes are there.
inline std::uint32_t littleEndian(std::span<const unsigned char> bytes, std::size_t at, std::size_t size) noexcept
{
    std::uint32_t value = 0;
    for (std::size_t i = size; i-- > 0;)
        value = (value << 8) | bytes[at + i];
    return value;
}

} // namespace vexilo
