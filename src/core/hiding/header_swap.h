#pragma once

#include <cstddef>
#include <span>

namespace vexilo {

// Only this many leading bytes of a file are ever touched.
inline constexpr std::size_t kHeaderSize = 64;

// Exchanges bytes 2k and 2k+1 for every whole pair; an odd last byte stays.
// Applying it twice gives back the original bytes.
void swapPairs(std::span<unsigned char> bytes) noexcept;

} // namespace vexilo
