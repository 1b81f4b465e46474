#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace vexilo {

// Every form of a Windows or OS/2 bitmap that Qt 6.4's reader or the browser
// engine shows, decoded straight into the picture's own pixels: 1, 2, 4, 8,
// 16, 24 and 32 bits, bit fields, run lengths (RLE4, RLE8 and OS/2's RLE24),
// the 12- to 124-byte info headers, rows bottom up or top down. Where Qt's
// reader gives a defined picture, this gives the same one (format and
// colours); pixels a run-length stream does not set are transparent, as the
// engine draws them.

// What the picture's pixels are, as Qt's image formats name them.
enum class BitmapPixels {
    Mono, // one bit a pixel, most significant first, through the palette
    Indexed8, // a byte a pixel, through the palette
    Rgb32, // 0xFFRRGGBB words
    Argb32, // 0xAARRGGBB words, not premultiplied
    Argb32Premultiplied, // the same, premultiplied: transparent is 0
};

enum class BitmapCoding { Plain, BitFields, Rle8, Rle4, Rle24 };

// Where a pixel's channels lie in its 16 or 32 bits, and how Qt's reader
// scales them to 8 bits: ((pixel & mask) >> shift) * scale, cut to 8 bits.
struct ChannelMask {
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint32_t scale = 0;
};

struct BitmapLayout {
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool topDown = false; // rows run top down (a negative height)
    std::uint16_t bitsPerPixel = 0;
    BitmapCoding coding = BitmapCoding::Plain;
    std::uint64_t pixelOffset = 0; // where the rows or the runs start
    std::uint64_t rowBytes = 0; // a row of a plain bitmap, padded to 4 bytes
    BitmapPixels pixels = BitmapPixels::Rgb32; // of the picture a whole decode gives
    bool invertBits = false; // one bit: Qt's reader swaps 0 and 1 so 0 is the darker colour
    std::vector<std::uint32_t> palette; // 0xFFRRGGBB, as the picture's colour table
    ChannelMask red, green, blue, alpha; // 16 and 32 bits
};

// How many leading bytes of the file bitmapLayoutOf needs at most: the file
// header, the largest info header and a whole palette.
inline constexpr std::size_t kBitmapHeaderSize = 14 + 124 + 256 * 4;

// The bitmap's layout, when the header is one of a form shown and the file
// (`fileSize` bytes) holds every row of a plain bitmap (the last one's
// padding excepted); none otherwise. `header` is the file's first bytes, up
// to kBitmapHeaderSize.
std::optional<BitmapLayout> bitmapLayoutOf(std::span<const unsigned char> header, std::uint64_t fileSize);

// Up to `length` bytes of the file at `offset`, fewer only where the file
// ends; nothing when a read fails. The view holds until the next call.
using BytesAt = std::function<std::optional<std::span<const unsigned char>>(std::uint64_t offset, std::size_t length)>;

// Fills `into` whole from the file at `offset`; false when it cannot.
using ReadAt = std::function<bool(std::uint64_t offset, std::span<unsigned char> into)>;

// How many bytes a decode asks for at once at most: rows are read in blocks
// of about this size, and a longer row in pieces.
inline constexpr std::size_t kBitmapBlockBytes = 256 * 1024;

// Views of bytes held in memory: nothing is copied.
BytesAt bytesIn(std::span<const unsigned char> bytes);
// Views of a file of `fileSize` bytes read through `readAt` into one buffer
// of kBitmapBlockBytes.
BytesAt bytesReadBy(ReadAt readAt, std::uint64_t fileSize);

// The picture's lines: the first (top) one and how far apart they lie.
struct PictureLines {
    unsigned char* first = nullptr;
    std::size_t bytesPerLine = 0;
};

// Makes the picture (layout.width x layout.height) in the given pixels,
// every pixel 0 when `cleared`, and gives its lines; nothing when there is no
// memory for it. A second call replaces the first picture.
using PictureFor = std::function<std::optional<PictureLines>(BitmapPixels pixels, bool cleared)>;

enum class BitmapDecode {
    Decoded,
    Stopped, // `stop` was set before the decode or during it
    Failed, // a read failed, or there was no memory for the picture
};

// Decodes the bitmap into the picture `pictureFor` makes: in layout.pixels,
// or for run lengths that leave pixels unset, in Argb32Premultiplied with
// those transparent (the picture is then made twice). Gives up at its next
// block of bytes or row once `stop` is set.
BitmapDecode decodeBitmap(const BitmapLayout& layout, const BytesAt& bytes, const PictureFor& pictureFor,
                          const std::atomic<bool>& stop);

} // namespace vexilo
