#pragma once

#include <cstdint>

namespace vexilo {

// The limits every preview keeps to, whichever view shows the picture.

// The largest picture file a picture page reads: the engine gives up on
// larger ones too. A picture read unhidden into memory is held to it as well.
inline constexpr std::int64_t kLargestPagePictureFile = 512ll * 1024 * 1024;

// The largest decoded picture accepted, in megabytes of pixels: a header that
// claims enormous dimensions must not exhaust memory.
inline constexpr int kPictureAllocationLimitMb = 512;

} // namespace vexilo
