// Real pictures written with Qt (PNG, JPEG, BMP) and by hand (GIF, WebP,
// TIFF), plain, then hidden with the padlock's own operation, then plain again.

#include "core/hiding/header_state.h"
#include "core/hiding/batch.h"
#include "support/picture_bytes.h"
#include "support/scratch_folder.h"
#include "core/header_cases.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

namespace vexilo {
namespace {

using test::ByteVector;
using test::bytesOf;
using test::concat;
using test::le32;
using test::stateOnDisk;

// --- Real files, plain and hidden with the padlock's own operation ----------

QByteArray qtPicture(const char* format)
{
    QImage image(7, 5, QImage::Format_RGB32);
    image.fill(QColor(200, 40, 90));
    image.setPixelColor(3, 2, QColor(10, 220, 30));
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format))
        return {};
    return data;
}

ByteVector toBytes(const QByteArray& data)
{
    return {data.begin(), data.end()};
}

// The smallest GIF: one transparent pixel. Qt reads GIF but cannot write it.
ByteVector gifFile()
{
    return {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00, 0xFF, 0xFF,
            0xFF, 0x00, 0x00, 0x00, 0x21, 0xF9, 0x04, 0x01, 0x00, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00,
            0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B};
}

// A lossless WebP container: RIFF size, "WEBP", a VP8L chunk with its
// signature byte and a 3x2 size. The pixel stream is filler: only the first
// bytes are ever judged.
ByteVector webpFile()
{
    ByteVector chunk = {0x2F, 0x02, 0x40, 0x00, 0x00};
    for (int i = 0; i < 40; ++i)
        chunk.push_back(static_cast<unsigned char>(i * 13));
    ByteVector body = concat(concat(bytesOf("WEBPVP8L"), le32(static_cast<std::uint32_t>(chunk.size()))), chunk);
    return concat(concat(bytesOf("RIFF"), le32(static_cast<std::uint32_t>(body.size()))), body);
}

// A baseline one-pixel grey TIFF in either byte order.
ByteVector tiffFile(bool bigEndian)
{
    ByteVector out;
    auto put16 = [&](std::uint32_t v) {
        const auto hi = static_cast<unsigned char>(v >> 8), lo = static_cast<unsigned char>(v);
        out.push_back(bigEndian ? hi : lo);
        out.push_back(bigEndian ? lo : hi);
    };
    auto put32 = [&](std::uint32_t v) {
        if (bigEndian) {
            put16(v >> 16);
            put16(v & 0xFFFF);
        } else {
            put16(v & 0xFFFF);
            put16(v >> 16);
        }
    };
    constexpr std::uint32_t kShort = 3, kLong = 4;
    struct Entry { std::uint32_t tag, type, value; };
    constexpr std::uint32_t entries = 8;
    constexpr std::uint32_t pixelOffset = 8 + 2 + entries * 12 + 4;
    const Entry table[entries] = {{256, kShort, 1}, {257, kShort, 1}, {258, kShort, 8},
                                  {259, kShort, 1}, {262, kShort, 1}, {273, kLong, pixelOffset},
                                  {278, kShort, 1}, {279, kLong, 1}};

    out = bigEndian ? bytesOf("MM") : bytesOf("II");
    put16(42);
    put32(8);
    put16(entries);
    for (const Entry& e : table) {
        put16(e.tag);
        put16(e.type);
        put32(1);
        if (e.type == kShort) {
            put16(e.value);
            put16(0);
        } else {
            put32(e.value);
        }
    }
    put32(0); // no further directory
    out.push_back(0x80);
    return out;
}

struct FileCase {
    std::string name;
    std::function<ByteVector()> make;
    const char* qtFormat; // Qt can read it back: check the bytes really are that picture
};

void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

class PictureFiles : public ::testing::TestWithParam<FileCase> {};

TEST_P(PictureFiles, PlainThenHiddenThenPlainAgain)
{
    const FileCase& c = GetParam();
    const ByteVector original = c.make();
    ASSERT_GE(original.size(), 16u) << "the picture could not be made";
    if (c.qtFormat) {
        QImage check;
        ASSERT_TRUE(check.loadFromData(original.data(), static_cast<int>(original.size()), c.qtFormat));
    }

    test::ScratchFolder dir;
    const auto path = dir / ("picture." + c.name);
    test::writeBytes(path, original);
    EXPECT_EQ(stateOnDisk(path), HeaderState::Plain);

    ASSERT_TRUE(hideOrShowHeader(path).ok());
    const ByteVector hidden = test::readBytes(path);
    ASSERT_EQ(hidden, test::swappedHeader(original));
    EXPECT_EQ(stateOnDisk(path), HeaderState::Hidden);
    EXPECT_EQ(headerState(hidden), HeaderState::Hidden);
    if (c.qtFormat) {
        QImage check;
        EXPECT_FALSE(check.loadFromData(hidden.data(), static_cast<int>(hidden.size()), c.qtFormat))
            << "a hidden file should no longer open as a picture";
    }

    ASSERT_TRUE(hideOrShowHeader(path).ok());
    EXPECT_EQ(test::readBytes(path), original);
    EXPECT_EQ(stateOnDisk(path), HeaderState::Plain);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, PictureFiles,
    ::testing::Values(FileCase{"png", [] { return toBytes(qtPicture("PNG")); }, "PNG"},
                      FileCase{"jpeg", [] { return toBytes(qtPicture("JPEG")); }, "JPEG"},
                      FileCase{"bmp", [] { return toBytes(qtPicture("BMP")); }, "BMP"},
                      FileCase{"gif", gifFile, "GIF"},
                      FileCase{"webp", webpFile, nullptr},
                      FileCase{"tiffIntel", [] { return tiffFile(false); }, nullptr},
                      FileCase{"tiffMotorola", [] { return tiffFile(true); }, nullptr}),
    [](const ::testing::TestParamInfo<FileCase>& item) { return item.param.name; });

} // namespace
} // namespace vexilo
