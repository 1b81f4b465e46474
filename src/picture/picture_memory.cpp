#include "picture/picture_memory.h"

#ifdef __linux__
#include <sys/mman.h>
#endif

#include <cstring>
#include <limits>

namespace vexilo {

namespace {

#ifdef __linux__
// Below this, ordinary memory costs too few faults to matter.
constexpr qsizetype kHugePagesFrom = 32 * 1024 * 1024;
// Mappings are whole huge pages, which the system then aligns to them.
constexpr std::size_t kHugePage = 2 * 1024 * 1024;

// The mapping's first page keeps its length, for its unmapping.
constexpr std::size_t kLengthPage = 4096;

void unmap(void* start)
{
    std::size_t length = 0;
    std::memcpy(&length, start, sizeof length);
    ::munmap(start, length);
}
#endif

} // namespace

#ifdef __linux__
namespace {

// A picture in mapped memory, fresh from the system and so all 0; null when
// it is too small to be worth it or there is no memory for it.
QImage mappedPicture(QSize size, QImage::Format format)
{
    const qsizetype depth = QImage::toPixelFormat(format).bitsPerPixel();
    if (size.width() <= 0 || size.height() <= 0)
        return {};
    const qsizetype bytesPerLine = (qsizetype(size.width()) * depth + 31) / 32 * 4;
    const qsizetype length = bytesPerLine * size.height();
    if (length < kHugePagesFrom || bytesPerLine > std::numeric_limits<int>::max())
        return {};
    const std::size_t mapped = (kLengthPage + std::size_t(length) + kHugePage - 1) / kHugePage * kHugePage;
    void* start = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (start == MAP_FAILED)
        return {};
    std::memcpy(start, &mapped, sizeof mapped);
    (void)::madvise(start, mapped, MADV_HUGEPAGE); // a hint: ordinary pages otherwise
    return QImage(static_cast<uchar*>(start) + kLengthPage, size.width(), size.height(), bytesPerLine, format, unmap,
                  start);
}

} // namespace
#endif

QImage uninitialisedPicture(QSize size, QImage::Format format)
{
#ifdef __linux__
    if (QImage mapped = mappedPicture(size, format); !mapped.isNull())
        return mapped;
#endif
    return QImage(size, format);
}

QImage clearedPicture(QSize size, QImage::Format format)
{
#ifdef __linux__
    if (QImage mapped = mappedPicture(size, format); !mapped.isNull())
        return mapped;
#endif
    QImage picture(size, format);
    if (!picture.isNull())
        picture.fill(0);
    return picture;
}

} // namespace vexilo
