#pragma once

namespace vexilo {

// Qt's limit on a decoded picture is one setting for the whole process, read
// by every decoder on every thread. It is written once, before the first
// decode that asks for it, whichever thread that runs on; every decode of the
// program asks first. A photo of a hundred megapixels, decoded whole, fits.
void limitPictureAllocations();

} // namespace vexilo
