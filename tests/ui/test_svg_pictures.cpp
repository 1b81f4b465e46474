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
    const QStringList unlike = pixelsUnlikeLinux(drawn, 0);
    QVERIFY2(unlike.isEmpty(), qPrintable(unlike.join(QStringLiteral("; "))));
}

QTEST_MAIN(TestSvgPictures)
#include "test_svg_pictures.moc"
