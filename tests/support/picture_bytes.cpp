/*
 * Builds small fixed byte strings, three with a picture signature and filler and one of plain
 * text, and swaps neighbouring bytes near their start so tests can work out the expected form of a
 * file. Swapping twice gives the input back.
 */
#include "support/picture_bytes.h"


namespace vexilo::test {

ByteVector swappedHeader(ByteVector bytes)
{
    // A last byte without a partner stays put: of 5 bytes, pairs 0-1 and 2-3 swap and index 4 is
    // left.
    for (std::size_t i = 0; i + 1 < bytes.size() && i + 1 < 64; i += 2) {
        const unsigned char first = bytes[i];
        bytes[i] = bytes[i + 1];
        bytes[i + 1] = first;
    }
    return bytes;
}

namespace {

ByteVector withFiller(ByteVector head, std::size_t total)
{
    // Neighbouring filler bytes differ by 7, so swapping a pair always shows.
    for (std::size_t i = head.size(); i < total; ++i)
        head.push_back(static_cast<unsigned char>(i * 7 + 3));
    return head;
}

} // namespace

ByteVector pngBytes()
{
    return withFiller({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'}, 200);
}

ByteVector jpegBytes()
{
    return withFiller({0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0}, 150);
}

ByteVector gifBytes()
{
    return withFiller(bytesOf("GIF89a"), 99); // odd length on purpose
}

ByteVector textBytes()
{
    return bytesOf("MB of notes: nothing here is a picture, and it is long enough to be swapped.\n");
}

} // namespace vexilo::test
