/*
 * Decodes a bitmap's rows into the lines of a picture the caller makes, reading the file through a
 * callback that yields short-lived views. decodeBitmap sends run lengths to their own decoder and
 * everything else to decodeRows, which makes the picture and then reads either blocks of whole
 * rows or, for very long rows, pieces of one. Both ways end in decodePixels, which picks the
 * conversion by bit depth. The layout must already be validated, since sizes and masks are used
 * here unchecked; `stop` is polled before each read of rows.
 */
#include "core/preview/bitmap_decoder.h"
#include "core/preview/bitmap_runs.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace vexilo {

namespace {

constexpr std::uint32_t kOpaque = 0xFF000000u;

std::uint32_t word(const unsigned char* at) noexcept
{
    // Copied rather than cast, because a pixel's bytes may lie at an address not aligned for a
    // word.
    std::uint32_t value;
    std::memcpy(&value, at, sizeof value);
    return value; // little endian: blue, green, red, alpha from the lowest byte
}

// Four pixels of three bytes are three words; shifted and masked, they give
// four words of 0xRRGGBB, with no load of a single byte.
void decode24(const unsigned char* from, std::uint32_t* to, std::size_t count) noexcept
{
    std::size_t x = 0;
    // From the lowest byte, w0 holds B0 G0 R0 B1, w1 holds G1 R1 B2 G2 and w2 holds R2 B3 G3 R3.
    // So pixel 1 is the top byte of w0 with the low half of w1 moved up 8 bits.
    for (; x + 4 <= count; x += 4, from += 12) {
        const std::uint32_t w0 = word(from), w1 = word(from + 4), w2 = word(from + 8);
        to[x] = kOpaque | (w0 & 0xFFFFFF);
        to[x + 1] = kOpaque | (w0 >> 24) | ((w1 & 0xFFFF) << 8);
        to[x + 2] = kOpaque | (w1 >> 16) | ((w2 & 0xFF) << 16);
        to[x + 3] = kOpaque | (w2 >> 8);
    }
    // The last one to three pixels go byte by byte, as a word load could run past the row's end: 6
    // pixels are 4 above and 2 here.
    for (; x < count; ++x, from += 3)
        to[x] = kOpaque | std::uint32_t{from[2]} << 16 | std::uint32_t{from[1]} << 8 | from[0];
}

void decode32Opaque(const unsigned char* from, std::uint32_t* to, std::size_t count) noexcept
{
    // The file's fourth byte is overwritten with 0xFF whatever it holds.
    for (std::size_t x = 0; x < count; ++x)
        to[x] = kOpaque | word(from + 4 * x);
}

void decode32WithAlpha(const unsigned char* from, std::uint32_t* to, std::size_t count) noexcept
{
    // The file's bytes already form 0xAARRGGBB words, so nothing needs converting.
    std::memcpy(to, from, count * 4);
}

std::uint32_t channel(std::uint32_t pixel, const ChannelMask& mask) noexcept
{
    // With mask 0x7C00, shift 7 and scale 1, five set red bits give 0x7C00 >> 7 = 248; blue, with
    // mask 0x1F, shift 0 and scale 8, gives 31 * 8 = 248 too.
    return (((pixel & mask.mask) >> mask.shift) * mask.scale) & 0xFF;
}

// Bit fields and 16 bits, channel by channel as Qt's reader scales them.
void decodeMasked(const BitmapLayout& layout, const unsigned char* from, std::uint32_t* to, std::size_t count) noexcept
{
    const bool alpha = layout.pixels == BitmapPixels::Argb32;
    const std::size_t size = layout.bitsPerPixel / 8u;
    for (std::size_t x = 0; x < count; ++x, from += size) {
        // A 16-bit pixel is put together from two bytes, since a word load at the last pixel would
        // read two bytes too many.
        const std::uint32_t pixel = size == 2 ? std::uint32_t{from[0]} | std::uint32_t{from[1]} << 8 : word(from);
        to[x] = (alpha ? channel(pixel, layout.alpha) << 24 : kOpaque) | channel(pixel, layout.red) << 16
            | channel(pixel, layout.green) << 8 | channel(pixel, layout.blue);
    }
}

bool hasPlainMasks(const BitmapLayout& layout) noexcept
{
    // True when the file's words already have the picture's channel order at full 8 bits, so the
    // quick 32-bit paths give the same result as decodeMasked. Alpha matters only when the picture
    // keeps it.
    const auto plain = [](const ChannelMask& c, std::uint32_t mask) { return c.mask == mask && c.scale == 1; };
    return plain(layout.red, 0xFF0000) && plain(layout.green, 0xFF00) && plain(layout.blue, 0xFF)
        && (layout.pixels == BitmapPixels::Rgb32 || plain(layout.alpha, 0xFF000000u));
}

void decodeWords(const BitmapLayout& layout, const unsigned char* from, std::uint32_t* to, std::size_t count) noexcept
{
    if (layout.bitsPerPixel == 24)
        decode24(from, to, count);
    else if (layout.bitsPerPixel == 32 && hasPlainMasks(layout))
        (layout.pixels == BitmapPixels::Rgb32 ? decode32Opaque : decode32WithAlpha)(from, to, count);
    else
        decodeMasked(layout, from, to, count);
}

// Pixels of 2 and 4 bits as a byte each, the first in the highest bits.
void decodePacked(const unsigned char* from, unsigned char* to, std::size_t count, unsigned bits) noexcept
{
    const unsigned perByte = 8 / bits;
    const unsigned mask = (1u << bits) - 1;
    // At 4 bits, pixel 0 is shifted by 4 and pixel 1 by 0; at 2 bits the shifts run 6, 4, 2, 0.
    for (std::size_t x = 0; x < count; ++x)
        to[x] = static_cast<unsigned char>(from[x / perByte] >> (8 - bits - bits * (x % perByte)) & mask);
}

void decodeMono(const BitmapLayout& layout, const unsigned char* from, unsigned char* to, std::size_t count) noexcept
{
    // The picture stays packed at one bit a pixel, so whole bytes are copied: 10 pixels take 2.
    // Inverting goes with the two palette entries the layout swapped, and each pixel keeps its
    // colour.
    const std::size_t bytes = (count + 7) / 8;
    if (!layout.invertBits) {
        std::memcpy(to, from, bytes);
        return;
    }
    for (std::size_t i = 0; i < bytes; ++i)
        to[i] = static_cast<unsigned char>(~from[i]);
}

// `count` pixels of a row from its bytes at `from`, into the line from pixel
// `first` on (a multiple of 32 for a row decoded in pieces).
void decodePixels(const BitmapLayout& layout, const unsigned char* from, std::size_t count, unsigned char* line,
                  std::size_t first) noexcept
{
    switch (layout.bitsPerPixel) {
    case 1: decodeMono(layout, from, line + first / 8, count); break;
    case 2:
    case 4: decodePacked(from, line + first, count, layout.bitsPerPixel); break;
    case 8: std::memcpy(line + first, from, count); break;
    default: decodeWords(layout, from, reinterpret_cast<std::uint32_t*>(line) + first, count); break;
    }
}

unsigned char* lineOf(const BitmapLayout& layout, const PictureLines& lines, std::uint64_t fileRow) noexcept
{
    const std::uint64_t line = layout.topDown ? fileRow : std::uint64_t(layout.height) - 1 - fileRow;
    return lines.first + line * lines.bytesPerLine;
}

std::uint64_t unpaddedRowBytes(const BitmapLayout& layout) noexcept
{
    return (std::uint64_t(layout.width) * layout.bitsPerPixel + 7) / 8;
}

// Rows that fit a block are read a block of them at a time.
BitmapDecode decodeRowBlocks(const BitmapLayout& layout, const BytesAt& bytes, const PictureLines& lines,
                             const std::atomic<bool>& stop)
{
    const auto height = static_cast<std::uint64_t>(layout.height);
    // Rows of 3000 bytes go 87 to a block (261000 bytes).
    const std::uint64_t rowsPerBlock = std::clamp<std::uint64_t>(kBitmapBlockBytes / layout.rowBytes, 1, height);
    for (std::uint64_t first = 0; first < height; first += rowsPerBlock) {
        if (stop.load(std::memory_order_relaxed))
            return BitmapDecode::Stopped;
        const std::uint64_t rows = std::min(rowsPerBlock, height - first);
        const std::optional<std::span<const unsigned char>> view
            = bytes(layout.pixelOffset + first * layout.rowBytes, static_cast<std::size_t>(rows * layout.rowBytes));
        // The file may end without the last row's padding. At 24 bits and 5 pixels a row is 16
        // bytes but only 15 are needed, so a view one byte short still passes.
        if (!view || view->size() < (rows - 1) * layout.rowBytes + unpaddedRowBytes(layout))
            return BitmapDecode::Failed;
        for (std::uint64_t i = 0; i < rows; ++i)
            decodePixels(layout, view->data() + i * layout.rowBytes, static_cast<std::size_t>(layout.width),
                         lineOf(layout, lines, first + i), 0);
    }
    return BitmapDecode::Decoded;
}

// A row longer than a block is read in pieces of whole bytes.
BitmapDecode decodeRowPieces(const BitmapLayout& layout, const BytesAt& bytes, const PictureLines& lines,
                             const std::atomic<bool>& stop)
{
    // Rounding down to a multiple of 32 pixels makes each piece start on a whole byte at every
    // depth, in the file and in the line. At 24 bits that is 87360 pixels, or 262080 bytes, which
    // stays within one block.
    const std::uint64_t piece = kBitmapBlockBytes * 8 / layout.bitsPerPixel / 32 * 32;
    const auto width = static_cast<std::uint64_t>(layout.width);
    for (std::uint64_t row = 0; row < static_cast<std::uint64_t>(layout.height); ++row) {
        unsigned char* line = lineOf(layout, lines, row);
        for (std::uint64_t x = 0; x < width; x += piece) {
            if (stop.load(std::memory_order_relaxed))
                return BitmapDecode::Stopped;
            const std::uint64_t count = std::min(piece, width - x);
            const auto length = static_cast<std::size_t>((count * layout.bitsPerPixel + 7) / 8);
            const std::optional<std::span<const unsigned char>> view
                = bytes(layout.pixelOffset + row * layout.rowBytes + x * layout.bitsPerPixel / 8, length);
            if (!view || view->size() < length)
                return BitmapDecode::Failed;
            decodePixels(layout, view->data(), static_cast<std::size_t>(count), line, static_cast<std::size_t>(x));
        }
    }
    return BitmapDecode::Decoded;
}

BitmapDecode decodeRows(const BitmapLayout& layout, const BytesAt& bytes, const PictureFor& pictureFor,
                        const std::atomic<bool>& stop)
{
    // No clearing is needed, because a complete decode writes every pixel.
    const std::optional<PictureLines> lines = pictureFor(layout.pixels, false);
    if (!lines)
        return BitmapDecode::Failed;
    return layout.rowBytes <= kBitmapBlockBytes ? decodeRowBlocks(layout, bytes, *lines, stop)
                                                : decodeRowPieces(layout, bytes, *lines, stop);
}

} // namespace

BytesAt bytesIn(std::span<const unsigned char> bytes)
{
    return [bytes](std::uint64_t offset, std::size_t length) -> std::optional<std::span<const unsigned char>> {
        // Past the end is an empty view, not a failed read; the caller sees that it is too short.
        if (offset >= bytes.size())
            return std::span<const unsigned char>();
        return bytes.subspan(static_cast<std::size_t>(offset),
                             static_cast<std::size_t>(std::min<std::uint64_t>(length, bytes.size() - offset)));
    };
}

BytesAt bytesReadBy(ReadAt readAt, std::uint64_t fileSize)
{
    // Copies of the returned function share this buffer, so a call through one of them overwrites
    // the view another gave.
    auto block = std::make_shared<std::vector<unsigned char>>();
    return [readAt = std::move(readAt), fileSize, block](std::uint64_t offset,
                                                          std::size_t length) -> std::optional<std::span<const unsigned char>> {
        if (offset >= fileSize)
            return std::span<const unsigned char>();
        // Longer requests are cut to one block, so callers must ask for no more than that at a
        // time.
        const auto size = static_cast<std::size_t>(
            std::min<std::uint64_t>({length, fileSize - offset, kBitmapBlockBytes}));
        if (block->size() < size)
            block->resize(size);
        const std::span<unsigned char> into(block->data(), size);
        if (!readAt(offset, into))
            return std::nullopt;
        return std::span<const unsigned char>(into);
    };
}

BitmapDecode decodeBitmap(const BitmapLayout& layout, const BytesAt& bytes, const PictureFor& pictureFor,
                          const std::atomic<bool>& stop)
{
    if (stop.load(std::memory_order_relaxed))
        return BitmapDecode::Stopped;
    // Bit fields need no path of their own, as their masks are already in the layout.
    switch (layout.coding) {
    case BitmapCoding::Plain:
    case BitmapCoding::BitFields: return decodeRows(layout, bytes, pictureFor, stop);
    default: return decodeRunLengths(layout, bytes, pictureFor, stop);
    }
}

} // namespace vexilo
