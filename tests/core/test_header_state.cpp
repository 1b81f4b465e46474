// Recognising plain and scrambled pictures by their first bytes.

#include "core/scramble/batch.h"
#include "core/scramble/header_state.h"
#include "core/scramble/header_swap.h"
#include "core/scramble/remembered_header_states.h"
#include "support/open_watch.h"
#include "support/picture_bytes.h"
#include "support/scratch_folder.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <csignal>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <unistd.h>

using namespace std::string_view_literals;

namespace vexilo {

void PrintTo(HeaderState state, std::ostream* os)
{
    switch (state) {
    case HeaderState::Plain: *os << "Plain"; return;
    case HeaderState::Scrambled: *os << "Scrambled"; return;
    case HeaderState::Unknown: *os << "Unknown"; return;
    }
}

namespace {

HeaderState stateOnDisk(const std::filesystem::path& path)
{
    return RememberedHeaderStates().stateOf(path);
}

using test::ByteVector;
using test::bytesOf;

// --- Judging bytes directly ---------------------------------------------

struct BytesCase {
    std::string name;
    ByteVector bytes;
    HeaderState expected;
};

void PrintTo(const BytesCase& c, std::ostream* os) { *os << c.name; }

ByteVector concat(ByteVector a, const ByteVector& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

ByteVector le32(std::uint32_t v)
{
    return {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
            static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
}

// "BM", file size, reserved, pixel data offset, info header size.
ByteVector bmpHead(std::uint32_t dataOffset, std::uint32_t infoSize)
{
    return concat(concat(concat(concat(bytesOf("BM"), le32(1000)), le32(0)), le32(dataOffset)),
                  le32(infoSize));
}

class HeaderBytes : public ::testing::TestWithParam<BytesCase> {};

TEST_P(HeaderBytes, JudgesFirstBytes)
{
    const BytesCase& c = GetParam();
    EXPECT_EQ(headerState(c.bytes), c.expected);
}

// Swapped forms are written out literally so that a wrong swap in the program
// cannot agree with itself.
INSTANTIATE_TEST_SUITE_P(
    Signatures, HeaderBytes,
    ::testing::Values(
        BytesCase{"JpegPlain", {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10}, HeaderState::Plain},
        BytesCase{"JpegSwapped", {0xD8, 0xFF, 0xE0, 0xFF, 0x10, 0x00}, HeaderState::Scrambled},
        BytesCase{"JpegExifPlain", {0xFF, 0xD8, 0xFF, 0xE1}, HeaderState::Plain},
        BytesCase{"PngPlain", {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A}, HeaderState::Plain},
        BytesCase{"PngSwapped", {0x50, 0x89, 0x47, 0x4E, 0x0A, 0x0D, 0x0A, 0x1A}, HeaderState::Scrambled},
        BytesCase{"Gif87aPlain", bytesOf("GIF87a"), HeaderState::Plain},
        BytesCase{"Gif89aPlain", bytesOf("GIF89a"), HeaderState::Plain},
        BytesCase{"Gif87aSwapped", bytesOf("IG8Fa7"), HeaderState::Scrambled},
        BytesCase{"Gif89aSwapped", bytesOf("IG8Fa9"), HeaderState::Scrambled},
        BytesCase{"BmpPlain", bmpHead(54, 40), HeaderState::Plain},
        BytesCase{"BmpCorePlain", bmpHead(26, 12), HeaderState::Plain},
        BytesCase{"BmpV5Plain", bmpHead(138, 124), HeaderState::Plain},
        BytesCase{"BmpSwapped", test::swappedHeader(bmpHead(54, 40)), HeaderState::Scrambled},
        BytesCase{"BmpV4Swapped", test::swappedHeader(bmpHead(122, 108)), HeaderState::Scrambled},
        BytesCase{"WebpPlain", bytesOf("RIFF\x24\0\0\0WEBPVP8L"sv), HeaderState::Plain},
        BytesCase{"WebpSwapped", bytesOf("IRFF\0\x24\0\0EWPBPVL8"sv), HeaderState::Scrambled},
        BytesCase{"TiffIntelPlain", {0x49, 0x49, 0x2A, 0x00, 0x08, 0x00, 0x00, 0x00}, HeaderState::Plain},
        BytesCase{"TiffIntelSwapped", {0x49, 0x49, 0x00, 0x2A, 0x00, 0x08, 0x00, 0x00}, HeaderState::Scrambled},
        BytesCase{"TiffMotorolaPlain", {0x4D, 0x4D, 0x00, 0x2A, 0x00, 0x00, 0x00, 0x08}, HeaderState::Plain},
        BytesCase{"TiffMotorolaSwapped", {0x4D, 0x4D, 0x2A, 0x00, 0x00, 0x00, 0x08, 0x00}, HeaderState::Scrambled},
        // A short file keeps its odd last byte in place.
        BytesCase{"OddLengthJpegSwapped", {0xD8, 0xFF, 0xE0, 0xFF, 0x00}, HeaderState::Scrambled},
        // Only the first 64 bytes count; the rest may be anything.
        BytesCase{"LongSwappedPng", test::swappedHeader(test::pngBytes()), HeaderState::Scrambled},

        BytesCase{"Empty", {}, HeaderState::Unknown},
        BytesCase{"OneByte", {0xFF}, HeaderState::Unknown},
        BytesCase{"JpegTooShort", {0xFF, 0xD8, 0xFF}, HeaderState::Unknown},
        BytesCase{"JpegNoMarker", {0xFF, 0xD8, 0xFF, 0x00}, HeaderState::Unknown},
        BytesCase{"GifBadVersion", bytesOf("GIF88a"), HeaderState::Unknown},
        BytesCase{"PngTruncated", {0x89, 0x50, 0x4E, 0x47}, HeaderState::Unknown},
        BytesCase{"TextStartingWithMB", bytesOf("MB of notes, none of them pictures"), HeaderState::Unknown},
        BytesCase{"TextStartingWithBM", bytesOf("BMX and other bikes, a list"), HeaderState::Unknown},
        BytesCase{"BmpUnknownInfoSize", bmpHead(1078, 41), HeaderState::Unknown},
        BytesCase{"BmpDataInsideHeaders", bmpHead(20, 40), HeaderState::Unknown},
        BytesCase{"BmpSwappedUnknownInfoSize", test::swappedHeader(bmpHead(1078, 41)), HeaderState::Unknown},
        BytesCase{"RiffWave", bytesOf("RIFF\x24\0\0\0WAVEfmt "sv), HeaderState::Unknown},
        BytesCase{"RiffWaveSwapped", bytesOf("IRFF\0\x24\0\0AWEVmf t"sv), HeaderState::Unknown},
        BytesCase{"TiffNoDirectory", {0x49, 0x49, 0x2A, 0x00, 0x00, 0x00, 0x00, 0x00}, HeaderState::Unknown},
        BytesCase{"TiffTooShort", {0x49, 0x49, 0x2A, 0x00}, HeaderState::Unknown},
        BytesCase{"PlainText", test::textBytes(), HeaderState::Unknown}),
    [](const ::testing::TestParamInfo<BytesCase>& item) { return item.param.name; });

// --- Real files, plain and toggled with the padlock's own toggle ----------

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

TEST_P(PictureFiles, PlainThenScrambledThenPlainAgain)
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

    ASSERT_TRUE(toggleHeader(path).ok());
    const ByteVector scrambled = test::readBytes(path);
    ASSERT_EQ(scrambled, test::swappedHeader(original));
    EXPECT_EQ(stateOnDisk(path), HeaderState::Scrambled);
    EXPECT_EQ(headerState(scrambled), HeaderState::Scrambled);
    if (c.qtFormat) {
        QImage check;
        EXPECT_FALSE(check.loadFromData(scrambled.data(), static_cast<int>(scrambled.size()), c.qtFormat))
            << "a scrambled file should no longer open as a picture";
    }

    ASSERT_TRUE(toggleHeader(path).ok());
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

// --- Files that are no pictures, or no files at all -----------------------

TEST(ReadHeaderState, NonPicturesAndNonFilesAreUnknown)
{
    test::ScratchFolder dir;
    test::writeBytes(dir / "notes.txt", test::textBytes());
    test::writeBytes(dir / "empty", {});
    test::writeBytes(dir / "one", {0xFF});
    std::filesystem::create_directory(dir / "folder");
    test::makeFifo(dir / "pipe");

    alarm(20); // opening the FIFO for reading would block; fail loudly instead
    for (const char* name : {"notes.txt", "empty", "one", "folder", "pipe", "missing"})
        EXPECT_EQ(stateOnDisk(dir / name), HeaderState::Unknown) << name;
    alarm(0);
}

TEST(ReadHeaderState, ToggledTextStaysUnknown)
{
    test::ScratchFolder dir;
    const auto path = dir / "notes.txt";
    test::writeBytes(path, test::textBytes());
    ASSERT_TRUE(toggleHeader(path).ok());
    ASSERT_NE(test::readBytes(path), test::textBytes());
    EXPECT_EQ(stateOnDisk(path), HeaderState::Unknown);
}

TEST(ReadHeaderState, FollowsLinkToPicture)
{
    test::ScratchFolder dir;
    test::writeBytes(dir / "a.png", test::swappedHeader(test::pngBytes()));
    std::filesystem::create_symlink("a.png", dir / "link.png");
    EXPECT_EQ(stateOnDisk(dir / "link.png"), HeaderState::Scrambled);
}

// --- Remembered states, as the file list asks for them -------------------

// Every row drawn asks again: the header is read once, and again only when
// the file changes (its size, modification or change time) or the answers
// are forgotten.
TEST(RememberedHeaderStates, ReadsAFileAgainOnlyWhenItChanged)
{
    namespace fs = std::filesystem;
    test::ScratchFolder dir;
    const fs::path path = dir / "a.png";
    test::writeBytes(path, test::pngBytes());
    const auto past = fs::file_time_type::clock::now() - std::chrono::hours(1);
    fs::last_write_time(path, past);
    test::OpenWatch watch;
    watch.watch(path);
    RememberedHeaderStates states;
    // Toggles the file behind the states' back, then sets its time.
    const auto toggleAndDate = [&](fs::file_time_type time) {
        ASSERT_TRUE(toggleHeader(path).ok());
        fs::last_write_time(path, time);
        ASSERT_TRUE(watch.opened());
    };

    EXPECT_EQ(states.stateOf(path), HeaderState::Plain);
    EXPECT_TRUE(watch.opened());
    EXPECT_EQ(states.stateOf(path), HeaderState::Plain);
    EXPECT_FALSE(watch.opened()) << "asked again, the unchanged file is not opened";

    // One nanosecond later: the seconds alone would tell nothing new.
    toggleAndDate(past + std::chrono::nanoseconds(1));
    EXPECT_EQ(states.stateOf(path), HeaderState::Scrambled);
    EXPECT_TRUE(watch.opened());
    EXPECT_EQ(states.stateOf(path), HeaderState::Scrambled);
    EXPECT_FALSE(watch.opened());

    // A change that keeps size and modification time still moves the change
    // time, once the file system's clock has ticked.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    toggleAndDate(past + std::chrono::nanoseconds(1));
    EXPECT_EQ(states.stateOf(path), HeaderState::Plain);
    EXPECT_TRUE(watch.opened());

    // Forgotten, as the padlock does after changing files: read again.
    states.forget();
    EXPECT_EQ(states.stateOf(path), HeaderState::Plain);
    EXPECT_TRUE(watch.opened());

    // Another file of the same size and time under the name is another
    // inode: read afresh.
    const fs::path other = dir / "b.png";
    test::writeBytes(other, test::swappedHeader(test::pngBytes()));
    fs::last_write_time(other, past + std::chrono::nanoseconds(1));
    fs::rename(other, path);
    EXPECT_EQ(states.stateOf(path), HeaderState::Scrambled);
}

// The list's marks ask about names that may lead anywhere by then.
TEST(RememberedHeaderStates, NeverOpensWhatIsNoRegularFile)
{
    test::ScratchFolder dir;
    for (const test::UnopenableTarget& target : test::unopenableTargets(dir.path())) {
        SCOPED_TRACE(target.name);
        const auto link = dir / "link.png";
        std::filesystem::create_symlink(target.path, link);
        test::OpenWatch watch;
        watch.watch(target.path);
        RememberedHeaderStates states;
        for (int repaint = 0; repaint < 2; ++repaint)
            EXPECT_EQ(states.stateOf(link), HeaderState::Unknown);
        EXPECT_FALSE(watch.opened());
        std::filesystem::remove(link);
    }
}

} // namespace
} // namespace vexilo
