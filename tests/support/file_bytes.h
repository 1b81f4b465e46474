#pragma once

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

} // namespace vexilo::test
