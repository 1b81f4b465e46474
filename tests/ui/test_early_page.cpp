// The picture page drawn at once by the program, before the browser has
// started or loaded it: it must look exactly like the page that replaces it,
// and give way to that page.
#include "ui/window/showunit.h"
#include "ui/controls/spin_edit.h"
#include "ui/listing/file_list_box.h"
#include "ui/preview/web_browser.h"
#include "support/picture_bytes.h"
#include "support/shared_window.h"
#include "support/ui_support.h"

#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QPainter>
#include <QTest>

using namespace vexilo;
using namespace vexilo::test;

namespace {

// Longest wait for the browser page to take over. The wait polls and ends as soon as the hand-over
// is seen, so a large value costs time only in a failing run.
constexpr int kHandOverTimeoutMs = 30000;

// Four blocks of colour and a black cross through the middle: a picture
// drawn a pixel off, or scaled to another size, differs along every edge.
QImage blocksPicture(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    QPainter painter(&picture);
    painter.fillRect(0, 0, width / 2, height / 2, QColor(220, 30, 30));
    // The right and lower blocks take what the halves leave over: a width of 121 is split into 60
    // and 61. A QImage made from a size starts with undefined contents, so a gap here would show
    // up as random pixels.
    painter.fillRect(width / 2, 0, width - width / 2, height / 2, QColor(30, 160, 40));
    painter.fillRect(0, height / 2, width / 2, height - height / 2, QColor(40, 60, 210));
    painter.fillRect(width / 2, height / 2, width - width / 2, height - height / 2, QColor(240, 200, 20));
    // Each bar is four pixels thick and starts two before the middle: at width 120 it covers
    // columns 58 to 61.
    painter.fillRect(width / 2 - 2, 0, 4, height, Qt::black);
    painter.fillRect(0, height / 2 - 2, width, 4, Qt::black);
    return picture;
}

// Qt writes no GIF, so a small one is written here: a palette of at most
// eight colours, and LZW codes that stay four bits wide because the code
// table is cleared before it would grow.
QByteArray gifOf(const QImage& picture)
{
    // Colours get their index in the order the scan meets them. For blocksPicture that is red,
    // black, green, blue and yellow, so five of the eight places are used.
    QList<QRgb> palette;
    QByteArray indexes;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb colour = picture.pixel(x, y) | 0xff000000;
            if (!palette.contains(colour))
                palette.push_back(colour);
            indexes.push_back(static_cast<char>(palette.indexOf(colour)));
        }
    // A ninth colour would get index 8, which is the clear code, and the picture would fall apart.
    // The palette is then padded with zero entries, because the header announces exactly eight.
    Q_ASSERT(palette.size() <= 8);
    palette.resize(8);

    QByteArray gif("GIF89a");
    // GIF stores its numbers as two bytes, low byte first: 300 is written as 0x2c, 0x01.
    const auto word = [&gif](int value) { gif.push_back(char(value & 0xff)), gif.push_back(char(value >> 8)); };
    word(picture.width());
    word(picture.height());
    // The length is passed because the literal holds zero bytes, and append would otherwise stop
    // at the first of them.
    gif.append("\xf2\x00\x00", 3); // a global palette of 8 colours
    for (const QRgb colour : palette)
        gif.push_back(char(qRed(colour))), gif.push_back(char(qGreen(colour))), gif.push_back(char(qBlue(colour)));
    // One image at offset 0, 0 covering the whole canvas. The zero flag byte after it means no
    // palette of its own and no interlacing.
    gif.push_back(',');
    word(0), word(0), word(picture.width()), word(picture.height());
    gif.push_back('\0');
    gif.push_back('\3'); // smallest code size: clear is 8, end is 9

    QByteArray codes;
    quint32 bits = 0;
    int held = 0;
    // Packs the four-bit codes low bits first, as GIF wants them: clear (8) followed by index 1
    // becomes the byte 0x18. Whole bytes move to `codes`, and a lone half stays in `bits` for the
    // next call.
    const auto put = [&](int code) {
        bits |= quint32(code) << held;
        for (held += 4; held >= 8; held -= 8, bits >>= 8)
            codes.push_back(char(bits & 0xff));
    };
    // After a clear the decoder's next free entry is 10, and each pixel but the first adds one, so
    // five pixels fill 10 to 13. At 16 the decoder would start reading five-bit codes; clearing
    // every five pixels keeps it from getting there.
    for (qsizetype i = 0; i < indexes.size(); ++i) {
        if (i % 5 == 0)
            put(8);
        put(indexes[i]);
    }
    put(9);
    // An odd number of codes leaves half a byte over. For 120 x 80 there are 9600 pixels, 1920
    // clears and one end code, 11521 in all, so the end code itself would be lost without this.
    if (held > 0)
        codes.push_back(char(bits & 0xff));
    // Image data is cut into blocks of at most 255 bytes, each led by its length in one byte. 5761
    // bytes make 22 full blocks and one of 151.
    for (qsizetype at = 0; at < codes.size(); at += 255) {
        const QByteArray block = codes.mid(at, 255);
        gif.push_back(char(block.size()));
        gif.append(block);
    }
    // A block of length zero ends the image data, and the semicolon ends the file.
    gif.push_back('\0');
    gif.push_back(';');
    return gif;
}

QByteArray encoded(const QImage& picture, const char* format)
{
    if (qstrcmp(format, "gif") == 0)
        return gifOf(picture);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Quality 100 keeps the JPEG losses small enough for the pixel comparison against the page.
    picture.save(&buffer, format, 100);
    return bytes;
}

// The smallest rectangle holding every pixel that is not white.
QRect inkBounds(const QImage& image)
{
    // Starts as a null rectangle, which a union ignores, so the first inked pixel sets the bounds.
    // A wholly white image returns it unchanged, with width and height 0.
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xffffff) != 0xffffff)
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

// How many pixels of the two differ by more than `apart` in some channel.
int pixelsApart(const QImage& a, const QImage& b, int apart)
{
    // Walks the size of `a` and reads `b` at the same places, so the caller has to make sure that
    // both have the same size.
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            // The condition adds 0 or 1, so a pixel counts once however many channels are off.
            // With `apart` at 48, red 220 against 172 still passes and 220 against 171 counts.
            count += std::abs(qRed(p) - qRed(q)) > apart || std::abs(qGreen(p) - qGreen(q)) > apart
                || std::abs(qBlue(p) - qBlue(q)) > apart;
        }
    return count;
}

} // namespace

// One window serves all the tests, while init() and cleanup() give each of them, and each data
// row, its own folder. The tests write their files, set the zoom, pick a file with show() and look
// at wb2 at once, before the event loop can let the page take over.
class TestEarlyPage : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase() { window_.stop(); }

    void pageLooksLikeWhatWasDrawnEarly_data();
    void pageLooksLikeWhatWasDrawnEarly();
    void whatCannotBeForeseenIsLeftToThePage_data();
    void whatCannotBeForeseenIsLeftToThePage();
    void anotherFileTakesTheEarlyPictureAway();
    void engineStartsAheadOnlyForAFolderItWouldShow();

private:
    void setZoom(bool pageWidth, int horizontal, int vertical);
    [[nodiscard]] bool show(const QString& name);

    SharedWindow window_;
    // Belongs to window_ and is set once it has started.
    TForm1* form_ = nullptr;
};

void TestEarlyPage::initTestCase()
{
    QVERIFY(window_.start());
    form_ = &window_.form();
    // The size decides which pictures fit: 900 x 700 has to overflow the page and 120 x 80 must
    // not. Changing it can turn rows of the data tables into different cases.
    form_->resize(695, 513);
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_));
}

void TestEarlyPage::init()
{
    QVERIFY(window_.beginFolder());
}

void TestEarlyPage::cleanup()
{
    setZoom(false, 100, 100);
    // A non-empty result fails the test that has just run and serves as its message.
    const QString box = window_.endFolder();
    QVERIFY2(box.isEmpty(), qPrintable(box));
}

void TestEarlyPage::setZoom(bool pageWidth, int horizontal, int vertical)
{
    // Sets all four controls, so that nothing an earlier test chose is left over.
    form_->CheckBox2->setChecked(false);
    form_->CheckBox1->setChecked(pageWidth);
    form_->SpinEdit3->setValue(horizontal);
    form_->SpinEdit4->setValue(vertical);
}

bool TestEarlyPage::show(const QString& name)
{
    // Done after the caller has written its files, because the row is then looked up by name in
    // the list.
    window_.open();
    const int row = rowOf(*form_->ListBox1, name);
    if (row < 0)
        return false;
    form_->ListBox1->setCurrentItem(row);
    // The click handler is called directly. When show() returns, the decision about an early
    // picture has been made, and callers can check it without running the event loop.
    form_->ListBox1Click();
    return true;
}

void TestEarlyPage::pageLooksLikeWhatWasDrawnEarly_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QSize>("natural");
    QTest::addColumn<bool>("pageWidth");
    QTest::addColumn<int>("horizontal");
    QTest::addColumn<int>("vertical");

    QTest::newRow("png 100 %") << "png" << QSize(120, 80) << false << 100 << 100;
    QTest::newRow("png 50 %") << "png" << QSize(120, 80) << false << 50 << 50;
    QTest::newRow("png 200 x 100 %") << "png" << QSize(120, 80) << false << 200 << 100;
    QTest::newRow("png page width") << "png" << QSize(120, 80) << true << 100 << 100;
    QTest::newRow("png odd size, centred on a half pixel") << "png" << QSize(121, 81) << false << 100 << 100;
    // 201 at 33 % is 66.33 and 151 at 77 % is 116.27. Both sides end in a fraction, so the row
    // fails if the two drawings round differently.
    QTest::newRow("png 33 x 77 %, truncated") << "png" << QSize(201, 151) << false << 33 << 77;
    QTest::newRow("png page width, height rounded up") << "png" << QSize(300, 199) << true << 100 << 100;
    QTest::newRow("jpeg 100 %") << "jpeg" << QSize(120, 80) << false << 100 << 100;
    QTest::newRow("jpeg page width") << "jpeg" << QSize(120, 80) << true << 100 << 100;
    QTest::newRow("gif 100 %") << "gif" << QSize(120, 80) << false << 100 << 100;
}

void TestEarlyPage::pageLooksLikeWhatWasDrawnEarly()
{
    QFETCH(QString, format);
    QFETCH(QSize, natural);
    QFETCH(bool, pageWidth);
    QFETCH(int, horizontal);
    QFETCH(int, vertical);

    const QString name = QStringLiteral("picture.") + (format == u"jpeg" ? QStringLiteral("jpg") : format);
    writeFile(window_.path(name), encoded(blocksPicture(natural.width(), natural.height()), qPrintable(format)));
    // Set before the file is picked, because the early picture is drawn during the click with the
    // zoom of that moment.
    setZoom(pageWidth, horizontal, vertical);
    QVERIFY(show(name));

    QVERIFY2(form_->wb2->showsEarlyFrame(), "the picture was not drawn early");
    // Has to be grabbed before the wait below, which runs the event loop and lets the page replace
    // it. Both grabs are brought to one format so that their pixels compare directly.
    const QImage early = form_->wb2->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QTRY_VERIFY_WITH_TIMEOUT(!form_->wb2->showsEarlyFrame(), kHandOverTimeoutMs);
    // The page once it has settled, without the early picture over it.
    QTest::qWait(300);
    const QImage page = form_->wb2->view()->grab().toImage().convertToFormat(QImage::Format_RGB32);

    // Also the precondition of pixelsApart().
    QCOMPARE(early.size(), page.size());
    const QRect drawn = inkBounds(early);
    // Two blank pages would agree with each other perfectly, so there must be something to
    // compare.
    QVERIFY2(drawn.width() > 8 && drawn.height() > 8, "nothing was drawn early");
    QCOMPARE(drawn, inkBounds(page));
    // The blocks' colours exactly, to the rounding of JPEG, and the cross
    // and block edges where they were: only the two scalers' blending of an
    // edge may differ.
    const int allowed = format == u"jpeg" ? drawn.width() * drawn.height() / 25 : drawn.width() * drawn.height() / 100;
    // The allowance grows with the drawn area: 120 x 80 gives 9600 / 100 = 96 pixels, or 384 for
    // JPEG. A cross shifted sideways by one pixel would already change about 150 along its upright
    // bar.
    const int apart = pixelsApart(early, page, 48);
    QVERIFY2(apart <= allowed, qPrintable(QStringLiteral("%1 pixels differ, at most %2 may").arg(apart).arg(allowed)));
}

void TestEarlyPage::whatCannotBeForeseenIsLeftToThePage_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("pageWidth");

    const QByteArray png = encoded(blocksPicture(120, 80), "png");
    const ByteVector hidden = swappedHeader(ByteVector(png.begin(), png.end()));
    QTest::newRow("hidden picture: the page shows its placeholder")
        << "hidden.png" << QByteArray(reinterpret_cast<const char*>(hidden.data()), static_cast<qsizetype>(hidden.size()))
        << false;
    // Larger than the whole 695 x 513 window in both directions.
    QTest::newRow("the page would scroll") << "large.png" << encoded(blocksPicture(900, 700), "png") << false;
    // Six times as high as wide, so stretching it to the page width makes it far too tall for the
    // window.
    QTest::newRow("tall at page width: a scroll bar narrows the page")
        << "tall.png" << encoded(blocksPicture(100, 600), "png") << true;
    // The extension promises a PNG and the content is something else.
    QTest::newRow("a bitmap named as a PNG") << "bitmap.png" << encoded(blocksPicture(120, 80), "bmp") << false;
}

void TestEarlyPage::whatCannotBeForeseenIsLeftToThePage()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, pageWidth);

    writeFile(window_.path(name), bytes);
    setZoom(pageWidth, 100, 100);
    QVERIFY(show(name));
    // Checked straight after the click, so this means that no early picture was drawn, not that it
    // has already given way.
    QVERIFY(!form_->wb2->showsEarlyFrame());
}

void TestEarlyPage::anotherFileTakesTheEarlyPictureAway()
{
    writeFile(window_.path(QStringLiteral("a.png")), encoded(blocksPicture(120, 80), "png"));
    writeFile(window_.path(QStringLiteral("b.txt")), QByteArrayLiteral("plain text\n"));
    window_.open(QStringLiteral("*.*"));
    QVERIFY(show(QStringLiteral("a.png")));
    QVERIFY(form_->wb2->showsEarlyFrame());
    QVERIFY(show(QStringLiteral("b.txt")));
    // The picture has to go with the click itself, not when the browser has finished; until then
    // it would cover the text file's page.
    QVERIFY(!form_->wb2->showsEarlyFrame());
}

void TestEarlyPage::engineStartsAheadOnlyForAFolderItWouldShow()
{
    // Two folders that differ in the JPEG alone, so that file must be what makes the engine start.
    const QString bitmaps = window_.path(QStringLiteral("bitmaps"));
    const QString pictures = window_.path(QStringLiteral("pictures"));
    QVERIFY(QDir().mkpath(bitmaps) && QDir().mkpath(pictures));
    writeFile(bitmaps + QStringLiteral("/a.bmp"), encoded(blocksPicture(30, 20), "bmp"));
    writeFile(pictures + QStringLiteral("/a.bmp"), encoded(blocksPicture(30, 20), "bmp"));
    writeFile(pictures + QStringLiteral("/b.jpg"), encoded(blocksPicture(30, 20), "jpeg"));

    // Windows of their own, because the engine of the shared one may be running from an earlier
    // test.
    const std::unique_ptr<TForm1> ofBitmaps = makeForm(bitmaps);
    QVERIFY(ofBitmaps);
    ofBitmaps->show();
    // That something does not happen can only be checked by giving it time to happen.
    QTest::qWait(1500);
    QVERIFY(!ofBitmaps->wb2->hasEngine());

    const std::unique_ptr<TForm1> ofPictures = makeForm(pictures);
    QVERIFY(ofPictures);
    ofPictures->show();
    // No file has been picked in this window, so an engine here was started ahead of need.
    QTRY_VERIFY_WITH_TIMEOUT(ofPictures->wb2->hasEngine(), 5000);
}

QTEST_MAIN(TestEarlyPage)
#include "test_early_page.moc"
