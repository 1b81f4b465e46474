// The picture page the program draws itself: it must look exactly like the
// engine's page for the same page text (the engine is the judge here), never
// load the engine for pictures, never show an earlier document after a new
// click, and never hold the window while a large picture decodes.
#include "core/listing/native_path.h"
#include "core/hiding/batch.h"
#include "picture/page_picture_loader.h"
#include "support/colour_pictures.h"
#include "support/frozen_clock_mount.h"
#include "support/picture_bytes.h"
#include "support/shared_window.h"
#include "support/ui_support.h"
#include "ui/controls/spin_edit.h"
#include "ui/listing/directory_list_box.h"
#include "ui/listing/file_list_box.h"
#include "ui/preview/picture_page.h"
#include "ui/preview/browser_view.h"
#include "ui/preview/web_engine.h"
#include "ui/window/main_window.h"

#include <QBuffer>
#include <QCheckBox>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImageWriter>
#include <QColorSpace>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyleOptionSlider>
#include <QTest>
#include <QWheelEvent>

#include <array>
#include <functional>

using namespace vexilo;
using namespace vexilo::test;

namespace {

constexpr int kLoadTimeoutMs = 20000;
constexpr char kHalftoneKind[] = "1-bit PNG of a fine halftone";

// Four blocks of colour and a black cross through the middle: a picture
// drawn a pixel off, turned, or scaled to another size differs along every
// edge or over whole blocks.
QImage blocksPicture(int width, int height, std::array<QColor, 4> colours)
{
    QImage picture(width, height, QImage::Format_RGB32);
    QPainter painter(&picture);
    painter.fillRect(0, 0, width / 2, height / 2, colours[0]);
    painter.fillRect(width / 2, 0, width - width / 2, height / 2, colours[1]);
    painter.fillRect(0, height / 2, width / 2, height - height / 2, colours[2]);
    painter.fillRect(width / 2, height / 2, width - width / 2, height - height / 2, colours[3]);
    painter.fillRect(width / 2 - 2, 0, 4, height, Qt::black);
    painter.fillRect(0, height / 2 - 2, width, 4, Qt::black);
    return picture;
}

QImage blocksPicture(int width, int height, bool inverted = false)
{
    std::array colours{QColor(220, 30, 30), QColor(30, 160, 40), QColor(40, 60, 210), QColor(240, 200, 20)};
    if (inverted)
        std::swap(colours[0], colours[3]), std::swap(colours[1], colours[2]);
    return blocksPicture(width, height, colours);
}

// A palette picture: blocks of colours off any small regular palette, one
// half and one mostly transparent, a fully transparent band and a black
// cross. Shrunk, a palette again would dither them and lose the partial
// transparency.
QImage palettePicture(int width, int height)
{
    QImage picture(width, height, QImage::Format_Indexed8);
    picture.setColorTable({qRgba(220, 30, 30, 255), qRgba(30, 160, 40, 255), qRgba(40, 60, 210, 128),
                           qRgba(240, 200, 20, 60), qRgba(0, 0, 0, 0), qRgb(0, 0, 0)});
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            int index = (x >= width / 2 ? 1 : 0) + (y >= height / 2 ? 2 : 0);
            if (x >= width / 3 && x < width / 3 + 40)
                index = 4;
            if (std::abs(x - width / 2) < 2 || std::abs(y - height / 2) < 2)
                index = 5;
            picture.setPixel(x, y, static_cast<uint>(index));
        }
    return picture;
}

// A scan in one bit a pixel: a halftone of pixels black and white by turns,
// and a black band. Shrunk, the halftone blends to an even grey; kept in one
// bit, to black and white dots.
QImage halftone(int width, int height)
{
    QImage picture(width, height, QImage::Format_Mono);
    picture.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, (x + y) % 2 != 0 || (x >= width / 4 && x < width / 4 + 60) ? 1u : 0u);
    return picture;
}

QByteArray encoded(const QImage& picture, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, format, 95);
    return bytes;
}

// A JPEG stored turned a quarter to the left, whose EXIF orientation (6)
// says to turn it back: shown, it is `shown`.
QByteArray turnedJpeg(const QImage& shown)
{
    const QByteArray stored = encoded(shown.transformed(QTransform().rotate(-90)), "jpeg");
    // APP1: "Exif", a little-endian TIFF header and one entry, Orientation = 6.
    const QByteArray exif = QByteArray::fromHex("FFE10022"
                                                "457869660000"
                                                "49492A0008000000"
                                                "0100"
                                                "120103000100000006000000"
                                                "00000000");
    return stored.left(2) + exif + stored.mid(2);
}

QImage grabbed(QWidget* widget)
{
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The smallest rectangle inside `within` holding every pixel that is not white.
QRect inkBounds(const QImage& image, const QRect& within)
{
    QRect bounds;
    const QRect area = within & image.rect();
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if ((image.pixel(x, y) & 0xffffff) != 0xffffff)
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

// How many pixels of the two, inside or outside `area`, differ by more than
// `level` in some channel: another colour, not two scalers' rounding.
int pixelsApart(const QImage& a, const QImage& b, const QRect& area, bool inside, int level = 48)
{
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            if (area.contains(x, y) != inside)
                continue;
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            count += std::abs(qRed(p) - qRed(q)) > level || std::abs(qGreen(p) - qGreen(q)) > level
                || std::abs(qBlue(p) - qBlue(q)) > level;
        }
    return count;
}

int pixelsOf(const QImage& image, const std::function<bool(QRgb)>& match)
{
    int count = 0;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            count += match(image.pixel(x, y)) ? 1 : 0;
    return count;
}

std::function<bool(QRgb)> near(QColor colour)
{
    return [colour](QRgb p) {
        return std::abs(qRed(p) - colour.red()) < 40 && std::abs(qGreen(p) - colour.green()) < 40
            && std::abs(qBlue(p) - colour.blue()) < 40;
    };
}

// Counts the paint events a widget gets while it lives.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) : widget_(widget) { widget->installEventFilter(this); }
    int count() const { return count_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == widget_ && event->type() == QEvent::Paint)
            ++count_;
        return false;
    }

private:
    const QWidget* widget_;
    int count_ = 0;
};

bool engineModuleLoaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(kWebEngineModuleName);
}

} // namespace

Q_DECLARE_METATYPE(GifCanvas)

class TestPicturePage : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase() { window_.stop(); }

    // First, while nothing in this process has asked for the engine.
    void pictureFolderNeverLoadsTheEngine();
    void drawnAsTheEngineDrawsThePage_data();
    void drawnAsTheEngineDrawsThePage();
    void scrollsByKeysWheelAndBars();
    void animatedPictureMovesOn_data();
    void animatedPictureMovesOn();
    void noEarlierDocumentShows_data();
    void noEarlierDocumentShows();
    void quickClicksShowOnlyTheLastDocument();
    void keysAreNotHeldByADecode();
    void nextPictureIsReadAhead_data();
    void nextPictureIsReadAhead();
    void hiddenWhileItDecodes_data();
    void hiddenWhileItDecodes();
    void hiddenWithinOneTickOfACoarseClock();
    void keysAreAnsweredWhileAStatStalls();
    void partInViewIsThePageThere_data();
    void partInViewIsThePageThere();
    void noPartWhereItGainsNothing_data();
    void noPartWhereItGainsNothing();
    void wholePictureKeepsTheScrollOfItsPart();

private:
    void setZoom(bool pageWidth, int horizontal, int vertical);
    // Clicks the row and waits until the preview shows it.
    [[nodiscard]] bool show(const QString& name);
    // The page text just built, loaded by the engine, scrolled to `scroll`
    // (where the program's page is scrolled to) and left to settle: what the
    // engine draws for it.
    QImage drawnByEngine(QPoint scroll);

    SharedWindow window_;
    MainWindow* form_ = nullptr;
};

void TestPicturePage::initTestCase()
{
    QVERIFY(window_.start());
    form_ = &window_.form();
    form_->resize(695, 513);
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_));
}

void TestPicturePage::init()
{
    QVERIFY(window_.beginFolder());
}

void TestPicturePage::cleanup()
{
    setZoom(false, 100, 100);
    const QString box = window_.endFolder();
    QVERIFY2(box.isEmpty(), qPrintable(box));
}

void TestPicturePage::setZoom(bool pageWidth, int horizontal, int vertical)
{
    form_->settings()->keepAspectRatio()->setChecked(false);
    form_->settings()->pageWidth()->setChecked(pageWidth);
    form_->settings()->horizontalZoom()->setValue(horizontal);
    form_->settings()->verticalZoom()->setValue(vertical);
}

bool TestPicturePage::show(const QString& name)
{
    QSignalSpy drawn(form_->preview()->browserView(), &BrowserView::pictureShown);
    QSignalSpy loaded(form_->preview()->browserView(), &BrowserView::loadFinished);
    if (!clickItem(*form_->browser()->fileList(), name))
        return false;
    return QTest::qWaitFor([&] { return !drawn.isEmpty() || !loaded.isEmpty(); }, kLoadTimeoutMs);
}

QImage TestPicturePage::drawnByEngine(QPoint scroll)
{
    QSignalSpy loaded(form_->preview()->browserView(), &BrowserView::loadFinished);
    form_->preview()->browserView()->showOwnPage(form_->preview()->pageText(),
                                                     QUrl::fromLocalFile(window_.path(QStringLiteral("."))),
                                                     pictureAddressIn(form_->preview()->pageText()));
    if (!loaded.wait(kLoadTimeoutMs))
        return {};
    if (!scroll.isNull()) {
        // Scrolled as far as the page goes there, which takes a frame or two.
        const QString scrolled = QStringLiteral("%1,%2").arg(scroll.x()).arg(scroll.y());
        (void)QTest::qWaitFor(
            [&] {
                return evaluateBeside(window_.page(),
                                      QStringLiteral("window.scrollTo(%1);window.scrollX+','+window.scrollY").arg(scrolled))
                           .toString()
                    == scrolled;
            },
            3000);
    }
    // The view may still show the page before for a frame or two after the
    // load: wait until the page itself has drawn a few frames.
    const QString framesDrawn = QStringLiteral(
        "(function(){if(window.frames_drawn===undefined){window.frames_drawn=0;"
        "(function next(){window.frames_drawn++;requestAnimationFrame(next);})();}"
        "return window.frames_drawn;})()");
    (void)QTest::qWaitFor([&] { return evaluateBeside(window_.page(), framesDrawn).toInt() >= 4; }, 5000);
    // Settled: the same twice in a row.
    QImage last = grabbed(form_->preview()->browserView());
    for (int i = 0; i < 30; ++i) {
        QTest::qWait(100);
        const QImage now = grabbed(form_->preview()->browserView());
        if (now == last && inkBounds(now, now.rect()).isValid())
            break;
        last = now;
    }
    return last;
}

// Pictures, hidden ones, bitmaps: a whole folder gone through by keys without
// the engine; an HTML file loads it.
void TestPicturePage::pictureFolderNeverLoadsTheEngine()
{
    QVERIFY(!engineModuleLoaded());
    writeFile(window_.path(QStringLiteral("a.png")), encoded(blocksPicture(300, 200), "png"));
    writeFile(window_.path(QStringLiteral("b.jpg")), encoded(blocksPicture(900, 700), "jpeg"));
    writeFile(window_.path(QStringLiteral("c.gif")), gifOf({blocksPicture(40, 30)}));
    writeFile(window_.path(QStringLiteral("d.bmp")), encoded(blocksPicture(40, 30), "bmp"));
    const QByteArray png = encoded(blocksPicture(120, 80), "png");
    writeFile(window_.path(QStringLiteral("e-hidden.png")), swappedHeader(png));
    writeFile(window_.path(QStringLiteral("f.html")), "<p>words</p>");
    window_.open(QStringLiteral("*.*"));
    QVERIFY(show(QStringLiteral("a.png")));
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(form_->browser()->fileList(), Qt::Key_Down);
        QTest::qWait(100);
    }
    QCOMPARE(form_->browser()->fileList()->currentItem(),
             rowOf(*form_->browser()->fileList(), QStringLiteral("e-hidden.png")));
    QTRY_COMPARE(form_->preview()->browserView()->picturePage()->shows(), PicturePage::Shows::Broken);
    QVERIFY(!form_->preview()->browserView()->hasEngine());
    QVERIFY(!engineModuleLoaded());

    QVERIFY(show(QStringLiteral("f.html")));
    QVERIFY(form_->preview()->browserView()->hasEngine());
    QVERIFY(engineModuleLoaded());
}

void TestPicturePage::drawnAsTheEngineDrawsThePage_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<bool>("pageWidth");
    QTest::addColumn<int>("horizontal");
    QTest::addColumn<int>("vertical");
    QTest::addColumn<QPoint>("scroll");
    QTest::addColumn<int>("allowed"); // pixels apart in the page, beyond the pictures' edges
    QTest::addColumn<int>("level"); // a difference in a channel that counts as another colour

    const struct {
        const char* name;
        QSize size;
    } sizes[] = {{"fits", {200, 150}}, {"wider", {700, 150}}, {"taller", {150, 700}}, {"both", {900, 700}}};
    const struct {
        const char* name;
        bool pageWidth;
        int horizontal, vertical;
    } zooms[] = {{"100 %", false, 100, 100},
                 {"50 %", false, 50, 50},
                 {"33 x 77 %", false, 33, 77},
                 {"250 %", false, 250, 250},
                 {"page width", true, 100, 100}};
    for (const auto& size : sizes)
        for (const auto& zoom : zooms)
            for (const QPoint scroll : {QPoint(), QPoint(40, 60)}) {
                if (!scroll.isNull() && QByteArray(size.name) == "fits" && zoom.horizontal != 250)
                    continue; // nothing to scroll
                QTest::addRow("%s, %s%s", size.name, zoom.name, scroll.isNull() ? "" : ", scrolled")
                    << encoded(blocksPicture(size.size.width(), size.size.height()), "png") << "png" << zoom.pageWidth
                    << zoom.horizontal << zoom.vertical << scroll << 0 << 48;
            }
    const QByteArray png = encoded(blocksPicture(120, 80), "png");
    for (const auto& zoom : zooms)
        QTest::addRow("broken picture, %s", zoom.name)
            << swappedHeader(png) << "png" << zoom.pageWidth << zoom.horizontal << zoom.vertical << QPoint() << 0 << 48;
    QTest::newRow("JPEG") << encoded(blocksPicture(300, 200), "jpeg") << "jpg" << false << 100 << 100 << QPoint() << 600 << 48;
    QTest::newRow("JPEG turned by its EXIF data") << turnedJpeg(blocksPicture(300, 200)) << "jpg" << false << 100 << 100
                                                  << QPoint() << 600 << 48;
    QTest::newRow("JPEG, large, at page width") << encoded(blocksPicture(1600, 1200), "jpeg") << "jpg" << true << 100
                                                 << 100 << QPoint() << 600 << 48;
    // At the edge of the view the page is shown in: a page exactly as tall
    // as the view has no bar; one fitted to its width whose picture, at the
    // width a bar would leave, makes it a pixel taller than the view has the
    // bar. In between, where such a page overflows without a bar but fits
    // beside one, the engine keeps whichever of two layouts its history
    // gives: from one load to the next either, the bar after a layout forced
    // before its first frame or a view that grew to this size, none after one
    // that shrank to it. No row compares there; the program draws no bar
    // (PicturePageLayout's tests in core).
    const QSize view = form_->preview()->browserView()->size();
    QTest::newRow("exactly as tall as the view")
        << encoded(blocksPicture(100, view.height() - 8 - 16), "png") << "png" << false << 100 << 100 << QPoint() << 0 << 48;
    QTest::newRow("page width, a pixel too tall for the view beside a bar")
        << encoded(blocksPicture(view.width() - kPageScrollBarExtent - 16, view.height() - 15), "png") << "png" << true
        << 100 << 100 << QPoint() << 0 << 48;
    QTest::newRow("GIF's first frame")
        << gifOf({blocksPicture(120, 80), blocksPicture(120, 80, true)}, 5000) << "gif" << false << 100 << 100
        << QPoint() << 0 << 48;

    // Kinds whose colours Qt's readers alone give otherwise than the engine,
    // most compared closely: a few levels of rounding apart at most (a
    // profile's conversion, up to 8 in the darkest channel of a saturated
    // ink). A halftone shrunk blends a little otherwise in the two scalers,
    // and the edges of a picture on its canvas blend with the page when it is
    // drawn larger.
    // The inks whose colours the Windows build is held to as well.
    const QList<CmykBlock> inks = inksOf(inksAsLinuxDrawsThem());
    const struct {
        const char* name;
        QByteArray bytes;
        const char* suffix;
        int level;
    } colourKinds[] = {
        {"palette PNG with partly transparent colours", encoded(palettePicture(1200, 240), "png"), "png", 4},
        {kHalftoneKind, encoded(halftone(1200, 240), "png"), "png", 48},
        {"PNG with a gamma of 1/2.2 alone",
         pngWithGammaOnly(blocksPicture(1200, 240, {QColor(10, 10, 10), QColor(15, 15, 15), QColor(20, 20, 20),
                                                    QColor(18, 12, 6)}),
                          0.45455),
         "png", 4},
        {"GIF whose first frame is offset on a larger canvas",
         gifOf({blocksPicture(120, 80), blocksPicture(120, 80, true)}, 5000, {{300, 200}, {90, 60}, qRgb(128, 0, 0)}),
         "gif", 48},
        {"GIF of one frame offset on a larger canvas", gifOf({blocksPicture(120, 80)}, 0, {{300, 200}, {90, 60}, qRgb(128, 0, 0)}),
         "gif", 48},
        {"CMYK JPEG with a CMYK profile", cmykJpeg(1200, 160, inks, cmykPrintingProfile()), "jpg", 8},
        {"16-bit RGB PNG with a transparent colour", pngOf({2, 16, true, 0, true}, 1200, 240), "png", 4},
    };
    for (const auto& kind : colourKinds)
        for (const bool pageWidth : {false, true})
            QTest::addRow("%s, %s", kind.name, pageWidth ? "page width" : "100 %")
                << kind.bytes << kind.suffix << pageWidth << 100 << 100 << QPoint() << 0 << kind.level;
}

void TestPicturePage::drawnAsTheEngineDrawsThePage()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, suffix);
    QFETCH(bool, pageWidth);
    QFETCH(int, horizontal);
    QFETCH(int, vertical);
    QFETCH(QPoint, scroll);
    QFETCH(int, allowed);
    QFETCH(int, level);

    const bool smallPlaceholder = bytes.startsWith(swappedHeader(encoded(blocksPicture(120, 80), "png")).left(8))
        && !brokenPictureShowsItsMark({pageWidth, horizontal, vertical});
    if (smallPlaceholder && form_->preview()->browserView()->devicePixelRatioF() > 1)
        QSKIP("on a dense screen the engine draws a second, smaller placeholder inside one shrunk below its "
              "mark; the program draws the outline alone, as the engine does at one device pixel a pixel");
    if (QByteArray(QTest::currentDataTag()).startsWith(kHalftoneKind) && pageWidth
        && form_->preview()->browserView()->devicePixelRatioF() > 1)
        QSKIP("shrunk by less than half, the engine samples a pixel-fine halftone with no averaging, into a "
              "moire of its own that no smooth scaler gives; shrunk by more, as at one device pixel a pixel, "
              "both blend it to grey");
    const QString name = QStringLiteral("picture.") + suffix;
    writeFile(window_.path(name), bytes);
    setZoom(pageWidth, horizontal, vertical);
    window_.open();
    QVERIFY(show(name));
    const PicturePage& page = *form_->preview()->browserView()->picturePage();
    QVERIFY(page.shows() != PicturePage::Shows::Blank);
    page.horizontalScrollBar()->setValue(scroll.x());
    page.verticalScrollBar()->setValue(scroll.y());
    const QImage ours = grabbed(form_->preview()->browserView());
    const PicturePageLayout layout = page.pageLayout();

    const qreal ratio = form_->preview()->browserView()->devicePixelRatioF();
    const QRect viewport(QPoint(), (QSizeF(layout.viewport) * ratio).toSize());
    const QRect drawn = inkBounds(ours, viewport);
    const QImage theirs = drawnByEngine(page.scrolled());
    QCOMPARE(theirs.size(), ours.size());
    QCOMPARE(drawn, inkBounds(theirs, viewport));
    // Inside the page only the edges that two scalers blend apart may differ;
    // the scroll bars, only where an arrow's edge is drawn otherwise.
    const int edges = 4 * (drawn.width() + drawn.height()) + allowed;
    const int apart = pixelsApart(ours, theirs, viewport, true, level);
    QVERIFY2(apart <= edges, qPrintable(QStringLiteral("%1 pixels of the page differ, at most %2 may").arg(apart).arg(edges)));
    const int barsApart = pixelsApart(ours, theirs, viewport, false);
    QVERIFY2(barsApart <= 8 * ratio * ratio,
             qPrintable(QStringLiteral("%1 pixels of the scroll bars differ").arg(barsApart)));
}

void TestPicturePage::scrollsByKeysWheelAndBars()
{
    writeFile(window_.path(QStringLiteral("large.png")), encoded(blocksPicture(1500, 1200), "png"));
    window_.open();
    QVERIFY(show(QStringLiteral("large.png")));
    PicturePage& page = *form_->preview()->browserView()->picturePage();
    QVERIFY(page.pageLayout().horizontalBar && page.pageLayout().verticalBar);
    QCOMPARE(page.scrolled(), QPoint(0, 0));

    // Keys, once the preview has the focus (a click in it).
    form_->activateWindow();
    QTRY_VERIFY(form_->isActiveWindow());
    QTest::mouseClick(page.viewport(), Qt::LeftButton, {}, QPoint(50, 50));
    QTRY_VERIFY(page.hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QCOMPARE(page.scrolled(), QPoint(0, 40));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QCOMPARE(page.scrolled(), QPoint(40, 40));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
    QCOMPARE(page.scrolled().y(), page.pageLayout().largestScroll().y());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
    QCOMPARE(page.scrolled().y(), 0);
    // Space pages down and Shift+Space up, as Page Down and Page Up do: by
    // seven eighths of what is in sight.
    const int pageStep = page.pageLayout().viewport.height() * 7 / 8;
    const int bottom = page.pageLayout().largestScroll().y();
    QVERIFY(pageStep < bottom);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QCOMPARE(page.scrolled().y(), pageStep);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space, Qt::ShiftModifier);
    QCOMPARE(page.scrolled().y(), 0);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
    QCOMPARE(page.scrolled().y(), pageStep);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space, Qt::ShiftModifier);
    QCOMPARE(page.scrolled().y(), bottom - pageStep);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QCOMPARE(page.scrolled().y(), bottom);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageUp);
    QCOMPARE(page.scrolled().y(), bottom - pageStep);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
    QCOMPARE(page.scrolled(), QPoint(40, 0));

    // The wheel.
    const QPoint at(100, 100);
    QWheelEvent wheel(at, page.viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(page.viewport(), &wheel);
    QVERIFY(page.scrolled().y() > 0);

    // Dragging the vertical bar's thumb down.
    QScrollBar* bar = page.verticalScrollBar();
    const int before = page.scrolled().y();
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = Qt::Vertical;
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = option.sliderValue = bar->value();
    option.pageStep = bar->pageStep();
    option.singleStep = bar->singleStep();
    const QPoint thumb
        = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar).center();
    QTest::mousePress(bar, Qt::LeftButton, {}, thumb);
    QMouseEvent move(QEvent::MouseMove, thumb + QPoint(0, 100), bar->mapToGlobal(thumb + QPoint(0, 100)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &move);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, thumb + QPoint(0, 100));
    QVERIFY2(page.scrolled().y() > before + 100, "dragging the thumb did not scroll");
    // And what shows is the page scrolled: the picture's top left is gone.
    const QImage shown = grabbed(page.viewport());
    QVERIFY((shown.pixel(10, 10) & 0xffffff) != 0xffffff);
}

void TestPicturePage::animatedPictureMovesOn_data()
{
    QTest::addColumn<GifCanvas>("canvas");
    QTest::newRow("frames as large as the canvas") << GifCanvas{};
    // The engine leaves the canvas around the frames clear: the white page.
    QTest::newRow("frames offset on a larger canvas") << GifCanvas{{300, 200}, {90, 60}, qRgb(128, 0, 0)};
}

void TestPicturePage::animatedPictureMovesOn()
{
    QFETCH(GifCanvas, canvas);
    writeFile(window_.path(QStringLiteral("moving.gif")),
              gifOf({blocksPicture(120, 80), blocksPicture(120, 80, true)}, 100, canvas));
    window_.open();
    QVERIFY(show(QStringLiteral("moving.gif")));
    QVERIFY(form_->preview()->browserView()->picturePage()->plays());
    const QRect place = form_->preview()->browserView()->picturePage()->pageLayout().picture;
    const QPoint inFirstBlock = place.topLeft() + canvas.offset + QPoint(10, 10);
    const QPoint besideFrames = place.topLeft() + QPoint(5, 5);
    const auto shown = [this] { return grabbed(form_->preview()->browserView()->picturePage()->viewport()); };
    QVERIFY(near(QColor(220, 30, 30))(shown().pixel(inFirstBlock)));
    QTRY_VERIFY_WITH_TIMEOUT(near(QColor(240, 200, 20))(shown().pixel(inFirstBlock)), 3000);
    if (!canvas.offset.isNull())
        QCOMPARE(shown().pixel(besideFrames) & 0xffffff, 0xffffffu);
    // And each new frame repaints the page by itself, as nothing else does
    // meanwhile (a grab would): ten frames a second.
    PaintCounter paints(form_->preview()->browserView()->picturePage()->viewport());
    QTRY_VERIFY_WITH_TIMEOUT(paints.count() >= 6, 3000);
}

void TestPicturePage::noEarlierDocumentShows_data()
{
    QTest::addColumn<bool>("peek");
    QTest::newRow("pictures and pages") << false;
    QTest::newRow("after a peek") << true;
}

// Red picture (or a hidden one, peeked), a green page, a blue picture, a
// yellow page: after each click, nothing of the one before shows at any
// moment, only a blank page until the new one is there.
void TestPicturePage::noEarlierDocumentShows()
{
    QFETCH(bool, peek);
    const QColor red(220, 30, 30), green(30, 160, 40), blue(40, 60, 210), yellow(240, 200, 20);
    QImage redPicture(300, 200, QImage::Format_RGB32);
    redPicture.fill(red);
    QImage bluePicture(300, 200, QImage::Format_RGB32);
    bluePicture.fill(blue);
    const QByteArray redPng = encoded(redPicture, "png");
    writeFile(window_.path(QStringLiteral("a.png")), peek ? swappedHeader(redPng) : redPng);
    writeFile(window_.path(QStringLiteral("b.html")), "<body style=\"background:#1ea028\"></body>");
    writeFile(window_.path(QStringLiteral("c.png")), encoded(bluePicture, "png"));
    writeFile(window_.path(QStringLiteral("d.html")), "<body style=\"background:#f0c814\"></body>");
    window_.open(QStringLiteral("*.*"));

    QVERIFY(show(QStringLiteral("a.png")));
    if (peek)
        form_->peekCurrentFile();
    QTRY_VERIFY(pixelsOf(grabbed(form_->preview()->browserView()), near(red)) > 1000);

    const struct {
        const char* name;
        QColor before, after;
    } steps[] = {{"b.html", red, green}, {"c.png", green, blue}, {"d.html", blue, yellow}};
    for (const auto& step : steps) {
        QVERIFY(clickItem(*form_->browser()->fileList(), QString::fromLatin1(step.name)));
        QElapsedTimer clock;
        clock.start();
        int shownFor = -1;
        while (clock.elapsed() < kLoadTimeoutMs) {
            const QImage now = grabbed(form_->preview()->browserView());
            QVERIFY2(pixelsOf(now, near(step.before)) < 20,
                     qPrintable(QStringLiteral("%1: the earlier document shows after %2 ms")
                                    .arg(QString::fromLatin1(step.name))
                                    .arg(clock.elapsed())));
            if (shownFor < 0 && pixelsOf(now, near(step.after)) > 1000)
                shownFor = static_cast<int>(clock.elapsed());
            if (shownFor >= 0 && clock.elapsed() > shownFor + 500)
                break;
            QTest::qWait(5);
        }
        QVERIFY2(shownFor >= 0, step.name);
    }
}

// A page clicked and, while it still loads, a picture only the engine's page
// shows (page text): the first page's load, finishing late, does not lift
// the blank page; it comes away only for the page text.
void TestPicturePage::quickClicksShowOnlyTheLastDocument()
{
    writeFile(window_.path(QStringLiteral("a.html")), "<body style=\"background:#1ea028\"></body>");
    // The start of an AVIF file, which only the engine decodes.
    writeFile(window_.path(QStringLiteral("b.png")), QByteArray::fromHex("0000001c6674797061766966") + QByteArray(64, '\0'));
    writeFile(window_.path(QStringLiteral("c.html")), "<body></body>");
    window_.open(QStringLiteral("*.*"));
    QVERIFY(show(QStringLiteral("c.html"))); // the engine is there and idle
    QSignalSpy loaded(form_->preview()->browserView(), &BrowserView::loadFinished);
    QVERIFY(clickItem(*form_->browser()->fileList(), QStringLiteral("a.html")));
    QVERIFY(clickItem(*form_->browser()->fileList(), QStringLiteral("b.png")));
    QTRY_VERIFY_WITH_TIMEOUT(!form_->preview()->browserView()->showsPicturePage(), kLoadTimeoutMs);
    // What came out from under the blank page is the page text, not the page
    // clicked before it.
    QVERIFY2(!form_->preview()->browserView()->url().path().endsWith(QLatin1String("a.html")),
             qPrintable(form_->preview()->browserView()->url().toString()));
    QVERIFY(!loaded.isEmpty());
    QVERIFY(form_->preview()->pageText().contains(QStringLiteral("b.png")));
}

// Over a folder of large photos, each key's list change shows while the
// photo before it is still decoding; only the last photo asked for shows.
void TestPicturePage::keysAreNotHeldByADecode()
{
    const QList<QSize> sizes{{5200, 3900}, {5000, 3900}, {4800, 3900}};
    for (int i = 0; i < sizes.size(); ++i) {
        QImage photo = blocksPicture(sizes[i].width(), sizes[i].height());
        writeFile(window_.path(QStringLiteral("photo%1.jpg").arg(i)), encoded(photo, "jpeg"));
    }
    window_.open();
    QVERIFY(clickItem(*form_->browser()->fileList(), QStringLiteral("photo0.jpg")));
    const PicturePage& page = *form_->preview()->browserView()->picturePage();
    // Too large to decode at once: the page stands blank meanwhile.
    QCOMPARE(page.shows(), PicturePage::Shows::Blank);
    QElapsedTimer clock;
    clock.start();
    QTest::keyClick(form_->browser()->fileList(), Qt::Key_Down);
    QTest::keyClick(form_->browser()->fileList(), Qt::Key_Down);
    QVERIFY2(clock.elapsed() < 100, qPrintable(QStringLiteral("two keys took %1 ms").arg(clock.elapsed())));
    QCOMPARE(form_->browser()->fileList()->currentItem(), 2);
    QCOMPARE(page.shows(), PicturePage::Shows::Blank);

    QSignalSpy drawn(form_->preview()->browserView(), &BrowserView::pictureShown);
    QVERIFY(drawn.wait(kLoadTimeoutMs));
    QCOMPARE(page.shows(), PicturePage::Shows::Picture);
    QCOMPARE(page.pageLayout().picture.size(), sizes[2]);
    // The pictures decoded for rows since left are dropped, not shown late.
    QTest::qWait(1500);
    QCOMPARE(drawn.count(), 1);
    QCOMPARE(page.pageLayout().picture.size(), sizes[2]);
}

// How the next file changes after it was read ahead.
using Change = std::function<void(const QString& path, const QByteArray& other)>;
Q_DECLARE_METATYPE(Change)

void TestPicturePage::nextPictureIsReadAhead_data()
{
    QTest::addColumn<bool>("goingUp");
    QTest::addColumn<bool>("readAheadFirst"); // else the change comes while it is read ahead
    QTest::addColumn<Change>("change");
    QTest::addColumn<bool>("showsAtOnce");
    QTest::addColumn<QColor>("topLeft"); // invalid: the broken mark
    const QColor red(220, 30, 30), yellow(240, 200, 20);
    const Change unchanged = [](const QString&, const QByteArray&) {};
    // Same inode, same size: only the file's times tell.
    const Change rewritten = [](const QString& path, const QByteArray& other) { writeFile(path, other); };
    QTest::newRow("as it was") << false << true << unchanged << true << red;
    QTest::newRow("as it was, going up") << true << true << unchanged << true << red;
    QTest::newRow("rewritten in place, same size") << false << true << rewritten << false << yellow;
    QTest::newRow("rewritten while it is read ahead") << false << false << rewritten << false << yellow;
    QTest::newRow("hidden") << false << true << Change([](const QString& path, const QByteArray&) {
        QVERIFY(hideOrShowHeader(toFsPath(QFile::encodeName(path))).ok());
    }) << false << QColor();
    QTest::newRow("another file renamed over it") << false << true << Change([](const QString& path, const QByteArray& other) {
        writeFile(path + QStringLiteral(".new"), other);
        QVERIFY(QFile::remove(path));
        QVERIFY(QFile::rename(path + QStringLiteral(".new"), path));
    }) << false << yellow;
}

// Going down (or up) a folder of photos, the next one that way is decoded
// while the user looks at this one, so it shows with the key; a file changed
// since is read again.
void TestPicturePage::nextPictureIsReadAhead()
{
    QFETCH(bool, goingUp);
    QFETCH(bool, readAheadFirst);
    QFETCH(Change, change);
    QFETCH(bool, showsAtOnce);
    QFETCH(QColor, topLeft);
    // Too large to decode within the window's wait.
    const QSize size(3600, 2700);
    QByteArray plain = encoded(blocksPicture(size.width(), size.height()), "jpeg");
    QByteArray inverted = encoded(blocksPicture(size.width(), size.height(), true), "jpeg");
    // Bytes after the end of a JPEG are not read: both the same length.
    const qsizetype length = std::max(plain.size(), inverted.size());
    plain.append(length - plain.size(), '\0');
    inverted.append(length - inverted.size(), '\0');
    for (const char* name : {"photo0.jpg", "photo1.jpg", "photo2.jpg"})
        writeFile(window_.path(QString::fromLatin1(name)), plain);
    window_.open();

    auto* loader = form_->previewSession()->loader();
    QVERIFY(loader);
    QSignalSpy readAhead(loader, &PagePictureLoader::readAheadDone);
    if (goingUp) {
        // From the last row up one: the way is up from there.
        QVERIFY(show(QStringLiteral("photo2.jpg")));
        QSignalSpy shown(form_->preview()->browserView(), &BrowserView::pictureShown);
        readAhead.clear();
        QTest::keyClick(form_->browser()->fileList(), Qt::Key_Up);
        QVERIFY(shown.wait(kLoadTimeoutMs));
    } else {
        readAhead.clear();
        QVERIFY(show(QStringLiteral("photo0.jpg")));
    }
    // The next one is read ahead beside the one shown: it may be done already.
    if (readAheadFirst)
        QVERIFY(!readAhead.isEmpty() || readAhead.wait(kLoadTimeoutMs));
    else
        QTest::qWait(20); // read, still decoding
    const int next = goingUp ? 0 : 1;
    change(window_.path(QStringLiteral("photo%1.jpg").arg(next)), inverted);

    const PicturePage& page = *form_->preview()->browserView()->picturePage();
    QSignalSpy drawn(form_->preview()->browserView(), &BrowserView::pictureShown);
    QTest::keyClick(form_->browser()->fileList(), goingUp ? Qt::Key_Up : Qt::Key_Down);
    QCOMPARE(form_->browser()->fileList()->currentItem(), next);
    if (showsAtOnce)
        QCOMPARE(page.shows(), PicturePage::Shows::Picture);
    else if (page.shows() == PicturePage::Shows::Blank)
        QVERIFY(drawn.wait(kLoadTimeoutMs));
    if (!topLeft.isValid()) {
        QCOMPARE(page.shows(), PicturePage::Shows::Broken);
        return;
    }
    QCOMPARE(page.shows(), PicturePage::Shows::Picture);
    QCOMPARE(page.pageLayout().picture.size(), size);
    const QPoint inside = page.pageLayout().picture.topLeft() + QPoint(20, 20);
    const QColor seen = grabbed(form_->preview()->browserView()->picturePage()).pixelColor(inside);
    QVERIFY2(near(topLeft)(seen.rgb()), qPrintable(seen.name()));
}

// Who hides the photo shown while it still decodes, and how the preview is
// asked again.
using Hide = std::function<void(MainWindow& form, const QString& path)>;
Q_DECLARE_METATYPE(Hide)

void TestPicturePage::hiddenWhileItDecodes_data()
{
    QTest::addColumn<Hide>("hide");
    QTest::newRow("the padlock") << Hide([](MainWindow& form, const QString&) { form.hideOrShowSelected(); });
    QTest::newRow("another program, then F5") << Hide([](MainWindow& form, const QString& path) {
        QVERIFY(hideOrShowHeader(toFsPath(QFile::encodeName(path))).ok());
        form.rereadFolder();
    });
}

// A large photo is clicked and hidden a moment later, while its picture is
// still being decoded: the broken mark shows, never the picture.
void TestPicturePage::hiddenWhileItDecodes()
{
    QFETCH(Hide, hide);
    const QString path = window_.path(QStringLiteral("photo.jpg"));
    writeFile(path, encoded(blocksPicture(6000, 4000), "jpeg"));
    window_.open();
    const PicturePage& page = *form_->preview()->browserView()->picturePage();
    QList<PicturePage::Shows> shown;
    const QMetaObject::Connection watch
        = connect(form_->preview()->browserView(), &BrowserView::pictureShown, this, [&] { shown << page.shows(); });
    const auto unwatch = qScopeGuard([&] { disconnect(watch); });
    QVERIFY(clickItem(*form_->browser()->fileList(), QStringLiteral("photo.jpg")));
    QCOMPARE(page.shows(), PicturePage::Shows::Blank); // still decoding
    QTest::qWait(20); // read, and decoding
    hide(*form_, path);
    QVERIFY(form_->browser()->fileList()->currentIsMarkedHidden());
    QTRY_VERIFY_WITH_TIMEOUT(!shown.isEmpty(), kLoadTimeoutMs);
    // Whatever was decoded before has had its time to arrive.
    QTest::qWait(1500);
    QCOMPARE(shown, QList<PicturePage::Shows>{PicturePage::Shows::Broken});
    QCOMPARE(page.shows(), PicturePage::Shows::Broken);
}

// On a memory card the file system's clock ticks once in two seconds; here
// it never ticks. A photo is shown (and so kept), then another machine hides
// it on the share underneath: the size and every time stay as they were. F5
// shows the broken mark, not the kept picture.
void TestPicturePage::hiddenWithinOneTickOfACoarseClock()
{
    const QString underneath = window_.path(QStringLiteral("underneath"));
    const QString card = window_.path(QStringLiteral("card"));
    QVERIFY(QDir().mkpath(underneath) && QDir().mkpath(card));
    writeFile(underneath + QStringLiteral("/photo.jpg"), encoded(blocksPicture(1200, 900), "jpeg"));
    const FrozenClockMount mount(underneath, card);
    if (!mount.whyNot().isEmpty())
        QSKIP(qPrintable(mount.whyNot()));
    form_->browser()->folderList()->setDirectory(QFile::encodeName(card));
    form_->browser()->fileList()->setMask(QStringLiteral("*.*"));
    QVERIFY(show(QStringLiteral("photo.jpg")));
    const PicturePage& page = *form_->preview()->browserView()->picturePage();
    QCOMPARE(page.shows(), PicturePage::Shows::Picture);

    QVERIFY(hideOrShowHeader(toFsPath(QFile::encodeName(underneath + QStringLiteral("/photo.jpg")))).ok());
    QSignalSpy drawn(form_->preview()->browserView(), &BrowserView::pictureShown);
    form_->rereadFolder();
    if (drawn.isEmpty())
        QVERIFY(drawn.wait(kLoadTimeoutMs));
    QCOMPARE(page.shows(), PicturePage::Shows::Broken);
    // Out of the mount before it goes.
    window_.open();
}

// On a share that stopped answering, every look at a file's status takes a
// second: a key in the list is still answered at once, the page stands blank,
// and the picture landed on shows once the share answers.
void TestPicturePage::keysAreAnsweredWhileAStatStalls()
{
    const QString underneath = window_.path(QStringLiteral("underneath"));
    const QString share = window_.path(QStringLiteral("share"));
    QVERIFY(QDir().mkpath(underneath) && QDir().mkpath(share));
    writeFile(underneath + QStringLiteral("/a.jpg"), encoded(blocksPicture(400, 300), "jpeg"));
    writeFile(underneath + QStringLiteral("/b.png"), encoded(blocksPicture(300, 200), "png"));
    const FrozenClockMount mount(underneath, share);
    if (!mount.whyNot().isEmpty())
        QSKIP(qPrintable(mount.whyNot()));
    form_->browser()->folderList()->setDirectory(QFile::encodeName(share));
    form_->browser()->fileList()->setMask(QStringLiteral("*.*"));
    QVERIFY(show(QStringLiteral("a.jpg")));
    const PicturePage& page = *form_->preview()->browserView()->picturePage();
    QCOMPARE(page.shows(), PicturePage::Shows::Picture);

    writeFile(underneath + QStringLiteral("/.stall"), {});
    QTest::qWait(1200); // the kernel's memory of the files' status has run out
    QSignalSpy drawn(form_->preview()->browserView(), &BrowserView::pictureShown);
    QElapsedTimer clock;
    clock.start();
    QTest::keyClick(form_->browser()->fileList(), Qt::Key_Down);
    QCoreApplication::processEvents(); // the list drawn with its new row
    const qint64 answered = clock.elapsed();
    QCOMPARE(form_->browser()->fileList()->currentItem(), 1);
    QVERIFY2(answered < 100, qPrintable(QStringLiteral("the key took %1 ms").arg(answered)));
    QVERIFY(!form_->preview()->browserView()->showsPicturePage() || page.shows() == PicturePage::Shows::Blank);

    QFile::remove(underneath + QStringLiteral("/.stall"));
    if (drawn.isEmpty())
        QVERIFY(drawn.wait(kLoadTimeoutMs));
    QCOMPARE(page.shows(), PicturePage::Shows::Picture);
    QCOMPARE(page.pageLayout().picture.size(), QSize(300, 200));
    // Out of the mount before it goes.
    window_.open();
}

namespace {

QByteArray jpegWritten(const QImage& picture, bool progressive = false)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    writer.setProgressiveScanWrite(progressive);
    writer.write(picture);
    return bytes;
}

// A picture page of the size of the preview's, on its own, drawing the part in
// view of `bytes` at the zoom that draws it at its own size on this screen.
struct LonePage {
    PicturePage page;
    PageZoom zoom;

    LonePage()
    {
        page.resize(430, 450);
        page.show();
        const int percent = qRound(100 / page.devicePixelRatioF());
        zoom = {false, percent, percent};
    }
    std::optional<DecodedPagePicture> part(const QByteArray& bytes, const PageZoom& asked) const
    {
        return decodePagePicturePartInView(PagePictureSource::inMemory(bytes), page.size(), page.devicePixelRatioF(),
                                           asked);
    }
    DecodedPagePicture whole(const QByteArray& bytes) const
    {
        return decodePagePicture(PagePictureSource::inMemory(bytes), page.size(), page.devicePixelRatioF(), zoom);
    }
};

} // namespace

// A photo's part in view is decoded first while the rest decodes: the page it
// shows is, pixel for pixel, the page the whole picture shows.
void TestPicturePage::partInViewIsThePageThere_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QImage noise = noisePicture(1600, 2400);
    QImage grey = noise.convertToFormat(QImage::Format_Grayscale8);
    QImage wideGamut = noise;
    wideGamut.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
    QTest::newRow("colour, chroma halved") << jpegWritten(noise);
    QTest::newRow("progressive") << jpegWritten(noise, true);
    QTest::newRow("grey") << jpegWritten(grey);
    QTest::newRow("with a wide-gamut profile") << jpegWritten(wideGamut);
}

void TestPicturePage::partInViewIsThePageThere()
{
    QFETCH(QByteArray, bytes);
    LonePage lone;
    QVERIFY(QTest::qWaitForWindowExposed(&lone.page));
    const std::optional<DecodedPagePicture> part = lone.part(bytes, lone.zoom);
    QVERIFY(part);
    lone.page.showPicture(*part, lone.zoom);
    QVERIFY(lone.page.showsPart());
    const QImage first = grabbed(&lone.page);
    lone.page.showPicture(lone.whole(bytes), lone.zoom);
    QVERIFY(!lone.page.showsPart());
    const QImage finished = grabbed(&lone.page);
    QVERIFY(inkBounds(finished, finished.rect()).isValid());
    QCOMPARE(first, finished);
}

// Pictures whose whole decode is what shows first: a part would be no faster
// or not drawn the same.
void TestPicturePage::noPartWhereItGainsNothing_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("pageWidth");
    const QImage noise = noisePicture(1600, 2400);
    QTest::newRow("a JPEG at page width") << jpegWritten(noise) << true;
    QTest::newRow("a JPEG mostly in view") << jpegWritten(noise.copy(0, 0, 1600, 800)) << false;
    QTest::newRow("a JPEG turned by its EXIF data") << turnedJpeg(noise.copy(0, 0, 2400, 1600)) << false;
    QTest::newRow("a CMYK JPEG through its profile")
        << cmykJpeg(1600, 2400, {{0, 100, 100, 0}, {100, 0, 0, 20}}, cmykPrintingProfile()) << false;
    QTest::newRow("a PNG") << encoded(noise, "png") << false;
    QTest::newRow("no picture") << QByteArray(4000, 'x') << false;
}

void TestPicturePage::noPartWhereItGainsNothing()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, pageWidth);
    LonePage lone;
    PageZoom zoom = lone.zoom;
    zoom.pageWidth = pageWidth;
    QVERIFY(!lone.part(bytes, zoom));
}

// Scrolled while the part showed, the page stays there when the rest comes.
void TestPicturePage::wholePictureKeepsTheScrollOfItsPart()
{
    const QByteArray bytes = jpegWritten(noisePicture(1600, 2400));
    LonePage lone;
    QVERIFY(QTest::qWaitForWindowExposed(&lone.page));
    const std::optional<DecodedPagePicture> part = lone.part(bytes, lone.zoom);
    QVERIFY(part);
    lone.page.showPicture(*part, lone.zoom);
    lone.page.verticalScrollBar()->setValue(300);
    lone.page.horizontalScrollBar()->setValue(40);
    lone.page.showPicture(lone.whole(bytes), lone.zoom);
    QCOMPARE(lone.page.scrolled(), QPoint(40, 300));
    // Another picture's page starts at its top left.
    lone.page.showPicture(lone.whole(jpegWritten(noisePicture(1600, 2000))), lone.zoom);
    QCOMPARE(lone.page.scrolled(), QPoint(0, 0));
}

QTEST_MAIN(TestPicturePage)
#include "test_picture_page.moc"
