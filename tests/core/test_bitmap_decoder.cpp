// The direct decode of the common bitmap forms gives exactly what Qt's own
// reader gives, and leaves every other or odd form to it.
#include "core/preview/bitmap_decoder.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <cstring>
#include <ostream>
#include <random>
#include <vector>

using namespace vexilo;

namespace {

struct Form {
    const char* name;
    int width;
    int height; // negative: top down
    int bits;
    int colours = 0; // the palette's entries as the header gives them (0: all 256)
    int gap = 0; // bytes between the headers and the pixels
    bool stray = false; // the first pixel names a colour past the palette
};

void PrintTo(const Form& form, std::ostream* out)
{
    *out << form.name;
}

void put(std::vector<unsigned char>& bytes, std::size_t at, std::uint32_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(value >> (8 * i));
}

// A bitmap of the form, with every pixel byte and palette entry random (the
// alpha bytes of 32 bits and the palette's unused bytes too).
std::vector<unsigned char> bitmapOf(const Form& form, unsigned seed = 7)
{
    std::mt19937 random(seed);
    const int paletteEntries = form.bits == 8 ? (form.colours == 0 ? 256 : form.colours) : 0;
    const std::size_t rowBytes = (static_cast<std::size_t>(form.width) * form.bits + 31) / 32 * 4;
    const std::size_t rows = static_cast<std::size_t>(std::abs(form.height));
    const std::size_t offset = 14 + 40 + static_cast<std::size_t>(paletteEntries) * 4 + static_cast<std::size_t>(form.gap);
    std::vector<unsigned char> bytes(offset + rowBytes * rows);
    for (std::size_t i = 54; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(random());
    bytes[0] = 'B';
    bytes[1] = 'M';
    put(bytes, 2, static_cast<std::uint32_t>(bytes.size()), 4);
    put(bytes, 10, static_cast<std::uint32_t>(offset), 4);
    put(bytes, 14, 40, 4);
    put(bytes, 18, static_cast<std::uint32_t>(form.width), 4);
    put(bytes, 22, static_cast<std::uint32_t>(form.height), 4);
    put(bytes, 26, 1, 2);
    put(bytes, 28, static_cast<std::uint32_t>(form.bits), 2);
    put(bytes, 30, 0, 4);
    put(bytes, 34, static_cast<std::uint32_t>(rowBytes * rows), 4);
    put(bytes, 38, 2835, 4);
    put(bytes, 42, 2835, 4);
    put(bytes, 46, static_cast<std::uint32_t>(form.colours), 4);
    put(bytes, 50, 0, 4);
    // Every pixel of 8 bits names a colour of the palette.
    if (form.bits == 8)
        for (std::size_t i = offset; i < bytes.size(); ++i)
            bytes[i] = static_cast<unsigned char>(bytes[i] % paletteEntries);
    if (form.stray)
        bytes[offset] = static_cast<unsigned char>(paletteEntries);
    return bytes;
}

QImage decodedByQt(const std::vector<unsigned char>& bytes)
{
    QByteArray data(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "bmp");
    return reader.read().convertToFormat(QImage::Format_RGB32);
}

// Reads from the bytes, failing the test for a read outside them.
ReadAt readerOf(const std::vector<unsigned char>& bytes)
{
    return [&bytes](std::uint64_t offset, std::span<unsigned char> into) {
        EXPECT_LE(offset + into.size(), bytes.size()) << "read past the file";
        if (offset + into.size() > bytes.size())
            return false;
        std::memcpy(into.data(), bytes.data() + offset, into.size());
        return true;
    };
}

std::optional<QImage> decodedHere(const std::vector<unsigned char>& bytes)
{
    const std::optional<CommonBitmap> bitmap = commonBitmapOf(
        std::span(bytes).first(std::min(bytes.size(), kCommonBitmapHeaderSize)), bytes.size());
    if (!bitmap)
        return std::nullopt;
    QImage image(bitmap->width, bitmap->height,
                 bitmap->bitsPerPixel == 8 ? QImage::Format_Indexed8 : QImage::Format_RGB32);
    if (bitmap->bitsPerPixel == 8)
        image.setColorTable(QList<QRgb>(bitmap->palette.begin(), bitmap->palette.end()));
    if (!decodeCommonBitmap(*bitmap, readerOf(bytes), image.bits(), static_cast<std::size_t>(image.bytesPerLine())))
        return std::nullopt;
    return image.convertToFormat(QImage::Format_RGB32);
}

class CommonForms : public testing::TestWithParam<Form> {};

TEST_P(CommonForms, DecodeAsQtsReaderDoes)
{
    const std::vector<unsigned char> bytes = bitmapOf(GetParam());
    const QImage expected = decodedByQt(bytes);
    ASSERT_FALSE(expected.isNull());
    const std::optional<QImage> ours = decodedHere(bytes);
    ASSERT_TRUE(ours);
    ASSERT_EQ(ours->size(), expected.size());
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            ASSERT_EQ(ours->pixel(x, y), expected.pixel(x, y)) << "at " << x << "," << y;
}

// Widths of every row padding, both row orders, palettes whole and short,
// and pixels that start past the headers.
INSTANTIATE_TEST_SUITE_P(Bitmaps, CommonForms,
                         testing::Values(Form{"rgb24_w1", 1, 3, 24}, Form{"rgb24_w2", 2, 3, 24},
                                         Form{"rgb24_w4", 4, 3, 24}, Form{"rgb24_w9", 9, 2, 24},
                                         Form{"rgb24_w3", 3, 2, 24}, Form{"rgb24_w5", 5, 4, 24},
                                         Form{"rgb24_top_down", 7, -5, 24}, Form{"rgb24_gap", 6, 6, 24, 0, 10},
                                         Form{"rgb32_any_alpha", 9, 4, 32}, Form{"rgb32_top_down", 3, -3, 32},
                                         Form{"palette256_w3", 3, 5, 8}, Form{"palette16_top_down", 13, -7, 8, 16},
                                         Form{"palette2_gap", 5, 2, 8, 2, 6},
                                         Form{"palette16_stray_index", 4, 4, 8, 16, 0, true},
                                         Form{"rows_across_blocks", 700, 400, 24}),
                         [](const testing::TestParamInfo<Form>& row) { return std::string(row.param.name); });

struct Odd {
    const char* name;
    std::size_t at;
    std::uint32_t value;
    int size;
};

void PrintTo(const Odd& odd, std::ostream* out)
{
    *out << odd.name;
}

class OtherForms : public testing::TestWithParam<Odd> {};

// Left to the general reader: forms not decoded here, and odd headers.
TEST_P(OtherForms, AreLeftToTheGeneralReader)
{
    std::vector<unsigned char> bytes = bitmapOf({"base", 4, 4, 8, 16});
    ASSERT_TRUE(decodedHere(bytes)) << "the base form is decoded here";
    const Odd& odd = GetParam();
    put(bytes, odd.at, odd.value, odd.size);
    EXPECT_FALSE(decodedHere(bytes));
}

INSTANTIATE_TEST_SUITE_P(
    Headers, OtherForms,
    testing::Values(Odd{"not_bm", 0, 'X', 1}, Odd{"v4_header", 14, 108, 4}, Odd{"v5_header", 14, 124, 4},
                    Odd{"os2_header", 14, 12, 4}, Odd{"two_planes", 26, 2, 2}, Odd{"rle8", 30, 1, 4},
                    Odd{"bit_fields", 30, 3, 4}, Odd{"sixteen_bits", 28, 16, 2}, Odd{"four_bits", 28, 4, 2},
                    Odd{"zero_width", 18, 0, 4}, Odd{"negative_width", 18, 0xFFFFFFFF, 4},
                    Odd{"zero_height", 22, 0, 4}, Odd{"most_negative_height", 22, 0x80000000, 4},
                    Odd{"palette_over_256", 46, 257, 4}, Odd{"pixels_inside_palette", 10, 54 + 16 * 4 - 1, 4},
                    Odd{"pixels_past_the_end", 10, 0x7FFFFFFF, 4}, Odd{"rows_missing", 22, 5, 4},
                    Odd{"wide_beyond_the_file", 18, 0x7FFFFFFF, 4}),
    [](const testing::TestParamInfo<Odd>& row) { return std::string(row.param.name); });

// Headers mangled at random are either decoded within the file's bytes or
// left alone; the reader above fails the test on any read past the end.
TEST(MangledBitmaps, NeverReadPastTheFile)
{
    std::mt19937 random(2024);
    const std::vector<Form> bases{{"p", 6, 5, 8, 16}, {"r", 5, -3, 24}, {"a", 4, 4, 32}};
    for (int round = 0; round < 3000; ++round) {
        std::vector<unsigned char> bytes = bitmapOf(bases[static_cast<std::size_t>(round) % bases.size()],
                                                    static_cast<unsigned>(round));
        for (int change = 0; change < 3; ++change)
            bytes[random() % std::min<std::size_t>(bytes.size(), 64)] = static_cast<unsigned char>(random());
        if (random() % 4 == 0)
            bytes.resize(random() % bytes.size());
        (void)decodedHere(bytes);
    }
}

} // namespace
