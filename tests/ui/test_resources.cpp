// The pictures compiled into the program: they must be reachable by alias from
// any executable linking the widgets, and keep the looks the windows rely on.
#include <QColor>
#include <QHash>
#include <QImage>
#include <QRect>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QTest>

namespace {

// Checks the embedded pictures pixel by pixel. Each test loads a picture by its resource alias,
// stops at once if it is null, and then measures it through a colour tally, the bounding box of
// its opaque pixels, or both. The helpers keep no state between calls apart from the constant
// palette, so the tests can run in any order.
QImage loadPicture(const QString &alias)
{
    const QImage raw(alias);
    // One 32-bit format lets the helpers treat paletted and true-colour sources alike. A null
    // image is passed on for the caller's isNull() check to report.
    return raw.isNull() ? raw : raw.convertToFormat(QImage::Format_ARGB32);
}

// How many pixels of each opaque colour (alpha ignored), plus the fully
// transparent ones.
struct ColourCount {
    QHash<QRgb, int> opaque;
    int transparent = 0;
    // Alpha from 1 to 254, as antialiased edges would give.
    int partial = 0;
};

// Every pixel lands in exactly one of the three tallies, so together they add up to width times
// height. The keys carry alpha 255 and so compare equal to qRgb() values.
ColourCount countColours(const QImage &image)
{
    ColourCount count;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            const int alpha = qAlpha(pixel);
            if (alpha == 0)
                ++count.transparent;
            else if (alpha == 255)
                ++count.opaque[pixel | 0xff000000u];
            else
                ++count.partial;
        }
    }
    return count;
}

// Zero can stand for "any opaque colour" because it has alpha 0, while opaque black is 0xff000000.
// The result is a null rectangle when nothing matches.
QRect opaqueBounds(const QImage &image, QRgb only = 0)
{
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qAlpha(pixel) == 255 && (only == 0 || pixel == only))
                bounds |= QRect(x, y, 1, 1);
        }
    return bounds;
}

// Adds up pixels, not distinct colours; transparent and partly transparent pixels are left out.
int countMatching(const ColourCount &count, bool (*match)(QRgb))
{
    int total = 0;
    for (auto it = count.opaque.cbegin(); it != count.opaque.cend(); ++it)
        if (match(it.key()))
            total += it.value();
    return total;
}

// The classic 16-colour VGA palette.
const QSet<QRgb> &vgaPalette()
{
    static const QSet<QRgb> palette{
        qRgb(0, 0, 0),       qRgb(0, 0, 128),     qRgb(0, 128, 0),   qRgb(0, 128, 128),
        qRgb(128, 0, 0),     qRgb(128, 0, 128),   qRgb(128, 128, 0), qRgb(192, 192, 192),
        qRgb(128, 128, 128), qRgb(0, 0, 255),     qRgb(0, 255, 0),   qRgb(0, 255, 255),
        qRgb(255, 0, 0),     qRgb(255, 0, 255),   qRgb(255, 255, 0), qRgb(255, 255, 255)};
    return palette;
}

} // namespace

class TestResources : public QObject
{
    Q_OBJECT

private slots:
    void missingPictureIsDarkRedQuestionMarkOnWhite()
    {
        const QImage image = loadPicture(QStringLiteral(":/NOPIC"));
        QVERIFY2(!image.isNull(), "NOPIC is not linked in or not readable");
        QCOMPARE(image.size(), QSize(32, 32));

        const QRgb white = qRgb(255, 255, 255);
        const QRgb darkRed = qRgb(128, 0, 0);
        const ColourCount count = countColours(image);
        QCOMPARE(count.transparent, 0);
        QCOMPARE(count.partial, 0);
        // With both other tallies at zero, two colours must account for all 1024 pixels.
        QCOMPARE(count.opaque.size(), 2);
        QVERIFY(count.opaque.contains(white));
        QVERIFY(count.opaque.contains(darkRed));
        // A bold mark: clearly more than a sketch, clearly less than a fill.
        const int area = 32 * 32;
        // The two limits work out at 102 and 341 pixels.
        QVERIFY2(count.opaque.value(darkRed) >= area / 10, "question mark too thin");
        QVERIFY2(count.opaque.value(darkRed) <= area / 3, "question mark swamps the picture");

        // Roughly centred and most of the picture tall.
        const QRectF mark(opaqueBounds(image, darkRed));
        QVERIFY(mark.height() >= 16);
        // QRectF keeps the true middle: columns 10 to 21 give 10 + 12 / 2 = 16.0, where
        // QRect::center() would round down to 15.
        QVERIFY(qAbs(mark.center().x() - 16.0) <= 2.0);
        QVERIFY(qAbs(mark.center().y() - 16.0) <= 2.0);
    }

    void programIconIsSixteenColourGlassOnTransparency()
    {
        const QImage image = loadPicture(QStringLiteral(":/MAINICON"));
        QVERIFY2(!image.isNull(), "MAINICON is not linked in or not readable");
        QCOMPARE(image.size(), QSize(32, 32));

        const ColourCount count = countColours(image);
        QVERIFY2(count.transparent > 32 * 32 / 4, "background is not transparent");
        QCOMPARE(count.partial, 0);
        QVERIFY(count.opaque.size() <= 16);
        for (auto it = count.opaque.cbegin(); it != count.opaque.cend(); ++it)
            QVERIFY2(vgaPalette().contains(it.key()),
                     qPrintable(QColor(it.key()).name() + QStringLiteral(" is not a VGA colour")));

        // Of the palette, this accepts (0, 128, 128) and (0, 255, 255). Neither lambda captures
        // anything, which lets them convert to the function pointer countMatching() takes.
        const auto isCyan = [](QRgb c) {
            return qRed(c) == 0 && qGreen(c) >= 128 && qGreen(c) == qBlue(c);
        };
        const auto isBlue = [](QRgb c) {
            return qRed(c) == 0 && qGreen(c) == 0 && qBlue(c) >= 128;
        };
        QVERIFY2(countMatching(count, isCyan) >= 40, "no cyan lens");
        QVERIFY2(countMatching(count, isBlue) >= 20, "no blue handle");
    }

    void minimizeGlyphIsLowBar()
    {
        const QImage image = loadPicture(QStringLiteral(":/glyphs/minimize"));
        QVERIFY(!image.isNull());
        const ColourCount count = countColours(image);
        // Columns 1 to 14 of rows 12 and 13. The box alone would allow gaps, hence the pixel
        // counts that follow.
        QCOMPARE(opaqueBounds(image), QRect(1, 12, 14, 2));
        // Every pixel of that box is drawn, nothing else is.
        QCOMPARE(count.opaque.value(qRgb(0, 0, 0)), 14 * 2);
        // 228 transparent and 28 black pixels fill the 256 of a 16 by 16 picture, leaving no room
        // for another colour or a soft edge.
        QCOMPARE(count.transparent, 16 * 16 - 14 * 2);
    }

    void glyphIsSmallDrawingOnTransparency_data()
    {
        QTest::addColumn<QString>("alias");
        // Each name becomes its own row, so a failure tells which glyph is at fault; a new glyph
        // is covered once it is added here.
        for (const char *name : {"minimize", "maximize", "close", "padlock", "open_folder", "delete"})
            QTest::newRow(name) << QStringLiteral(":/glyphs/") + QLatin1String(name);
    }

    void glyphIsSmallDrawingOnTransparency()
    {
        QFETCH(QString, alias);
        const QImage image = loadPicture(alias);
        QVERIFY2(!image.isNull(), qPrintable(alias + QStringLiteral(" is missing")));
        QCOMPARE(image.size(), QSize(16, 16));
        const ColourCount count = countColours(image);
        QVERIFY2(!count.opaque.isEmpty(), "nothing drawn");
        // Partly transparent pixels are not ruled out here, unlike in the icon test.
        QVERIFY2(count.transparent > 0, "background is not transparent");
    }
};

QTEST_MAIN(TestResources)
#include "test_resources.moc"
