#include "ui/preview/picture_box.h"

#include "core/listing/native_path.h"
#include "core/preview/placement.h"
#include "ui/preview/bitmap_picture.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

namespace vexilo {

namespace {

// Scaled copies up to this many pixels are cached; a larger stretch is drawn
// from the original, only where it is exposed.
constexpr qint64 kMaxCachedPixels = 32LL * 1024 * 1024;
// Qt's smooth scaler (6.4) crashes for some sides from about 260,000 pixels
// (a bitmap thousands of times taller than wide); a side longer than this is
// scaled plainly.
constexpr int kLongestSmoothSide = 1 << 17;

} // namespace

std::optional<QRect> bitmapPlace(QSize natural, const PageZoom& zoom, QSize preview)
{
    // The preview's frame and scroll bars take 20 pixels each way.
    const Placement place = placePicture(natural.width(), natural.height(), zoom.horizontalPercent,
                                         zoom.verticalPercent, zoom.pageWidth, preview.width() - 20,
                                         preview.height() - 20);
    if (!place.visible)
        return std::nullopt;
    const auto toInt = [](long long v) { return static_cast<int>(std::clamp<long long>(v, -QWIDGETSIZE_MAX, QWIDGETSIZE_MAX)); };
    return QRect(toInt(place.left), toInt(place.top), toInt(place.width), toInt(place.height));
}

bool cachesStretch(QSize deviceSize)
{
    return static_cast<qint64>(deviceSize.width()) * deviceSize.height() <= kMaxCachedPixels;
}

QImage stretchedCopy(const QImage& picture, QSize deviceSize, qreal devicePixelRatio)
{
    const bool shrinking = deviceSize.width() < picture.width() || deviceSize.height() < picture.height();
    const bool smooth = shrinking && std::max(deviceSize.width(), deviceSize.height()) < kLongestSmoothSide;
    QImage copy = picture.scaled(deviceSize, Qt::IgnoreAspectRatio,
                                 smooth ? Qt::SmoothTransformation : Qt::FastTransformation);
    copy.setDevicePixelRatio(devicePixelRatio);
    return copy;
}

PictureBox::PictureBox(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

FileResult<void> PictureBox::loadBitmap(const QByteArray& nativePath)
{
    const std::atomic<bool> never{false};
    const FileResult<BitmapFile> file = decodeBitmapFile(nativePath, never);
    if (!file)
        return file.error();
    if (!file->picture)
        return FileError{make_error_code(FileRefusal::NotABitmap), toFsPath(nativePath), FileStep::Read};
    setPicture(*file->picture);
    return {};
}

bool PictureBox::loadBitmapBytes(const QByteArray& bytes)
{
    const std::atomic<bool> never{false};
    const std::optional<QImage> picture = decodeBitmapBytes(bytes, never);
    if (picture)
        setPicture(*picture);
    return picture.has_value();
}

void PictureBox::setPicture(const QImage& picture, const QImage& stretched)
{
    picture_ = picture;
    scaled_ = stretched;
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
QSize PictureBox::deviceSize() const
{
    return (QSizeF(size()) * devicePixelRatioF()).toSize();
}

const QImage& PictureBox::scaledCopy()
{
    const QSize target = deviceSize();
    if (scaled_.size() != target || scaled_.devicePixelRatio() != devicePixelRatioF())
        scaled_ = stretchedCopy(picture_, target, devicePixelRatioF());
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
    if (cachesStretch(device)) {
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
