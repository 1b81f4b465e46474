/*
 * Lays children out by cutting strips off one free rectangle that shrinks as apply() goes. Top and
 * bottom strips are cut first and so span the full width, while left and right ones fit between
 * them. Docking a child and resizing the parent both lay everything out again.
 */
#include "ui/controls/dock_layout.h"

#include <QEvent>

namespace vexilo {

DockLayout::DockLayout(QWidget* parent, QMargins margins)
    : QObject(parent), parent_(parent), margins_(margins)
{
    parent->installEventFilter(this);
}

void DockLayout::dock(QWidget* child, Dock side)
{
    entries_.push_back({child, side});
    apply();
}

void DockLayout::apply()
{
    QRect free = parent_->rect().marginsRemoved(margins_);
    // Edges first, in the order top, bottom, left, right; then the client.
    for (const Dock side : {Dock::Top, Dock::Bottom, Dock::Left, Dock::Right, Dock::Client}) {
        for (const auto& entry : entries_) {
            QWidget* w = entry.widget;
            // The QPointer turns null when its child is destroyed, so such an entry is passed
            // over.
            if (!w || entry.side != side)
                continue;
            switch (side) {
            case Dock::Top:
                w->setGeometry(free.left(), free.top(), free.width(), w->height());
                free.setTop(free.top() + w->height());
                break;
            case Dock::Bottom:
                // QRect's bottom() is top + height - 1: with top 0 and height 100 it is 99, so a
                // child 20 high goes to y 80 and the new bottom is 79.
                w->setGeometry(free.left(), free.bottom() + 1 - w->height(), free.width(), w->height());
                free.setBottom(free.bottom() - w->height());
                break;
            case Dock::Left:
                w->setGeometry(free.left(), free.top(), w->width(), free.height());
                free.setLeft(free.left() + w->width());
                break;
            case Dock::Right:
                w->setGeometry(free.right() + 1 - w->width(), free.top(), w->width(), free.height());
                free.setRight(free.right() - w->width());
                break;
            case Dock::Client:
                w->setGeometry(free);
                // Nothing is cut off here, so several client children get the same rectangle.
                break;
            }
        }
    }
}

bool DockLayout::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent_ && event->type() == QEvent::Resize)
        apply();
    return QObject::eventFilter(watched, event);
}

} // namespace vexilo
