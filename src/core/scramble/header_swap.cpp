#include "core/scramble/header_swap.h"

#include <utility>

namespace vexilo {

void swapPairs(std::span<unsigned char> bytes) noexcept
{
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        std::swap(bytes[i], bytes[i + 1]);
}

} // namespace vexilo
