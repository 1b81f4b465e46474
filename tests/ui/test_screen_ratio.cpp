// The window on screens of device pixel ratio 1 and 2 (two offscreen screens,
// see main): the Song face follows the window's screen, the bitmap face on
// ratio 1 and an outline face drawn at the scaled size on any other, also after
// the window moves from one screen to the other; pictures are scaled for
// device pixels.
#include "ui/app/application.h"
#include "ui/controls/interface_font.h"
#include "ui/window/main_window.h"
#include "ui/listing/file_list_box.h"
#include "ui/listing/filter_combo_box.h"
#include "ui/preview/picture_box.h"
#include "support/ink.h"
#include "support/ui_support.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFrame>
#include <QLabel>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QToolButton>
#include <QWindow>

using namespace vexilo;
using namespace vexilo::test;

namespace {

const QString kBitmapSong = QStringLiteral("WenQuanYi Bitmap Song");
const QString kOutline = QStringLiteral("WenQuanYi Zen Hei");

QScreen* screenOfRatio(qreal ratio)
{
    for (QScreen* screen : QGuiApplication::screens()) {
        if (qFuzzyCompare(screen->devicePixelRatio(), ratio))
            return screen;
    }
    return nullptr;
}

QString familyOf(const QWidget* widget)
{
    return QFontInfo(widget->font()).family();
}

// The ink of the caption of a check box as the window draws it, in device
// pixels.
QImage captionInk(QCheckBox& box)
{
    QStyleOptionButton option;
    option.initFrom(&box);
    const QRect caption = box.style()->subElementRect(QStyle::SE_CheckBoxContents, &option, &box);
    const QImage image = grabbed(&box);
    const qreal ratio = box.devicePixelRatioF();
    return inkIn(image, QRectF(QPointF(caption.topLeft()) * ratio, QSizeF(caption.size()) * ratio).toAlignedRect());
}

} // namespace

class TestScreenRatio : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void faceForEachRatio_data();
    void faceForEachRatio();
    void windowTakesTheFaceOfEachScreenItMovesTo();
    void captionsGrowOnTheScaledScreen();
    void messageBoxTakesTheFaceOfItsScreen_data();
    void messageBoxTakesTheFaceOfItsScreen();
    void shrunkPictureKeepsItsDetailOnTheScaledScreen();
    void titleBarEdgeGrowsWithTheScreen_data();
    void titleBarEdgeGrowsWithTheScreen();
    void titleEmbossMovesByWholeDevicePixels_data();
    void titleEmbossMovesByWholeDevicePixels();

private:
    void moveTo(QWidget& window, qreal ratio);
    QImage drawnAt(qreal ratio, QWidget* control);

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<MainWindow> form_;
};

void TestScreenRatio::initTestCase()
{
    QVERIFY2(screenOfRatio(1.0) && screenOfRatio(2.0), "two offscreen screens, of ratio 1 and 2");
    QVERIFY2(QFontDatabase::families().contains(kBitmapSong), "xfonts-wqy is not installed (scripts/setup.sh)");
    QVERIFY2(QFontDatabase::families().contains(kOutline), "fonts-wqy-zenhei is not installed (scripts/setup.sh)");
}

void TestScreenRatio::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    writePicture(dir_->filePath(QStringLiteral("删除测试.png")), 4, 4);
    form_ = makeForm(dir_->path());
    QCOMPARE(form_->screen(), screenOfRatio(1.0));
}

void TestScreenRatio::cleanup()
{
    form_.reset();
    dir_.reset();
}

void TestScreenRatio::moveTo(QWidget& window, qreal ratio)
{
    window.windowHandle()->setScreen(screenOfRatio(ratio));
    QTRY_COMPARE(window.devicePixelRatioF(), ratio);
}

// A control of the window as it draws itself on the screen of that ratio.
QImage TestScreenRatio::drawnAt(qreal ratio, QWidget* control)
{
    moveTo(*form_, ratio);
    return grabbed(control);
}

void TestScreenRatio::faceForEachRatio_data()
{
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<QString>("family");
    QTest::newRow("1") << 1.0 << kBitmapSong;
    for (const qreal ratio : {1.25, 1.5, 2.0, 3.0})
        QTest::addRow("%g", ratio) << ratio << kOutline;
}

void TestScreenRatio::faceForEachRatio()
{
    QFETCH(qreal, ratio);
    QFETCH(QString, family);
    for (const int pixels : {12, 16}) {
        const QFont font = songFont(pixels, ratio);
        QCOMPARE(QFontInfo(font).family(), family);
        QCOMPARE(font.pixelSize(), pixels);
        QVERIFY(isSongFont(font));
    }
    QVERIFY(!isSongFont(heiFont(16)));
}

void TestScreenRatio::windowTakesTheFaceOfEachScreenItMovesTo()
{
    const QList<QWidget*> controls{form_.get(),
                                    form_->settings()->confirmDeletion(),
                                    form_->browser()->fileList(),
                                    form_->browser()->filterPicker(),
                                    form_->titleBar(),
                                    form_->titleBar()->studioTitle()};
    for (const qreal ratio : {2.0, 1.0, 2.0}) {
        moveTo(*form_, ratio);
        const QString family = qFuzzyCompare(ratio, 1.0) ? kBitmapSong : kOutline;
        for (QWidget* control : controls)
            QVERIFY2(familyOf(control) == family, qPrintable(control->objectName() + u' ' + familyOf(control)));
        // The sizes stay as designed: the screen scales them.
        QCOMPARE(QFontInfo(form_->browser()->fileList()->font()).pixelSize(), 12);
        QCOMPARE(QFontInfo(form_->titleBar()->studioTitle()->font()).pixelSize(), 16);
        // The title's own Hei face is an outline face already.
        QCOMPARE(familyOf(form_->titleBar()->productTitle()), kOutline);
    }
}

// Twice as tall and about twice as wide on the screen of ratio 2, not the
// 12-pixel letters on doubled spacing.
void TestScreenRatio::captionsGrowOnTheScaledScreen()
{
    const QImage designed = captionInk(*form_->settings()->confirmDeletion());
    QVERIFY(designed.height() >= 10);
    moveTo(*form_, 2.0);
    const QImage scaled = captionInk(*form_->settings()->confirmDeletion());
    const QString figures = QStringLiteral("%1x%2 at ratio 1, %3x%4 at ratio 2")
                                .arg(designed.width())
                                .arg(designed.height())
                                .arg(scaled.width())
                                .arg(scaled.height());
    QVERIFY2(qAbs(scaled.height() - 2.0 * designed.height()) <= 0.15 * 2 * designed.height(), qPrintable(figures));
    QVERIFY2(qAbs(scaled.width() - 2.0 * designed.width()) <= 0.15 * 2 * designed.width(), qPrintable(figures));
}

void TestScreenRatio::messageBoxTakesTheFaceOfItsScreen_data()
{
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<QString>("family");
    QTest::newRow("ratio 1") << 1.0 << kBitmapSong;
    QTest::newRow("ratio 2") << 2.0 << kOutline;
}

void TestScreenRatio::messageBoxTakesTheFaceOfItsScreen()
{
    QFETCH(qreal, ratio);
    QFETCH(QString, family);
    // The box opens on the screen of its window; start from the other one.
    moveTo(*form_, qFuzzyCompare(ratio, 1.0) ? 2.0 : 1.0);
    moveTo(*form_, ratio);
    selectRows(*form_, {0}, 0);
    QString shownIn;
    QTimer::singleShot(0, this, [&] {
        QTRY_VERIFY(qobject_cast<QMessageBox*>(QApplication::activeModalWidget()));
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        for (QLabel* text : box->findChildren<QLabel*>()) {
            if (text->text() == box->text())
                shownIn = QFontInfo(text->font()).family();
        }
        box->reject();
    });
    form_->settings()->deleteButton()->click(); // the delete question
    QCOMPARE(shownIn, family);
}

// Columns one pixel wide, shrunk to half their size on a screen of ratio 2,
// land on one device pixel each: they must stay black and white, not be
// averaged to grey first and then doubled.
void TestScreenRatio::shrunkPictureKeepsItsDetailOnTheScaledScreen()
{
    QImage stripes(40, 40, QImage::Format_RGB32);
    for (int x = 0; x < stripes.width(); ++x) {
        for (int y = 0; y < stripes.height(); ++y)
            stripes.setPixelColor(x, y, x % 2 == 0 ? Qt::black : Qt::white);
    }
    PictureBox box;
    box.setPicture(stripes);
    box.setStretch(true);
    box.resize(20, 20);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    moveTo(box, 2.0);
    QImage shown = grabbed(&box);
    shown.setDevicePixelRatio(1.0);
    QCOMPARE(shown.size(), stripes.size());
    QCOMPARE(shown, stripes);
}

namespace {

const QColor kFace(192, 220, 192);
const QColor kEdgeShadow(128, 128, 128), kEdgeDark(64, 64, 64), kEdgeWhite(255, 255, 255), kEdgeLight(212, 208, 200);

// The colours met walking from `start` by `step`, one per pixel.
QList<QColor> walk(const QImage& image, QPoint start, QPoint step, int count)
{
    QList<QColor> met;
    for (QPoint p = start; met.size() < count; p += step)
        met.push_back(image.pixelColor(p));
    return met;
}

QList<QColor> lines(int devicePixels, const QColor& outside, const QColor& inside)
{
    QList<QColor> expected(devicePixels, outside);
    expected.append(QList<QColor>(devicePixels, inside));
    expected.push_back(kFace);
    return expected;
}

void ratiosAboveOne()
{
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<int>("devicePixels"); // in one designed pixel
    QTest::newRow("150 %") << 1.5 << 2;
    QTest::newRow("200 %") << 2.0 << 2;
}

} // namespace

void TestScreenRatio::titleBarEdgeGrowsWithTheScreen_data()
{
    ratiosAboveOne();
}

// Each of the two tones on each side is as thick as a designed pixel has
// grown, in whole device pixels.
void TestScreenRatio::titleBarEdgeGrowsWithTheScreen()
{
    QFETCH(qreal, ratio);
    QFETCH(int, devicePixels);
    const QImage image = drawnAt(ratio, form_->titleBar());
    const int across = qRound(140 * ratio); // clear of the title text
    const int down = image.height() / 2;
    const int count = 2 * devicePixels + 1;
    const int right = image.width() - 1;
    const int bottom = image.height() - 1;
    QCOMPARE(walk(image, {across, 0}, {0, 1}, count), lines(devicePixels, kEdgeShadow, kEdgeDark));
    QCOMPARE(walk(image, {0, down}, {1, 0}, count), lines(devicePixels, kEdgeShadow, kEdgeDark));
    QCOMPARE(walk(image, {across, bottom}, {0, -1}, count), lines(devicePixels, kEdgeWhite, kEdgeLight));
    QCOMPARE(walk(image, {right, down}, {-1, 0}, count), lines(devicePixels, kEdgeWhite, kEdgeLight));
}

void TestScreenRatio::titleEmbossMovesByWholeDevicePixels_data()
{
    ratiosAboveOne();
}

// The white copy beneath the grey text lies a designed pixel down and to the
// right, a whole number of device pixels: every white pixel has grey text
// that far up and to the left of it.
void TestScreenRatio::titleEmbossMovesByWholeDevicePixels()
{
    QFETCH(qreal, ratio);
    QFETCH(int, devicePixels);
    const QImage image = drawnAt(ratio, form_->titleBar()->studioTitle());
    const QList<QPoint> white = pixelsWhere(image, image.rect(), [](const QColor& c) { return c == kEdgeWhite; });
    QVERIFY(white.size() > 50);
    const QPoint offset(devicePixels, devicePixels);
    for (const QPoint& p : white) {
        const QColor above = image.pixelColor(p - offset);
        QVERIFY2(above.red() == above.green() && above.green() == above.blue() && above.red() >= 120
                     && above.red() <= 150,
                 qPrintable(QStringLiteral("white at %1,%2 is no shadow of text").arg(p.x()).arg(p.y())));
    }
}

int main(int argc, char** argv)
{
    // Two screens side by side; the first, of ratio 1, is the primary one.
    QTemporaryDir config;
    if (!config.isValid())
        return 1;
    const QString path = config.filePath(QStringLiteral("screens.json"));
    writeFile(path, R"({"screens": [
        {"name": "one", "x": 0, "y": 0, "width": 1280, "height": 1024, "dpr": 1.0},
        {"name": "two", "x": 1280, "y": 0, "width": 1280, "height": 1024, "dpr": 2.0},
        {"name": "three", "x": 2560, "y": 0, "width": 1280, "height": 1024, "dpr": 1.5}]})");
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + path.toLocal8Bit());
    Application app(argc, argv);
    TestScreenRatio test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_screen_ratio.moc"
