/*
 * Writes and reads whole files for tests and makes the special ones, FIFOs and bound sockets. The
 * byte-vector functions convert and pass through the text ones, so both share the same binary mode
 * and errors. Failures are thrown, which keeps a broken fixture from looking like a test result.
 */
#include "support/file_bytes.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>
#ifndef _WIN32
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace vexilo::test {

namespace fs = std::filesystem;

void writeFile(const fs::path& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Flushing here brings out a failed open or write while it can still be thrown; the stream's
    // destructor would swallow it.
    if (!out.flush())
        throw std::runtime_error("cannot write " + path.string());
}

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

ByteVector bytesOf(std::string_view text)
{
    return {text.begin(), text.end()};
}

void writeBytes(const fs::path& path, const ByteVector& bytes)
{
    writeFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

ByteVector readBytes(const fs::path& path)
{
    const std::string text = readFile(path);
    return {text.begin(), text.end()};
}

std::filesystem::file_time_type wholeSecondsAgo(std::chrono::seconds ago)
{
    // The cast drops the fraction, so the result may differ from the exact moment by less than a
    // second.
    return std::chrono::time_point_cast<std::chrono::seconds>(fs::file_time_type::clock::now() - ago);
}

#ifndef _WIN32
void makeFifo(const fs::path& path)
{
    if (::mkfifo(path.c_str(), 0644) != 0)
        throw std::system_error(errno, std::generic_category(), "mkfifo " + path.string());
}

BoundSocket::BoundSocket(const fs::path& path) : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0))
{
    if (fd_ < 0)
        throw std::system_error(errno, std::generic_category(), "socket");
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The comparison keeps one byte for the terminating zero, which the zeroed `address` supplies:
    // where sun_path has 108 bytes, 107 fit and 108 are refused.
    if (path.native().size() >= sizeof address.sun_path) {
        ::close(fd_);
        // The destructor does not run for an object whose constructor throws, so the descriptor is
        // closed by hand first.
        throw std::length_error("socket path too long: " + path.string());
    }
    std::copy(path.native().begin(), path.native().end(), address.sun_path);
    if (::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        // Saved first, because close may overwrite errno.
        const int error = errno;
        ::close(fd_);
        throw std::system_error(error, std::generic_category(), "bind " + path.string());
    }
}

BoundSocket::~BoundSocket()
{
    ::close(fd_);
}
#endif

} // namespace vexilo::test
