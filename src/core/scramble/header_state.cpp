#include "core/scramble/header_state.h"

#include "core/scramble/header_swap.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

namespace vexilo {

namespace {

using Bytes = std::span<const unsigned char>;

bool startsWith(Bytes bytes, std::string_view prefix, std::size_t at = 0) noexcept
{
    if (bytes.size() < at + prefix.size())
        return false;
    return std::equal(prefix.begin(), prefix.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                      [](char a, unsigned char b) { return static_cast<unsigned char>(a) == b; });
}

std::uint32_t littleEndian32(Bytes bytes, std::size_t at) noexcept
{
    return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8
        | std::uint32_t{bytes[at + 2]} << 16 | std::uint32_t{bytes[at + 3]} << 24;
}

std::uint32_t bigEndian32(Bytes bytes, std::size_t at) noexcept
{
    return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16
        | std::uint32_t{bytes[at + 2]} << 8 | std::uint32_t{bytes[at + 3]};
}

// SOI followed by the first marker; markers are 0xC0 and up.
bool isJpeg(Bytes b) noexcept
{
    return b.size() >= 4 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF && b[3] >= 0xC0;
}

bool isPng(Bytes b) noexcept
{
    return startsWith(b, "\x89PNG\r\n\x1A\n");
}

bool isGif(Bytes b) noexcept
{
    return startsWith(b, "GIF87a") || startsWith(b, "GIF89a");
}

// "BM" alone is too common in text, so the info header size must be one of the
// known layouts and the pixel data must start after the headers.
bool isBmp(Bytes b) noexcept
{
    if (b.size() < 18 || !startsWith(b, "BM"))
        return false;
    constexpr std::array<std::uint32_t, 8> infoSizes{12, 16, 40, 52, 56, 64, 108, 124};
    const std::uint32_t infoSize = littleEndian32(b, 14);
    if (std::find(infoSizes.begin(), infoSizes.end(), infoSize) == infoSizes.end())
        return false;
    return littleEndian32(b, 10) >= 14 + infoSize;
}

bool isWebp(Bytes b) noexcept
{
    return startsWith(b, "RIFF") && startsWith(b, "WEBP", 8);
}

// Byte order mark, the number 42 and a first directory offset past the header.
bool isTiff(Bytes b) noexcept
{
    if (b.size() < 8)
        return false;
    if (startsWith(b, std::string_view("II*\0", 4)))
        return littleEndian32(b, 4) >= 8;
    if (startsWith(b, std::string_view("MM\0*", 4)))
        return bigEndian32(b, 4) >= 8;
    return false;
}

bool isKnownPicture(Bytes b) noexcept
{
    return isJpeg(b) || isPng(b) || isGif(b) || isBmp(b) || isWebp(b) || isTiff(b);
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
    return isKnownPicture(copy) ? HeaderState::Scrambled : HeaderState::Unknown;
}

} // namespace vexilo
