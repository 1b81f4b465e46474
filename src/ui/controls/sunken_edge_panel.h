#pragma once

#include <QFrame>

namespace vexilo {

// A panel in the classic two-tone sunken edge, two lines on each side: the
// palette's Dark outside and Shadow inside at the top and left, Light outside
// and Midlight inside at the bottom and right. The style draws these lines one
// device pixel thin whatever the screen's scale; here each is one designed
// pixel, so the edge grows with the window.
class SunkenEdgePanel : public QFrame {
    Q_OBJECT
public:
    explicit SunkenEdgePanel(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace vexilo
