#include "core/hiding/header_state.h"

#include "core/formats/picture_formats.h"
#include "core/hiding/header_swap.h"

#include <algorithm>
#include <array>

namespace vexilo {

namespace {

using Bytes = std::span<const unsigned char>;

bool isKnownPicture(Bytes b) noexcept
{
    const PictureFormat* format = formatOfSignature(b);
    return format && format->padlockKnows;
}

} // namespace

HeaderState headerState(Bytes firstBytes) noexcept
{
    const Bytes header = firstBytes.first(std::min(firstBytes.size(), kHeaderSize));
    if (isKnownPicture(header))
        return HeaderState::Plain;

    // Swapping again is the exact inverse, odd last byte included.
    std::array<unsigned char, kHeaderSize> restored{};
    const auto copy = std::span(restored).first(header.size());
    std::copy(header.begin(), header.end(), copy.begin());
    swapPairs(copy);
    return isKnownPicture(copy) ? HeaderState::Hidden : HeaderState::Unknown;
}

} // namespace vexilo
