// The SVG fixture that Windows' Qt SVG is held to (tests/windows) is drawn
// on Linux by Debian's own Qt SVG 6 as its table says, pixel for pixel.

#include "support/svg_pictures.h"

#include <QImageReader>
#include <QTest>

using namespace vexilo::test;

class TestSvgPictures : public QObject {
    Q_OBJECT

private slots:
    void linuxDrawsTheFixtureAsTheTableSays();
};

void TestSvgPictures::linuxDrawsTheFixtureAsTheTableSays()
{
    QVERIFY(QImageReader::supportedImageFormats().contains("svg"));
    QString error;
    const QImage drawn = drawnSvg(shapesSvg(), kShapesSvgDrawnSize, &error);
    QVERIFY2(!drawn.isNull(), qPrintable(error));
    QCOMPARE(drawn.size(), kShapesSvgDrawnSize);
    QStringList wrong;
    for (const SvgPixel& pixel : shapesSvgAsLinuxDrawsIt()) {
        if (drawn.pixel(pixel.at) != pixel.drawn)
            wrong << QStringLiteral("%1: %2 drawn, %3 in the table")
                         .arg(QString::fromLatin1(pixel.what))
                         .arg(drawn.pixel(pixel.at), 8, 16, QLatin1Char('0'))
                         .arg(pixel.drawn, 8, 16, QLatin1Char('0'));
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
}

QTEST_MAIN(TestSvgPictures)
#include "test_svg_pictures.moc"
