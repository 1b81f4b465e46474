#include "ui/preview/picture_box.h"

#include "core/fs/native_file.h"
#include "core/listing/native_path.h"
#include "core/preview/bitmap_decoder.h"
#include "core/preview/bitmap_guard.h"
#include "ui/preview/picture_allocation_limit.h"
#include "ui/preview/picture_memory.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPaintEvent>
#include <QPainter>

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

// Scaled copies up to this many pixels are cached; a larger stretch is drawn
// from the original, only where it is exposed.
constexpr qint64 kMaxCachedPixels = 32LL * 1024 * 1024;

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

} // namespace

PictureBox::PictureBox(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

FileResult<void> PictureBox::loadBitmap(const QByteArray& nativePath)
{
    const std::filesystem::path path = toFsPath(nativePath);
    FileResult<NativeFile> file = openRegularForReading(path);
    if (!file)
        return file.error(); // refused unopened: a FIFO would block the reader, /proc/self/mem is no picture
    const std::uint64_t size = file->size();
    if (size == 0) {
        setPicture(QImage()); // an empty bitmap file is an empty picture, not an error
        return {};
    }
    std::array<unsigned char, kCommonBitmapHeaderSize> header{};
    const FileResult<std::size_t> read = file->readAt(0, header);
    if (!read)
        return read.error();
    QFile device;
    if (!openAsDevice(*file, device))
        return systemError(EBADF, path, FileStep::Open);
    const ReadAt readAt = [&file](std::uint64_t offset, std::span<unsigned char> into) {
        const FileResult<std::size_t> got = file->readAt(offset, into);
        return got && *got == into.size();
    };
    if (!decodeBitmap(device, readAt, std::span(header).first(*read), size))
        return FileError{make_error_code(FileRefusal::NotABitmap), path, FileStep::Read};
    return {};
}

bool PictureBox::loadBitmapBytes(const QByteArray& bytes)
{
    if (bytes.isEmpty()) {
        setPicture(QImage());
        return true;
    }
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
                        static_cast<std::uint64_t>(bytes.size()));
}

bool PictureBox::decodeBitmap(QIODevice& device, const ReadAt& readAt, std::span<const unsigned char> header,
                              std::uint64_t size)
{
    if (!bitmapFitsInFile(header, size))
        return false;
    limitPictureAllocations();
    if (const std::optional<CommonBitmap> common = commonBitmapOf(header, size);
        common && decodeCommonForm(*common, readAt))
        return true;
    QImageReader reader(&device, "bmp");
    reader.setDecideFormatFromContent(false); // the extension decides, as for every .bmp
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return false;
    setPicture(image);
    return true;
}

void PictureBox::setPicture(const QImage& picture)
{
    picture_ = picture;
    scaled_ = QImage();
    if (autoSize_ && picture_.width() > 0 && picture_.height() > 0)
        resize(picture_.size());
    update();
}

void PictureBox::setStretch(bool on)
{
    stretch_ = on;
    update();
}

void PictureBox::setAutoSize(bool on)
{
    autoSize_ = on;
    if (autoSize_ && picture_.width() > 0 && picture_.height() > 0)
        resize(picture_.size());
}

// The box's size in device pixels: on a scaled screen the copy is made for
// them, so a shrunk picture keeps the detail the screen can show.
bool PictureBox::decodeCommonForm(const CommonBitmap& bitmap, const ReadAt& readAt)
{
    // A picture Qt's reader would refuse for its size is left for it to refuse.
    const std::uint64_t bytes = std::uint64_t(bitmap.width) * std::uint64_t(bitmap.height) * 4;
    const int limitMb = QImageReader::allocationLimit();
    if (limitMb > 0 && bytes > (std::uint64_t(limitMb) << 20))
        return false;
    // Eight bits stay indexes into the palette, as Qt's reader keeps them.
    QImage image = uninitialisedPicture(QSize(bitmap.width, bitmap.height),
                                        bitmap.bitsPerPixel == 8 ? QImage::Format_Indexed8 : QImage::Format_RGB32);
    if (image.isNull())
        return false;
    if (bitmap.bitsPerPixel == 8)
        image.setColorTable(QList<QRgb>(bitmap.palette.begin(), bitmap.palette.end()));
    if (!decodeCommonBitmap(bitmap, readAt, image.bits(), static_cast<std::size_t>(image.bytesPerLine())))
        return false;
    setPicture(image);
    return true;
}

QSize PictureBox::deviceSize() const
{
    return (QSizeF(size()) * devicePixelRatioF()).toSize();
}

const QImage& PictureBox::scaledCopy()
{
    const QSize target = deviceSize();
    if (scaled_.size() != target || scaled_.devicePixelRatio() != devicePixelRatioF()) {
        const bool shrinking = target.width() < picture_.width() || target.height() < picture_.height();
        scaled_ = picture_.scaled(target, Qt::IgnoreAspectRatio,
                                  shrinking ? Qt::SmoothTransformation : Qt::FastTransformation);
        scaled_.setDevicePixelRatio(devicePixelRatioF());
    }
    return scaled_;
}

void PictureBox::paintEvent(QPaintEvent* event)
{
    if (picture_.isNull())
        return;
    QPainter painter(this);
    if (!stretch_) {
        painter.drawImage(QPoint(0, 0), picture_);
        return;
    }
    const QSize device = deviceSize();
    if (static_cast<qint64>(device.width()) * device.height() <= kMaxCachedPixels) {
        painter.drawImage(QPoint(0, 0), scaledCopy());
        return;
    }
    // Too large to cache: map the exposed part back onto the original.
    const QRectF exposed = event->rect();
    const qreal sx = static_cast<qreal>(picture_.width()) / width();
    const qreal sy = static_cast<qreal>(picture_.height()) / height();
    const QRectF source(exposed.x() * sx, exposed.y() * sy, exposed.width() * sx, exposed.height() * sy);
    painter.drawImage(exposed, picture_, source);
}

} // namespace vexilo
