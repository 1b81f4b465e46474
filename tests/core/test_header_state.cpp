// Recognising plain and hidden pictures by their first bytes, on both
// systems (cross-built for Windows, run under Wine). Real pictures written
// with Qt are in test_header_pictures.cpp; links, FIFOs and watched opens in
// test_header_state_posix.cpp.

#include "core/hiding/header_state.h"
#include "core/hiding/batch.h"
#include "support/picture_bytes.h"
#include "support/scratch_folder.h"
#include "core/header_cases.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>
#ifndef _WIN32
#include <unistd.h>
#endif

using namespace std::string_view_literals;

namespace vexilo {
namespace {

using test::ByteVector;
using test::bytesOf;
using test::concat;
using test::le32;
using test::stateOnDisk;

// --- Judging bytes directly ---------------------------------------------

struct BytesCase {
    // Doubles as the test's suffix, so "JpegPlain" runs as
    // Signatures/HeaderBytes.JudgesFirstBytes/JpegPlain. GoogleTest takes letters, digits and
    // underscores here and refuses two cases of the same name.
    std::string name;
    // Handed to headerState as they stand, with no file in between, so a case may be a bare
    // signature or empty.
    ByteVector bytes;
    // Unknown stands both for bytes that match no format and for a signature cut short: FF D8 FF
    // is Unknown, and a fourth byte of E1 makes it Plain.
    HeaderState expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// BytesCase. Without it a failure would print the struct as raw bytes instead of the case's name.
void PrintTo(const BytesCase& c, std::ostream* os) { *os << c.name; }

// "BM", file size, reserved, pixel data offset, info header size.
ByteVector bmpHead(std::uint32_t dataOffset, std::uint32_t infoSize)
{
    // Gives 18 bytes, with the data offset at byte 10 and the info size at byte 14. Pixel data has
    // to start after the 14-byte file header and the info header: 14 + 40 = 54 is Plain, while an
    // offset of 20 with an info size of 40 lies inside the headers and is Unknown. The stated file
    // size of 1000 never matches these 18 bytes, so the Plain cases also require that headerState
    // does not hold the two against each other.
    return concat(concat(concat(concat(bytesOf("BM"), le32(1000)), le32(0)), le32(dataOffset)),
                  le32(infoSize));
}

// Empty because the cases share no state; TEST_P needs the class to carry the parameter type.
class HeaderBytes : public ::testing::TestWithParam<BytesCase> {};

TEST_P(HeaderBytes, JudgesFirstBytes)
{
    const BytesCase& c = GetParam();
    // An exact state is compared, so a swapped header taken for Plain fails just as an
    // unrecognised one does.
    EXPECT_EQ(headerState(c.bytes), c.expected);
}

// Swapped forms are written out literally so that a wrong swap in the program
// cannot agree with itself.
INSTANTIATE_TEST_SUITE_P(
    Signatures, HeaderBytes,
    ::testing::Values(
        BytesCase{"JpegPlain", {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10}, HeaderState::Plain},
        BytesCase{"JpegSwapped", {0xD8, 0xFF, 0xE0, 0xFF, 0x10, 0x00}, HeaderState::Hidden},
        BytesCase{"JpegExifPlain", {0xFF, 0xD8, 0xFF, 0xE1}, HeaderState::Plain},
        BytesCase{"PngPlain", {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A}, HeaderState::Plain},
        BytesCase{"PngSwapped", {0x50, 0x89, 0x47, 0x4E, 0x0A, 0x0D, 0x0A, 0x1A}, HeaderState::Hidden},
        BytesCase{"Gif87aPlain", bytesOf("GIF87a"), HeaderState::Plain},
        BytesCase{"Gif89aPlain", bytesOf("GIF89a"), HeaderState::Plain},
        BytesCase{"Gif87aSwapped", bytesOf("IG8Fa7"), HeaderState::Hidden},
        BytesCase{"Gif89aSwapped", bytesOf("IG8Fa9"), HeaderState::Hidden},
        BytesCase{"BmpPlain", bmpHead(54, 40), HeaderState::Plain},
        BytesCase{"BmpCorePlain", bmpHead(26, 12), HeaderState::Plain},
        BytesCase{"BmpV5Plain", bmpHead(138, 124), HeaderState::Plain},
        BytesCase{"BmpSwapped", test::swappedHeader(bmpHead(54, 40)), HeaderState::Hidden},
        BytesCase{"BmpV4Swapped", test::swappedHeader(bmpHead(122, 108)), HeaderState::Hidden},
        BytesCase{"WebpPlain", bytesOf("RIFF\x24\0\0\0WEBPVP8L"sv), HeaderState::Plain},
        BytesCase{"WebpSwapped", bytesOf("IRFF\0\x24\0\0EWPBPVL8"sv), HeaderState::Hidden},
        BytesCase{"TiffIntelPlain", {0x49, 0x49, 0x2A, 0x00, 0x08, 0x00, 0x00, 0x00}, HeaderState::Plain},
        BytesCase{"TiffIntelSwapped", {0x49, 0x49, 0x00, 0x2A, 0x00, 0x08, 0x00, 0x00}, HeaderState::Hidden},
        BytesCase{"TiffMotorolaPlain", {0x4D, 0x4D, 0x00, 0x2A, 0x00, 0x00, 0x00, 0x08}, HeaderState::Plain},
        BytesCase{"TiffMotorolaSwapped", {0x4D, 0x4D, 0x2A, 0x00, 0x00, 0x00, 0x08, 0x00}, HeaderState::Hidden},
        // A short file keeps its odd last byte in place.
        BytesCase{"OddLengthJpegSwapped", {0xD8, 0xFF, 0xE0, 0xFF, 0x00}, HeaderState::Hidden},
        // Only the first 64 bytes count; the rest may be anything.
        BytesCase{"LongSwappedPng", test::swappedHeader(test::pngBytes()), HeaderState::Hidden},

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


// --- Files that are no pictures, or no files at all -----------------------

TEST(ReadHeaderState, NonPicturesAndNonFilesAreUnknown)
{
    test::ScratchFolder dir;
    test::writeBytes(dir / "notes.txt", test::textBytes());
    // This file and the one-byte file below hold less than any signature, so reading fewer bytes
    // than a header needs must end in Unknown.
    test::writeBytes(dir / "empty", {});
    test::writeBytes(dir / "one", {0xFF});
    std::filesystem::create_directory(dir / "folder");
    // "missing" is deliberately never created, and "folder" exists but has no bytes to judge; both
    // must give a state like the others.
    std::vector<const char*> names{"notes.txt", "empty", "one", "folder", "missing"};
#ifndef _WIN32
    // Nothing opens this pipe for writing, so a plain blocking open for reading would wait
    // forever.
    test::makeFifo(dir / "pipe");
    names.push_back("pipe");
    // The 20 seconds cover the whole loop, not one name. SIGALRM ends the process by default, so a
    // hang stops the run.
    alarm(20); // opening the FIFO for reading would block; fail loudly instead
#endif
    // EXPECT rather than ASSERT lets the loop go on after a wrong answer, and the streamed name
    // tells which entry gave it.
    for (const char* name : names)
        EXPECT_EQ(stateOnDisk(dir / name), HeaderState::Unknown) << name;
#ifndef _WIN32
    // Cancels the pending alarm, which would otherwise kill whatever test this process is running
    // when the time is up.
    alarm(0);
#endif
}

TEST(ReadHeaderState, ToggledTextStaysUnknown)
{
    test::ScratchFolder dir;
    const auto path = dir / "notes.txt";
    test::writeBytes(path, test::textBytes());
    ASSERT_TRUE(hideOrShowHeader(path).ok());
    ASSERT_NE(test::readBytes(path), test::textBytes());
    EXPECT_EQ(stateOnDisk(path), HeaderState::Unknown);
}

} // namespace
} // namespace vexilo
