#include "ui/controls/title_label.h"

#include "ui/controls/designed_pixel.h"

#include <QPainter>

namespace vexilo {

const QColor TitleLabel::kShadow(128, 128, 128);
const QColor TitleLabel::kHighlight(255, 255, 255);

void TitleLabel::paintEvent(QPaintEvent* event)
{
    if (isEnabled()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    const QRectF area = contentsRect();
    const int flags = static_cast<int>(alignment()) | Qt::TextSingleLine;
    painter.setPen(kHighlight);
    // Moved by whole device pixels: a copy moved by part of one would be drawn
    // in other shades than the text it lies under.
    const qreal offset = designedPixel(devicePixelRatioF());
    painter.drawText(area.translated(offset, offset), flags, text());
    painter.setPen(kShadow);
    painter.drawText(area, flags, text());
}

} // namespace vexilo
