#pragma once

// Measuring drawn text: its dark pixels ("ink"), their bounds and the gaps
// between them.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

class QWidget;

namespace vexilo::test {

// The widget as it draws itself, in device pixels.
QImage grabbed(QWidget* widget);

// The pixels of the area that satisfy `test`.
template <typename Test>
QList<QPoint> pixelsWhere(const QImage& image, const QRect& area, Test test)
{
    QList<QPoint> found;
    const QRect clipped = area.intersected(image.rect());
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        for (int x = clipped.left(); x <= clipped.right(); ++x) {
            if (test(image.pixelColor(x, y)))
                found.push_back({x, y});
        }
    }
    return found;
}

QRect boundsOf(const QList<QPoint>& points);

bool isInk(const QColor& c);

// The dark pixels of the area, cropped to their bounds, black on white.
QImage inkIn(const QImage& image, const QRect& area);

// The ink of the text drawn whole, with room all round, one device pixel per
// pixel.
QImage inkOfText(const QFont& font, const QString& text);

// The widest run of columns without ink between the first and the last
// column with ink of a cropped ink image: letters drawn too small for their
// advance stand apart.
int widestInkGap(const QImage& ink);

} // namespace vexilo::test
