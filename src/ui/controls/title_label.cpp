#include "ui/controls/title_label.h"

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
    const QRect area = contentsRect();
    const int flags = static_cast<int>(alignment()) | Qt::TextSingleLine;
    painter.setPen(kHighlight);
    painter.drawText(area.translated(1, 1), flags, text());
    painter.setPen(kShadow);
    painter.drawText(area, flags, text());
}

} // namespace vexilo
