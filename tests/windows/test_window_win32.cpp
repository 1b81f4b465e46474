// The window on Windows (cross-built, run under Wine): it opens where a
// Windows path says, lists the drives, draws a bitmap and a JPEG, a CMYK
// JPEG through its profile as Linux does, reads the picture formats of the
// plugins linked and draws an SVG as Linux does, draws an SVG, a WebP, a
// TIFF and an ICO clicked in the list on the picture page, shows a GBK text
// file as Chinese text and an HTML page without its script or a picture from
// elsewhere, says why another file shows nothing, keeps Chinese names
// through to the file, hides a file with the padlock, and says why a
// read-only file cannot be changed.

#include "ui/app/application.h"
#include "ui/listing/drive_combo_box.h"
#include "ui/listing/file_list_box.h"
#include "core/text/file_text.h"
#include "core/preview/preview_kind.h"
#include "ui/listing/filter_combo_box.h"
#include "ui/preview/document_view.h"
#include "ui/preview/picture_box.h"
#include "ui/preview/picture_page.h"
#include "ui/preview/browser_view.h"
#include "ui/window/file_browser.h"
#include "ui/window/main_window.h"
#include "ui/window/hidden_browsing.h"
#include "ui/window/preview_pane.h"
#include "ui/window/settings_panel.h"
#include "ui/controls/spin_edit.h"
#include "support/svg_pictures.h"
#include "support/ui_support.h"
#ifdef VEXILO_CMYK_PROFILES
#include "support/colour_pictures.h"
#endif

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QAction>
#include <QCheckBox>
#include <QDesktopServices>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace vexilo;
using namespace vexilo::test;

namespace {

const QColor kBitmapColour(200, 40, 60);
const QColor kJpegColour(30, 120, 200);

// Compares channel by channel, with the limit included: at tolerance 6 a red of 206 still matches
// 200, and 207 does not. Tolerance 0 asks for the exact colour.
bool near(QRgb pixel, const QColor& colour, int tolerance)
{
    return std::abs(qRed(pixel) - colour.red()) <= tolerance && std::abs(qGreen(pixel) - colour.green()) <= tolerance
        && std::abs(qBlue(pixel) - colour.blue()) <= tolerance;
}

QImage grabbed(QWidget* widget)
{
    // The widget paints itself into an image, so other windows on top do not matter; one fixed
    // format keeps the pixel reads alike.
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

void writeImage(const QString& path, const char* format, QSize size, const QColor& colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    // The 95 is the quality, which matters for the JPEG. A failed check here marks the test as
    // failed but returns from this helper alone.
    QVERIFY2(image.save(path, format, 95), qPrintable(path));
}

} // namespace

class TestWindowWin32 : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void opensOnTheFileAWindowsPathNames();
    void drivePickerListsTheDrivesAndPicksTheFoldersOwn();
    void drawsABitmapWithAChineseName();
    void drawsAJpegOnThePicturePage();
    void drawsACmykJpegThroughItsProfileAsLinuxDoes();
    void picturePluginsReadTheirFormats();
    void svgIsDrawnAsLinuxDrawsIt();
    void pluginPicturesAreDrawnOnThePicturePage_data();
    void pluginPicturesAreDrawnOnThePicturePage();
    void gbkTextFileIsShownAsChineseText();
    void htmlPageRunsNoScriptAndDrawsNoPictureFromElsewhere();
    void anotherFileSaysWhyNothingIsShown();
    void padlockHidesAndShowsAgain();
    void hiddenPictureIsPeekedAtAndBrowsedUnchanged();
    void bitmapFollowsTheZoomSettings();
    void deleteRemovesTheFileAfterAsking();
    void readOnlyFileIsLeftAloneAndTheReasonSaid();

private:
    QString at(const QString& name) const { return dir_->path() + u'/' + name; }
    FileListBox* list() const { return form_->browser()->fileList(); }
    QString currentName() const;
    // A window on every file of the folder as it is now.
    void listAllFiles();
    // The same, with `name` clicked.
    [[nodiscard]] bool clickInAllFiles(const QString& name);
    // The document view once it shows what was clicked; null if it never does.
    DocumentView* shownDocument() const;

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<MainWindow> form_;
};

void TestWindowWin32::init()
{
    // Replaces the folder before the window is made, since makeForm() opens on it.
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    writeImage(at(QStringLiteral("a.bmp")), "BMP", {40, 30}, kBitmapColour);
    writeImage(at(QStringLiteral("图片.bmp")), "BMP", {40, 30}, kBitmapColour);
    // Larger than the preview, so that at 100 % the page is the picture.
    writeImage(at(QStringLiteral("b.jpg")), "JPEG", {1600, 1200}, kJpegColour);
    writeImage(at(QStringLiteral("c.png")), "PNG", {16, 16}, Qt::green);
    form_ = makeForm(dir_->path());
}

void TestWindowWin32::cleanup()
{
    form_.reset();
    // A read-only file cannot be deleted on Windows, so write permission is given back before the
    // folder removes itself. Where the test has deleted c.png the call fails, and that is ignored.
    QFile::setPermissions(at(QStringLiteral("c.png")), QFile::ReadOwner | QFile::WriteOwner);
    dir_.reset();
}

QString TestWindowWin32::currentName() const
{
    const int row = list()->currentItem();
    // No current row gives an empty name, which matches none of the expected ones. Paths come from
    // the list as UTF-8 bytes.
    return row < 0 ? QString() : QFileInfo(QString::fromUtf8(list()->itemPath(row))).fileName();
}

void TestWindowWin32::listAllFiles()
{
    form_ = makeForm(dir_->path());
    FilterComboBox* filter = form_->browser()->filterPicker();
    filter->setCurrentIndex(2);
    list()->setMask(filter->mask());
}

bool TestWindowWin32::clickInAllFiles(const QString& name)
{
    if (form_->browser()->filterPicker()->currentIndex() != 2)
        listAllFiles();
    if (!QTest::qWaitFor([&] { return rowOf(*list(), name) >= 0; }, 5000))
        return false;
    return clickItem(*list(), name);
}

DocumentView* TestWindowWin32::shownDocument() const
{
    const BrowserView* browser = form_->preview()->browserView();
    if (!QTest::qWaitFor([&] { return browser->documentView() && browser->documentView()->isVisible(); }, 5000))
        return nullptr;
    return browser->documentView();
}

void TestWindowWin32::opensOnTheFileAWindowsPathNames()
{
    // Takes the place of the window from init(), which already stands in the folder; this one has
    // to get there from the path alone.
    form_ = std::make_unique<MainWindow>();
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    // As Explorer passes it: backslashes, and a "." on the way.
    const QString path = QDir::toNativeSeparators(dir_->path() + QStringLiteral("/./a.bmp"));
    QVERIFY(form_->openStartPath(native(path)));
    QCOMPARE(currentName(), QStringLiteral("a.bmp"));
    // The full path shows that the "." was dropped and the backslashes became forward slashes,
    // which the name alone would not.
    QCOMPARE(QString::fromUtf8(list()->itemPath(list()->currentItem())), at(QStringLiteral("a.bmp")));
    // The middle of the 40 by 30 picture. A bitmap loses nothing, so the colour must be exact.
    QTRY_VERIFY(near(grabbed(form_->preview()->bitmapView()).pixel(20, 15), kBitmapColour, 0));
}

void TestWindowWin32::drivePickerListsTheDrivesAndPicksTheFoldersOwn()
{
    // Roots have the form C:/, with a capital letter and a forward slash. The folder's path is cut
    // to three characters and upper-cased to match: c:/temp/x gives C:/.
    DriveComboBox* drives = form_->browser()->drivePicker();
    QStringList roots;
    for (int i = 0; i < drives->count(); ++i)
        roots << QString::fromUtf8(drives->root(i));
    QVERIFY2(roots.contains(QStringLiteral("C:/")), qPrintable(roots.join(u' ')));
    // The scratch folder's drive is the one chosen.
    QCOMPARE(QString::fromUtf8(drives->root(drives->currentIndex())), dir_->path().left(3).toUpper());
}

void TestWindowWin32::drawsABitmapWithAChineseName()
{
    // The file list shows pictures first; a named bitmap brings its filter.
    QVERIFY(form_->openStartPath(native(at(QStringLiteral("图片.bmp")))));
    QCOMPARE(currentName(), QStringLiteral("图片.bmp"));
    QTRY_VERIFY(form_->preview()->bitmapPage()->isVisible());
    PictureBox* view = form_->preview()->bitmapView();
    // The view takes the size of the picture, so (0, 0) and (39, 29) below are the picture's own
    // corners.
    QTRY_COMPARE(view->size(), QSize(40, 30));
    const QImage shown = grabbed(view);
    QVERIFY(near(shown.pixel(0, 0), kBitmapColour, 0));
    QVERIFY(near(shown.pixel(39, 29), kBitmapColour, 0));
}

void TestWindowWin32::drawsAJpegOnThePicturePage()
{
    QVERIFY(clickItem(*list(), QStringLiteral("b.jpg")));
    BrowserView* browser = form_->preview()->browserView();
    QTRY_COMPARE(browser->picturePage()->shows(), PicturePage::Shows::Picture);
    QVERIFY(browser->showsPicturePage());
    const QImage shown = grabbed(browser);
    // JPEG keeps a flat colour within a few levels.
    QVERIFY(near(shown.pixel(shown.width() / 2, shown.height() / 2), kJpegColour, 6));
    QVERIFY(near(shown.pixel(20, 20), kJpegColour, 6));
}

void TestWindowWin32::drawsACmykJpegThroughItsProfileAsLinuxDoes()
{
#ifndef VEXILO_CMYK_PROFILES
    QSKIP("built without Little CMS and libjpeg (scripts/windows-qt.sh builds them)");
#else
    const QList<DrawnInk> stripes = inksAsLinuxDrawsThem();
    constexpr int kStripe = 40;
    const QString file = at(QStringLiteral("cmyk.jpg"));
    writeFile(file, cmykJpeg(kStripe * static_cast<int>(stripes.size()), 60, inksOf(stripes), cmykPrintingProfile()));
    form_ = makeForm(dir_->path());
    QVERIFY(clickItem(*list(), QStringLiteral("cmyk.jpg")));
    PicturePage* page = form_->preview()->browserView()->picturePage();
    QTRY_COMPARE(page->shows(), PicturePage::Shows::Picture);
    const QImage shown = grabbed(page->viewport());
    const QPoint origin = page->pageLayout().picture.topLeft() - page->scrolled();
    for (int i = 0; i < stripes.size(); ++i) {
        const QRgb pixel = shown.pixel(origin + QPoint(kStripe * i + kStripe / 2, 30));
        // A few levels: JPEG's rounding, and Little CMS's on another compiler.
        QVERIFY2(near(pixel, QColor(stripes[i].drawn), 3),
                 qPrintable(QStringLiteral("stripe %1 drawn %2, %3, %4; on Linux %5, %6, %7")
                                .arg(i)
                                .arg(qRed(pixel))
                                .arg(qGreen(pixel))
                                .arg(qBlue(pixel))
                                .arg(qRed(stripes[i].drawn))
                                .arg(qGreen(stripes[i].drawn))
                                .arg(qBlue(stripes[i].drawn))));
    }
#endif
}

void TestWindowWin32::picturePluginsReadTheirFormats()
{
    const QList<QByteArray> readable = QImageReader::supportedImageFormats();
    const QList<QByteArray> writable = QImageWriter::supportedImageFormats();
    for (const QString& name : QStringLiteral(VEXILO_WINDOWS_PICTURE_FORMATS).split(u',')) {
        const QByteArray format = name.toLatin1();
        QVERIFY2(readable.contains(format), format.constData());
        if (!writable.contains(format))
            continue;
        // Those Qt also writes go there and back, each read by its plugin.
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(kBitmapColour);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        QVERIFY(buffer.open(QIODevice::WriteOnly));
        QVERIFY2(picture.save(&buffer, format.constData(), 100), format.constData());
        QImage back;
        QVERIFY2(back.loadFromData(bytes, format.constData()), format.constData());
        QVERIFY2(near(back.pixel(4, 4), kBitmapColour, 2), format.constData());
    }
}

void TestWindowWin32::svgIsDrawnAsLinuxDrawsIt()
{
    if (!QStringLiteral(VEXILO_WINDOWS_PICTURE_FORMATS).split(u',').contains(QStringLiteral("svg")))
        QSKIP("built without Qt SVG (scripts/windows-qt.sh builds it)");
    QString error;
    const QImage drawn = drawnSvg(shapesSvg(), kShapesSvgDrawnSize, &error);
    QVERIFY2(!drawn.isNull(), qPrintable(error));
    QCOMPARE(drawn.size(), kShapesSvgDrawnSize);
    // A level or two: another compiler's rounding of the same arithmetic.
    const QStringList unlike = pixelsUnlikeLinux(drawn, 2);
    QVERIFY2(unlike.isEmpty(), qPrintable(unlike.join(QStringLiteral("; "))));
}

// Clicked in the list, each is drawn where the picture page puts it, as a
// JPEG is: the SVG at 200 % as Debian's Qt SVG draws it on Linux, on the
// page's white; the others' two halves in their colours.
void TestWindowWin32::pluginPicturesAreDrawnOnThePicturePage_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("tolerance"); // levels
    // Another compiler's rounding of the same arithmetic, and the blend on white.
    QTest::newRow("SVG") << QStringLiteral("svg") << 3;
    // Written at its best quality, a flat colour comes back within a level or two.
    QTest::newRow("WebP") << QStringLiteral("webp") << 3;
    QTest::newRow("TIFF") << QStringLiteral("tiff") << 0;
    QTest::newRow("ICO") << QStringLiteral("ico") << 0;
}

void TestWindowWin32::pluginPicturesAreDrawnOnThePicturePage()
{
    QFETCH(QString, format);
    QFETCH(int, tolerance);
    if (!QStringLiteral(VEXILO_WINDOWS_PICTURE_FORMATS).split(u',').contains(format))
        QSKIP("built without its plugin (scripts/windows-qt.sh builds it)");
    const QString name = QStringLiteral("图.") + format;
    const QSize halves(48, 32);
    if (format == QLatin1String("svg")) {
        writeFile(at(name), shapesSvg());
    } else {
        QImage picture(halves, QImage::Format_RGB32);
        picture.fill(kBitmapColour);
        for (int y = 0; y < halves.height(); ++y)
            for (int x = halves.width() / 2; x < halves.width(); ++x)
                picture.setPixelColor(x, y, kJpegColour);
        QImageWriter writer(at(name), format.toLatin1());
        writer.setQuality(100);
        QVERIFY2(writer.write(picture), qPrintable(writer.errorString()));
    }
    listAllFiles();
    form_->settings()->horizontalZoom()->setText(QStringLiteral("200"));
    QVERIFY(clickInAllFiles(name));
    PicturePage* page = form_->preview()->browserView()->picturePage();
    QTRY_COMPARE(page->shows(), PicturePage::Shows::Picture);
    QVERIFY(form_->preview()->browserView()->showsPicturePage());
    const QImage shown = grabbed(page->viewport());
    const QRect picture = page->pageLayout().picture.translated(-page->scrolled());
    QStringList unlike;
    const auto compare = [&](const char* what, QPoint at, const QColor& expected) {
        const QRgb pixel = shown.pixel(picture.topLeft() + at);
        if (!near(pixel, expected, tolerance))
            unlike << QStringLiteral("%1: %2 drawn, %3 expected")
                          .arg(QString::fromLatin1(what), QColor(pixel).name(), expected.name());
    };
    if (format == QLatin1String("svg")) {
        QCOMPARE(picture.size(), kShapesSvgDrawnSize);
        for (const SvgPixel& pixel : shapesSvgAsLinuxDrawsIt()) {
            // On the page's white, as the table's colour lies over it.
            const QColor over = QColor::fromRgba(pixel.drawn);
            const auto onWhite = [&](int channel) { return (channel * over.alpha() + 255 * (255 - over.alpha())) / 255; };
            compare(pixel.what, pixel.at, QColor(onWhite(over.red()), onWhite(over.green()), onWhite(over.blue())));
        }
    } else {
        QCOMPARE(picture.size(), halves * 2);
        compare("left half", {halves.width() / 2, halves.height()}, kBitmapColour);
        compare("right half", {halves.width() * 3 / 2, halves.height()}, kJpegColour);
    }
    QVERIFY2(unlike.isEmpty(), qPrintable(unlike.join(QStringLiteral("; "))));
}

void TestWindowWin32::gbkTextFileIsShownAsChineseText()
{
    // "你好，世界" in GBK, as an older Chinese Windows wrote it.
    const QString file = at(QStringLiteral("旧文件.txt"));
    writeFile(file, QByteArray("\xC4\xE3\xBA\xC3\xA3\xAC\xCA\xC0\xBD\xE7\r\n"));
    const FileResult<TextFileStart> read = readTextFile(file.toStdWString(), kShownTextBytes);
    QVERIFY2(read, read ? "" : read.error().message().c_str());
    QCOMPARE(read->decoded.encoding, TextEncoding::Gb18030);
    // Clicked in the list.
    QVERIFY(clickInAllFiles(QStringLiteral("旧文件.txt")));
    DocumentView* view = shownDocument();
    QVERIFY(view);
    QTRY_COMPARE(view->textView()->toPlainText(), QStringLiteral("你好，世界\n"));
    QVERIFY(view->textView()->isVisible());
    QVERIFY(!form_->preview()->browserView()->showsPicturePage());
    // The next picture clicked takes its place.
    QVERIFY(clickItem(*list(), QStringLiteral("b.jpg")));
    QTRY_COMPARE(form_->preview()->browserView()->picturePage()->shows(), PicturePage::Shows::Picture);
    QVERIFY(!view->isVisible());
}

void TestWindowWin32::htmlPageRunsNoScriptAndDrawsNoPictureFromElsewhere()
{
    // A picture in another folder, by a relative name, a file: address and
    // its Windows path; a script that would change the page; a link.
    QVERIFY(QDir(dir_->path()).mkpath(QStringLiteral("elsewhere")));
    const QString picture = at(QStringLiteral("elsewhere/red.png"));
    writeImage(picture, "PNG", {60, 60}, kBitmapColour);
    const QString page = QStringLiteral(R"(<html><head>
<script>document.getElementById("said").innerHTML = "脚本改过了";</script></head><body>
<p id="said">原来的文字</p>
<p><img src="elsewhere/red.png"> <img src="%1"> <img src="%2"></p>
<p><a href="elsewhere/red.png">链接</a></p></body></html>)")
                             .arg(QUrl::fromLocalFile(picture).toString(), QDir::toNativeSeparators(picture));
    writeFile(at(QStringLiteral("page.html")), page.toUtf8());
    const QString working = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir_->path()));
    QVERIFY(clickInAllFiles(QStringLiteral("page.html")));
    DocumentView* shownView = shownDocument();
    QVERIFY(shownView);
    DocumentView& view = *shownView;
    QTRY_VERIFY(view.pageView()->isVisible());
    const QString shown = view.pageView()->toPlainText();
    QVERIFY2(shown.contains(QStringLiteral("原来的文字")) && !shown.contains(QStringLiteral("脚本改过了")),
             qPrintable(shown));
    QImage drawn = grabbed(form_->preview()->browserView());
    int red = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            red += near(drawn.pixel(x, y), kBitmapColour, 30) ? 1 : 0;
    QCOMPARE(red, 0);
    // A click on the link goes nowhere.
    QTextCursor link = view.pageView()->document()->find(QStringLiteral("链接"));
    QVERIFY(!link.isNull());
    link.setPosition(link.selectionStart() + 1);
    QTest::mouseClick(view.pageView()->viewport(), Qt::LeftButton, {}, view.pageView()->cursorRect(link).center());
    QCOMPARE(view.pageView()->toPlainText(), shown);
    QDir::setCurrent(working);
}

void TestWindowWin32::anotherFileSaysWhyNothingIsShown()
{
    writeFile(at(QStringLiteral("片.mp4")), "not a picture");
    QVERIFY(clickInAllFiles(QStringLiteral("片.mp4")));
    DocumentView* view = shownDocument();
    QVERIFY(view);
    QTRY_VERIFY2(view->pageView()->toPlainText().contains(whyUnshownWithoutEngine()),
                 qPrintable(view->pageView()->toPlainText()));
    QVERIFY(view->pageView()->toPlainText().contains(QStringLiteral("SVG")));
}

void TestWindowWin32::padlockHidesAndShowsAgain()
{
    const QByteArray before = readFile(at(QStringLiteral("c.png")));
    QVERIFY(clickItem(*list(), QStringLiteral("c.png")));
    selectRows(*form_, {list()->currentItem()});
    form_->hideOrShowSelected();
    QCOMPARE(readFile(at(QStringLiteral("c.png"))), swappedHeader(before));
    form_->hideOrShowSelected();
    QCOMPARE(readFile(at(QStringLiteral("c.png"))), before);
}

void TestWindowWin32::hiddenPictureIsPeekedAtAndBrowsedUnchanged()
{
    const QString file = at(QStringLiteral("b.jpg"));
    writeFile(file, swappedHeader(readFile(file)));
    const QByteArray hidden = readFile(file);
    PicturePage* page = form_->preview()->browserView()->picturePage();
    QVERIFY(clickItem(*list(), QStringLiteral("b.jpg")));
    QTRY_COMPARE(page->shows(), PicturePage::Shows::Broken);
    form_->peekCurrentFile();
    QTRY_COMPARE(page->shows(), PicturePage::Shows::Picture);
    const QImage peeked = grabbed(form_->preview()->browserView());
    QVERIFY(near(peeked.pixel(peeked.width() / 2, peeked.height() / 2), kJpegColour, 6));
    // Browsing hidden pictures shows it as it was on a plain click too.
    form_->hiddenBrowsing()->action()->trigger();
    QVERIFY(clickItem(*list(), QStringLiteral("c.png")));
    QVERIFY(clickItem(*list(), QStringLiteral("b.jpg")));
    QTRY_COMPARE(page->shows(), PicturePage::Shows::Picture);
    QCOMPARE(readFile(file), hidden);
}

void TestWindowWin32::bitmapFollowsTheZoomSettings()
{
    const QByteArray bitmap = native(at(QStringLiteral("a.bmp")));
    QVERIFY(form_->openStartPath(bitmap));
    PictureBox* view = form_->preview()->bitmapView();
    QTRY_COMPARE(view->size(), QSize(40, 30));
    // The percentages apply to the next file shown; the vertical one follows
    // while the aspect ratio is kept.
    form_->settings()->horizontalZoom()->setText(QStringLiteral("200"));
    QVERIFY(form_->openStartPath(bitmap));
    // 200 % of 40 by 30. The height doubles although the horizontal field alone was set.
    QTRY_COMPARE(view->size(), QSize(80, 60));
    form_->settings()->pageWidth()->setChecked(true);
    QVERIFY(form_->openStartPath(bitmap));
    // More than 200 cannot come from the zoom, which gives 80, so the width must follow the page.
    QTRY_VERIFY(view->width() > 200);
    // The last column still has the colour, so the picture fills the widened view to its edge.
    QVERIFY(near(grabbed(view).pixel(view->width() - 1, 0), kBitmapColour, 0));
}

void TestWindowWin32::deleteRemovesTheFileAfterAsking()
{
    form_->settings()->confirmDeletion()->setChecked(true);
    QVERIFY(clickItem(*list(), QStringLiteral("c.png")));
    // Made before the deletion, which waits for the answer; the catcher presses Ok from its timer.
    ModalCatcher catcher(QMessageBox::Ok);
    form_->deleteCurrentFile();
    // One question and no second box, such as an error after it.
    QCOMPARE(catcher.boxes().size(), 1);
    QVERIFY2(catcher.boxes().front().text.contains(QStringLiteral("c.png")), qPrintable(catcher.boxes().front().text));
    QVERIFY(!QFile::exists(at(QStringLiteral("c.png"))));
    // The list moves on to a remaining file instead of being left without a current row.
    QCOMPARE(currentName(), QStringLiteral("b.jpg"));
}

void TestWindowWin32::readOnlyFileIsLeftAloneAndTheReasonSaid()
{
    const QByteArray before = readFile(at(QStringLiteral("c.png")));
    // Without write permission Qt sets the read-only attribute.
    QVERIFY(QFile::setPermissions(at(QStringLiteral("c.png")), QFile::ReadOwner));
    QVERIFY(clickItem(*list(), QStringLiteral("c.png")));
    selectRows(*form_, {list()->currentItem()});
    ModalCatcher catcher;
    form_->hideOrShowSelected();
    QTRY_COMPARE(catcher.boxes().size(), 1);
    const CaughtBox& box = catcher.boxes().front();
    QVERIFY2(box.text.contains(QStringLiteral("只读")), qPrintable(box.text));
    QVERIFY2(box.text.contains(QStringLiteral("c.png")), qPrintable(box.text));
    // Qt's own button, in Chinese from Qt's texts beside the program.
    QCOMPARE(box.buttonTexts, QStringList{QStringLiteral("确定")});
    QCOMPARE(readFile(at(QStringLiteral("c.png"))), before);
}

// The program's own application object: its face, and Qt's texts in Chinese.
int main(int argc, char** argv)
{
    Application app(argc, argv);
    TestWindowWin32 test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_window_win32.moc"
