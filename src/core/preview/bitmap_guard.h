#pragma once

#include <cstdint>
#include <span>

namespace vexilo {

// Whether a bitmap's declared size is one its file can hold. The decoder
// allocates the whole picture its header declares before reading a pixel, so
// a file of a few bytes could cost gigabytes and seconds. `header` is the
// file's first bytes (at least the file header and the first 20 bytes of the
// info header), `fileSize` its length. Rows of an uncompressed bitmap (every
// compression but run lengths) must all be in the file, the last row's
// padding excepted; run-length data (RLE4, RLE8, OS/2's RLE24) gives at most
// 255 pixels per 2 bytes.
// Files that are no bitmap are not judged here (true): the decoder refuses
// them.
bool bitmapFitsInFile(std::span<const unsigned char> header, std::uint64_t fileSize) noexcept;

// How many leading bytes bitmapFitsInFile needs.
inline constexpr std::size_t kBitmapGuardHeaderSize = 34;

} // namespace vexilo
