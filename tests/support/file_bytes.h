#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vexilo::test {

// Whole files, written and read back, as text or as bytes.
void writeFile(const std::filesystem::path& path, std::string_view bytes);
std::string readFile(const std::filesystem::path& path);

using ByteVector = std::vector<unsigned char>;
ByteVector bytesOf(std::string_view text);
void writeBytes(const std::filesystem::path& path, const ByteVector& bytes);
ByteVector readBytes(const std::filesystem::path& path);

// A modification time that long ago, in whole seconds: a time every file
// system, and every way of setting one, keeps exactly (mingw's
// last_write_time sets whole seconds).
std::filesystem::file_time_type wholeSecondsAgo(std::chrono::seconds ago);

#ifndef _WIN32
void makeFifo(const std::filesystem::path& path);

// A listening-ready Unix socket bound at `path`, closed with the object (the
// name stays, as a socket file).
class BoundSocket {
public:
    explicit BoundSocket(const std::filesystem::path& path);
    ~BoundSocket();
    BoundSocket(const BoundSocket&) = delete;
    BoundSocket& operator=(const BoundSocket&) = delete;

private:
    int fd_;
};
#endif

} // namespace vexilo::test
