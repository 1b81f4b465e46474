#pragma once

#include <QLabel>

namespace vexilo {

// A label that draws its text embossed while disabled, as classic desktops
// grey out text: the text in the shadow colour with the same text in white one
// pixel down and to the right beneath it. Plain grey on the title bar's green
// could hardly be read.
class TitleLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

    static const QColor kShadow;
    static const QColor kHighlight;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace vexilo
