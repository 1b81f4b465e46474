// A CMYK JPEG with a profile of its own, converted through it: the colours
// the Linux build draws, which the Windows build's test also holds it to.

#include "picture/picture_colours.h"
#include "support/colour_pictures.h"

#include <QTest>

using namespace vexilo;
using namespace vexilo::test;

class TestPictureColours : public QObject {
    Q_OBJECT

private slots:
    void cmykStripesAreDrawnInTheirColours();
};

void TestPictureColours::cmykStripesAreDrawnInTheirColours()
{
    const QList<DrawnInk> stripes = inksAsLinuxDrawsThem();
    const QList<CmykBlock> inks = inksOf(stripes);
    const int width = 100 * static_cast<int>(inks.size());
    const std::optional<QImage> drawn = cmykJpegThroughProfile(cmykJpeg(width, 40, inks, cmykPrintingProfile()), {});
    QVERIFY(drawn.has_value());
    for (int i = 0; i < stripes.size(); ++i) {
        const QRgb pixel = drawn->pixel(100 * i + 50, 20);
        const QRgb wanted = stripes[i].drawn;
        // JPEG's rounding at the centre of a flat stripe: a level at most.
        QVERIFY2(std::abs(qRed(pixel) - qRed(wanted)) <= 1 && std::abs(qGreen(pixel) - qGreen(wanted)) <= 1
                     && std::abs(qBlue(pixel) - qBlue(wanted)) <= 1,
                 qPrintable(QStringLiteral("stripe %1: drawn %2, %3, %4")
                                .arg(i)
                                .arg(qRed(pixel))
                                .arg(qGreen(pixel))
                                .arg(qBlue(pixel))));
    }
}

QTEST_MAIN(TestPictureColours)
#include "test_picture_colours.moc"
