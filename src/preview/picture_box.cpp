#include "preview/picture_box.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace vexilo {

namespace {

// Scaled copies up to this many pixels are cached; a larger stretch is drawn
// from the original, only where it is exposed.
constexpr qint64 kMaxCachedPixels = 32LL * 1024 * 1024;

quint32 littleEndian(const QByteArray& bytes, int offset, int size)
{
    quint32 value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes.at(offset + i));
    return value;
}

// Qt's reader accepts a bitmap whose rows stop early and returns it with the
// missing rows blank, after allocating the full picture the header asks for:
// a few bytes could cost gigabytes. An uncompressed bitmap must hold every
// row its header declares (the last row's padding may be missing).
bool pixelRowsFitInFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return true; // the reader reports it
    const QByteArray header = file.read(34);
    if (header.size() < 26 || !header.startsWith("BM"))
        return true; // not ours to judge: the reader rejects it
    const quint32 dataOffset = littleEndian(header, 10, 4);
    const quint32 infoSize = littleEndian(header, 14, 4);

    qint64 width = 0;
    qint64 height = 0;
    quint32 bitsPerPixel = 0;
    if (infoSize == 12) { // OS/2 core header: 16-bit sizes, never compressed
        width = littleEndian(header, 18, 2);
        height = littleEndian(header, 20, 2);
        bitsPerPixel = littleEndian(header, 24, 2);
    } else {
        if (header.size() < 34)
            return true;
        width = static_cast<qint32>(littleEndian(header, 18, 4));
        height = static_cast<qint32>(littleEndian(header, 22, 4)); // negative: rows run top down
        bitsPerPixel = littleEndian(header, 28, 2);
        const quint32 compression = littleEndian(header, 30, 4);
        constexpr quint32 kRgb = 0, kBitFields = 3, kAlphaBitFields = 6;
        const bool uncompressed = compression == kRgb
            || ((compression == kBitFields || compression == kAlphaBitFields) && infoSize != 64);
        if (!uncompressed)
            return true; // run lengths may legitimately be short
    }
    height = height < 0 ? -height : height;
    if (width <= 0 || height == 0 || bitsPerPixel == 0)
        return true;

    const qint64 rowBits = width * bitsPerPixel;
    const qint64 stride = (rowBits + 31) / 32 * 4;
    const qint64 needed = qint64(dataOffset) + stride * (height - 1) + (rowBits + 7) / 8;
    return file.size() >= needed;
}

} // namespace

PictureBox::PictureBox(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

bool PictureBox::loadBitmap(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return false; // a FIFO would block the reader, a folder is no picture
    if (info.size() == 0) {
        setPicture(QImage()); // an empty bitmap file is an empty picture, not an error
        return true;
    }
    if (!pixelRowsFitInFile(path))
        return false;
    QImageReader::setAllocationLimit(kAllocationLimitMb);
    QImageReader reader(path, "bmp");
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

ScrollBox::ScrollBox(QWidget* parent)
    : QScrollArea(parent)
{
    setWidgetResizable(false);
    setWidget(new QWidget(this)); // reparented to the viewport
    fitCanvas();
}

void ScrollBox::placeChild(QWidget* child, const QRect& bounds)
{
    const QPoint scrolled(horizontalScrollBar()->value(), verticalScrollBar()->value());
    child->setGeometry(bounds.translated(scrolled));
    fitCanvas();
}

void ScrollBox::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    fitCanvas();
}

// The canvas covers the view and every visible child, so the scroll bars
// appear exactly when a child reaches beyond the view.
void ScrollBox::fitCanvas()
{
    QRect extent(QPoint(0, 0), viewport()->size());
    for (QWidget* child : canvas()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!child->isHidden())
            extent |= QRect(QPoint(0, 0), child->geometry().bottomRight() + QPoint(1, 1));
    }
    canvas()->resize(extent.size().boundedTo(QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX)));
}

} // namespace vexilo
