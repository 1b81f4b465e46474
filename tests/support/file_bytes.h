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

} // namespace vexilo::test
