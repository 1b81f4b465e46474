#include "core/preview/bitmap_decoder.h"

#include <algorithm>
#include <limits>

namespace vexilo {

namespace {

std::uint32_t littleEndian(std::span<const unsigned char> bytes, std::size_t at, std::size_t size) noexcept
{
    std::uint32_t value = 0;
    for (std::size_t i = size; i-- > 0;)
        value = (value << 8) | bytes[at + i];
    return value;
}

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kUncompressed = 0;
constexpr std::uint32_t kOpaque = 0xFF000000u;
// Rows are read in blocks of about this many bytes.
constexpr std::uint64_t kBlockBytes = 256 * 1024;

std::optional<std::vector<std::uint32_t>> paletteOf(std::span<const unsigned char> header, std::uint32_t colours)
{
    const std::size_t start = kFileHeaderSize + kInfoHeaderSize;
    if (header.size() < start + std::size_t{colours} * 4)
        return std::nullopt;
    std::vector<std::uint32_t> palette(colours);
    for (std::uint32_t i = 0; i < colours; ++i) {
        const std::size_t at = start + std::size_t{i} * 4; // blue, green, red, unused
        palette[i] = kOpaque | std::uint32_t{header[at + 2]} << 16 | std::uint32_t{header[at + 1]} << 8 | header[at];
    }
    return palette;
}

bool decodeRow(const CommonBitmap& bitmap, const unsigned char* from, std::uint32_t* to) noexcept
{
    const auto width = static_cast<std::size_t>(bitmap.width);
    switch (bitmap.bitsPerPixel) {
    case 24:
        for (std::size_t x = 0; x < width; ++x, from += 3)
            to[x] = kOpaque | std::uint32_t{from[2]} << 16 | std::uint32_t{from[1]} << 8 | from[0];
        return true;
    case 32:
        for (std::size_t x = 0; x < width; ++x, from += 4)
            to[x] = kOpaque | std::uint32_t{from[2]} << 16 | std::uint32_t{from[1]} << 8 | from[0];
        return true;
    case 8: {
        const std::size_t colours = bitmap.palette.size();
        const std::uint32_t* palette = bitmap.palette.data();
        for (std::size_t x = 0; x < width; ++x) {
            if (from[x] >= colours)
                return false;
            to[x] = palette[from[x]];
        }
        return true;
    }
    default:
        return false;
    }
}

} // namespace

std::optional<CommonBitmap> commonBitmapOf(std::span<const unsigned char> header, std::uint64_t fileSize)
{
    if (header.size() < kFileHeaderSize + kInfoHeaderSize || header[0] != 'B' || header[1] != 'M'
        || littleEndian(header, 14, 4) != kInfoHeaderSize || littleEndian(header, 26, 2) != 1
        || littleEndian(header, 30, 4) != kUncompressed)
        return std::nullopt;
    CommonBitmap bitmap;
    bitmap.width = static_cast<std::int32_t>(littleEndian(header, 18, 4));
    const auto height = static_cast<std::int32_t>(littleEndian(header, 22, 4));
    bitmap.bitsPerPixel = static_cast<std::uint16_t>(littleEndian(header, 28, 2));
    bitmap.pixelOffset = littleEndian(header, 10, 4);
    if (bitmap.width <= 0 || height == 0 || height == std::numeric_limits<std::int32_t>::min())
        return std::nullopt;
    bitmap.topDown = height < 0;
    bitmap.height = bitmap.topDown ? -height : height;

    std::uint64_t paletteEnd = kFileHeaderSize + kInfoHeaderSize;
    if (bitmap.bitsPerPixel == 8) {
        const std::uint32_t used = littleEndian(header, 46, 4);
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
    bitmap.rowBytes = (std::uint64_t(bitmap.width) * bitmap.bitsPerPixel + 31) / 32 * 4;
    if (bitmap.pixelOffset > fileSize
        || (fileSize - bitmap.pixelOffset) / bitmap.rowBytes < std::uint64_t(bitmap.height))
        return std::nullopt;
    return bitmap;
}

bool decodeCommonBitmap(const CommonBitmap& bitmap, const ReadAt& readAt, std::uint32_t* pixels,
                        std::size_t wordsPerLine)
{
    const auto height = static_cast<std::uint64_t>(bitmap.height);
    const std::uint64_t rowsPerBlock = std::clamp<std::uint64_t>(kBlockBytes / bitmap.rowBytes, 1, height);
    std::vector<unsigned char> block(rowsPerBlock * bitmap.rowBytes);
    for (std::uint64_t first = 0; first < height; first += rowsPerBlock) {
        const std::uint64_t rows = std::min(rowsPerBlock, height - first);
        const std::span<unsigned char> bytes(block.data(), rows * bitmap.rowBytes);
        if (!readAt(bitmap.pixelOffset + first * bitmap.rowBytes, bytes))
            return false;
        for (std::uint64_t i = 0; i < rows; ++i) {
            const std::uint64_t fileRow = first + i;
            const std::uint64_t line = bitmap.topDown ? fileRow : height - 1 - fileRow;
            if (!decodeRow(bitmap, bytes.data() + i * bitmap.rowBytes, pixels + line * wordsPerLine))
                return false;
        }
    }
    return true;
}

} // namespace vexilo
