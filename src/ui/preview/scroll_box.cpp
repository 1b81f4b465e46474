#include "ui/preview/scroll_box.h"

#include <QScrollBar>

namespace vexilo {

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
