#include "ui/controls/sunken_edge_panel.h"

#include "ui/controls/designed_pixel.h"

#include <QPainter>

#include <cmath>

namespace vexilo {

namespace {

// One ring of the edge, `line` thick inside `outer`. The bottom and right
// lines run the full length, so they own the two far corners.
void drawRing(QPainter& painter, const QRectF& outer, qreal line, const QColor& topLeft, const QColor& bottomRight)
{
    painter.fillRect(QRectF(outer.left(), outer.top(), outer.width(), line), topLeft);
    painter.fillRect(QRectF(outer.left(), outer.top(), line, outer.height()), topLeft);
    painter.fillRect(QRectF(outer.left(), outer.bottom() - line, outer.width(), line), bottomRight);
    painter.fillRect(QRectF(outer.right() - line, outer.top(), line, outer.height()), bottomRight);
}

} // namespace

SunkenEdgePanel::SunkenEdgePanel(QWidget* parent)
    : QFrame(parent)
{
    // Two lines of the edge on each side keep the children clear of it.
    setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
}

void SunkenEdgePanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const qreal ratio = devicePixelRatioF();
    const qreal line = designedPixel(ratio);
    // Out to the last device pixel the panel touches, also where its far
    // edge falls inside one (a width of 695 at 150 %).
    const QRectF outer(QPointF(0, 0), QSizeF(std::ceil(width() * ratio), std::ceil(height() * ratio)) / ratio);
    const QPalette& colours = palette();
    drawRing(painter, outer, line, colours.color(QPalette::Dark), colours.color(QPalette::Light));
    drawRing(painter, outer.adjusted(line, line, -line, -line), line, colours.color(QPalette::Shadow),
             colours.color(QPalette::Midlight));
}

} // namespace vexilo
