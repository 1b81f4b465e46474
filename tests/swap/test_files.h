#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

namespace vexilo::test {

using ByteVector = std::vector<unsigned char>;

// A fresh folder under the system temp dir, removed with everything in it.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const noexcept { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

ByteVector bytesOf(std::string_view text);
void writeBytes(const std::filesystem::path& path, const ByteVector& bytes);
ByteVector readBytes(const std::filesystem::path& path);
void makeFifo(const std::filesystem::path& path);

// The same bytes with the first 64 swapped in pairs, written out by hand so a
// fault in the program's own swap cannot hide here.
ByteVector swappedHeader(ByteVector bytes);

// Small stand-ins for pictures: the real signature followed by filler.
ByteVector pngBytes();
ByteVector jpegBytes();
ByteVector gifBytes();
ByteVector textBytes();

} // namespace vexilo::test
