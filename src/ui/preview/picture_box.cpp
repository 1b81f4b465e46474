#include "ui/preview/picture_box.h"

#include "picture/bitmap_place.h"

#include <QPaintEvent>
#include <QPainter>

namespace vexilo {

PictureBox::PictureBox(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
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
