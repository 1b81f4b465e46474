#pragma once

#include <QScrollArea>

namespace vexilo {

// A scroll box whose children keep the positions they are given; it offers
// scroll bars when they reach beyond its view.
class ScrollBox : public QScrollArea {
    Q_OBJECT
public:
    explicit ScrollBox(QWidget* parent = nullptr);

    QWidget* canvas() const { return widget(); }
    // Puts child at bounds relative to the current (possibly scrolled) view.
    void placeChild(QWidget* child, const QRect& bounds);
    // Fits the canvas to the children that show, after one was hidden.
    void fitCanvas();

protected:
    void resizeEvent(QResizeEvent* event) override;
};

} // namespace vexilo
