#pragma once

// Bitmaps of every form, written byte by byte so a test controls every
// field, and a table of crafted run-length bitmaps with the picture the
// engine draws for each.

#include "support/file_bytes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vexilo::test {

struct BitmapFields {
    std::uint32_t infoSize = 40; // 12 (OS/2 1.x), 16 or 64 (OS/2 2.x), 40, 52, 56, 108, 124
    std::int32_t width = 1;
    std::int32_t height = 1; // negative: rows top down
    std::uint16_t bits = 24;
    std::uint32_t compression = 0;
    std::uint32_t coloursUsed = 0; // as the header says it
    std::vector<std::uint32_t> palette; // 0xRRGGBB, 3 bytes an entry for OS/2 1.x, else 4
    // Red, green, blue (and alpha): in the header from 52 bytes on (not 64),
    // else after it.
    std::vector<std::uint32_t> masks;
    std::optional<std::uint32_t> pixelOffset; // the header's, when not where the pixels start
    ByteVector pixels; // the rows, bottom up unless top down, or the runs
};

ByteVector bitmapBytes(const BitmapFields& fields);

// Rows of random bytes for a plain bitmap of the fields's size and depth; for
// a palette, indexes below `colours` only (0: any byte).
ByteVector randomRows(const BitmapFields& fields, unsigned seed, unsigned colours = 0);

// The 16 colours of the crafted bitmaps, 0xRRGGBB: the names of their
// pixels are '0' to '9' and 'a' to 'f'.
const std::vector<std::uint32_t>& craftedPalette();

// A crafted bitmap and what the engine draws for it, top row first: a
// colour of craftedPalette() by its name, '.' transparent, 'k' opaque black.
struct CraftedBitmap {
    std::string name;
    ByteVector bytes;
    std::vector<std::string> drawn;
};

// Run lengths (RLE8, RLE4, RLE24) with deltas, ends of line and of bitmap,
// runs past the row and past the bottom, early ends and truncated streams.
std::vector<CraftedBitmap> craftedRunLengths();

// Forms Qt 6.4's reader refuses and the engine shows: 2 bits, the 16-, 52-
// and 56-byte headers, a palette shorter than its bits or than the header
// says, more colours used than the bits name.
std::vector<CraftedBitmap> craftedEngineOnlyForms();

// The colour a crafted picture's pixel name stands for, 0xAARRGGBB.
std::uint32_t craftedColour(char name);

} // namespace vexilo::test
