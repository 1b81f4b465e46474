#pragma once

// An SVG with shapes, two gradients, a transform and a stroke, no text, and
// what Debian's Qt SVG 6 on Linux draws of it: the fixture Windows' Qt SVG
// (scripts/windows-qt.sh) is held to.

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>

namespace vexilo::test {

QByteArray shapesSvg();
// The size it is drawn at: twice its own, so scaling is drawn too.
inline constexpr QSize kShapesSvgDrawnSize{240, 160};

// The picture Qt's svg plugin reads from the bytes at that size (ARGB32); a
// null picture when it reads none.
QImage drawnSvg(const QByteArray& svg, QSize size, QString* error);

struct SvgPixel {
    const char* what;
    QPoint at;
    QRgb drawn; // as Debian's Qt SVG 6.4 draws it on Linux (ARGB, not premultiplied)
};
QList<SvgPixel> shapesSvgAsLinuxDrawsIt();

// Each pixel of the table that `drawn` holds otherwise, by more than
// `tolerance` levels in a channel (alpha too), said with both values.
QStringList pixelsUnlikeLinux(const QImage& drawn, int tolerance);

} // namespace vexilo::test
