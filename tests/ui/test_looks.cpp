// How the window is drawn: list rows at their designed heights and clicked at
// their designed places, the embossed title text, the title bar's sunken
// edge, and a Chinese face that stays legible at 12 pixels.
#include "ui/app/application.h"
#include "ui/controls/interface_font.h"
#include "ui/window/main_window.h"
#include "ui/listing/directory_list_box.h"
#include "ui/listing/file_list_box.h"
#include "core/listing/native_path.h"
#include "core/hiding/batch.h"
#include "core/hiding/header_swap.h"
#include "support/ink.h"
#include "support/ui_support.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QSet>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QToolButton>
#include <QToolTip>

using namespace vexilo;
using namespace vexilo::test;

namespace {

// Row n covers the 12 pixels from y = n * 12 on, so row 3 runs from 36 to 47. The clicks and the
// strips cut from grabbed images below are computed from this number, not asked of the list, so a
// list with another row height fails.
constexpr int kFileRow = 12;
constexpr int kFolderRow = 16;
// Set in the environment of the child process that the last test starts. While it is set, init()
// builds no window and that test takes its child branch.
const char* const kFallbackCase = "VEXILO_TEST_FONT_FALLBACK";
// Compared with what QFontInfo reports, which is the face really used and not the one asked for.
const QString kBitmapSong = QStringLiteral("WenQuanYi Bitmap Song");

} // namespace

// Qt Test calls init() before and cleanup() after each test function, and again for each data row,
// so a test may change palettes, selection or files without touching the next one. Many tests grab
// a widget as an image and look for pixels of chosen colours in strips worked out from the row
// constants. The last test runs in two processes, this one and a child with other fonts.
class TestLooks : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void listRowsHaveTheDesignedHeights();
    void clickAtADesignedRowSelectsThatRow_data();
    void clickAtADesignedRowSelectsThatRow();
    void shiftAndCtrlClicksAtDesignedRowsExtendTheSelection();
    void clickAtADesignedFolderRowMakesItCurrent_data();
    void clickAtADesignedFolderRowMakesItCurrent();
    void fileNamesAreDrawnWholeInTheirRows();
    void folderNamesAreDrawnWholeInTheirRows();
    void fileNamesStayInsideTheirRows();
    void padlockStaysInsideItsRow();
    void folderIconsAndNamesStayInsideTheirRows();

    void disabledTitleLabelsAreEmbossed_data();
    void disabledTitleLabelsAreEmbossed();
    void enabledTitleLabelIsBlueWithoutEmboss();
    void titleBarHasATwoToneSunkenEdge_data();
    void titleBarHasATwoToneSunkenEdge();

    void captionsUseTheBitmapSongFace();
    void captionTextHasNoSmearedPixels();
    void boxesAndHintsUseTheSameFace();
    void faceFallsBackInOrderWhenTheBitmapSongIsMissing();

private:
    QString path(const QString& name) const { return dir_->filePath(name); }
    void hideFile(const QString& name);

    // Declared before the window, so it is destroyed after it should cleanup() not have run. In
    // the child process both pointers stay null.
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<MainWindow> form_;
};

void TestLooks::init()
{
    // The child looks at fonts alone, so it needs neither folder nor window. cleanup() still runs
    // there, and resetting null pointers does nothing.
    if (qEnvironmentVariableIsSet(kFallbackCase))
        return;
    dir_ = std::make_unique<QTemporaryDir>();
    // A failed check in init() makes Qt Test skip the test function, so no test goes on without
    // its folder.
    QVERIFY(dir_->isValid());
    // Tall ink in every name: a dense ideograph and Latin descenders.
    for (int i = 0; i < 20; ++i)
        writePicture(path(QStringLiteral("删%1 jpg.png").arg(i, 2, 10, QLatin1Char('0'))), 4, 4);
    // With 20 pictures and 8 subfolders both lists have enough entries for the highest rows the
    // tests touch: 14 in the file list and 7 in the folder list.
    for (int i = 0; i < 8; ++i)
        QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("夹%1 gy").arg(i)));
    form_ = makeForm(dir_->path());
}

void TestLooks::cleanup()
{
    // The window goes first, so the folder it shows is not deleted under it.
    form_.reset();
    dir_.reset();
}

void TestLooks::hideFile(const QString& name)
{
    // A failed QVERIFY leaves this helper only. The failure is recorded, but the calling test runs
    // on to its next check.
    QVERIFY(hideOrShowHeader(toFsPath(native(path(name)))).ok());
}

void TestLooks::listRowsHaveTheDesignedHeights()
{
    FileListBox* files = form_->browser()->fileList();
    QCOMPARE(files->count(), 20);
    // The whole rectangle is compared, so a row must also start at x = 0 and span the viewport.
    // Row 14 must cover y 168 to 179.
    for (int row = 0; row < 15; ++row)
        QCOMPARE(files->visualRect(files->model()->index(row, 0)), QRect(0, row * kFileRow, files->viewport()->width(), kFileRow));
    // 15 whole rows fit in the designed list, not 11.
    QCOMPARE(files->indexAt(QPoint(5, 15 * kFileRow - 1)).row(), 14);

    DirectoryListBox* folders = form_->browser()->folderList();
    // Checked first because item() returns null for a row that does not exist, and the loop below
    // passes its result on.
    QVERIFY(folders->count() >= 9);
    // Tops 16 pixels apart leave neither gap nor overlap to build up down the list: row 7 must
    // start at 112.
    for (int row = 0; row < 8; ++row)
        QCOMPARE(folders->visualItemRect(folders->item(row)).top(), row * kFolderRow);
    QCOMPARE(folders->visualItemRect(folders->item(0)).height(), kFolderRow);
}

void TestLooks::clickAtADesignedRowSelectsThatRow_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("offset"); // pixels below the row's top
    // The high rows expose a small error in height, since it adds up. With rows of 13 pixels, y =
    // 168, the top of row 14, would hit row 12.
    for (const int row : {0, 1, 7, 14}) {
        // The first, a middle and the last pixel of the row: 0, 6 and 11. The two outer ones catch
        // a boundary that is off by one.
        for (const int offset : {0, kFileRow / 2, kFileRow - 1})
            QTest::addRow("row %d, +%d", row, offset) << row << offset;
    }
}

void TestLooks::clickAtADesignedRowSelectsThatRow()
{
    QFETCH(int, row);
    QFETCH(int, offset);
    FileListBox* files = form_->browser()->fileList();
    // Rows are laid out in the viewport's coordinates, so the click goes there and not to the
    // list's frame. Row 7 with offset 11 is clicked at y = 95.
    QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, QPoint(40, row * kFileRow + offset));
    QCOMPARE(files->currentItem(), row);
    // The current row and the selection are separate states in Qt, so both are checked. A plain
    // click must leave exactly this one row selected.
    QCOMPARE(files->selectedItemIndexes(), QList<int>{row});
}

void TestLooks::shiftAndCtrlClicksAtDesignedRowsExtendTheSelection()
{
    FileListBox* files = form_->browser()->fileList();
    // The last pixel of the row, so row 2 is clicked at y = 35. One pixel further down belongs to
    // row 3.
    const auto at = [](int row) { return QPoint(40, row * kFileRow + kFileRow - 1); };
    QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, at(2));
    // The plain click on row 2 set the anchor, and Shift selects from there to row 9, both ends
    // included.
    QTest::mouseClick(files->viewport(), Qt::LeftButton, Qt::ShiftModifier, at(9));
    QCOMPARE(files->selectedItemIndexes(), (QList<int>{2, 3, 4, 5, 6, 7, 8, 9}));
    // Ctrl toggles one row and keeps the others: row 5 drops out here, then row 13 is added
    // through its first pixel, y = 156.
    QTest::mouseClick(files->viewport(), Qt::LeftButton, Qt::ControlModifier, at(5));
    QTest::mouseClick(files->viewport(), Qt::LeftButton, Qt::ControlModifier, QPoint(40, 13 * kFileRow));
    QCOMPARE(files->selectedItemIndexes(), (QList<int>{2, 3, 4, 6, 7, 8, 9, 13}));
    // The current row follows the last click, even when that click only added to a selection.
    QCOMPARE(files->currentItem(), 13);
}

void TestLooks::clickAtADesignedFolderRowMakesItCurrent_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("offset");
    for (const int row : {0, 3, 7}) {
        // The first and last pixel of the row: for row 7 these are y = 112 and y = 127.
        for (const int offset : {0, kFolderRow - 1})
            QTest::addRow("row %d, +%d", row, offset) << row << offset;
    }
}

void TestLooks::clickAtADesignedFolderRowMakesItCurrent()
{
    QFETCH(int, row);
    QFETCH(int, offset);
    DirectoryListBox* folders = form_->browser()->folderList();
    // Taken before the click, to compare with the folder open afterwards.
    const QByteArray shown = folders->directory();
    QTest::mouseClick(folders->viewport(), Qt::LeftButton, {}, QPoint(60, row * kFolderRow + offset));
    QCOMPARE(folders->currentRow(), row);
    // A single click only chooses; the folder stays.
    QCOMPARE(folders->directory(), shown);
}

// Each name's ink matches the same name drawn with room to spare: nothing of
// it was cut off at the row's edges.
void TestLooks::fileNamesAreDrawnWholeInTheirRows()
{
    FileListBox* files = form_->browser()->fileList();
    // A selected row would be drawn in the highlight colours, and its name could not be compared
    // as plain ink.
    files->selectionModel()->clear();
    const QImage image = grabbed(files->viewport());
    for (int row = 0; row < 15; ++row) {
        // Only this row's 12 pixels are searched. A name that lost its top or bottom at the row's
        // edge has less ink than the reference and differs from it.
        const QImage shown = inkIn(image, QRect(0, row * kFileRow, image.width(), kFileRow));
        QVERIFY2(shown == inkOfText(files->font(), files->item(row)), qPrintable(files->item(row)));
    }
}

void TestLooks::folderNamesAreDrawnWholeInTheirRows()
{
    DirectoryListBox* folders = form_->browser()->folderList();
    // Row -1 means no current item, so no folder row is drawn highlighted.
    folders->setCurrentRow(-1);
    const QImage image = grabbed(folders->viewport());
    for (int row = 3; row < 8; ++row) {
        // The first 20 pixels are left out to keep the folder's icon from counting as ink of the
        // name.
        const QRect text = folders->visualItemRect(folders->item(row)).adjusted(20, 0, 0, 0);
        QCOMPARE(text.height(), kFolderRow);
        const QImage shown = inkIn(image, text);
        // Spaces around the name are dropped from the reference, so that indentation in the item's
        // text does not enter the comparison.
        QVERIFY2(shown == inkOfText(folders->font(), folders->item(row)->text().trimmed()),
                 qPrintable(folders->item(row)->text()));
    }
}

// With one row selected, text of its neighbours that spilled over would show
// as dark pixels on its highlight, and its own spilled text as highlighted
// text on the neighbours.
void TestLooks::fileNamesStayInsideTheirRows()
{
    FileListBox* files = form_->browser()->fileList();
    // The four colours are far apart, so a pixel's colour tells which row's text it belongs to:
    // black for unselected names, red for the selected one. The highlight must not count as ink,
    // or the check for dark pixels in the selected row would fail without any spill.
    QPalette colours = files->palette();
    colours.setColor(QPalette::Base, QColor(255, 255, 224));
    colours.setColor(QPalette::Text, Qt::black);
    colours.setColor(QPalette::Highlight, QColor(0, 0, 160));
    colours.setColor(QPalette::HighlightedText, QColor(255, 0, 0));
    files->setPalette(colours);
    const auto dark = isInk;
    // The limits leave room for smoothed edges but shut out the other colours: the pale base has
    // green 255 and the highlight has red 0.
    const auto red = [](const QColor& c) { return c.red() > 150 && c.green() < 110 && c.blue() < 110; };

    // Both rows have a neighbour above and below. For row 6 the three strips are y 60 to 71, 72 to
    // 83 and 84 to 95.
    for (const int selected : {1, 6}) {
        selectRows(*form_, {selected});
        const QImage image = grabbed(files->viewport());
        const QRect row(0, selected * kFileRow, image.width(), kFileRow);
        const QRect above = row.translated(0, -kFileRow);
        const QRect below = row.translated(0, kFileRow);
        // These three checks show that all three names are really drawn. Without them the checks
        // for stray pixels would also pass on an empty list.
        QVERIFY(!pixelsWhere(image, row, red).isEmpty());
        QVERIFY(!pixelsWhere(image, above, dark).isEmpty());
        QVERIFY(!pixelsWhere(image, below, dark).isEmpty());
        QVERIFY2(pixelsWhere(image, row, dark).isEmpty(), "a neighbour's name reaches into the selected row");
        QVERIFY2(pixelsWhere(image, above, red).isEmpty(), "the selected name reaches into the row above");
        QVERIFY2(pixelsWhere(image, below, red).isEmpty(), "the selected name reaches into the row below");
    }
}

void TestLooks::padlockStaysInsideItsRow()
{
    // The two-digit numbers make the order of names the order of numbers, so this file is row 3 of
    // the list.
    hideFile(QStringLiteral("删03 jpg.png"));
    FileListBox* files = form_->browser()->fileList();
    // The file changed on disk after the window had read the folder, so the list has to read it
    // again.
    files->reread();
    files->setCurrentItem(3);
    const QColor base(255, 255, 224);
    QPalette colours = files->palette();
    colours.setColor(QPalette::Base, base);
    files->setPalette(colours);

    const QImage image = grabbed(files->viewport());
    // The mark sits at the right end, where no name of this folder reaches.
    const QRect markColumn(image.width() - 16, 0, 16, image.height());
    // Whatever differs from the base colour counts as part of the mark, so the padlock's own
    // colours need not be known here.
    const QList<QPoint> ink = pixelsWhere(image, markColumn, [&](const QColor& c) { return c != base; });
    QVERIFY(!ink.isEmpty());
    // The bounds are taken over the full height of the column, so ink beside another row would
    // stretch them beyond row 3, which is y 36 to 47, and fail the check.
    const QRect mark = boundsOf(ink);
    QVERIFY2(QRect(0, 3 * kFileRow, image.width(), kFileRow).contains(mark),
             qPrintable(QStringLiteral("padlock drawn at y %1..%2").arg(mark.top()).arg(mark.bottom())));
    QVERIFY(mark.height() >= 8); // a padlock, not a stray pixel
}

void TestLooks::folderIconsAndNamesStayInsideTheirRows()
{
    DirectoryListBox* folders = form_->browser()->folderList();
    QPalette colours = folders->palette();
    // Magenta and pure green are chosen so that neither the highlight nor its text can be mistaken
    // for the base or for each other.
    colours.setColor(QPalette::Base, QColor(255, 255, 224));
    colours.setColor(QPalette::Highlight, QColor(255, 0, 255));
    colours.setColor(QPalette::HighlightedText, QColor(0, 255, 0));
    folders->setPalette(colours);
    const int selected = 4; // a subfolder between two others
    // The row below the selected one is examined too, so there must be at least six rows.
    QVERIFY(folders->count() > selected + 1);
    folders->setCurrentRow(selected);
    // Makes sure the list has not scrolled: the strips below take row 4 to start at y = 64.
    QCOMPARE(folders->visualItemRect(folders->item(selected)).top(), selected * kFolderRow);
    const QImage image = grabbed(folders->viewport());
    const QRect row(0, selected * kFolderRow, image.width(), kFolderRow);
    const auto base = [](const QColor& c) { return c == QColor(255, 255, 224); };
    const auto highlightedText = [](const QColor& c) { return c.green() > 200 && c.red() < 80 && c.blue() < 80; };
    // The whole row is highlight, icon and name; nothing of the row outside it.
    QVERIFY(pixelsWhere(image, row, base).isEmpty());
    // Shows that the name is drawn, so that finding no such pixels in the neighbouring rows means
    // something.
    QVERIFY(!pixelsWhere(image, row, highlightedText).isEmpty());
    QVERIFY(pixelsWhere(image, row.translated(0, -kFolderRow), highlightedText).isEmpty());
    QVERIFY(pixelsWhere(image, row.translated(0, kFolderRow), highlightedText).isEmpty());
}

void TestLooks::disabledTitleLabelsAreEmbossed_data()
{
    QTest::addColumn<QString>("label");
    QTest::newRow("Label1") << QStringLiteral("Label1");
    QTest::newRow("Label2") << QStringLiteral("Label2");
}

void TestLooks::disabledTitleLabelsAreEmbossed()
{
    QFETCH(QString, label);
    // The label name picks the widget: Label1 is the product title, and the other row gets the
    // studio title.
    QLabel* title
        = label == QStringLiteral("Label1") ? form_->titleBar()->productTitle() : form_->titleBar()->studioTitle();
    // The emboss belongs to the disabled look, and the window must come up with both titles
    // disabled.
    QVERIFY(!title->isEnabled());
    const QImage image = grabbed(title);
    // Exact grey and exact white take in just the solid parts of the strokes. Less white is asked
    // for than grey, because the text covers part of the white copy.
    const auto shadow = [](const QColor& c) { return c == QColor(128, 128, 128); };
    const auto white = [](const QColor& c) { return c == QColor(255, 255, 255); };
    const QList<QPoint> text = pixelsWhere(image, image.rect(), shadow);
    const QList<QPoint> highlight = pixelsWhere(image, image.rect(), white);
    QVERIFY(text.size() > 20);
    QVERIFY(highlight.size() > 10);
    // The white copy lies one pixel down and right of the grey text: every
    // white pixel has grey text up and to the left of it (nearly grey where
    // the edge of a smoothed stroke lets a little white through).
    const auto greyText = [](const QColor& c) {
        // 150 is what grey 128 becomes with about a sixth of white mixed in.
        return c.red() >= 120 && c.red() <= 150 && c.red() == c.green() && c.green() == c.blue();
    };
    // A white pixel at 10,5 needs grey at 9,4. White that comes from anything but the shifted copy
    // would lack that partner.
    for (const QPoint& p : highlight) {
        QVERIFY2(greyText(image.pixelColor(p - QPoint(1, 1))),
                 qPrintable(QStringLiteral("white at %1,%2 is no shadow of text").arg(p.x()).arg(p.y())));
    }
    // And it lies beneath: where the copy falls on the text, the text shows.
    bool hidden = false;
    // One grey pixel with grey at its lower right is enough: the white copy of the first falls on
    // the second and must not show there.
    for (const QPoint& p : text)
        hidden = hidden || greyText(image.pixelColor(p + QPoint(1, 1)));
    QVERIFY(hidden);
    // Not blue while disabled.
    QVERIFY(pixelsWhere(image, image.rect(), [](const QColor& c) { return c.blue() > 200 && c.red() < 100; }).isEmpty());
}

void TestLooks::enabledTitleLabelIsBlueWithoutEmboss()
{
    // Enabling is the only change to the label, so its colours must come from its enabled state.
    form_->titleBar()->productTitle()->setEnabled(true);
    const QImage image = grabbed(form_->titleBar()->productTitle());
    // Pure blue must be there, while a single white or mid-grey pixel would mean that a part of
    // the embossed look is left.
    QVERIFY(pixelsWhere(image, image.rect(), [](const QColor& c) { return c == QColor(0, 0, 255); }).size() > 20);
    QVERIFY(pixelsWhere(image, image.rect(), [](const QColor& c) { return c == QColor(255, 255, 255); }).isEmpty());
    QVERIFY(pixelsWhere(image, image.rect(), [](const QColor& c) { return c == QColor(128, 128, 128); }).isEmpty());
}

void TestLooks::titleBarHasATwoToneSunkenEdge_data()
{
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QColor>("colour");
    // The edge is two pixels wide, with the dark pair at the top and left and the light pair at
    // the bottom and right. Points are in the title bar's own coordinates; at 695 by 34 its last
    // pixels are x = 694 and y = 33.
    const QColor shadow(128, 128, 128), dark(64, 64, 64), white(255, 255, 255), light(212, 208, 200);
    const QColor green(192, 220, 192);
    QTest::newRow("top outside") << QPoint(140, 0) << shadow;
    QTest::newRow("top inside") << QPoint(140, 1) << dark;
    QTest::newRow("left outside") << QPoint(0, 17) << shadow;
    QTest::newRow("left inside") << QPoint(1, 17) << dark;
    QTest::newRow("bottom outside") << QPoint(140, 33) << white;
    QTest::newRow("bottom inside") << QPoint(140, 32) << light;
    QTest::newRow("right outside") << QPoint(694, 17) << white;
    QTest::newRow("right inside") << QPoint(693, 17) << light;
    // A second point far along the top and the bottom line shows that the line does not stop
    // halfway.
    QTest::newRow("top far right") << QPoint(600, 0) << shadow;
    QTest::newRow("bottom far left") << QPoint(3, 33) << white;
    // y = 2 and y = 31 lie just inside the edge, so the face colour there limits it to two pixels.
    QTest::newRow("face") << QPoint(140, 2) << green;
    QTest::newRow("face at the bottom") << QPoint(140, 31) << green;
}

void TestLooks::titleBarHasATwoToneSunkenEdge()
{
    QFETCH(QPoint, at);
    QFETCH(QColor, colour);
    // Measured in the window, as it is shown.
    const QImage image = grabbed(form_.get());
    // The table's points belong to the title bar, while the image shows the whole window, so
    // mapTo() converts them.
    QCOMPARE(image.pixelColor(form_->titleBar()->mapTo(form_.get(), at)), colour);
}

void TestLooks::captionsUseTheBitmapSongFace()
{
    // Tested first, so that a machine without the font gets this message and not a mismatch of
    // families.
    QVERIFY2(QFontDatabase::families().contains(kBitmapSong), "xfonts-wqy is not installed (scripts/setup.sh)");
    for (QWidget* control :
         std::initializer_list<QWidget*>{form_.get(), form_->settings()->confirmDeletion(),
                                          form_->settings()->horizontalZoomLabel(), form_->browser()->fileList()}) {
        const QFontInfo info(control->font());
        QCOMPARE(info.family(), kBitmapSong);
        QCOMPARE(info.pixelSize(), 12);
    }
    QCOMPARE(QFontInfo(form_->titleBar()->studioTitle()->font()).family(), kBitmapSong);
    QCOMPARE(QFontInfo(form_->titleBar()->studioTitle()->font()).pixelSize(), 16);
}

// Smeared text is drawn in many shades; text that is clear at this height has
// two colours, paper and ink.
void TestLooks::captionTextHasNoSmearedPixels()
{
    for (QCheckBox* box :
         {form_->settings()->confirmDeletion(), form_->settings()->keepAspectRatio(), form_->settings()->pageWidth()}) {
        QStyleOptionButton option;
        option.initFrom(box);
        // Just the area beside the tick box is examined, since the shades of the box itself would
        // count as extra colours. The option carries the widget's size and state, from which the
        // style works out that area.
        const QRect caption = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
        const QImage image = grabbed(box).copy(caption);
        QSet<QRgb> colours;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                colours.insert(image.pixel(x, y));
        }
        // One colour would mean that no text was drawn, three or more that its edges were
        // smoothed.
        QVERIFY2(colours.size() == 2, qPrintable(box->text() + QStringLiteral(": %1 colours").arg(colours.size())));
        const QColor ink = box->palette().color(QPalette::WindowText);
        QVERIFY(colours.contains(ink.rgb()));
        QVERIFY(pixelsWhere(image, image.rect(), [&](const QColor& c) { return c == ink; }).size() > 60);
    }
}

void TestLooks::boxesAndHintsUseTheSameFace()
{
    QCOMPARE(QFontInfo(QApplication::font()).family(), kBitmapSong);
    // Qt keeps the tooltip font apart from the application font, so setting one does not settle
    // the other.
    QCOMPARE(QFontInfo(QToolTip::font()).family(), kBitmapSong);

    // Gives the delete button a file to ask about.
    form_->browser()->fileList()->selectionModel()->select(form_->browser()->fileList()->model()->index(0, 0),
                                                           QItemSelectionModel::Select);
    QString family;
    int pixels = 0;
    // click() below does not return while the modal question is open. The lambda is therefore
    // queued first and runs inside the box's own event loop.
    QTimer::singleShot(0, this, [&] {
        QTRY_VERIFY(qobject_cast<QMessageBox*>(QApplication::activeModalWidget()));
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        for (QLabel* text : box->findChildren<QLabel*>()) {
            // A message box has a label for its icon as well, so the right one is found by its
            // text.
            if (text->text() == box->text()) {
                family = QFontInfo(text->font()).family();
                pixels = QFontInfo(text->font()).pixelSize();
            }
        }
        // Turns the question down and closes the box, which lets click() return.
        box->reject();
    });
    form_->settings()->deleteButton()->click(); // the delete question
    // If the lambda found no label, the family is still empty and this fails.
    QCOMPARE(family, kBitmapSong);
    QCOMPARE(pixels, 12);
}

// Without the bitmap face the next face of the list is used, and it has the
// characters. Run in a child whose font configuration lacks the bitmap fonts.
void TestLooks::faceFallsBackInOrderWhenTheBitmapSongIsMissing()
{
    // This branch is the child's. The parent below starts the same executable again with this
    // function's name.
    if (qEnvironmentVariableIsSet(kFallbackCase)) {
        const QStringList installed = QFontDatabase::families();
        // Proves that the reduced font configuration took effect; otherwise the rest would test
        // nothing.
        QVERIFY(!installed.contains(kBitmapSong));
        const QFont font = songFont(12);
        QString expected;
        // The first installed family in the font's own order is the one that must be used, even
        // when later ones are installed too.
        for (const QString& family : font.families()) {
            if (installed.contains(family)) {
                expected = family;
                break;
            }
        }
        QVERIFY2(!expected.isEmpty(), "no Chinese face of the list is installed");
        QCOMPARE(QFontInfo(font).family(), expected);
        // The right family name is not enough, so the face must also have a glyph for a Chinese
        // character.
        QVERIFY(QFontMetrics(font).inFont(QChar(u'删')));
        // The parent searches the child's output for this line.
        qInfo("fell back to %s", qPrintable(expected));
        return;
    }
    // Holds the configuration and its font cache, and stays alive until the child has finished.
    // The separate cache directory leaves the user's own cache alone.
    QTemporaryDir config;
    QVERIFY(config.isValid());
    // Only the outline faces; the bitmap fonts live under /usr/share/fonts/X11.
    writeFile(config.filePath(QStringLiteral("fonts.conf")),
              QStringLiteral("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
                             "<dir>/usr/share/fonts/truetype</dir>\n<dir>/usr/share/fonts/opentype</dir>\n"
                             "<cachedir>%1</cachedir>\n</fontconfig>\n")
                  .arg(config.filePath(QStringLiteral("cache")))
                  .toUtf8());
    // Starts from the full environment, so that the child keeps the display and library settings
    // this process runs with.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kFallbackCase), QStringLiteral("1"));
    // Fontconfig reads this variable when it is first used in a process. The test needs a new
    // process because this one has already loaded its fonts.
    env.insert(QStringLiteral("FONTCONFIG_FILE"), config.filePath(QStringLiteral("fonts.conf")));
    QProcess child;
    child.setProcessEnvironment(env);
    // Joins both output streams, so the qInfo line is found whichever stream it is written to.
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("faceFallsBackInOrderWhenTheBitmapSongIsMissing")});
    QVERIFY(child.waitForFinished(120000));
    const QString output = QString::fromLocal8Bit(child.readAll());
    // A crash shows in the exit status, a failed check in the exit code, which is 0 when all tests
    // passed.
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, qPrintable(output));
    QVERIFY2(output.contains(QStringLiteral("fell back to WenQuanYi Zen Hei")), qPrintable(output));
}

int main(int argc, char** argv)
{
    // Fonts and widgets need the application object, so it is made before the test object and
    // destroyed after it.
    Application app(argc, argv);
    TestLooks test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_looks.moc"
