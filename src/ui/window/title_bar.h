#pragma once

#include "ui/controls/sunken_edge_panel.h"

class QLabel;
class QMouseEvent;
class QToolButton;

namespace vexilo {

// The title bar of a window with no system frame: the product and studio
// titles, the minimise, maximise and close buttons, and dragging by it,
// which moves the window.
class TitleBar : public SunkenEdgePanel {
    Q_OBJECT
public:
    explicit TitleBar(QWidget* window);

    QLabel* productTitle() const { return productTitle_; }
    QLabel* studioTitle() const { return studioTitle_; }
    QWidget* windowButtons() const { return windowButtons_; }
    QToolButton* minimiseButton() const { return minimiseButton_; }
    QToolButton* maximiseButton() const { return maximiseButton_; }
    QToolButton* closeButton() const { return closeButton_; }

    // What the design's handlers did (the window's design table names them).
    void startMove(QMouseEvent* event);
    void minimiseWindow();
    void toggleMaximised();
    void closeWindow();

protected:
    bool event(QEvent* event) override;

private:
    void wireButtons();

    QLabel* productTitle_;
    QLabel* studioTitle_;
    QWidget* windowButtons_;
    QToolButton* minimiseButton_;
    QToolButton* maximiseButton_;
    QToolButton* closeButton_;
};

} // namespace vexilo
