/*
 * Builds BMP files in memory for tests, together with the picture expected from each crafted one.
 * bitmapBytes() lays a file out from a BitmapFields in the order file header, info header, masks,
 * palette, pixels, and numbers go in through put(). Two small builders feed it: runs() for
 * run-length streams and twoRows() for uncompressed rows. Both tables draw on the one palette in
 * craftedPalette(), which craftedColour() uses to turn a letter of a drawn picture back into a
 * colour. Nothing checks the fields against each other, so a header can contradict the data behind
 * it.
 */
#include "support/bitmap_bytes.h"

#include <random>

namespace vexilo::test {

namespace {

// Writes the low `size` bytes of value, least significant first, as BMP stores its numbers:
// 0xFF0000 in 3 bytes becomes 0, 0, 255. Inside the vector it overwrites; past the end it grows
// the vector first, so an `at` equal to bytes.size() appends. `size` must stay within 4, because a
// 32-bit value cannot be shifted further.
void put(ByteVector& bytes, std::size_t at, std::uint32_t value, int size)
{
    if (bytes.size() < at + static_cast<std::size_t>(size))
        bytes.resize(at + static_cast<std::size_t>(size));
    for (int i = 0; i < size; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(value >> (8 * i));
}

ByteVector infoHeaderOf(const BitmapFields& fields)
{
    // Fields not set below stay zero, such as the tail of a 64-byte header.
    ByteVector info(fields.infoSize, 0);
    put(info, 0, fields.infoSize, 4);
    // This header holds 16-bit sizes, so only the low halves of width and height are kept. It ends
    // after the depth: compression and coloursUsed go nowhere.
    if (fields.infoSize == 12) {
        put(info, 4, static_cast<std::uint32_t>(fields.width), 2);
        put(info, 6, static_cast<std::uint32_t>(fields.height), 2);
        put(info, 8, 1, 2);
        put(info, 10, fields.bits, 2);
        return info;
    }
    put(info, 4, static_cast<std::uint32_t>(fields.width), 4);
    put(info, 8, static_cast<std::uint32_t>(fields.height), 4);
    put(info, 12, 1, 2);
    put(info, 14, fields.bits, 2);
    // A 16-byte header is full once the depth stands in bytes 14 and 15; writing on would make
    // put() grow it past the size it declares.
    if (fields.infoSize >= 40) {
        put(info, 16, fields.compression, 4);
        put(info, 20, static_cast<std::uint32_t>(fields.pixels.size()), 4);
        put(info, 24, 2835, 4);
        put(info, 28, 2835, 4);
        put(info, 32, fields.coloursUsed, 4);
    }
    // The bound drops masks that do not fit: with 52 bytes the third ends at 40 + 8 + 4 = 52,
    // while a fourth needs a header of 56.
    if (fields.infoSize >= 52 && fields.infoSize != 64)
        for (std::size_t i = 0; i < fields.masks.size() && 40 + 4 * i + 4 <= fields.infoSize; ++i)
            put(info, 40 + 4 * i, fields.masks[i], 4);
    if (fields.infoSize >= 108)
        put(info, 56, 0x73524742, 4); // sRGB
    return info;
}

} // namespace

ByteVector bitmapBytes(const BitmapFields& fields)
{
    ByteVector bytes(14, 0);
    bytes[0] = 'B';
    bytes[1] = 'M';
    const ByteVector info = infoHeaderOf(fields);
    bytes.insert(bytes.end(), info.begin(), info.end());
    // The exact opposite of the condition in infoHeaderOf(), so masks land either in the header or
    // behind it, never in both. Change the two together.
    if (fields.infoSize < 52 || fields.infoSize == 64)
        for (const std::uint32_t mask : fields.masks)
            put(bytes, bytes.size(), mask, 4);
    for (const std::uint32_t colour : fields.palette)
        put(bytes, bytes.size(), colour, fields.infoSize == 12 ? 3 : 4); // blue, green, red (, 0)
    // Must run after the palette and before the pixels, while the vector's size is still the
    // offset of the first pixel byte: 14 + 40 + 4 * 4 = 70 for a 40-byte header with four colours.
    // A given pixelOffset changes this field alone; the pixels still follow the palette directly.
    put(bytes, 10, fields.pixelOffset.value_or(static_cast<std::uint32_t>(bytes.size())), 4);
    bytes.insert(bytes.end(), fields.pixels.begin(), fields.pixels.end());
    // Comes last because the file size counts the pixels too.
    put(bytes, 2, static_cast<std::uint32_t>(bytes.size()), 4);
    return bytes;
}

ByteVector randomRows(const BitmapFields& fields, unsigned seed, unsigned colours)
{
    // The standard fixes this generator's sequence, so a seed gives the same rows on every
    // platform.
    std::mt19937 random(seed);
    // A row fills whole 32-bit words: 3 pixels of 24 bits are 72 bits, and (72 + 31) / 32 * 4
    // gives 12 bytes.
    const std::size_t rowBytes = (static_cast<std::size_t>(fields.width) * fields.bits + 31) / 32 * 4;
    ByteVector rows(rowBytes * static_cast<std::size_t>(fields.height < 0 ? -fields.height : fields.height));
    for (unsigned char& byte : rows)
        byte = static_cast<unsigned char>(random());
    // Only at 8 bits is one byte one index. At other depths `colours` has no effect.
    if (colours != 0 && fields.bits == 8)
        for (unsigned char& byte : rows)
            byte = static_cast<unsigned char>(byte % colours);
    return rows;
}

const std::vector<std::uint32_t>& craftedPalette()
{
    // An entry's position is the pixel value used in the crafted streams and the digit in the
    // drawn pictures, so reordering entries changes what both tables mean.
    static const std::vector<std::uint32_t> palette{0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x00FFFF, 0xFF00FF,
                                                    0x808080, 0xFFFFFF, 0x080808, 0x090909, 0x0A0A0A, 0x0B0B0B,
                                                    0x0C0C0C, 0x0D0D0D, 0x0E0E0E, 0x0F0F0F};
    return palette;
}

std::uint32_t craftedColour(char name)
{
    // Both letters must be caught before the index is worked out: '.' would give -2 and 'k' 20,
    // outside the 16 entries.
    if (name == '.')
        return 0;
    if (name == 'k')
        return 0xFF000000u;
    // 'c' gives 12 and so 0xFF0C0C0C. Other characters are not checked, so callers must keep to
    // the names of the palette.
    const int index = name <= '9' ? name - '0' : name - 'a' + 10;
    return 0xFF000000u | craftedPalette()[static_cast<std::size_t>(index)];
}

namespace {

// Wraps a run-length stream in a file. The 8-bit files carry 16 colours where the depth allows
// 256, which is how an index such as 200 can lie past the palette.
CraftedBitmap runs(std::string name, std::int32_t width, std::int32_t height, std::uint16_t bits, ByteVector stream,
                   std::vector<std::string> drawn)
{
    BitmapFields fields;
    fields.width = width;
    fields.height = height;
    fields.bits = bits;
    // RLE8 is 1 and RLE4 is 2. The 4 means RLE24 only in an OS/2 header, hence the other infoSize
    // below.
    fields.compression = bits == 8 ? 1 : bits == 4 ? 2 : 4;
    if (bits == 24)
        fields.infoSize = 64; // RLE24 is OS/2's
    else
        fields.palette = craftedPalette();
    fields.coloursUsed = static_cast<std::uint32_t>(fields.palette.size());
    fields.pixels = std::move(stream);
    return {std::move(name), bitmapBytes(fields), std::move(drawn)};
}

} // namespace

// Streams start at the bottom row, pictures at the top. In "rle8 delta", 2 1 draws two pixels, 0 2
// 3 1 moves from column 2 to 5 and one row up, and 3 2 fills columns 5 to 7: ".....222" above
// "11......". An encoded run too long for its row is cut there and does not wrap. An absolute run
// or a delta that overshoots (4 + 6 or 4 + 10 of 8 columns) ends the drawing, and later rows stay
// transparent. Ending exactly at column 8 is allowed.
std::vector<CraftedBitmap> craftedRunLengths()
{
    // Escapes: 0 0 the line's end, 0 1 the bitmap's, 0 2 dx dy a delta,
    // 0 n an absolute run of n pixels padded to a whole word.
    return {
        runs("rle8 whole", 8, 4, 8, {8, 1, 0, 0, 8, 2, 0, 0, 8, 3, 0, 0, 8, 4, 0, 1},
             {"44444444", "33333333", "22222222", "11111111"}),
        runs("rle8 delta", 8, 4, 8, {2, 1, 0, 2, 3, 1, 3, 2, 0, 0, 8, 3, 0, 1},
             {"........", "33333333", ".....222", "11......"}),
        runs("rle8 line ends early", 8, 4, 8, {3, 1, 0, 0, 8, 2, 0, 0, 2, 3, 0, 0, 8, 4, 0, 1},
             {"44444444", "33......", "22222222", "111....."}),
        runs("rle8 two ends of line", 8, 4, 8, {8, 1, 0, 0, 0, 0, 8, 3, 0, 0, 8, 4, 0, 1},
             {"44444444", "33333333", "........", "11111111"}),
        runs("rle8 bitmap ends early", 8, 4, 8, {8, 1, 0, 0, 3, 2, 0, 1},
             {"........", "........", "222.....", "11111111"}),
        runs("rle8 no end of bitmap", 8, 4, 8, {8, 1, 0, 0, 8, 2}, {"........", "........", "22222222", "11111111"}),
        runs("rle8 run cut by the file", 8, 4, 8, {8, 1, 0, 0, 5}, {"........", "........", "........", "11111111"}),
        runs("rle8 absolute run cut by the file", 8, 4, 8, {8, 1, 0, 0, 0, 6, 1, 2, 3},
             {"........", "........", "........", "11111111"}),
        runs("rle8 absolute run without its padding", 8, 4, 8, {8, 1, 0, 0, 0, 3, 1, 2, 3},
             {"........", "........", "........", "11111111"}),
        runs("rle8 run past the row", 8, 4, 8, {8, 1, 0, 0, 12, 2, 0, 0, 8, 3, 0, 0, 8, 4, 0, 1},
             {"44444444", "33333333", "22222222", "11111111"}),
        runs("rle8 run past the row, no end of line", 8, 4, 8, {12, 1, 4, 2, 0, 0, 8, 3, 0, 0, 8, 4, 0, 1},
             {"........", "44444444", "33333333", "11111111"}),
        runs("rle8 absolute run to the row's end", 8, 4, 8, {8, 1, 0, 0, 2, 2, 0, 6, 1, 2, 3, 4, 5, 6, 0, 1},
             {"........", "........", "22123456", "11111111"}),
        runs("rle8 absolute run past the row", 8, 4, 8, {8, 1, 0, 0, 4, 2, 0, 6, 1, 2, 3, 4, 5, 6, 0, 0, 8, 3, 0, 1},
             {"........", "........", "2222....", "11111111"}),
        runs("rle8 delta to the row's end", 8, 4, 8, {4, 1, 0, 2, 4, 0, 2, 5, 0, 0, 8, 3, 0, 1},
             {"........", "........", "33333333", "1111...."}),
        runs("rle8 delta past the row", 8, 4, 8, {4, 1, 0, 2, 10, 0, 2, 2, 0, 0, 8, 3, 0, 1},
             {"........", "........", "........", "1111...."}),
        runs("rle8 delta to the last row", 8, 4, 8, {4, 1, 0, 2, 0, 3, 2, 2, 0, 1},
             {"....22..", "........", "........", "1111...."}),
        runs("rle8 delta past the bottom", 8, 4, 8, {4, 1, 0, 2, 1, 9, 2, 2, 0, 0, 8, 3, 0, 1},
             {"........", "........", "........", "1111...."}),
        runs("rle8 index past the palette", 8, 4, 8, {8, 1, 0, 0, 8, 200, 0, 0, 8, 3, 0, 0, 8, 4, 0, 1},
             {"44444444", "33333333", "kkkkkkkk", "11111111"}),
        runs("rle8 rows past the top", 8, 2, 8, {8, 1, 0, 0, 8, 2, 0, 0, 8, 3, 0, 0, 8, 4, 0, 1}, {"22222222", "11111111"}),
        runs("rle8 top down", 8, -4, 8, {8, 1, 0, 0, 8, 2, 0, 0, 8, 3, 0, 0, 8, 4, 0, 1},
             {"11111111", "22222222", "33333333", "44444444"}),
        runs("rle8 top down with a delta", 8, -4, 8, {8, 1, 0, 0, 0, 2, 2, 1, 3, 2, 0, 0, 8, 3, 0, 1},
             {"11111111", "........", "..222...", "33333333"}),
        runs("rle4 whole", 8, 4, 4, {8, 0x12, 0, 0, 8, 0x34, 0, 0, 8, 0x56, 0, 0, 8, 0x70, 0, 1},
             {"70707070", "56565656", "34343434", "12121212"}),
        runs("rle4 delta", 8, 4, 4, {3, 0x12, 0, 2, 2, 1, 3, 0x34, 0, 0, 8, 0x56, 0, 1},
             {"........", "56565656", ".....343", "121....."}),
        runs("rle4 absolute runs", 8, 4, 4,
             {0, 5, 0x12, 0x34, 0x50, 0, 3, 0x77, 0, 0, 8, 0x56, 0, 0, 8, 0x34, 0, 0, 8, 0x12, 0, 1},
             {"12121212", "34343434", "56565656", "12345777"}),
        runs("rle4 run past the row", 8, 4, 4, {8, 0x12, 0, 0, 11, 0x34, 0, 0, 8, 0x56, 0, 0, 8, 0x70, 0, 1},
             {"70707070", "56565656", "34343434", "12121212"}),
        runs("rle4 absolute run past the row", 8, 4, 4,
             {8, 0x12, 0, 0, 4, 0x22, 0, 6, 0x12, 0x34, 0x56, 0, 0, 0, 8, 0x33, 0, 1},
             {"........", "........", "2222....", "12121212"}),
        runs("rle4 absolute run cut by the file", 8, 4, 4, {8, 0x12, 0, 0, 0, 6, 0x12},
             {"........", "........", "........", "12121212"}),
        // RLE24 colours are blue, green, red: those of 1 (green), 2, 3, 4.
        runs("rle24 runs and an absolute run", 3, 2, 24, {2, 0, 255, 0, 0, 0, 0, 3, 255, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 1},
             {"234", "11."}),
    };
}

namespace {

// Two equal rows of these bytes, each padded.
CraftedBitmap twoRows(std::string name, BitmapFields fields, ByteVector row, std::vector<std::string> drawn)
{
    // Pads to the same row size as randomRows(): 7 pixels of 2 bits take two bytes, padded to
    // four.
    row.resize((static_cast<std::size_t>(fields.width) * fields.bits + 31) / 32 * 4);
    fields.pixels = row;
    // Copies from `row`, since a vector must not insert a range of itself.
    fields.pixels.insert(fields.pixels.end(), row.begin(), row.end());
    return {std::move(name), bitmapBytes(fields), std::move(drawn)};
}

// The height is fixed at 2 to match the two rows twoRows() writes.
BitmapFields fieldsOf(std::uint32_t infoSize, std::int32_t width, std::uint16_t bits, std::uint32_t compression = 0,
                  std::vector<std::uint32_t> masks = {})
{
    BitmapFields fields;
    fields.infoSize = infoSize;
    fields.width = width;
    fields.height = 2;
    fields.bits = bits;
    fields.compression = compression;
    fields.masks = std::move(masks);
    return fields;
}

// Takes the first `colours` entries, 16 at most. coloursUsed is set apart from that number, so a
// header can announce 300 colours with four behind it.
BitmapFields withPalette(BitmapFields fields, std::size_t colours, std::uint32_t coloursUsed = 0)
{
    fields.palette.assign(craftedPalette().begin(), craftedPalette().begin() + static_cast<std::ptrdiff_t>(colours));
    fields.coloursUsed = coloursUsed;
    return fields;
}

// Blue, green, red bytes of colours 0, 1 and 2.
const ByteVector kColours012{0, 0, 255, 0, 255, 0, 255, 0, 0};

} // namespace

// Pixels read from the high bits down: 0x1B 0xE4 at 2 bits is 0123 3210, of which 7 columns show
// "0123321". An index without an entry draws 'k', as 6 does with four colours. The two 32-bit
// cases belong together: with three masks a fourth byte of 0 is ignored and the pixels are opaque,
// with an alpha mask the same 0 makes the middle pixel transparent.
std::vector<CraftedBitmap> craftedEngineOnlyForms()
{
    return {
        twoRows("two bits", withPalette(fieldsOf(40, 7, 2), 4), {0x1B, 0xE4}, {"0123321", "0123321"}),
        twoRows("header of 52 bytes", fieldsOf(52, 3, 24), kColours012, {"012", "012"}),
        twoRows("header of 52 bytes, bit fields", fieldsOf(52, 3, 32, 3, {0xFF0000, 0xFF00, 0xFF}),
                {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0}, {"012", "012"}),
        twoRows("header of 56 bytes, alpha", fieldsOf(56, 3, 32, 3, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}),
                {0, 0, 255, 255, 0, 255, 0, 0, 255, 0, 0, 255}, {"0.2", "0.2"}),
        twoRows("OS/2 header of 16 bytes", fieldsOf(16, 3, 24), kColours012, {"012", "012"}),
        twoRows("OS/2 core header, palette short", withPalette(fieldsOf(12, 3, 8), 16), {0, 1, 2}, {"012", "012"}),
        twoRows("palette shorter than its bits", withPalette(fieldsOf(40, 3, 8), 4), {0, 1, 6}, {"01k", "01k"}),
        twoRows("palette shorter than the header says", withPalette(fieldsOf(40, 3, 4), 4, 16), {0x01, 0x60},
                {"01k", "01k"}),
        twoRows("more colours used than the bits name", withPalette(fieldsOf(40, 3, 4), 4, 300), {0x01, 0x20},
                {"012", "012"}),
    };
}

} // namespace vexilo::test
