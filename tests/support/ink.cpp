/*
 * Finds dark pixels in drawn widgets or text and reduces them to cropped black-on-white images
 * that can be compared or measured for gaps. Text goes through the same cropping as a grabbed
 * picture, so its position drops out.
 */
#include "support/ink.h"

#include <QFontMetrics>
#include <QPainter>
#include <QWidget>

#include <algorithm>

namespace vexilo::test {

QImage grabbed(QWidget* widget)
{
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QRect boundsOf(const QList<QPoint>& points)
{
    // Starts null, and uniting with a null rectangle yields the other one; an empty list therefore
    // gives a null result.
    QRect bounds;
    for (const QPoint& p : points)
        bounds |= QRect(p, QSize(1, 1));
    return bounds;
}

// All three channels must be dark: (89, 89, 89) is ink, but a strong blue such as (0, 0, 200) is
// not.
bool isInk(const QColor& c)
{
    return c.red() < 90 && c.green() < 90 && c.blue() < 90;
}

QImage inkIn(const QImage& image, const QRect& area)
{
    const QRect bounds = boundsOf(pixelsWhere(image, area, isInk));
    QImage ink(bounds.size(), QImage::Format_RGB32);
    ink.fill(Qt::white);
    for (int y = 0; y < bounds.height(); ++y) {
        for (int x = 0; x < bounds.width(); ++x) {
            if (isInk(image.pixelColor(bounds.topLeft() + QPoint(x, y))))
                ink.setPixelColor(x, y, Qt::black);
        }
    }
    return ink;
}

QImage inkOfText(const QFont& font, const QString& text)
{
    // Ten pixels stay free on either side of the advance, and the baseline at 40 leaves 20 rows
    // for descenders; taller fonts would be cut off.
    QImage canvas(QFontMetrics(font).horizontalAdvance(text) + 20, 60, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QPoint(10, 40), text);
    painter.end();
    return inkIn(canvas, canvas.rect());
}

int widestInkGap(const QImage& ink)
{
    int widest = 0;
    int run = 0;
    for (int x = 0; x < ink.width(); ++x) {
        bool inked = false;
        for (int y = 0; y < ink.height() && !inked; ++y)
            inked = isInk(ink.pixelColor(x, y));
        // Blank columns at the edges would count too, so the image must be cropped: ink, blank,
        // blank, ink gives 2.
        run = inked ? 0 : run + 1;
        widest = std::max(widest, run);
    }
    return widest;
}

} // namespace vexilo::test
