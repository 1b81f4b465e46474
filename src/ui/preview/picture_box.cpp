#include "ui/preview/picture_box.h"

#include "core/fs/native_file.h"
#include "core/fs/pseudo_file_systems.h"
#include "core/text/path_text.h"
#include "core/preview/bitmap_guard.h"

#include <QFile>
#include <QImageReader>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <array>
#include <span>

namespace vexilo {

namespace {

// Scaled copies up to this many pixels are cached; a larger stretch is drawn
// from the original, only where it is exposed.
constexpr qint64 kMaxCachedPixels = 32LL * 1024 * 1024;

} // namespace

PictureBox::PictureBox(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

bool PictureBox::loadBitmap(const QByteArray& nativePath)
{
    PseudoFileSystems pseudoFileSystems;
    FileResult<NativeFile> file
        = NativeFile::openExistingRegular(toFsPath(nativePath), NativeFile::Mode::Read, pseudoFileSystems);
    if (!file)
        return false; // refused unopened: a FIFO would block the reader, /proc/self/mem is no picture
    const auto size = static_cast<std::uint64_t>(file->status().st_size);
    if (size == 0) {
        setPicture(QImage()); // an empty bitmap file is an empty picture, not an error
        return true;
    }
    std::array<unsigned char, kBitmapGuardHeaderSize> header{};
    const FileResult<std::size_t> read = file->readAt(0, header);
    if (!read || !bitmapFitsInFile(std::span(header).first(*read), size))
        return false;

    QFile device;
    if (!device.open(file->descriptor(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return false;
    QImageReader::setAllocationLimit(kAllocationLimitMb);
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

const QImage& PictureBox::scaledCopy()
{
    if (scaled_.size() != size()) {
        const bool shrinking = width() < picture_.width() || height() < picture_.height();
        scaled_ = picture_.scaled(size(), Qt::IgnoreAspectRatio,
                                  shrinking ? Qt::SmoothTransformation : Qt::FastTransformation);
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
    if (static_cast<qint64>(width()) * height() <= kMaxCachedPixels) {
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
