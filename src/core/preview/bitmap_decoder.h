#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace vexilo {

// The forms of a Windows bitmap that nearly every program writes: a 40-byte
// info header, no compression, 24 or 32 bits a pixel, or 8 bits through a
// palette. These are decoded here straight into the picture's own pixels,
// several times faster than a general reader does. Every other form (run
// lengths, bit fields, 1, 4 and 16 bits, OS/2 and later headers) is left to
// the general reader, and so is anything odd about these ones.
struct CommonBitmap {
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool topDown = false; // rows run top down (a negative height)
    std::uint16_t bitsPerPixel = 0; // 8, 24 or 32
    std::uint64_t pixelOffset = 0; // where the first row starts in the file
    std::uint64_t rowBytes = 0; // a row in the file, padded to 4 bytes
    std::vector<std::uint32_t> palette; // 0xFFRRGGBB; for 8 bits only
};

// How many leading bytes commonBitmapOf needs at most: the file and info
// headers and a whole palette.
inline constexpr std::size_t kCommonBitmapHeaderSize = 14 + 40 + 256 * 4;

// The bitmap's layout when it is in one of the common forms and its rows are
// all in the file (`fileSize` bytes); none otherwise. `header` is the file's
// first bytes, up to kCommonBitmapHeaderSize.
std::optional<CommonBitmap> commonBitmapOf(std::span<const unsigned char> header, std::uint64_t fileSize);

// Fills `into` whole from the file at `offset`; false when it cannot.
using ReadAt = std::function<bool(std::uint64_t offset, std::span<unsigned char> into)>;

// Decodes the rows into `lines`: `bitmap.height` lines `bytesPerLine` apart,
// top line first. A line of 24 or 32 bits takes 0xAARRGGBB words with alpha
// 0xFF (the alpha byte of a 32-bit pixel means nothing in this form); a line
// of 8 bits takes the palette's indexes as they are. False when a read
// fails; `lines` is then partly written.
bool decodeCommonBitmap(const CommonBitmap& bitmap, const ReadAt& readAt, unsigned char* lines,
                        std::size_t bytesPerLine);

} // namespace vexilo
