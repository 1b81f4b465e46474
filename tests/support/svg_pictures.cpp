/*
 * Renders a fixed SVG through Qt's image reader and compares chosen pixels with a table of
 * colours. shapesSvg() gives the bytes, drawnSvg() the picture, and pixelsUnlikeLinux() one line
 * of text for each pixel that is off, so an empty list means a match. The table's points are in
 * drawn pixels, twice the SVG's units: the circle centred at 20,50 is looked up at 40,100. A
 * change to the SVG or to its drawn size therefore needs a new table.
 */
#include "support/svg_pictures.h"

#include <QBuffer>
#include <QImageReader>

#include <cstdlib>

namespace vexilo::test {

QByteArray shapesSvg()
{
    return R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="120" height="80" viewBox="0 0 120 80">
  <defs>
    <linearGradient id="fade" x1="0" y1="0" x2="1" y2="0">
      <stop offset="0" stop-color="#ff0000"/>
      <stop offset="1" stop-color="#0000ff"/>
    </linearGradient>
    <radialGradient id="glow" cx="0.5" cy="0.5" r="0.5">
      <stop offset="0" stop-color="#ffffff"/>
      <stop offset="1" stop-color="#008000"/>
    </radialGradient>
  </defs>
  <rect x="0" y="0" width="120" height="20" fill="url(#fade)"/>
  <circle cx="20" cy="50" r="15" fill="url(#glow)"/>
  <g transform="translate(62 50) rotate(45)">
    <rect x="-10" y="-10" width="20" height="20" fill="#ffa500" stroke="#000000" stroke-width="2"/>
  </g>
  <path d="M 100 28 L 118 76 L 82 76 Z" fill="#800080" fill-opacity="0.5"/>
</svg>
)svg";
}

// The size is set before reading, so the shapes are drawn at that size. `error` is written after a
// successful read too, so a null picture, not a filled text, tells of failure.
QImage drawnSvg(const QByteArray& svg, QSize size, QString* error)
{
    QByteArray bytes = svg;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "svg");
    reader.setScaledSize(size);
    const QImage picture = reader.read();
    if (error)
        *error = reader.errorString();
    return picture.isNull() ? picture : picture.convertToFormat(QImage::Format_ARGB32);
}

// The point 106,82 is 53,41 in the SVG: inside the square from 52,40 to 72,60 if it were not
// turned, but outside once it is, so a lost rotation shows there.
QList<SvgPixel> shapesSvgAsLinuxDrawsIt()
{
    // Read from Debian's qt6-svg 6.4.2 on Linux (tests/ui/test_svg_pictures
    // holds them there). Inside each shape, away from its edges.
    return {
        {"linear gradient, left end", {4, 20}, 0xfffa0005},
        {"linear gradient, middle", {120, 20}, 0xff7f0080},
        {"linear gradient, right end", {236, 20}, 0xff0400fb},
        {"radial gradient, centre", {40, 100}, 0xfff9fcf9},
        {"radial gradient, near the rim", {40, 74}, 0xff269326},
        {"radial gradient, half way", {62, 100}, 0xff40a040},
        {"turned square, centre", {124, 100}, 0xffffa500},
        {"turned square, its top corner", {124, 80}, 0xffffa500},
        {"turned square, where the square's corner would be unturned", {106, 82}, 0x00000000},
        {"turned square, its stroke", {138, 86}, 0xff000000},
        {"half-transparent triangle", {200, 130}, 0x7f810081},
        {"half-transparent triangle, near its tip", {200, 70}, 0x7f810081},
        {"half-transparent triangle, left", {180, 140}, 0x7f810081},
        {"nothing drawn, below the circle", {20, 140}, 0x00000000},
        {"nothing drawn, between the shapes", {160, 100}, 0x00000000},
    };
}

QStringList pixelsUnlikeLinux(const QImage& drawn, int tolerance)
{
    // Each channel is held to the tolerance by itself, and a difference equal to it passes: with
    // 2, 0x80 matches 0x7e but not 0x7d.
    const auto apart = [tolerance](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) > tolerance || std::abs(qGreen(a) - qGreen(b)) > tolerance
            || std::abs(qBlue(a) - qBlue(b)) > tolerance || std::abs(qAlpha(a) - qAlpha(b)) > tolerance;
    };
    QStringList unlike;
    for (const SvgPixel& pixel : shapesSvgAsLinuxDrawsIt()) {
        // The points reach x 236 and y 140, so `drawn` must have the full drawn size.
        const QRgb shown = drawn.pixel(pixel.at);
        if (apart(shown, pixel.drawn))
            unlike << QStringLiteral("%1: %2 drawn, %3 on Linux")
                          .arg(QString::fromLatin1(pixel.what))
                          .arg(shown, 8, 16, QLatin1Char('0'))
                          .arg(pixel.drawn, 8, 16, QLatin1Char('0'));
    }
    return unlike;
}

} // namespace vexilo::test
