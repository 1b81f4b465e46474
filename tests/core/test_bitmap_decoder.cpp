// The program's own bitmap decoder: every form Qt's reader gives a defined
// picture for, exactly as it gives it; the forms only the engine shows, as
// the engine draws them; every pixel written; a stop heeded at the next
// block; never more than one block of the file asked for at once.
#include "core/preview/bitmap_decoder.h"
#include "core/preview/bitmap_guard.h"
#include "support/bitmap_bytes.h"
#include "support/drawn_picture.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <cstring>
#include <functional>
#include <ostream>
#include <random>
#include <vector>

using namespace vexilo;
using namespace vexilo::test;

namespace vexilo::test {

void PrintTo(const CraftedBitmap& bitmap, std::ostream* out)
{
    *out << bitmap.name;
}

} // namespace vexilo::test

namespace {

QImage::Format formatOf(BitmapPixels pixels)
{
    switch (pixels) {
    case BitmapPixels::Mono: return QImage::Format_Mono;
    case BitmapPixels::Indexed8: return QImage::Format_Indexed8;
    case BitmapPixels::Rgb32: return QImage::Format_RGB32;
    case BitmapPixels::Argb32: return QImage::Format_ARGB32;
    case BitmapPixels::Argb32Premultiplied: return QImage::Format_ARGB32_Premultiplied;
    }
    return QImage::Format_Invalid;
}

// Pictures full of a byte no decode writes by chance unless told to be
// cleared: a pixel the decoder leaves unwritten shows.
PictureFor garbagePictureIn(QImage& picture, const BitmapLayout& layout, int* made = nullptr)
{
    return [&picture, &layout, made](BitmapPixels pixels, bool cleared) -> std::optional<PictureLines> {
        if (made)
            ++*made;
        picture = QImage(layout.width, layout.height, formatOf(pixels));
        std::memset(picture.bits(), cleared ? 0 : 0xA5, static_cast<std::size_t>(picture.sizeInBytes()));
        if (pixels == BitmapPixels::Mono || pixels == BitmapPixels::Indexed8)
            picture.setColorTable(QList<QRgb>(layout.palette.begin(), layout.palette.end()));
        return PictureLines{picture.bits(), static_cast<std::size_t>(picture.bytesPerLine())};
    };
}

std::optional<BitmapLayout> layoutOf(const ByteVector& bytes)
{
    return bitmapLayoutOf(std::span(bytes).first(std::min(bytes.size(), kBitmapHeaderSize)), bytes.size());
}

// As the program decodes a bitmap: once its declared size passes the guard.
std::optional<QImage> decodedHere(const ByteVector& bytes)
{
    if (!bitmapFitsInFile(std::span(bytes).first(std::min(bytes.size(), kBitmapHeaderSize)), bytes.size()))
        return std::nullopt;
    const std::optional<BitmapLayout> layout = layoutOf(bytes);
    if (!layout)
        return std::nullopt;
    QImage picture;
    const std::atomic<bool> never{false};
    if (decodeBitmap(*layout, bytesIn(bytes), garbagePictureIn(picture, *layout), never) != BitmapDecode::Decoded)
        return std::nullopt;
    return picture;
}

QImage decodedByQt(const ByteVector& bytes)
{
    QByteArray data(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "bmp");
    return reader.read();
}

// A picture as rows of pixel names (see craftedColour), top row first.
QImage pictureOf(const std::vector<std::string>& rows)
{
    QImage picture(static_cast<int>(rows.front().size()), static_cast<int>(rows.size()), QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, craftedColour(rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)]));
    return picture;
}

// Equal as drawn: colours the same, and a fully transparent pixel as any other.
void expectDrawnAlike(const QImage& ours, const QImage& expected)
{
    ASSERT_EQ(ours.size(), expected.size());
    const QImage a = drawnOnClear(ours);
    const QImage b = drawnOnClear(expected);
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (qAlpha(p) != 0 || qAlpha(q) != 0) {
                ASSERT_EQ(p, q) << "at " << x << "," << y;
            }
        }
}

BitmapFields fields(std::int32_t width, std::int32_t height, std::uint16_t bits, std::uint32_t compression = 0)
{
    BitmapFields s;
    s.width = width;
    s.height = height;
    s.bits = bits;
    s.compression = compression;
    return s;
}

std::vector<std::uint32_t> greyPalette(unsigned colours)
{
    std::vector<std::uint32_t> palette;
    for (unsigned i = 0; i < colours; ++i)
        palette.push_back((i * 37 % 256) << 16 | (i * 91 % 256) << 8 | (255 - i % 256));
    return palette;
}

struct Form {
    const char* name;
    std::function<ByteVector()> bytes;
};

void PrintTo(const Form& form, std::ostream* out)
{
    *out << form.name;
}

// A plain bitmap of random rows.
Form plain(const char* name, BitmapFields s, unsigned colours = 0)
{
    return {name, [s, colours]() mutable {
                if (s.bits <= 8 && s.palette.empty())
                    s.palette = greyPalette(colours != 0 ? colours : 1u << s.bits);
                s.pixels = randomRows(s, 7, s.bits == 8 ? static_cast<unsigned>(s.palette.size()) : 0);
                return bitmapBytes(s);
            }};
}

Form withMasks(const char* name, BitmapFields s, std::vector<std::uint32_t> masks)
{
    s.masks = std::move(masks);
    return plain(name, s);
}

Form withHeader(const char* name, BitmapFields s, std::uint32_t infoSize)
{
    s.infoSize = infoSize;
    return plain(name, s);
}

BitmapFields headed(BitmapFields s, std::uint32_t infoSize, std::vector<std::uint32_t> masks = {})
{
    s.infoSize = infoSize;
    s.masks = std::move(masks);
    return s;
}

class QtsForms : public testing::TestWithParam<Form> {};

// Format, colour table and every pixel as Qt's reader gives them; the table
// goes on in black to every index the bits can name, which Qt's leaves out.
TEST_P(QtsForms, DecodeAsQtsReaderDoes)
{
    const ByteVector bytes = GetParam().bytes();
    const QImage expected = decodedByQt(bytes);
    ASSERT_FALSE(expected.isNull());
    const std::optional<QImage> ours = decodedHere(bytes);
    ASSERT_TRUE(ours);
    ASSERT_EQ(ours->size(), expected.size());
    EXPECT_EQ(ours->format(), expected.format());
    ASSERT_GE(ours->colorTable().size(), expected.colorTable().size());
    EXPECT_EQ(ours->colorTable().first(expected.colorTable().size()), expected.colorTable());
    for (const QRgb past : ours->colorTable().sliced(expected.colorTable().size()))
        EXPECT_EQ(past, qRgb(0, 0, 0));
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x) {
            const bool pastTable = expected.colorCount() > 0 && expected.pixelIndex(x, y) >= expected.colorCount();
            ASSERT_EQ(ours->pixel(x, y), pastTable ? qRgb(0, 0, 0) : expected.pixel(x, y)) << "at " << x << "," << y;
        }
}

Form wholeRuns(const char* name, std::int32_t height, std::uint16_t bits, ByteVector stream)
{
    return {name, [=] {
                BitmapFields s = fields(8, height, bits, bits == 8 ? 1 : 2);
                s.palette = craftedPalette();
                s.coloursUsed = 16;
                s.pixels = stream;
                return bitmapBytes(s);
            }};
}

BitmapFields withPalette(BitmapFields s, std::vector<std::uint32_t> palette, std::uint32_t coloursUsed = 0)
{
    s.palette = std::move(palette);
    s.coloursUsed = coloursUsed;
    return s;
}

INSTANTIATE_TEST_SUITE_P(
    Bitmaps, QtsForms,
    testing::Values(
        plain("rgb24_w1", fields(1, 3, 24)), plain("rgb24_w2", fields(2, 3, 24)), plain("rgb24_w3", fields(3, 2, 24)),
        plain("rgb24_w5", fields(5, 4, 24)), plain("rgb24_w9", fields(9, 2, 24)), plain("rgb24_top_down", fields(7, -5, 24)),
        plain("rgb32_any_alpha", fields(9, 4, 32)), plain("rgb32_top_down", fields(3, -3, 32)),
        plain("palette256_w3", fields(3, 5, 8)), plain("palette16_top_down", withPalette(fields(13, -7, 8), greyPalette(16), 16)),
        plain("palette8_stray_indexes", withPalette(fields(6, 5, 8), greyPalette(8), 8), 256),
        plain("rows_across_blocks", fields(700, 400, 24)),
        // A row longer than a block of the file is read in pieces.
        plain("row_longer_than_a_block", fields(100'000, 2, 24)),
        plain("palette_row_longer_than_a_block", fields(300'001, 2, 8)),
        plain("mono", withPalette(fields(37, 5, 1), {0x102030, 0xC8D2DC})),
        plain("mono_darker_second", withPalette(fields(37, 5, 1), {0xFFFFFF, 0x000000})),
        plain("mono_four_colours", withPalette(fields(20, 3, 1), greyPalette(4), 4)),
        plain("mono_long_row", withPalette(fields(2'100'001, 2, 1), {0xFFFFFF, 0x000000})),
        plain("four_bits", fields(11, 6, 4)), plain("four_bits_top_down", fields(6, -3, 4)),
        plain("four_bits_five_colours", withPalette(fields(9, 3, 4), greyPalette(5), 5)),
        plain("sixteen_bits_555", fields(7, 3, 16)), plain("sixteen_bits_top_down", fields(4, -2, 16)),
        withMasks("bit_fields_565", fields(5, 3, 16, 3), {0xF800, 0x07E0, 0x001F}),
        withMasks("bit_fields_16_high_bits_unused", fields(5, 3, 16, 3), {0x1F0000, 0x07E0, 0x001F}),
        withMasks("bit_fields_32_plain", fields(5, 3, 32, 3), {0xFF0000, 0xFF00, 0xFF}),
        withMasks("bit_fields_32_ten_bits", fields(5, 3, 32, 3), {0x3FF00000, 0x000FFC00, 0x3FF}),
        withMasks("bit_fields_32_four_bits", fields(5, 3, 32, 3), {0xF00, 0x0F0, 0x00F}),
        withMasks("bit_fields_32_no_mask", fields(5, 3, 32, 3), {0, 0xFF00, 0xFF}),
        withMasks("bit_fields_32_scattered", fields(5, 3, 32, 3), {0x0F0F, 0xF0F0, 0xFF0000}),
        [] {
            BitmapFields s = fields(5, 3, 32, 3);
            s.infoSize = 108;
            return withMasks("v4_bit_fields_alpha", s, {0xFF0000, 0xFF00, 0xFF, 0xFF000000});
        }(),
        [] {
            BitmapFields s = fields(5, 3, 16, 3);
            s.infoSize = 108;
            return withMasks("v4_bit_fields_16_one_alpha_bit", s, {0x7C00, 0x03E0, 0x001F, 0x8000});
        }(),
        [] {
            BitmapFields s = fields(5, -3, 32);
            s.infoSize = 124;
            return withMasks("v5_plain_alpha", s, {0xFF0000, 0xFF00, 0xFF, 0xFF000000});
        }(),
        [] {
            BitmapFields s = fields(5, 3, 32);
            s.infoSize = 124;
            return withMasks("v5_plain_other_alpha_mask", s, {0xFF0000, 0xFF00, 0xFF, 0xFF00});
        }(),
        [] {
            BitmapFields s = fields(5, 3, 16);
            s.infoSize = 108;
            return withMasks("v4_sixteen_bits_masks_unused", s, {0xF800, 0x07E0, 0x001F, 0});
        }(),
        withHeader("v4_palette", fields(6, 4, 8), 108), withHeader("v5_four_bits", fields(6, 4, 4), 124),
        withHeader("os2_core_24", fields(6, 4, 24), 12), withHeader("os2_long_palette", fields(6, 4, 8), 64),
        withMasks("os2_long_compression_3_as_bit_fields", headed(fields(5, 3, 16, 3), 64), {0xF800, 0x07E0, 0x001F}),
        [] {
            // Pixels the header places inside the headers start after the palette.
            BitmapFields s = withPalette(fields(4, 4, 8), greyPalette(16), 16);
            s.pixelOffset = 30;
            return plain("pixels_placed_inside_the_headers", s);
        }(),
        [] {
            BitmapFields s = fields(6, 6, 24);
            s.pixelOffset = 54;
            Form form = plain("pixels_after_a_gap", s);
            return Form{form.name, [form] {
                            ByteVector bytes = form.bytes();
                            bytes.insert(bytes.begin() + 54, 10, 0x77);
                            bytes[10] = 64;
                            return bytes;
                        }};
        }(),
        wholeRuns("rle8_whole", 4, 8, {8, 1, 0, 0, 8, 2, 0, 0, 0, 4, 1, 2, 3, 4, 4, 5, 0, 0, 0, 3, 7, 8, 9, 0, 5, 6, 0, 1}),
        wholeRuns("rle8_whole_no_end", 2, 8, {8, 1, 0, 0, 8, 2}),
        wholeRuns("rle8_index_past_the_palette", 2, 8, {8, 1, 0, 0, 8, 200, 0, 1}),
        wholeRuns("rle8_whole_top_down", -3, 8, {8, 1, 0, 0, 3, 2, 5, 3, 0, 0, 8, 4, 0, 1}),
        wholeRuns("rle4_whole", 3, 4, {8, 0x12, 0, 0, 0, 5, 0x12, 0x34, 0x50, 0, 3, 0x77, 0, 0, 7, 0x56, 1, 0x90, 0, 1})),
    [](const testing::TestParamInfo<Form>& row) { return std::string(row.param.name); });

class EngineOnlyForms : public testing::TestWithParam<CraftedBitmap> {};

// Forms Qt's reader refuses and the engine shows, as the engine draws them.
TEST_P(EngineOnlyForms, DecodeAsTheEngineDraws)
{
    EXPECT_TRUE(decodedByQt(GetParam().bytes).isNull()) << "Qt's reader takes it";
    const std::optional<QImage> ours = decodedHere(GetParam().bytes);
    ASSERT_TRUE(ours);
    expectDrawnAlike(*ours, pictureOf(GetParam().drawn));
}

std::string testNameOf(const testing::TestParamInfo<CraftedBitmap>& row)
{
    std::string name = row.param.name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Bitmaps, EngineOnlyForms, testing::ValuesIn(craftedEngineOnlyForms()), testNameOf);

class CraftedRunLengths : public testing::TestWithParam<CraftedBitmap> {};

// What a stream leaves unset is transparent, whatever the picture held.
TEST_P(CraftedRunLengths, DrawnAsTheEngineDrawsThem)
{
    const std::optional<QImage> ours = decodedHere(GetParam().bytes);
    ASSERT_TRUE(ours);
    expectDrawnAlike(*ours, pictureOf(GetParam().drawn));
}

INSTANTIATE_TEST_SUITE_P(Bitmaps, CraftedRunLengths, testing::ValuesIn(craftedRunLengths()), testNameOf);

TEST(RunLengths, AWholeStreamStaysIndexedAUnfinishedOneHasAlpha)
{
    const std::vector<CraftedBitmap> crafted = craftedRunLengths();
    EXPECT_EQ(decodedHere(crafted.front().bytes)->format(), QImage::Format_Indexed8);
    EXPECT_EQ(decodedHere(crafted[1].bytes)->format(), QImage::Format_ARGB32_Premultiplied);
}

struct Odd {
    const char* name;
    std::function<ByteVector()> bytes;
};

void PrintTo(const Odd& odd, std::ostream* out)
{
    *out << odd.name;
}

class RefusedForms : public testing::TestWithParam<Odd> {};

TEST_P(RefusedForms, AreRefused)
{
    EXPECT_FALSE(layoutOf(GetParam().bytes()));
}

ByteVector changed(const Form& form, std::size_t at, std::uint32_t value, int size)
{
    ByteVector bytes = form.bytes();
    for (int i = 0; i < size; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(value >> (8 * i));
    return bytes;
}

Odd odd(const char* name, std::size_t at, std::uint32_t value, int size)
{
    return {name, [=] { return changed(plain("base", fields(4, 4, 24)), at, value, size); }};
}

INSTANTIATE_TEST_SUITE_P(
    Headers, RefusedForms,
    testing::Values(
        odd("not_bm", 0, 'X', 1), odd("header_of_20_bytes", 14, 20, 4), odd("two_planes", 26, 2, 2),
        odd("zero_width", 18, 0, 4), odd("negative_width", 18, 0xFFFFFFFF, 4), odd("zero_height", 22, 0, 4),
        odd("most_negative_height", 22, 0x80000000, 4), odd("pixels_past_the_end", 10, 0x7FFFFFFF, 4),
        odd("rows_missing", 22, 5, 4), odd("wide_beyond_the_file", 18, 0x7FFFFFFF, 4),
        odd("more_pixels_than_qt_takes", 18, 16385, 4), odd("sixty_four_bits", 28, 64, 2),
        odd("three_bits", 28, 3, 2), odd("bit_fields_of_24_bits", 30, 3, 4), odd("rle8_of_24_bits", 30, 1, 4),
        odd("alpha_bit_fields", 30, 4, 4), odd("unknown_compression", 30, 5, 4),
        Odd{"rle8_of_4_bits", [] { return changed(plain("base", fields(4, 4, 4)), 30, 1, 4); }},
        Odd{"rle4_of_8_bits", [] { return changed(plain("base", fields(4, 4, 8)), 30, 2, 4); }},
        Odd{"rle24_outside_os2", [] { return changed(plain("base", fields(4, 4, 24)), 30, 4, 4); }},
        Odd{"mask_of_all_bits", [] { return withMasks("m", fields(2, 2, 32, 3), {0xFFFFFFFF, 0xFF00, 0xFF}).bytes(); }},
        Odd{"bit_field_masks_cut_off", [] { return withMasks("m", fields(2, 2, 32, 3), {0xFF0000}).bytes(); }},
        Odd{"info_header_cut_off", [] {
                ByteVector bytes = plain("b", fields(2, 2, 24)).bytes();
                bytes.resize(40);
                return bytes;
            }}),
    [](const testing::TestParamInfo<Odd>& row) { return std::string(row.param.name); });

// Reads through `bytes`, counting the calls and the longest asked for; sets
// `stop` during call number `stopAt` (0: never).
struct CountedBytes {
    BytesAt bytes;
    std::atomic<bool>* stop = nullptr;
    int stopAt = 0;
    int calls = 0;
    std::size_t longest = 0;

    BytesAt reader()
    {
        return [this](std::uint64_t offset, std::size_t length) {
            ++calls;
            longest = std::max(longest, length);
            if (calls == stopAt)
                stop->store(true);
            return bytes(offset, length);
        };
    }
};

class EveryForm : public testing::TestWithParam<Form> {};

TEST_P(EveryForm, StoppedBeforeItStartsGivesNothing)
{
    const ByteVector bytes = GetParam().bytes();
    const std::optional<BitmapLayout> layout = layoutOf(bytes);
    ASSERT_TRUE(layout);
    std::atomic<bool> stop{true};
    CountedBytes counted{bytesIn(bytes)};
    QImage picture;
    int made = 0;
    EXPECT_EQ(decodeBitmap(*layout, counted.reader(), garbagePictureIn(picture, *layout, &made), stop),
              BitmapDecode::Stopped);
    EXPECT_EQ(counted.calls, 0);
    EXPECT_EQ(made, 0);
}

// Stopped while it reads its second block, it asks for no third.
TEST_P(EveryForm, StopsAtItsNextBlock)
{
    const ByteVector bytes = GetParam().bytes();
    const std::optional<BitmapLayout> layout = layoutOf(bytes);
    ASSERT_TRUE(layout);
    std::atomic<bool> stop{false};
    CountedBytes counted{bytesIn(bytes), &stop, 2};
    QImage picture;
    EXPECT_EQ(decodeBitmap(*layout, counted.reader(), garbagePictureIn(picture, *layout), stop), BitmapDecode::Stopped);
    EXPECT_EQ(counted.calls, 2);
}

TEST_P(EveryForm, AsksForOneBlockAtMost)
{
    const ByteVector bytes = GetParam().bytes();
    const std::optional<BitmapLayout> layout = layoutOf(bytes);
    ASSERT_TRUE(layout);
    const std::atomic<bool> never{false};
    CountedBytes counted{bytesIn(bytes)};
    QImage picture;
    EXPECT_EQ(decodeBitmap(*layout, counted.reader(), garbagePictureIn(picture, *layout), never), BitmapDecode::Decoded);
    EXPECT_GE(counted.calls, 3);
    EXPECT_LE(counted.longest, kBitmapBlockBytes);
}

// Runs of 3 pixels of `width`, row after row, each row ended: more than a
// block of the file for `height` rows of a thousand pixels or more.
Form longRuns(const char* name, std::int32_t width, std::int32_t height, std::uint16_t bits, bool ended = true)
{
    return {name, [=] {
                BitmapFields s = fields(width, height, bits, bits == 8 ? 1 : bits == 4 ? 2 : 4);
                if (bits == 24)
                    s.infoSize = 64;
                else
                    s.palette = craftedPalette();
                const std::size_t value = bits == 24 ? 3 : 1;
                for (std::int32_t y = 0; y < height; ++y) {
                    for (std::int32_t x = 0; x < width; x += 3) {
                        s.pixels.push_back(static_cast<unsigned char>(std::min(3, width - x)));
                        s.pixels.insert(s.pixels.end(), value, static_cast<unsigned char>(x % 7));
                    }
                    if (ended || y + 1 == height)
                        s.pixels.insert(s.pixels.end(), {0, 0});
                }
                return bitmapBytes(s);
            }};
}

INSTANTIATE_TEST_SUITE_P(
    Bitmaps, EveryForm,
    testing::Values(plain("one_bit", withPalette(fields(8000, 600, 1), {0, 0xFFFFFF})), plain("two_bits", fields(4000, 600, 2)),
                    plain("four_bits", fields(2000, 600, 4)), plain("eight_bits", fields(2000, 600, 8)),
                    plain("sixteen_bits", fields(1000, 600, 16)), plain("twenty_four_bits", fields(1000, 300, 24)),
                    plain("thirty_two_bits", fields(1000, 300, 32)),
                    withMasks("bit_fields", fields(1000, 300, 32, 3), {0xFF0000, 0xFF00, 0xFF}),
                    plain("row_in_pieces", fields(200'000, 2, 32)), longRuns("rle8", 3000, 300, 8),
                    longRuns("rle4", 3000, 300, 4), longRuns("rle24", 3000, 150, 24),
                    longRuns("rle8_one_long_row", 1'000'000, 1, 8, false)),
    [](const testing::TestParamInfo<Form>& row) { return std::string(row.param.name); });

// Headers mangled at random are decoded within the bytes or refused; an
// out-of-bounds read shows under the address sanitizer.
TEST(MangledBitmaps, DecodeOrAreRefused)
{
    std::mt19937 random(2024);
    std::vector<Form> bases{plain("p", withPalette(fields(6, 5, 8), greyPalette(16), 16)), plain("r", fields(5, -3, 24)),
                            plain("a", fields(4, 4, 32)), plain("m", fields(9, 3, 1)), plain("s", fields(5, 2, 16)),
                            withMasks("b", fields(3, 3, 32, 3), {0xFF0000, 0xFF00, 0xFF})};
    for (const CraftedBitmap& crafted : craftedRunLengths())
        bases.push_back({"c", [bytes = crafted.bytes] { return bytes; }});
    for (int round = 0; round < 3000; ++round) {
        ByteVector bytes = bases[static_cast<std::size_t>(round) % bases.size()].bytes();
        for (int change = 0; change < 3; ++change)
            bytes[random() % std::min<std::size_t>(bytes.size(), 80)] = static_cast<unsigned char>(random());
        if (random() % 4 == 0)
            bytes.resize(random() % bytes.size());
        if (const std::optional<QImage> decoded = decodedHere(bytes)) {
            EXPECT_FALSE(decoded->isNull());
        }
    }
}

} // namespace
