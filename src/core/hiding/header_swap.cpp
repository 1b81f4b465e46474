#include "core/hiding/header_swap.h"

#include <cstdint>
#include <cstring>
#include <utility>

namespace vexilo {

void swapPairs(std::span<unsigned char> bytes) noexcept
{
    // Eight bytes (four pairs) at a time, as every header of a batch comes
    // through here; the pairs lie the same way in a word of either byte order.
    constexpr std::uint64_t kEvenBytes = 0x00FF00FF00FF00FFull;
    std::size_t i = 0;
    for (; i + sizeof(std::uint64_t) <= bytes.size(); i += sizeof(std::uint64_t)) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + i, sizeof word);
        word = (word & kEvenBytes) << 8 | (word >> 8 & kEvenBytes);
        std::memcpy(bytes.data() + i, &word, sizeof word);
    }
    for (; i + 1 < bytes.size(); i += 2)
        std::swap(bytes[i], bytes[i + 1]);
}

} // namespace vexilo
