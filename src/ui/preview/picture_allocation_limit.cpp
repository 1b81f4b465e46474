/*
 * Caps, once per process, the memory Qt's image readers may allocate for one picture.
 */
#include "ui/preview/picture_allocation_limit.h"

#include "ui/preview/picture_box.h"

#include <QImageReader>

#include <mutex>

namespace vexilo {

void limitPictureAllocations()
{
    static std::once_flag once;
    std::call_once(once, [] { QImageReader::setAllocationLimit(PictureBox::kAllocationLimitMb); });
}

} // namespace vexilo
