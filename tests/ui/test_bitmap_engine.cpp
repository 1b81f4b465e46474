// Bitmaps decoded by the program against the engine's own decode of the
// same file, read back pixel for pixel from a canvas: the crafted run
// lengths (what they leave unset is clear in both), the forms only the
// engine showed before, and common forms both draw alike.
#include "ui/preview/bitmap_picture.h"

#include "support/bitmap_bytes.h"

#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>

using namespace vexilo;
using namespace vexilo::test;

namespace {

constexpr int kLoadTimeoutMs = 30000;

QByteArray arrayOf(const ByteVector& bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

// Its pixels as a painter draws them, not premultiplied.
QImage drawn(const QImage& picture)
{
    QImage canvas(picture.size(), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.drawImage(0, 0, picture);
    painter.end();
    return canvas.convertToFormat(QImage::Format_ARGB32);
}

BitmapSpec plainSpec(std::int32_t width, std::int32_t height, std::uint16_t bits, std::uint32_t infoSize = 40)
{
    BitmapSpec spec;
    spec.infoSize = infoSize;
    spec.width = width;
    spec.height = height;
    spec.bits = bits;
    if (bits <= 8) {
        spec.palette = craftedPalette();
        spec.palette.resize(std::size_t{1} << std::min<std::uint16_t>(bits, 4));
        spec.coloursUsed = static_cast<std::uint32_t>(spec.palette.size());
    }
    spec.pixels = randomRows(spec, 11, static_cast<unsigned>(spec.palette.size()));
    return spec;
}

} // namespace

class TestBitmapEngine : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void drawnAsTheEngineDecodesIt_data();
    void drawnAsTheEngineDecodesIt();

private:
    // The engine's decode of the bitmap, not premultiplied; null when it
    // shows none.
    QImage decodedByEngine(const QByteArray& bytes);

    std::unique_ptr<QWebEnginePage> page_;
};

void TestBitmapEngine::initTestCase()
{
    page_ = std::make_unique<QWebEnginePage>();
}

QImage TestBitmapEngine::decodedByEngine(const QByteArray& bytes)
{
    // A picture of a data address is of the page's own origin, so its canvas
    // may be read back.
    QSignalSpy loaded(page_.get(), &QWebEnginePage::loadFinished);
    page_->setHtml(QStringLiteral("<img id=i src='data:image/bmp;base64,%1'>").arg(QString::fromLatin1(bytes.toBase64())));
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

void TestBitmapEngine::drawnAsTheEngineDecodesIt_data()
{
    QTest::addColumn<QByteArray>("bytes");
    for (const CraftedBitmap& crafted : craftedRunLengths())
        QTest::newRow(crafted.name.c_str()) << arrayOf(crafted.bytes);
    for (const CraftedBitmap& crafted : craftedEngineOnlyForms())
        QTest::newRow(crafted.name.c_str()) << arrayOf(crafted.bytes);
    QTest::newRow("one bit") << arrayOf(bitmapBytes(plainSpec(37, 5, 1)));
    QTest::newRow("four bits") << arrayOf(bitmapBytes(plainSpec(11, 6, 4)));
    QTest::newRow("eight bits, top down") << arrayOf(bitmapBytes(plainSpec(13, -7, 8)));
    QTest::newRow("24 bits") << arrayOf(bitmapBytes(plainSpec(31, 9, 24)));
    QTest::newRow("OS/2 core header") << arrayOf(bitmapBytes(plainSpec(9, 4, 24, 12)));
    BitmapSpec alpha = plainSpec(9, 4, 32, 124);
    alpha.masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
    QTest::newRow("32 bits with alpha, version 5 header") << arrayOf(bitmapBytes(alpha));
}

// Alpha the same; colours the same where a pixel shows at all (the canvas
// keeps colours premultiplied, so a translucent one may round one level).
void TestBitmapEngine::drawnAsTheEngineDecodesIt()
{
    QFETCH(QByteArray, bytes);
    const std::atomic<bool> never{false};
    const std::optional<QImage> ours = decodeBitmapBytes(bytes, never);
    QVERIFY(ours && !ours->isNull());
    const QImage theirs = decodedByEngine(bytes);
    QVERIFY2(!theirs.isNull(), "the engine shows no picture");
    QCOMPARE(theirs.size(), ours->size());
    const QImage mine = drawn(*ours);
    for (int y = 0; y < mine.height(); ++y)
        for (int x = 0; x < mine.width(); ++x) {
            const QRgb a = mine.pixel(x, y), b = theirs.pixel(x, y);
            const QString at = QStringLiteral("at %1,%2: %3 against the engine's %4")
                                   .arg(x)
                                   .arg(y)
                                   .arg(a, 8, 16, QLatin1Char('0'))
                                   .arg(b, 8, 16, QLatin1Char('0'));
            QVERIFY2(qAlpha(a) == qAlpha(b), qPrintable(at));
            const int level = qAlpha(a) == 255 ? 0 : 1;
            if (qAlpha(a) != 0)
                QVERIFY2(std::abs(qRed(a) - qRed(b)) <= level && std::abs(qGreen(a) - qGreen(b)) <= level
                             && std::abs(qBlue(a) - qBlue(b)) <= level,
                         qPrintable(at));
        }
}

QTEST_MAIN(TestBitmapEngine)
#include "test_bitmap_engine.moc"
