/*
 * Gives Qt's image reader its allocation cap, in megabytes, once.
 */
#include "picture/picture_allocation_limit.h"

#include "core/preview/picture_limits.h"

#include <QImageReader>

#include <mutex>

namespace vexilo {

void limitPictureAllocations()
{
    static std::once_flag once;
    // Concurrent first callers block here until the cap is set.
    std::call_once(once, [] { QImageReader::setAllocationLimit(kPictureAllocationLimitMb); });
}

} // namespace vexilo
