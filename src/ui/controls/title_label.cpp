#include "ui/controls/title_label.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vexilo {

const QColor TitleLabel::kShadow(128, 128, 128);
const QColor TitleLabel::kHighlight(255, 255, 255);

// One pixel at its designed size, and a whole number of device pixels on a
// scaled screen: a copy moved by part of a pixel would be drawn with other
// shades than the text it lies under.
qreal TitleLabel::embossOffset() const
{
    const qreal ratio = devicePixelRatioF();
    return std::max(1.0, std::round(ratio)) / ratio;
}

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
    painter.drawText(area.translated(embossOffset(), embossOffset()), flags, text());
    painter.setPen(kShadow);
    painter.drawText(area, flags, text());
}

} // namespace vexilo
