// The bitmap preview: where the picture box lands, what it draws for good,
// damaged and odd bitmaps, and which actions redraw it.
#include "core/listing/native_path.h"
#include "core/hiding/batch.h"
#include "core/hiding/header_swap.h"
#include "picture/bitmap_picture.h"
#include "picture/page_picture_loader.h"
#include "support/ui_support.h"
#include "ui/controls/spin_edit.h"
#include "ui/listing/file_list_box.h"
#include "ui/preview/picture_box.h"
#include "ui/preview/scroll_box.h"
#include "ui/preview/browser_view.h"
#include "ui/window/main_window.h"
#include "ui/window/preview_pane.h"

#include <QBuffer>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPixmap>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

using namespace vexilo;
using namespace vexilo::test;

namespace {

// Stores the value lowest byte first, as bitmap headers have it: 94 in 4 bytes becomes 5E 00 00
// 00. The array must already reach offset + size.
void putLe(QByteArray& bytes, int offset, quint32 value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xff);
}

enum class Header { Windows, Os2Core };

// A 24-bit bitmap written byte by byte, so the tests control every header
// field. Left half `left`, right half `right`; rows bottom up unless topDown.
QByteArray bitmapBytes(int width, int height, QRgb left, QRgb right, Header header = Header::Windows,
                       bool topDown = false)
{
    const int infoSize = header == Header::Os2Core ? 12 : 40;
    const int offset = 14 + infoSize;
    // Rows are padded to a multiple of 4 bytes: 31 pixels take 93 bytes and become 96, 1 pixel
    // takes 3 and becomes 4, and 300 pixels take 900 and need no padding.
    const int stride = (width * 3 + 3) / 4 * 4;
    // Zero filling leaves the padding and the header fields not set below, such as the
    // compression, at 0. A 300 x 200 bitmap comes to 54 + 180000 = 180054 bytes.
    QByteArray bytes(offset + stride * height, '\0');
    bytes[0] = 'B';
    bytes[1] = 'M';
    putLe(bytes, 2, static_cast<quint32>(bytes.size()), 4);
    putLe(bytes, 10, static_cast<quint32>(offset), 4);
    putLe(bytes, 14, static_cast<quint32>(infoSize), 4);
    // The core header keeps width and height in 2 bytes each, so the fields after them sit 4 bytes
    // earlier than in the Windows header. This branch ignores topDown.
    if (header == Header::Os2Core) {
        putLe(bytes, 18, static_cast<quint32>(width), 2);
        putLe(bytes, 20, static_cast<quint32>(height), 2);
        putLe(bytes, 22, 1, 2);
        putLe(bytes, 24, 24, 2);
    } else {
        putLe(bytes, 18, static_cast<quint32>(width), 4);
        // A negative height says that the rows run top down; -20 is stored as EC FF FF FF. Only
        // the header differs, because all rows are alike and the pixel loop serves both orders.
        putLe(bytes, 22, static_cast<quint32>(topDown ? -height : height), 4);
        putLe(bytes, 26, 1, 2);
        putLe(bytes, 28, 24, 2);
        putLe(bytes, 34, static_cast<quint32>(stride * height), 4);
    }
    for (int row = 0; row < height; ++row) {
        for (int x = 0; x < width; ++x) {
            // With an odd width the right half is the larger: of 31 pixels, 0 to 14 are left and
            // 15 to 30 right. A bitmap one pixel wide has only the right colour.
            const QRgb colour = x < width / 2 ? left : right;
            const int at = offset + row * stride + x * 3;
            // Pixels are stored blue, green, red. In another order the red and blue halves would
            // trade places.
            bytes[at] = static_cast<char>(qBlue(colour));
            bytes[at + 1] = static_cast<char>(qGreen(colour));
            bytes[at + 2] = static_cast<char>(qRed(colour));
        }
    }
    return bytes;
}

const QRgb kRed = qRgb(255, 0, 0);
const QRgb kBlue = qRgb(0, 0, 255);
const QRgb kGreen = qRgb(0, 255, 0);
const QRgb kYellow = qRgb(255, 255, 0);

// A 94-byte bitmap with a 64-byte OS/2 2.x header declaring 11585 x 11585 at
// 32 bits and compression 3: decoded as it says, half a gigabyte.
QByteArray os2HugeHeader()
{
    QByteArray bytes(94, '\0');
    bytes[0] = 'B';
    bytes[1] = 'M';
    putLe(bytes, 2, 94, 4);
    // The pixels are said to start at 14 + 64 = 78, which leaves 16 bytes of body. The declared
    // size would need 11585 x 11585 x 4 = 536,848,900 bytes.
    putLe(bytes, 10, 14 + 64, 4);
    putLe(bytes, 14, 64, 4);
    putLe(bytes, 18, 11585, 4);
    putLe(bytes, 22, 11585, 4);
    putLe(bytes, 26, 1, 2);
    putLe(bytes, 28, 32, 2);
    putLe(bytes, 30, 3, 4);
    return bytes;
}

// Run-length bitmap declaring 20000 x 20000 pixels in a few bytes.
QByteArray rleHugeHeader()
{
    // A 2 x 2 bitmap is 54 bytes of header and two rows of 8, so this keeps all 70. Run-length
    // data may be far shorter than its picture, so comparing the file's length with width times
    // height cannot expose the 400,000,000 pixels declared here.
    QByteArray bytes = bitmapBytes(2, 2, kRed, kRed).left(54 + 16);
    putLe(bytes, 18, 20000, 4);
    putLe(bytes, 22, 20000, 4);
    putLe(bytes, 28, 8, 2);
    putLe(bytes, 30, 1, 4); // RLE8
    putLe(bytes, 10, 54, 4);
    return bytes;
}

// The process's peak memory since the last reset, in kB.
qint64 peakMemoryKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    // Returns -1 when the file cannot be read or has no such line; the caller checks for a
    // positive number before it trusts a difference.
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

void resetPeakMemory()
{
    // Writing 5 here sets the kernel's peak back to the memory in use now. Without it a higher
    // peak from an earlier test would hide the growth to be measured.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// A header that promises a huge 24-bit picture followed by a few bytes.
QByteArray lyingHeader(int width, int height)
{
    // The 2 x 2 body and the size fields stay, so only width and height lie. For 15000 x 15000 the
    // rows alone would take 45000 x 15000 = 675,000,000 bytes, against 70 in the file.
    QByteArray bytes = bitmapBytes(2, 2, kRed, kRed);
    putLe(bytes, 18, static_cast<quint32>(width), 4);
    putLe(bytes, 22, static_cast<quint32>(height), 4);
    return bytes;
}

// A bitmap one pixel wide and forty million rows tall: 160 MB of rows, left
// as a hole in the file, whose decode takes the window's thread far longer
// than a key may wait.
void writeTallBitmap(const QString& path)
{
    constexpr quint32 kRows = 40'000'000;
    // Only the 54 header bytes are kept; the size, height and image length are then rewritten for
    // the tall picture. A row of one pixel takes 4 bytes, so the total is 160,000,054, well within
    // 32 bits.
    QByteArray head = bitmapBytes(1, 1, kRed, kRed).left(54);
    putLe(head, 2, 54 + 4 * kRows, 4);
    putLe(head, 22, kRows, 4);
    putLe(head, 34, 4 * kRows, 4);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(head), head.size());
    // Extending the file writes no data: the rows read as zeros, which are black pixels, and the
    // disk need not hold them.
    QVERIFY(file.resize(54 + qint64{4} * kRows));
}

} // namespace

class TestBitmapView : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void previewAreaIsPageLessTwenty();
    void upperCaseExtensionIsShownAsBitmap();
    void pictureIsPlacedAndStretched_data();
    void pictureIsPlacedAndStretched();
    void headerVariantsStillLoad_data();
    void headerVariantsStillLoad();
    void damagedBitmapShowsNopic_data();
    void damagedBitmapShowsNopic();
    void hugeDeclaredSizeCostsNoMemory();
    void fifoNamedBmpNeverBlocks();
    void aBitmapThatIsNotLoadedSaysWhy_data();
    void aBitmapThatIsNotLoadedSaysWhy();
    void nativeNamesAreShown();
    void emptyFileShowsNothingAndKeepsSize();
    void scaleToNothingShowsNoPictureAndNoBox_data();
    void scaleToNothingShowsNoPictureAndNoBox();
    void vanishedFileLeavesPreviewAlone();
    void repaintReusesScaledCopy();
    void keysAreAnsweredWhileALargeBitmapDecodes();
    void theNextBitmapIsReadAheadAndShownAtOnce();
    void aKeptBitmapIsShownOnlyWhileItsFileIsUnchanged();

    void clickOnCurrentItemRedrawsWithCurrentZoom();
    void pageWidthBoxRedrawsBothWays();
    void padlockBatchEndRedraws();
    void padlockBatchEndingEarlyWarnsAndRedraws();

private:
    QString path(const QString& name) const { return dir_->filePath(name); }
    void write(const QString& name, const QByteArray& bytes) const { writeFile(path(name), bytes); }
    void writeTwoTone(const QString& name, int width, int height, QRgb left = kRed, QRgb right = kBlue) const
    {
        write(name, bitmapBytes(width, height, left, right));
    }
    // Opens the window on the folder as it stands, listing the given mask.
    void open(const QString& mask = QStringLiteral("*.bmp"));
    int row(const QString& name) const;
    // A real click on the item, as the user makes it; false when it is not
    // listed or no bitmap shows for it within five seconds.
    [[nodiscard]] bool click(const QString& name);
    // Whether a bitmap (or the no-picture image) shows after `action`, within
    // five seconds; false when the action fails.
    [[nodiscard]] bool showsBitmapAfter(const std::function<bool()>& action);
    void setZoom(int across, int down);
    QRect boxInView() const;
    QImage drawn() const { return form_->preview()->bitmapView()->grab().toImage(); }
    void verifyTwoTone(QRgb left, QRgb right) const;
    void verifyNopicCentred() const;
    void verifyNoBoxOpened();

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<MainWindow> form_;
    std::unique_ptr<ModalCatcher> catcher_;
};

// Runs before each test function and each data row, so every case starts with an empty folder. The
// window is not made here: a test writes its files first and then calls open().
void TestBitmapView::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    catcher_ = std::make_unique<ModalCatcher>();
}

// The window is destroyed first, while its folder and the catcher for its message boxes still
// exist. A test that never called open() has no window, and resetting the empty pointer does
// nothing.
void TestBitmapView::cleanup()
{
    form_.reset();
    catcher_.reset();
    removeContents(dir_->path());
    dir_.reset();
}

void TestBitmapView::open(const QString& mask)
{
    form_ = makeForm(dir_->path());
    form_->browser()->fileList()->setMask(mask);
}

int TestBitmapView::row(const QString& name) const
{
    return rowOf(*form_->browser()->fileList(), name);
}

// Meant for clicks that end in a shown bitmap. Where none is due, as for a vanished file, it would
// wait out its five seconds and return false, so such tests use clickItem() with bitmapSettles().
bool TestBitmapView::click(const QString& name)
{
    return showsBitmapAfter([&] { return clickItem(*form_->browser()->fileList(), name); });
}

bool TestBitmapView::showsBitmapAfter(const std::function<bool()>& action)
{
    // The spy is set before the action runs. A bitmap kept in memory may show inside the action
    // itself, and then the signal is already counted and nothing is waited for.
    QSignalSpy shown(form_->preview(), &PreviewPane::bitmapShown);
    return action() && (!shown.isEmpty() || shown.wait(5000));
}

void TestBitmapView::setZoom(int across, int down)
{
    // While this box is ticked, the vertical field follows the horizontal one. It is therefore
    // unticked before unequal values go in, so that 200 and 100 stay as given.
    form_->settings()->keepAspectRatio()->setChecked(across == down);
    form_->settings()->horizontalZoom()->setValue(across);
    form_->settings()->verticalZoom()->setValue(down);
}

QRect TestBitmapView::boxInView() const
{
    // The position is relative to the viewport, so it changes with scrolling. The size is that of
    // the whole box, including what lies outside the view.
    return {form_->preview()->bitmapView()->mapTo(form_->preview()->bitmapScroller()->viewport(), QPoint(0, 0)),
            form_->preview()->bitmapView()->size()};
}

// The whole picture is stretched over the box: each half keeps its colour.
void TestBitmapView::verifyTwoTone(QRgb left, QRgb right) const
{
    const QImage image = drawn();
    QCOMPARE(image.size(), form_->preview()->bitmapView()->size());
    // The samples lie in the middle of each half, away from the seam, where scaling may blend the
    // colours. In a box of 150 x 100 they are at x = 37 and x = 112, y = 50.
    const int y = image.height() / 2;
    QCOMPARE(image.pixel(image.width() / 4, y), left);
    QCOMPARE(image.pixel(image.width() * 3 / 4, y), right);
}

void TestBitmapView::verifyNopicCentred() const
{
    QCOMPARE(form_->preview()->currentWidget(), form_->preview()->bitmapPage());
    QCOMPARE(form_->preview()->bitmapView()->picture().size(), QSize(32, 32));
    QVERIFY(form_->preview()->bitmapView()->picture() == QImage(QStringLiteral(":/NOPIC")));
    QVERIFY(form_->preview()->bitmapView()->isVisible());
    // Centred in the area of 444 x 459: (444 - 32) / 2 = 206, and (459 - 32) / 2 = 213.5, which
    // drops to 213.
    QCOMPARE(boxInView(), QRect(206, 213, 32, 32));
}

void TestBitmapView::verifyNoBoxOpened()
{
    // Handlers run inside the click, so any box they opened has been answered.
    QVERIFY2(catcher_->boxes().isEmpty(), qPrintable(catcher_->boxes().value(0).text));
}

void TestBitmapView::previewAreaIsPageLessTwenty()
{
    open();
    // The rectangles expected throughout these tests are worked out from this area of 444 x 459.
    // If the window's layout changes, this test fails first and the others need new numbers.
    QCOMPARE(form_->preview()->width() - 20, 444);
    QCOMPARE(form_->preview()->height() - 20, 459);
}

void TestBitmapView::upperCaseExtensionIsShownAsBitmap()
{
    writeTwoTone(QStringLiteral("PHOTO.BMP"), 40, 30);
    writePicture(path(QStringLiteral("other.png")), 4, 4);
    open(QStringLiteral("*.*"));
    // The browser page is in front before the click, so the bitmap page found afterwards was
    // brought up by the click. The mask has to let the PNG in as well as the bitmap.
    QCOMPARE(form_->preview()->currentWidget(), form_->preview()->browserPage());

    QVERIFY(click(QStringLiteral("PHOTO.BMP")));
    QCOMPARE(form_->preview()->currentWidget(), form_->preview()->bitmapPage());
    QCOMPARE(form_->preview()->bitmapView()->picture().size(), QSize(40, 30));
    QCOMPARE(boxInView(), QRect(202, 214, 40, 30));
    verifyTwoTone(kRed, kBlue);
    // Showing the picture must not take the focus from the list, or the arrow keys would stop
    // moving through the files.
    QVERIFY(form_->browser()->fileList()->hasFocus());
}

void TestBitmapView::pictureIsPlacedAndStretched_data()
{
    QTest::addColumn<QSize>("natural");
    QTest::addColumn<int>("across");
    QTest::addColumn<int>("down");
    QTest::addColumn<bool>("pageWidth");
    QTest::addColumn<QRect>("expected");
    QTest::addColumn<bool>("scrolls");

    // Half of 300 x 200 is 150 x 100, placed at (444 - 150) / 2 = 147 and (459 - 100) / 2 = 179.5,
    // cut to 179.
    QTest::newRow("half size, centred") << QSize(300, 200) << 50 << 50 << false << QRect(147, 179, 150, 100) << false;
    // Page width overrides the zoom: the box becomes 444 wide and 200 x 444 / 300 = 296 tall. No
    // room is left to centre it across, and it then starts at 2, not at 0.
    QTest::newRow("half size, page width") << QSize(300, 200) << 50 << 50 << true << QRect(2, 81, 444, 296) << false;
    QTest::newRow("wider and taller than the view")
        << QSize(1000, 500) << 100 << 100 << false << QRect(2, 2, 1000, 500) << true;
    // The height follows the width, 500 x 444 / 1000 = 222, so neither direction needs a scroll
    // bar any more.
    QTest::newRow("page width brings it back") << QSize(1000, 500) << 100 << 100 << true << QRect(2, 118, 444, 222)
                                              << false;
    QTest::newRow("stretched across only") << QSize(300, 200) << 200 << 100 << false << QRect(2, 129, 600, 200)
                                          << true;
}

void TestBitmapView::pictureIsPlacedAndStretched()
{
    QFETCH(QSize, natural);
    QFETCH(int, across);
    QFETCH(int, down);
    QFETCH(bool, pageWidth);
    QFETCH(QRect, expected);
    QFETCH(bool, scrolls);

    writeTwoTone(QStringLiteral("a.bmp"), natural.width(), natural.height());
    open();
    // Zoom and page width are set before the click, because the click draws with whatever the
    // settings hold at that moment.
    setZoom(across, down);
    form_->settings()->pageWidth()->setChecked(pageWidth);
    QVERIFY(click(QStringLiteral("a.bmp")));

    QCOMPARE(form_->preview()->currentWidget(), form_->preview()->bitmapPage());
    QCOMPARE(form_->preview()->bitmapView()->picture().size(), natural);
    QVERIFY(form_->preview()->bitmapView()->isVisible());
    QCOMPARE(boxInView(), expected);
    verifyTwoTone(kRed, kBlue);
    const bool hasRange = form_->preview()->bitmapScroller()->horizontalScrollBar()->maximum() > 0
        || form_->preview()->bitmapScroller()->verticalScrollBar()->maximum() > 0;
    QCOMPARE(hasRange, scrolls);
    // The far edges can be scrolled into view.
    const QWidget* view = form_->preview()->bitmapScroller()->viewport();
    // QRect::right() is the last column inside the box, hence the + 1: a box at 2 that is 1000
    // wide ends at 1002, and the view at full scroll must reach that far.
    QVERIFY(form_->preview()->bitmapScroller()->horizontalScrollBar()->maximum() + view->width()
            >= expected.right() + 1);
    QVERIFY(form_->preview()->bitmapScroller()->verticalScrollBar()->maximum() + view->height()
            >= expected.bottom() + 1);
    verifyNoBoxOpened();
}

void TestBitmapView::headerVariantsStillLoad_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("natural");
    // The height is stored as -20 here, yet the picture must report 20 rows.
    QTest::newRow("rows top down") << bitmapBytes(30, 20, kRed, kBlue, Header::Windows, true) << QSize(30, 20);
    QTest::newRow("OS/2 core header") << bitmapBytes(30, 20, kRed, kBlue, Header::Os2Core) << QSize(30, 20);
    // 31 pixels make 93 bytes a row, padded to 96: the last row's padding may
    // be left off by the writer.
    QTest::newRow("last row unpadded") << bitmapBytes(31, 20, kRed, kBlue).chopped(3) << QSize(31, 20);
}

void TestBitmapView::headerVariantsStillLoad()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, natural);
    write(QStringLiteral("v.bmp"), bytes);
    open();
    QVERIFY(click(QStringLiteral("v.bmp")));
    QCOMPARE(form_->preview()->bitmapView()->picture().size(), natural);
    // A file that could not be decoded would show the no-picture image, and bitmapShown would be
    // signalled for that too, so the click succeeding is not enough.
    QVERIFY(form_->preview()->bitmapView()->picture() != QImage(QStringLiteral(":/NOPIC")));
    verifyTwoTone(kRed, kBlue);
}

void TestBitmapView::damagedBitmapShowsNopic_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("hide");

    const QByteArray good = bitmapBytes(300, 200, kRed, kBlue);
    QTest::newRow("hidden header") << good << true;
    QTest::newRow("truncated to 100 bytes") << good.left(100) << false;
    QTest::newRow("last row missing") << good.chopped(900) << false;
    QTest::newRow("60000 x 60000 header, tiny body") << lyingHeader(60000, 60000) << false;
    // Small enough for the decoder's memory limit, so only the length check
    // keeps it from allocating close to a gigabyte.
    QTest::newRow("15000 x 15000 header, tiny body") << lyingHeader(15000, 15000) << false;
    QTest::newRow("not a bitmap at all") << QByteArray("plain text, no picture here") << false;
    QTest::newRow("OS/2 2.x header, 11585 x 11585 x 32, 94 bytes") << os2HugeHeader() << false;
    QTest::newRow("RLE8 declaring 20000 x 20000 in 70 bytes") << rleHugeHeader() << false;

    QImage png(40, 30, QImage::Format_RGB32);
    png.fill(Qt::green);
    QByteArray pngBytes;
    {
        QBuffer buffer(&pngBytes);
        buffer.open(QIODevice::WriteOnly);
        png.save(&buffer, "PNG");
    }
    QTest::newRow("PNG named .bmp") << pngBytes << false;
}

void TestBitmapView::damagedBitmapShowsNopic()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, hide);
    write(QStringLiteral("bad.bmp"), bytes);
    if (hide)
        QVERIFY(hideOrShowHeader(toFsPath(native(path(QStringLiteral("bad.bmp"))))).ok());
    open();
    QVERIFY(click(QStringLiteral("bad.bmp")));
    verifyNopicCentred();
    verifyNoBoxOpened();
}

// Shown again and again with page width ticked, a file that declares half a
// gigabyte of pixels must cost neither the memory nor the time.
void TestBitmapView::hugeDeclaredSizeCostsNoMemory()
{
    write(QStringLiteral("huge.bmp"), os2HugeHeader());
    open();
    form_->settings()->pageWidth()->setChecked(true);
    resetPeakMemory();
    const qint64 before = peakMemoryKb();
    // A reading of -1 would make the difference below meaningless, so the test stops here if the
    // peak cannot be read.
    QVERIFY(before > 0);
    // The repeats matter: a refused file must stay cheap each time it is clicked, not only on the
    // first try.
    for (int i = 0; i < 3; ++i)
        QVERIFY(click(QStringLiteral("huge.bmp")));
    QVERIFY(form_->preview()->bitmapView()->picture() == QImage(QStringLiteral(":/NOPIC")));
    const qint64 grown = peakMemoryKb() - before;
    // The limit is 64 MB counted in kB. Decoding the picture as declared would add about 524,000
    // kB, so ordinary noise and a real decode are far apart.
    QVERIFY2(grown < 64 * 1024, qPrintable(QStringLiteral("peak memory grew by %1 kB").arg(grown)));
}

// The existence test and the load are two steps: a .bmp replaced by a FIFO in
// between must be refused by the load itself, not waited on.
void TestBitmapView::fifoNamedBmpNeverBlocks()
{
    const QByteArray fifo = native(path(QStringLiteral("pipe.bmp")));
    QCOMPARE(::mkfifo(fifo.constData(), 0644), 0);
    open();
    ::alarm(20); // a blocking open would wait for a writer for ever
    const FileResult<QImage> loaded = readBitmap(fifo);
    ::alarm(0);
    QVERIFY(!loaded);
    QVERIFY(loaded.error().code == make_error_code(FileRefusal::Fifo));
}

void TestBitmapView::aBitmapThatIsNotLoadedSaysWhy_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("code");
    // Tells how to read the code column: true for a FileRefusal value, false for an errno. The
    // same number can occur in both, so the error's category has to match as well.
    QTest::addColumn<bool>("refusal");
    QTest::newRow("missing") << QStringLiteral("gone.bmp") << ENOENT << false;
    QTest::newRow("a folder") << QStringLiteral("folder.bmp") << EISDIR << false;
    QTest::newRow("no bitmap") << QStringLiteral("text.bmp") << static_cast<int>(FileRefusal::NotABitmap) << true;
}

void TestBitmapView::aBitmapThatIsNotLoadedSaysWhy()
{
    QFETCH(QString, name);
    QFETCH(int, code);
    QFETCH(bool, refusal);
    QVERIFY(QDir().mkpath(path(QStringLiteral("folder.bmp"))));
    write(QStringLiteral("text.bmp"), "BM, but no bitmap at all");
    open();
    form_->preview()->bitmapView()->setPicture(QImage(3, 3, QImage::Format_RGB32));

    const FileResult<QImage> loaded = readBitmap(native(path(name)));
    if (loaded)
        form_->preview()->bitmapView()->setPicture(*loaded);

    QVERIFY(!loaded);
    const std::error_code expected = refusal ? make_error_code(static_cast<FileRefusal>(code))
                                             : std::error_code(code, std::generic_category());
    QVERIFY(loaded.error().code == expected);
    QCOMPARE(fromFsPath(loaded.error().path), native(path(name)));
    QCOMPARE(form_->preview()->bitmapView()->picture().size(), QSize(3, 3)); // unchanged
}

// Names that are not UTF-8 are loaded by their own bytes; of two names that
// show alike, each row shows its own file.
void TestBitmapView::nativeNamesAreShown()
{
    const QByteArray folder = native(dir_->path()) + '/';
    // Each file has its own size, so a row that loaded another row's file is caught by the size
    // check.
    const std::pair<QByteArray, QSize> files[] = {
        {"\xcd\xbc\xc6\xac.bmp", QSize(40, 30)},
        {"p\xff.bmp", QSize(50, 20)},
        {"p\xef\xbf\xbd.bmp", QSize(20, 50)},
        {"new\nline.bmp", QSize(24, 24)},
    };
    for (const auto& [name, size] : files)
        writeFileAt(folder + name, bitmapBytes(size.width(), size.height(), kRed, kBlue));
    open();
    for (const auto& [name, size] : files) {
        // The row is found by the name's bytes, since the shown text cannot tell two names that
        // look alike apart.
        const int at = rowOfNative(*form_->browser()->fileList(), name);
        QVERIFY2(at >= 0, name.constData());
        QVERIFY(showsBitmapAfter([&] { return clickRow(*form_->browser()->fileList(), at); }));
        QCOMPARE(form_->preview()->currentWidget(), form_->preview()->bitmapPage());
        QCOMPARE(form_->preview()->bitmapView()->picture().size(), size);
        verifyTwoTone(kRed, kBlue);
    }
}

void TestBitmapView::emptyFileShowsNothingAndKeepsSize()
{
    writeTwoTone(QStringLiteral("a.bmp"), 300, 200);
    write(QStringLiteral("empty.bmp"), {});
    open();
    QVERIFY(click(QStringLiteral("a.bmp")));
    QCOMPARE(boxInView(), QRect(72, 129, 300, 200));

    // An empty file still counts as shown, but with a null picture. That differs from a damaged
    // one, which gets the no-picture image.
    QVERIFY(click(QStringLiteral("empty.bmp")));
    QCOMPARE(form_->preview()->currentWidget(), form_->preview()->bitmapPage());
    QVERIFY(form_->preview()->bitmapView()->picture().isNull());
    QCOMPARE(form_->preview()->bitmapView()->size(), QSize(300, 200));
    // Nothing is drawn: the box shows only what lies behind it.
    const QImage image = drawn();
    // The points at x = 75 and x = 225 lie in the middle of the two halves, where the earlier
    // picture was red and blue. Both must now show one and the same background.
    QVERIFY(image.pixel(75, 100) != kRed);
    QVERIFY(image.pixel(225, 100) != kBlue);
    QCOMPARE(image.pixel(75, 100), image.pixel(225, 100));
    verifyNoBoxOpened();
}

void TestBitmapView::scaleToNothingShowsNoPictureAndNoBox_data()
{
    QTest::addColumn<QSize>("natural");
    QTest::addColumn<QString>("acrossText");
    QTest::addColumn<bool>("pageWidth");
    // A tenth of one pixel comes to no pixels at all. Page width must not bring such a picture
    // back by stretching it.
    QTest::newRow("1x1 at 10%") << QSize(1, 1) << QStringLiteral("10") << false;
    QTest::newRow("1x1 at 10%, page width") << QSize(1, 1) << QStringLiteral("10") << true;
    QTest::newRow("0% typed") << QSize(300, 200) << QStringLiteral("0") << false;
    QTest::newRow("0% typed, page width") << QSize(300, 200) << QStringLiteral("0") << true;
}

void TestBitmapView::scaleToNothingShowsNoPictureAndNoBox()
{
    QFETCH(QSize, natural);
    QFETCH(QString, acrossText);
    QFETCH(bool, pageWidth);
    writeTwoTone(QStringLiteral("big.bmp"), 300, 200);
    writeTwoTone(QStringLiteral("z.bmp"), natural.width(), natural.height());
    open();
    // A picture is shown first, so the hidden box below is the work of the second click and not
    // just the state at the start.
    QVERIFY(click(QStringLiteral("big.bmp")));
    QVERIFY(form_->preview()->bitmapView()->isVisible());

    form_->settings()->keepAspectRatio()->setChecked(false); // the typed text stays as it is
    form_->settings()->horizontalZoom()->setText(acrossText);
    form_->settings()->verticalZoom()->setText(acrossText);
    // The field must hand on the typed value, 0 included; if it were raised to some minimum, the
    // case of 0% would not be tested.
    QCOMPARE(form_->settings()->horizontalZoom()->value(), acrossText.toInt());
    form_->settings()->pageWidth()->setChecked(pageWidth);
    QVERIFY(click(QStringLiteral("z.bmp")));

    QVERIFY(!form_->preview()->bitmapView()->isVisible());
    QCOMPARE(form_->preview()->bitmapScroller()->horizontalScrollBar()->maximum(), 0);
    QCOMPARE(form_->preview()->bitmapScroller()->verticalScrollBar()->maximum(), 0);
    verifyNoBoxOpened();
}

void TestBitmapView::vanishedFileLeavesPreviewAlone()
{
    writeTwoTone(QStringLiteral("a.bmp"), 300, 200);
    writeTwoTone(QStringLiteral("b.bmp"), 100, 100, kGreen, kYellow);
    writeTwoTone(QStringLiteral("c.bmp"), 100, 100, kGreen, kYellow);
    open();
    // Nothing shown yet: the browser page stays.
    QVERIFY(QFile::remove(path(QStringLiteral("c.bmp"))));
    // The list was read before the file was removed, so its row is still there to click.
    // bitmapSettles() then takes the place of waiting for a bitmap that is not due.
    QVERIFY(clickItem(*form_->browser()->fileList(), QStringLiteral("c.bmp")));
    QVERIFY(bitmapSettles(*form_));
    QCOMPARE(form_->preview()->currentWidget(), form_->preview()->browserPage());

    QVERIFY(click(QStringLiteral("a.bmp")));
    // The cache key names the image's data, so an equal key later means that the very same picture
    // is still there, not an equal one loaded again.
    const qint64 shown = form_->preview()->bitmapView()->picture().cacheKey();
    const QRect before = boxInView();
    QVERIFY(QFile::remove(path(QStringLiteral("b.bmp"))));
    QVERIFY(clickItem(*form_->browser()->fileList(), QStringLiteral("b.bmp")));
    QVERIFY(bitmapSettles(*form_));
    QCOMPARE(form_->preview()->currentWidget(), form_->preview()->bitmapPage());
    QCOMPARE(form_->preview()->bitmapView()->picture().cacheKey(), shown);
    QCOMPARE(boxInView(), before);
    verifyTwoTone(kRed, kBlue);
    verifyNoBoxOpened();
}

void TestBitmapView::repaintReusesScaledCopy()
{
    writeTwoTone(QStringLiteral("a.bmp"), 300, 200);
    writeTwoTone(QStringLiteral("b.bmp"), 300, 200, kGreen, kYellow);
    open();
    setZoom(50, 50);
    QVERIFY(click(QStringLiteral("a.bmp")));
    verifyTwoTone(kRed, kBlue);
    // This refers to the box's own copy, so its key is stored as a number before the box draws
    // again. The later checks ask for the copy anew.
    const QImage& cache = form_->preview()->bitmapView()->cachedScaledCopy();
    QCOMPARE(cache.size(), QSize(150, 100));
    const qint64 firstKey = cache.cacheKey();
    // repaint() draws at once, without waiting for the event loop. The unchanged key then shows
    // that the scaled copy was used again.
    form_->preview()->bitmapView()->repaint();
    verifyTwoTone(kRed, kBlue);
    QCOMPARE(form_->preview()->bitmapView()->cachedScaledCopy().cacheKey(), firstKey);

    // A new picture of the same size must not be drawn from the old copy.
    QVERIFY(click(QStringLiteral("b.bmp")));
    verifyTwoTone(kGreen, kYellow);
    QVERIFY(form_->preview()->bitmapView()->cachedScaledCopy().cacheKey() != firstKey);
}

void TestBitmapView::clickOnCurrentItemRedrawsWithCurrentZoom()
{
    writeTwoTone(QStringLiteral("a.bmp"), 300, 200);
    open();
    QVERIFY(click(QStringLiteral("a.bmp")));
    QCOMPARE(boxInView(), QRect(72, 129, 300, 200));

    // The fields alone do not redraw.
    form_->settings()->horizontalZoom()->setValue(50);
    // Only the horizontal field was set; the vertical one followed because the aspect ratio is
    // still being kept.
    QCOMPARE(form_->settings()->verticalZoom()->value(), 50);
    // Gives a redraw that was merely queued the chance to run. Without it the box would look
    // unchanged even if the field had asked for one.
    QCoreApplication::processEvents();
    QCOMPARE(boxInView(), QRect(72, 129, 300, 200));
    // Unticked so that the step to 51 alters the vertical field alone and the two zooms differ.
    form_->settings()->keepAspectRatio()->setChecked(false);
    QTest::mouseClick(form_->settings()->verticalZoom()->upButton(), Qt::LeftButton);
    QCOMPARE(form_->settings()->verticalZoom()->value(), 51);
    QCoreApplication::processEvents();
    QCOMPARE(boxInView(), QRect(72, 129, 300, 200));

    QVERIFY(click(QStringLiteral("a.bmp")));
    // At 50% across and 51% down the box is 150 x 102, and its top is (459 - 102) / 2 = 178.5, cut
    // to 178.
    QCOMPARE(boxInView(), QRect(147, 178, 150, 102));
    verifyTwoTone(kRed, kBlue);
}

void TestBitmapView::pageWidthBoxRedrawsBothWays()
{
    writeTwoTone(QStringLiteral("a.bmp"), 300, 200);
    open();
    setZoom(50, 50);
    QVERIFY(click(QStringLiteral("a.bmp")));
    QCOMPARE(boxInView(), QRect(147, 179, 150, 100));

    // Ticking this box redraws by itself, unlike the zoom fields. The action returns true in any
    // case, so the outcome rests on the bitmapShown signal alone.
    QVERIFY(showsBitmapAfter([&] {
        QTest::mouseClick(form_->settings()->pageWidth(), Qt::LeftButton);
        return true;
    }));
    QVERIFY(form_->settings()->pageWidth()->isChecked());
    QCOMPARE(boxInView(), QRect(2, 81, 444, 296));
    verifyTwoTone(kRed, kBlue);

    QVERIFY(showsBitmapAfter([&] {
        QTest::mouseClick(form_->settings()->pageWidth(), Qt::LeftButton);
        return true;
    }));
    QVERIFY(!form_->settings()->pageWidth()->isChecked());
    QCOMPARE(boxInView(), QRect(147, 179, 150, 100));
    verifyNoBoxOpened();
}

void TestBitmapView::padlockBatchEndRedraws()
{
    writeTwoTone(QStringLiteral("a.bmp"), 300, 200);
    open();
    QVERIFY(click(QStringLiteral("a.bmp"))); // also selects it
    // The padlock works on the selected rows, so without this selection the batch would have
    // nothing to do and the waits below would fail.
    QVERIFY(form_->browser()->fileList()->isSelected(row(QStringLiteral("a.bmp"))));

    const auto padlock = [this] {
        form_->settings()->padlockButton()->click();
        return true;
    };
    // The first click scrambles the header, and the redraw at the end of the batch finds no valid
    // bitmap. The second click swaps the same bytes back, and the picture returns at its old
    // place.
    QVERIFY(showsBitmapAfter(padlock));
    verifyNopicCentred();

    QVERIFY(showsBitmapAfter(padlock));
    QCOMPARE(form_->preview()->bitmapView()->picture().size(), QSize(300, 200));
    QCOMPARE(boxInView(), QRect(72, 129, 300, 200));
    verifyTwoTone(kRed, kBlue);
    verifyNoBoxOpened();
}

// A batch that ends early has still hidden the files before the one it
// stopped at: the preview shows the current one as it now is, not the plain
// picture it showed before, and the box says what stopped the batch.
void TestBitmapView::padlockBatchEndingEarlyWarnsAndRedraws()
{
    writeTwoTone(QStringLiteral("a.bmp"), 300, 200);
    writeTwoTone(QStringLiteral("b.bmp"), 100, 100, kGreen, kYellow);
    open();
    QVERIFY(click(QStringLiteral("a.bmp")));
    verifyTwoTone(kRed, kBlue);
    const QByteArray before = readFile(path(QStringLiteral("a.bmp")));
    selectRows(*form_, {row(QStringLiteral("a.bmp")), row(QStringLiteral("b.bmp"))}, row(QStringLiteral("a.bmp")));
    QVERIFY(QFile::remove(path(QStringLiteral("b.bmp"))));

    QVERIFY(showsBitmapAfter([this] {
        form_->settings()->padlockButton()->click();
        return true;
    }));
    QTRY_COMPARE(catcher_->boxes().size(), 1);
    QCOMPARE(catcher_->boxes().at(0).title, QStringLiteral("Vexilo"));
    QVERIFY2(catcher_->boxes().at(0).text.startsWith(QStringLiteral("无法处理文件：")),
             qPrintable(catcher_->boxes().at(0).text));
    QVERIFY(readFile(path(QStringLiteral("a.bmp"))) != before);
    verifyNopicCentred();
}

// The list answers its keys (the row moves and is drawn) while a bitmap of
// forty million rows decodes: the bitmap is decoded off the window's thread,
// and one the user has moved past never shows.
void TestBitmapView::keysAreAnsweredWhileALargeBitmapDecodes()
{
    writeTwoTone(QStringLiteral("a.bmp"), 40, 30);
    writeTallBitmap(path(QStringLiteral("b.bmp")));
    writeTwoTone(QStringLiteral("c.bmp"), 30, 20, kGreen, kYellow);
    open();
    QVERIFY(click(QStringLiteral("a.bmp")));
    FileListBox* list = form_->browser()->fileList();
    for (const QString& name : {QStringLiteral("b.bmp"), QStringLiteral("c.bmp")}) {
        QElapsedTimer clock;
        clock.start();
        QTest::keyClick(list, Qt::Key_Down);
        QCoreApplication::processEvents(); // the list drawn with its new row
        const qint64 answered = clock.elapsed();
        QCOMPARE(list->currentItem(), row(name));
        QVERIFY2(answered < 100, qPrintable(QStringLiteral("the key to %1 took %2 ms").arg(name).arg(answered)));
        // Meanwhile the page shows no earlier bitmap.
        QVERIFY(!form_->previewSession()->waitsForBitmap() || !form_->preview()->bitmapView()->isVisible());
    }
    QTRY_VERIFY(!form_->previewSession()->waitsForBitmap()
                && form_->preview()->bitmapView()->picture().size() == QSize(30, 20));
    QCOMPARE(boxInView(), QRect(207, 219, 30, 20));
    verifyTwoTone(kGreen, kYellow);
    // The tall one, decoded meanwhile or stopped, never replaces it.
    QTest::qWait(300);
    QCOMPARE(form_->preview()->bitmapView()->picture().size(), QSize(30, 20));
    verifyNoBoxOpened();
}

// Once the bitmap below has been read ahead, Down shows it with the key,
// however long its decode took.
void TestBitmapView::theNextBitmapIsReadAheadAndShownAtOnce()
{
    writeTwoTone(QStringLiteral("a.bmp"), 30, 20);
    writeTallBitmap(path(QStringLiteral("b.bmp")));
    open();
    QSignalSpy readAhead(form_->previewSession()->loader(), &PagePictureLoader::readAheadDone);
    QVERIFY(click(QStringLiteral("a.bmp")));
    QVERIFY(readAhead.wait(20000));

    QTest::keyClick(form_->browser()->fileList(), Qt::Key_Down);
    QVERIFY(!form_->previewSession()->waitsForBitmap());
    QCOMPARE(form_->preview()->bitmapView()->picture().size(), QSize(1, 40'000'000));
    QVERIFY(form_->preview()->bitmapView()->isVisible());
}

// A bitmap shown before is shown again from memory only while its file is
// the same: rewritten with the same size and header, it is read afresh.
void TestBitmapView::aKeptBitmapIsShownOnlyWhileItsFileIsUnchanged()
{
    writeTwoTone(QStringLiteral("a.bmp"), 300, 200);
    writeTwoTone(QStringLiteral("b.bmp"), 100, 100, kGreen, kYellow);
    open();
    QVERIFY(click(QStringLiteral("a.bmp")));
    QVERIFY(click(QStringLiteral("b.bmp")));
    // Back on a.bmp with its file untouched, where a copy kept from the first click may serve.
    // This also checks that it was not mixed up with b.bmp.
    QVERIFY(click(QStringLiteral("a.bmp")));
    verifyTwoTone(kRed, kBlue);

    QVERIFY(click(QStringLiteral("b.bmp")));
    // The file is rewritten while b.bmp is in front. The new halves are yellow and green, the
    // reverse of b.bmp, so neither the old a.bmp nor b.bmp could be taken for it.
    writeTwoTone(QStringLiteral("a.bmp"), 300, 200, kYellow, kGreen);
    QVERIFY(click(QStringLiteral("a.bmp")));
    verifyTwoTone(kYellow, kGreen);
}

// Generates a main() with Qt's own application object. The accessibility test writes its main() by
// hand because it needs the program's Application class.
QTEST_MAIN(TestBitmapView)
#include "test_bitmap_view.moc"
