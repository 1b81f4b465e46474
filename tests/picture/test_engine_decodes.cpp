// Pictures decoded by the program against the engine's own decode of the
// same file, read back pixel for pixel from a canvas. Bitmaps: the crafted
// run lengths (what they leave unset is clear in both), the forms only the
// engine showed before, and common forms. PNGs of every colour type and
// bit depth, with a transparent colour or palette alphas and with gamma, as
// the public PNG test suites have them.
#include "picture/bitmap_picture.h"
#include "picture/page_picture_loader.h"

#include "support/bitmap_bytes.h"
#include "support/colour_pictures.h"
#include "support/drawn_picture.h"

#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>

using namespace vexilo;
using namespace vexilo::test;

namespace {

constexpr int kLoadTimeoutMs = 30000;

BitmapFields plainFields(std::int32_t width, std::int32_t height, std::uint16_t bits, std::uint32_t infoSize = 40)
{
    BitmapFields fields;
    fields.infoSize = infoSize;
    fields.width = width;
    fields.height = height;
    fields.bits = bits;
    if (bits <= 8) {
        fields.palette = craftedPalette();
        fields.palette.resize(std::size_t{1} << std::min<std::uint16_t>(bits, 4));
        fields.coloursUsed = static_cast<std::uint32_t>(fields.palette.size());
    }
    fields.pixels = randomRows(fields, 11, static_cast<unsigned>(fields.palette.size()));
    return fields;
}

} // namespace

// How far apart two pictures are: the first pixel whose alpha, or colour
// where it shows, differs by more than `level` in a channel.
QString differenceOf(const QImage& ours, const QImage& theirs, int level)
{
    if (ours.size() != theirs.size())
        return QStringLiteral("sizes differ");
    for (int y = 0; y < ours.height(); ++y)
        for (int x = 0; x < ours.width(); ++x) {
            const QRgb a = ours.pixel(x, y), b = theirs.pixel(x, y);
            // The canvas keeps colours premultiplied in 8 bits: read back, a
            // translucent one is only as exact as its alpha lets it be.
            const int allowed = qAlpha(a) == 255 || qAlpha(a) == 0 ? level : level + (254 + qAlpha(a)) / qAlpha(a);
            if (std::abs(qAlpha(a) - qAlpha(b)) > level || (qAlpha(a) == 0) != (qAlpha(b) == 0)
                || (qAlpha(a) != 0
                    && (std::abs(qRed(a) - qRed(b)) > allowed || std::abs(qGreen(a) - qGreen(b)) > allowed
                        || std::abs(qBlue(a) - qBlue(b)) > allowed)))
                return QStringLiteral("at %1,%2: %3 against the engine's %4")
                    .arg(x)
                    .arg(y)
                    .arg(a, 8, 16, QLatin1Char('0'))
                    .arg(b, 8, 16, QLatin1Char('0'));
        }
    return {};
}

class TestEngineDecodes : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void bitmapDrawnAsTheEngineDecodesIt_data();
    void bitmapDrawnAsTheEngineDecodesIt();
    void pngDrawnAsTheEngineDecodesIt_data();
    void pngDrawnAsTheEngineDecodesIt();

private:
    // The engine's decode of the picture, not premultiplied; null when it
    // shows none.
    QImage decodedByEngine(const QByteArray& bytes, const char* type);

    std::unique_ptr<QWebEnginePage> page_;
};

void TestEngineDecodes::initTestCase()
{
    page_ = std::make_unique<QWebEnginePage>();
}

QImage TestEngineDecodes::decodedByEngine(const QByteArray& bytes, const char* type)
{
    // A picture of a data address is of the page's own origin, so its canvas
    // may be read back.
    QSignalSpy loaded(page_.get(), &QWebEnginePage::loadFinished);
    page_->setHtml(QStringLiteral("<img id=i src='data:%1;base64,%2'>")
                       .arg(QString::fromLatin1(type), QString::fromLatin1(bytes.toBase64())));
    if (!loaded.wait(kLoadTimeoutMs))
        return {};
    const QString script = QStringLiteral(
        "(function(){var im=document.getElementById('i');if(!im.complete||!im.naturalWidth)return '';"
        "var c=document.createElement('canvas');c.width=im.naturalWidth;c.height=im.naturalHeight;"
        "var x=c.getContext('2d');x.drawImage(im,0,0);var d=x.getImageData(0,0,c.width,c.height).data;"
        "var s='';for(var k=0;k<d.length;k++)s+=String.fromCharCode(d[k]);return c.width+' '+btoa(s);})()");
    QString answer;
    bool answered = false;
    page_->runJavaScript(script, [&](const QVariant& value) {
        answer = value.toString();
        answered = true;
    });
    if (!QTest::qWaitFor([&] { return answered; }, kLoadTimeoutMs) || answer.isEmpty())
        return {};
    const int width = answer.section(QLatin1Char(' '), 0, 0).toInt();
    const QByteArray rgba = QByteArray::fromBase64(answer.section(QLatin1Char(' '), 1).toLatin1());
    if (width <= 0 || rgba.size() % (4 * width) != 0)
        return {};
    QImage picture(width, int(rgba.size() / (4 * width)), QImage::Format_RGBA8888);
    for (int y = 0; y < picture.height(); ++y)
        std::memcpy(picture.scanLine(y), rgba.constData() + qsizetype{y} * width * 4, std::size_t(width) * 4);
    return picture.convertToFormat(QImage::Format_ARGB32);
}

void TestEngineDecodes::bitmapDrawnAsTheEngineDecodesIt_data()
{
    QTest::addColumn<QByteArray>("bytes");
    for (const CraftedBitmap& crafted : craftedRunLengths())
        QTest::newRow(crafted.name.c_str()) << arrayOf(crafted.bytes);
    for (const CraftedBitmap& crafted : craftedEngineOnlyForms())
        QTest::newRow(crafted.name.c_str()) << arrayOf(crafted.bytes);
    QTest::newRow("one bit") << arrayOf(bitmapBytes(plainFields(37, 5, 1)));
    QTest::newRow("four bits") << arrayOf(bitmapBytes(plainFields(11, 6, 4)));
    QTest::newRow("eight bits, top down") << arrayOf(bitmapBytes(plainFields(13, -7, 8)));
    QTest::newRow("24 bits") << arrayOf(bitmapBytes(plainFields(31, 9, 24)));
    QTest::newRow("OS/2 core header") << arrayOf(bitmapBytes(plainFields(9, 4, 24, 12)));
    // A palette shorter than its bits, the header saying nothing of it, in a
    // file long enough for Qt's reader to take the pixels for the rest of
    // the palette and the rows from after it.
    BitmapFields shortPalette = plainFields(64, 64, 8);
    shortPalette.coloursUsed = 0;
    QTest::newRow("palette short of its bits, no count") << arrayOf(bitmapBytes(shortPalette));
    BitmapFields alpha = plainFields(9, 4, 32, 124);
    alpha.masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
    QTest::newRow("32 bits with alpha, version 5 header") << arrayOf(bitmapBytes(alpha));
}

// Alpha the same, and colours where a pixel shows at all.
void TestEngineDecodes::bitmapDrawnAsTheEngineDecodesIt()
{
    QFETCH(QByteArray, bytes);
    const std::atomic<bool> never{false};
    const std::optional<QImage> ours = decodeBitmapBytes(bytes, never);
    QVERIFY(ours && !ours->isNull());
    const QImage theirs = decodedByEngine(bytes, "image/bmp");
    QVERIFY2(!theirs.isNull(), "the engine shows no picture");
    const QString apart = differenceOf(drawnOnClear(*ours), theirs, 0);
    QVERIFY2(apart.isEmpty(), qPrintable(apart));
}

void TestEngineDecodes::pngDrawnAsTheEngineDecodesIt_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("level"); // a difference in a channel that counts
    const struct {
        int colourType;
        QList<int> depths;
        bool transparency;
    } kinds[] = {{0, {1, 2, 4, 8, 16}, false}, {0, {1, 2, 4, 8, 16}, true}, {2, {8, 16}, false},
                 {2, {8, 16}, true},           {3, {1, 2, 4, 8}, false},     {3, {1, 2, 4, 8}, true},
                 {4, {8, 16}, false},          {6, {8, 16}, false}};
    for (const auto& kind : kinds)
        for (const int depth : kind.depths)
            QTest::addRow("colour type %d, %d bits%s", kind.colourType, depth,
                          kind.transparency ? ", transparent colour" : "")
                << pngOf({kind.colourType, depth, kind.transparency}, 37, 23) << 0;
    // Gamma converted in both: a few levels of rounding apart at most, but
    // for the darkest 16-bit samples raised far (gamma 2.5: to the power
    // 0.18), where the engine's own table is coarser.
    for (const double gamma : {0.35, 0.45455, 0.55, 0.7, 1.0, 2.5})
        for (const int depth : {8, 16})
            QTest::addRow("RGB, %d bits, gamma %g", depth, gamma)
                << pngOf({2, depth, false, gamma}, 37, 23) << (depth == 16 && gamma > 2 ? 10 : 3);
    QTest::newRow("palette, gamma 0.7") << pngOf({3, 8, true, 0.7}, 37, 23) << 2;
    QTest::newRow("grey and alpha, gamma 0.7") << pngOf({4, 8, false, 0.7}, 37, 23) << 2;
    QTest::newRow("grey, 16 bits, transparent colour, gamma 1.0") << pngOf({0, 16, true, 1.0}, 37, 23) << 2;
    QTest::newRow("RGB, 16 bits, transparent colour, gamma 1.0") << pngOf({2, 16, true, 1.0}, 37, 23) << 2;
}

void TestEngineDecodes::pngDrawnAsTheEngineDecodesIt()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, level);
    const DecodedPagePicture ours
        = decodePagePicture(PagePictureSource::inMemory(bytes), QSize(400, 300), 1.0, PageZoom{});
    QCOMPARE(ours.kind, DecodedPagePicture::Kind::Picture);
    const QImage theirs = decodedByEngine(bytes, "image/png");
    QVERIFY2(!theirs.isNull(), "the engine shows no picture");
    const QString apart = differenceOf(drawnOnClear(ours.frame), theirs, level);
    QVERIFY2(apart.isEmpty(), qPrintable(apart));
}

QTEST_MAIN(TestEngineDecodes)
#include "test_engine_decodes.moc"
