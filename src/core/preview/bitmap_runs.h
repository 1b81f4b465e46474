#pragma once

#include "core/preview/bitmap_decoder.h"

namespace vexilo {

// A run-length bitmap (RLE4, RLE8, RLE24) as the engine draws it: a run
// past the row's end is cut there; a delta or an absolute run that leaves
// the picture, the end of the bitmap and the end of the file end the
// decode; what no run set is transparent. Decoded in layout.pixels when the
// runs set every pixel, else again in Argb32Premultiplied.
BitmapDecode decodeRunLengths(const BitmapLayout& layout, const BytesAt& bytes, const PictureFor& pictureFor,
                              const std::atomic<bool>& stop);

} // namespace vexilo
