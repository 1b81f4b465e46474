#pragma once

#include "support/file_bytes.h"

namespace vexilo::test {

// The same bytes with the first 64 swapped in pairs, written out by hand so a
// fault in the program's own swap cannot hide here.
ByteVector swappedHeader(ByteVector bytes);

// Small stand-ins for pictures: the real signature followed by filler.
ByteVector pngBytes();
ByteVector jpegBytes();
ByteVector gifBytes();
ByteVector textBytes();

} // namespace vexilo::test
