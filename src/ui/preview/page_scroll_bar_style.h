#pragma once

#include <QProxyStyle>

namespace vexilo {

// Scroll bars as the browser engine draws a page's: a light track, arrow
// buttons at both ends with a dark arrow (grey where the page cannot move
// that way), and a thumb inset from the track's sides whose length and place
// are reckoned as the engine reckons them.
class PageScrollBarStyle : public QProxyStyle {
public:
    PageScrollBarStyle();

    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl subControl,
                         const QWidget* widget) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override;
};

} // namespace vexilo
