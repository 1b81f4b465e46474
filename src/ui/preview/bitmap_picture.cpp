#include "ui/preview/bitmap_picture.h"

#include "core/fs/native_file.h"
#include "core/listing/native_path.h"
#include "core/preview/bitmap_decoder.h"
#include "core/preview/bitmap_guard.h"
#include "ui/preview/picture_allocation_limit.h"
#include "ui/preview/picture_memory.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include <algorithm>
#include <array>
#include <cerrno>
#include <span>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

namespace vexilo {

namespace {

// Qt's reader reads through the very file judged and opened, never by its
// name again.
bool openAsDevice(const NativeFile& file, QFile& device)
{
#ifdef _WIN32
    // QFile takes a C runtime descriptor, which owns its handle: it gets a
    // copy of ours, closed with the device.
    HANDLE copy = nullptr;
    if (!::DuplicateHandle(::GetCurrentProcess(), file.handle(), ::GetCurrentProcess(), &copy, 0, FALSE,
                           DUPLICATE_SAME_ACCESS))
        return false;
    const int descriptor = ::_open_osfhandle(reinterpret_cast<intptr_t>(copy), _O_RDONLY | _O_BINARY);
    if (descriptor < 0) {
        ::CloseHandle(copy);
        return false;
    }
    return device.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
#else
    return device.open(file.descriptor(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle);
#endif
}

// Rows read through `readAt` until `stop` is set; a decode nobody waits for
// any more then fails at its next block.
ReadAt stoppable(ReadAt readAt, const std::atomic<bool>& stop)
{
    return [readAt = std::move(readAt), &stop](std::uint64_t offset, std::span<unsigned char> into) {
        return !stop.load(std::memory_order_relaxed) && readAt(offset, into);
    };
}

std::optional<QImage> decodeCommonForm(const CommonBitmap& bitmap, const ReadAt& readAt)
{
    // A picture Qt's reader would refuse for its size is left for it to refuse.
    const std::uint64_t bytes = std::uint64_t(bitmap.width) * std::uint64_t(bitmap.height) * 4;
    const int limitMb = QImageReader::allocationLimit();
    if (limitMb > 0 && bytes > (std::uint64_t(limitMb) << 20))
        return std::nullopt;
    // Eight bits stay indexes into the palette, as Qt's reader keeps them.
    QImage image = uninitialisedPicture(QSize(bitmap.width, bitmap.height),
                                        bitmap.bitsPerPixel == 8 ? QImage::Format_Indexed8 : QImage::Format_RGB32);
    if (image.isNull())
        return std::nullopt;
    if (bitmap.bitsPerPixel == 8)
        image.setColorTable(QList<QRgb>(bitmap.palette.begin(), bitmap.palette.end()));
    if (!decodeCommonBitmap(bitmap, readAt, image.bits(), static_cast<std::size_t>(image.bytesPerLine())))
        return std::nullopt;
    return image;
}

// Decodes a bitmap once its header and size pass the guard: the common forms
// straight from `readAt`, every other through Qt's reader from `device`.
// `header` is the file's first bytes.
std::optional<QImage> decodeBitmap(QIODevice& device, const ReadAt& readAt, std::span<const unsigned char> header,
                                   std::uint64_t size, const std::atomic<bool>& stop)
{
    if (!bitmapFitsInFile(header, size))
        return std::nullopt;
    limitPictureAllocations();
    if (const std::optional<CommonBitmap> common = commonBitmapOf(header, size)) {
        if (std::optional<QImage> image = decodeCommonForm(*common, stoppable(readAt, stop)))
            return image;
        if (stop)
            return std::nullopt;
    }
    QImageReader reader(&device, "bmp");
    reader.setDecideFormatFromContent(false); // the extension decides, as for every .bmp
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return std::nullopt;
    return image;
}

} // namespace

FileResult<BitmapFile> decodeBitmapFile(const QByteArray& nativePath, const std::atomic<bool>& stop)
{
    const std::filesystem::path path = toFsPath(nativePath);
    FileResult<NativeFile> file = openRegularForReading(path);
    if (!file)
        return file.error(); // refused unopened: a FIFO would block the reader, /proc/self/mem is no picture
    const std::optional<FileVersion> version = fileVersionOf(*file);
    if (!version)
        return systemError(EIO, path, FileStep::Read);
    const std::uint64_t size = file->size();
    std::array<unsigned char, kCommonBitmapHeaderSize> header{};
    const FileResult<std::size_t> read = size == 0 ? FileResult<std::size_t>(std::size_t{0}) : file->readAt(0, header);
    if (!read)
        return read.error();
    const std::span<const unsigned char> start = std::span(header).first(*read);
    BitmapFile decoded{ContentVersion::of(*version, start), QImage()};
    if (size == 0)
        return decoded; // an empty bitmap file is an empty picture, not an error
    QFile device;
    if (!openAsDevice(*file, device))
        return systemError(EBADF, path, FileStep::Open);
    const ReadAt readAt = [&file](std::uint64_t offset, std::span<unsigned char> into) {
        const FileResult<std::size_t> got = file->readAt(offset, into);
        return got && *got == into.size();
    };
    decoded.picture = decodeBitmap(device, readAt, start, size, stop);
    return decoded;
}

std::optional<QImage> decodeBitmapBytes(const QByteArray& bytes, const std::atomic<bool>& stop)
{
    if (bytes.isEmpty())
        return QImage();
    QBuffer device;
    device.setData(bytes);
    device.open(QIODevice::ReadOnly);
    const auto whole = std::span(reinterpret_cast<const unsigned char*>(bytes.constData()), bytes.size());
    const ReadAt readAt = [whole](std::uint64_t offset, std::span<unsigned char> into) {
        if (offset > whole.size() || into.size() > whole.size() - offset)
            return false;
        std::copy_n(whole.begin() + static_cast<std::ptrdiff_t>(offset), into.size(), into.begin());
        return true;
    };
    return decodeBitmap(device, readAt, whole.first(std::min(whole.size(), kCommonBitmapHeaderSize)),
                        static_cast<std::uint64_t>(bytes.size()), stop);
}

} // namespace vexilo
