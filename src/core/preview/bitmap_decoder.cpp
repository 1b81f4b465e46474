/*
 * Reads a bitmap's header into a layout, then follows that layout to read the pixel rows in blocks
 * and write them out top line first. commonBitmapOf comes first and refuses what
 * decodeCommonBitmap does not handle. The decoder tests none of it again: it relies on positive
 * sizes, a depth of 8, 24 or 32 bits and a row length that is not zero.
 */
#include "core/preview/bitmap_decoder.h"
#include "core/preview/little_endian.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace vexilo {

namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kUncompressed = 0;
constexpr std::uint32_t kOpaque = 0xFF000000u;
// Rows are read in blocks of about this many bytes.
constexpr std::uint64_t kBlockBytes = 256 * 1024;

std::optional<std::vector<std::uint32_t>> paletteOf(std::span<const unsigned char> header, std::uint32_t colours)
{
    const std::size_t start = kFileHeaderSize + kInfoHeaderSize;
    // 256 colours need 54 + 1024 = 1078 bytes of header.
    if (header.size() < start + std::size_t{colours} * 4)
        return std::nullopt;
    std::vector<std::uint32_t> palette(colours);
    for (std::uint32_t i = 0; i < colours; ++i) {
        const std::size_t at = start + std::size_t{i} * 4; // blue, green, red, unused
        // The bytes 10 20 30 00 (hex) give 0xFF302010.
        palette[i] = kOpaque | std::uint32_t{header[at + 2]} << 16 | std::uint32_t{header[at + 1]} << 8 | header[at];
    }
    return palette;
}

std::uint32_t word(const unsigned char* at) noexcept
{
    // Copied rather than read through a cast pointer, which would break the aliasing rules and
    // demand an aligned address.
    std::uint32_t value;
    std::memcpy(&value, at, sizeof value);
    return value; // little endian: blue, green, red, alpha from the lowest byte
}

// Four pixels of three bytes are three words; shifted and masked, they give
// four words of 0xRRGGBB, with no load of a single byte.
void decodeRow24(const unsigned char* from, std::uint32_t* to, std::size_t width) noexcept
{
    std::size_t x = 0;
    // Each step takes exactly 12 bytes, so the loads stay within the row's pixels.
    for (; x + 4 <= width; x += 4, from += 12) {
        const std::uint32_t w0 = word(from), w1 = word(from + 4), w2 = word(from + 8);
        to[x] = kOpaque | (w0 & 0xFFFFFF);
        // The middle two pixels straddle words. The bytes 01 to 0C (hex) load as 0x04030201,
        // 0x08070605 and 0x0C0B0A09, and give 0x030201, 0x060504, 0x090807 and 0x0C0B0A under the
        // alpha.
        to[x + 1] = kOpaque | (w0 >> 24) | ((w1 & 0xFFFF) << 8);
        to[x + 2] = kOpaque | (w1 >> 16) | ((w2 & 0xFF) << 16);
        to[x + 3] = kOpaque | (w2 >> 8);
    }
    // The one to three pixels left over have fewer than the 12 bytes a step above reads.
    for (; x < width; ++x, from += 3)
        to[x] = kOpaque | std::uint32_t{from[2]} << 16 | std::uint32_t{from[1]} << 8 | from[0];
}

void decodeRow32(const unsigned char* from, std::uint32_t* to, std::size_t width) noexcept
{
    for (std::size_t x = 0; x < width; ++x)
        to[x] = kOpaque | word(from + 4 * x);
}

void decodeRow(const CommonBitmap& bitmap, const unsigned char* from, unsigned char* to) noexcept
{
    const auto width = static_cast<std::size_t>(bitmap.width);
    if (bitmap.bitsPerPixel == 8) {
        // Copies the indexes without the padding at the row's end.
        std::memcpy(to, from, width);
        return;
    }
    // Written as whole words, so `lines` and `bytesPerLine` must keep each line aligned for 32
    // bits.
    std::uint32_t* words = reinterpret_cast<std::uint32_t*>(to);
    if (bitmap.bitsPerPixel == 24)
        decodeRow24(from, words, width);
    else
        decodeRow32(from, words, width);
}

} // namespace

std::optional<CommonBitmap> commonBitmapOf(std::span<const unsigned char> header, std::uint64_t fileSize)
{
    // The length is tested first because littleEndian does not check it; 54 bytes cover every
    // fixed field read below.
    if (header.size() < kFileHeaderSize + kInfoHeaderSize || header[0] != 'B' || header[1] != 'M'
        || littleEndian(header, 14, 4) != kInfoHeaderSize || littleEndian(header, 26, 2) != 1
        || littleEndian(header, 30, 4) != kUncompressed)
        return std::nullopt;
    CommonBitmap bitmap;
    bitmap.width = static_cast<std::int32_t>(littleEndian(header, 18, 4));
    const auto height = static_cast<std::int32_t>(littleEndian(header, 22, 4));
    bitmap.bitsPerPixel = static_cast<std::uint16_t>(littleEndian(header, 28, 2));
    bitmap.pixelOffset = littleEndian(header, 10, 4);
    // The lowest 32-bit value has no positive counterpart, so negating it below would overflow.
    if (bitmap.width <= 0 || height == 0 || height == std::numeric_limits<std::int32_t>::min())
        return std::nullopt;
    bitmap.topDown = height < 0;
    bitmap.height = bitmap.topDown ? -height : height;

    std::uint64_t paletteEnd = kFileHeaderSize + kInfoHeaderSize;
    if (bitmap.bitsPerPixel == 8) {
        const std::uint32_t used = littleEndian(header, 46, 4);
        // A count of zero stands for the full 256 colours.
        const std::uint32_t colours = used == 0 ? 256 : used;
        if (colours > 256)
            return std::nullopt;
        std::optional<std::vector<std::uint32_t>> palette = paletteOf(header, colours);
        if (!palette)
            return std::nullopt;
        bitmap.palette = std::move(*palette);
        paletteEnd += std::uint64_t{colours} * 4;
    } else if (bitmap.bitsPerPixel != 24 && bitmap.bitsPerPixel != 32) {
        return std::nullopt;
    }
    // Pixels that overlap the headers, or rows the file does not hold whole,
    // are for the general reader to judge.
    if (bitmap.pixelOffset < paletteEnd)
        return std::nullopt;
    // Rounds up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, so 16 bytes. As the width
    // is at least 1, the result is at least 4 and can be divided by.
    bitmap.rowBytes = (std::uint64_t(bitmap.width) * bitmap.bitsPerPixel + 31) / 32 * 4;
    // The offset is compared first so the subtraction cannot wrap. Dividing, instead of
    // multiplying the row length by the height, avoids an overflow.
    if (bitmap.pixelOffset > fileSize
        || (fileSize - bitmap.pixelOffset) / bitmap.rowBytes < std::uint64_t(bitmap.height))
        return std::nullopt;
    return bitmap;
}

bool decodeCommonBitmap(const CommonBitmap& bitmap, const ReadAt& readAt, unsigned char* lines,
                        std::size_t bytesPerLine)
{
    const auto height = static_cast<std::uint64_t>(bitmap.height);
    // Rows of 16 bytes go 16384 to a block, or fewer if the picture has fewer. A row longer than a
    // block gives 0, raised to 1. The clamp needs a height of at least 1.
    const std::uint64_t rowsPerBlock = std::clamp<std::uint64_t>(kBlockBytes / bitmap.rowBytes, 1, height);
    std::vector<unsigned char> block(rowsPerBlock * bitmap.rowBytes);
    for (std::uint64_t first = 0; first < height; first += rowsPerBlock) {
        const std::uint64_t rows = std::min(rowsPerBlock, height - first);
        // The last block may hold fewer rows, and asking for a full one could read past the end of
        // the file.
        const std::span<unsigned char> bytes(block.data(), rows * bitmap.rowBytes);
        if (!readAt(bitmap.pixelOffset + first * bitmap.rowBytes, bytes))
            return false;
        for (std::uint64_t i = 0; i < rows; ++i) {
            const std::uint64_t fileRow = first + i;
            const std::uint64_t line = bitmap.topDown ? fileRow : height - 1 - fileRow;
            decodeRow(bitmap, bytes.data() + i * bitmap.rowBytes, lines + line * bytesPerLine);
        }
    }
    return true;
}

} // namespace vexilo
