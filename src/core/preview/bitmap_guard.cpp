#include "core/preview/bitmap_guard.h"
#include "core/preview/little_endian.h"

namespace vexilo {

namespace {

constexpr std::uint32_t kRle8 = 1;
constexpr std::uint32_t kRle4 = 2;
constexpr std::uint32_t kOs2Rle24 = 4; // in OS/2's 64-byte header only; Windows' alpha bit fields otherwise

} // namespace

bool bitmapFitsInFile(std::span<const unsigned char> header, std::uint64_t fileSize) noexcept
{
    if (header.size() < 26 || header[0] != 'B' || header[1] != 'M')
        return true;
    const std::uint64_t dataOffset = littleEndian(header, 10, 4);
    const std::uint32_t infoSize = littleEndian(header, 14, 4);

    std::int64_t width = 0;
    std::int64_t height = 0;
    std::uint32_t bitsPerPixel = 0;
    std::uint32_t compression = 0;
    if (infoSize == 12) { // OS/2 1.x: 16-bit sizes, never compressed
        width = littleEndian(header, 18, 2);
        height = littleEndian(header, 20, 2);
        bitsPerPixel = littleEndian(header, 24, 2);
    } else {
        if (header.size() < 30)
            return false;
        width = static_cast<std::int32_t>(littleEndian(header, 18, 4));
        height = static_cast<std::int32_t>(littleEndian(header, 22, 4)); // negative: rows run top down
        bitsPerPixel = littleEndian(header, 28, 2);
        // Every later header (OS/2 2.x of 16 to 64 bytes, Windows 40 to 124)
        // keeps the compression right after the bit count, if it has one.
        if (infoSize >= 20) {
            if (header.size() < kBitmapGuardHeaderSize)
                return false;
            compression = littleEndian(header, 30, 4);
        }
    }
    if (height < 0)
        height = -height;
    if (width <= 0 || height <= 0 || bitsPerPixel == 0 || bitsPerPixel > 64)
        return false;
    if (dataOffset > fileSize)
        return false;
    const std::uint64_t dataBytes = fileSize - dataOffset;
    const auto pixels = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);

    if (compression == kRle8 || compression == kRle4 || (compression == kOs2Rle24 && infoSize == 64))
        return pixels <= dataBytes / 2 * 255;

    const std::uint64_t rowBits = static_cast<std::uint64_t>(width) * bitsPerPixel;
    const std::uint64_t stride = (rowBits + 31) / 32 * 4;
    const std::uint64_t needed = stride * static_cast<std::uint64_t>(height - 1) + (rowBits + 7) / 8;
    return dataBytes >= needed;
}

} // namespace vexilo
