/*
 * Gives the swap tests a temporary folder, whole-file reads and writes, a FIFO and byte vectors to
 * fill files with. The file helpers throw when the system refuses, so a test stops at the failing
 * step. The sample contents are the same on each call, and swappedHeader turns them into the bytes
 * a swap is expected to leave.
 */
#include "test_files.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <system_error>

namespace vexilo::test {

namespace fs = std::filesystem;

ScratchDir::ScratchDir()
{
    std::string pattern = (fs::temp_directory_path() / "vexilo-swap-test-XXXXXX").string();
    // mkdtemp puts the real name over the X's in this same buffer, so pattern is the folder's path
    // afterwards.
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::system_error(errno, std::generic_category(), "mkdtemp");
    path_ = pattern;
}

ScratchDir::~ScratchDir()
{
    // With an error code remove_all reports failure here; an exception leaving a destructor would
    // end the program.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

ByteVector bytesOf(std::string_view text)
{
    return {text.begin(), text.end()};
}

void writeBytes(const fs::path& path, const ByteVector& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush())
        throw std::runtime_error("cannot write " + path.string());
}

ByteVector readBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void makeFifo(const fs::path& path)
{
    if (::mkfifo(path.c_str(), 0666) != 0)
        throw std::system_error(errno, std::generic_category(), "mkfifo " + path.string());
}

ByteVector swappedHeader(ByteVector bytes)
{
    // An odd last byte stays put: of 5 bytes, pairs 0-1 and 2-3 swap. In longer input the last
    // pair is 62-63.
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
