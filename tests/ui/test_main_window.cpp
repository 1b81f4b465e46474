// The main window: its stored design, title bar and error display.
#include "ui/app/application.h"
#include "ui/app/handler_guard.h"
#include "ui/window/main_window.h"
#include "ui/controls/spin_edit.h"
#include "ui/listing/directory_list_box.h"
#include "ui/listing/drive_combo_box.h"
#include "ui/listing/file_list_box.h"
#include "ui/listing/filter_combo_box.h"
#include "ui/app/io_error.h"
#include "ui/preview/picture_box.h"
#include "ui/preview/scroll_box.h"
#include "ui/preview/browser_view.h"
#include "support/ui_support.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QMap>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <cerrno>
#include <stdexcept>
#include <variant>

using namespace vexilo;
using namespace vexilo::test;

// Each test gets a new window from init() on the same folder, which holds one picture. Most tests
// reach controls through the window's accessors and compare them with values of the stored design.
// Tests that expect or rule out message boxes put a ModalCatcher in place first and read its list
// afterwards.
class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void windowIsFramelessAtStoredSize();
    void controlsSitWhereTheDesignPutsThem_data();
    void controlsSitWhereTheDesignPutsThem();
    void captionsHintsAndStartingValues();
    void fontsNameChineseFacesWithFallbacks();
    void browserPageShowsFirstAndIsBlank();
    void tabOrderFollowsTheDesign();
    void designTableTracesEachHandlerToItsRole();
    void focusStartsInTheBrowser();
    void maximiseGrowsClientAreasAndRestoreReturns();
    void closeButtonClosesWithoutQuestion();
    void titleLabelsLetPressesThroughToTheTitleBar();
    void errorLeavingAHandlerShowsOneBoxAndWindowStaysUsable();
    void errorBoxAppliesTheFullStopRule_data();
    void errorBoxAppliesTheFullStopRule();
    void desktopMatchesTheWindowToItsEntry();

private:
    // Shared by all tests of the run and declared before the window, so it is destroyed after it.
    // init() writes the same picture again each time.
    QTemporaryDir dir_;
    std::unique_ptr<MainWindow> form_;
};

void TestMainWindow::init()
{
    QVERIFY(dir_.isValid());
    writePicture(dir_.filePath(QStringLiteral("a.png")), 4, 4);
    form_ = makeForm(dir_.path());
}

void TestMainWindow::cleanup()
{
    // Tests leave the window closed, maximised or with another folder open, so none of them hands
    // it on.
    form_.reset();
}

void TestMainWindow::windowIsFramelessAtStoredSize()
{
    QVERIFY(form_->windowFlags().testFlag(Qt::FramelessWindowHint));
    QCOMPARE(form_->size(), QSize(695, 513));
    // The available area leaves out panels and docks, so the window is centred in what they leave
    // free.
    const QRect screen = form_->screen()->availableGeometry();
    // One pixel of tolerance covers the rounding of an odd width. On a screen 1920 wide, whose
    // centre is 959, the 695 pixel window may start at 612 or 613, giving centre 959 or 960.
    QVERIFY(qAbs(form_->frameGeometry().center().x() - screen.center().x()) <= 1);
    QVERIFY(qAbs(form_->frameGeometry().center().y() - screen.center().y()) <= 1);
    QCOMPARE(form_->windowTitle(), QStringLiteral("Vexilo - 免费软件 - Vexilo 工作室 (vexilo.example.org)"));
    QCOMPARE(QApplication::applicationName(), QStringLiteral("Vexilo"));
}

void TestMainWindow::controlsSitWhereTheDesignPutsThem_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QRect>("expected");
    // The control's name is also the name of the data row, so a failure says which control is out
    // of place.
    const auto row = [](const char* name, int x, int y, int w, int h) {
        QTest::newRow(name) << QString::fromLatin1(name) << QRect(x, y, w, h);
    };
    // Rectangles are relative to each control's parent, not to the window: SpeedButton7 is at 38,0
    // inside Panel11, which is at 563,2 inside Panel3.
    row("Panel3", 0, 0, 695, 34);
    row("Label1", 4, 7, 112, 16);
    row("Label2", 171, 8, 336, 16);
    row("Panel11", 563, 2, 126, 26);
    row("SpeedButton7", 38, 0, 25, 25);
    row("SpeedButton8", 66, 0, 25, 25);
    row("SpeedButton9", 95, 0, 25, 25);
    // The three main areas tile the window: 34 + 479 gives its height of 513, and 231 + 464 its
    // width of 695.
    row("Panel1", 0, 34, 231, 479);
    row("Panel2", 1, 1, 229, 96);
    row("Label5", 12, 7, 60, 12);
    row("Label6", 12, 29, 60, 12);
    row("SpinEdit3", 97, 2, 66, 21);
    row("SpinEdit4", 97, 26, 66, 21);
    row("CheckBox2", 9, 51, 83, 17);
    row("CheckBox1", 97, 52, 71, 17);
    row("CheckBox3", 7, 70, 97, 17);
    row("SpeedButton1", 189, 4, 25, 26);
    row("SpeedButton2", 188, 34, 25, 25);
    row("SpeedButton3", 187, 64, 25, 25);
    row("Memo1", 320, 32, 89, 57);
    row("GroupBox1", 1, 97, 229, 381);
    // The parts of the group box follow each other without gaps: 14 + 145 = 159, 159 + 194 = 353,
    // 353 + 26 = 379, which leaves 2 pixels of its 381.
    row("DirectoryListBox1", 2, 14, 225, 145);
    row("ListBox1", 2, 159, 225, 194);
    row("Panel4", 2, 353, 225, 26);
    row("DriveComboBox1", 6, 3, 59, 18);
    row("FilterComboBox1", 69, 3, 154, 20);
    row("PageControl1", 231, 34, 464, 479);
    // The page is 8 pixels narrower and 10 lower than the page control, 464 by 479. The test of
    // the maximised window relies on the same two margins.
    row("wb2", 0, 0, 456, 469);
    // Client-docked in its page, so it fills the page as the browser does.
    row("ScrollBox1", 0, 0, 456, 469);
    row("Image1", 32, 24, 105, 105);
}

void TestMainWindow::controlsSitWhereTheDesignPutsThem()
{
    QFETCH(QString, control);
    QFETCH(QRect, expected);
    // Joins the names of the design to the accessors of the window. A control added to the table
    // above needs its entry here as well.
    const QMap<QString, QWidget*> controls{
        {"Panel3", form_->titleBar()},
        {"Label1", form_->titleBar()->productTitle()},
        {"Label2", form_->titleBar()->studioTitle()},
        {"Panel11", form_->titleBar()->windowButtons()},
        {"SpeedButton7", form_->titleBar()->minimiseButton()},
        {"SpeedButton8", form_->titleBar()->maximiseButton()},
        {"SpeedButton9", form_->titleBar()->closeButton()},
        {"Panel1", form_->leftSide()},
        {"Panel2", form_->settings()},
        {"Label5", form_->settings()->horizontalZoomLabel()},
        {"Label6", form_->settings()->verticalZoomLabel()},
        {"SpinEdit3", form_->settings()->horizontalZoom()},
        {"SpinEdit4", form_->settings()->verticalZoom()},
        {"CheckBox2", form_->settings()->keepAspectRatio()},
        {"CheckBox1", form_->settings()->pageWidth()},
        {"CheckBox3", form_->settings()->confirmDeletion()},
        {"SpeedButton1", form_->settings()->padlockButton()},
        {"SpeedButton2", form_->settings()->openFolderButton()},
        {"SpeedButton3", form_->settings()->deleteButton()},
        {"Memo1", form_->settings()->hiddenDesignText()},
        {"GroupBox1", form_->browser()},
        {"DirectoryListBox1", form_->browser()->folderList()},
        {"ListBox1", form_->browser()->fileList()},
        {"Panel4", form_->browser()->pickers()},
        {"DriveComboBox1", form_->browser()->drivePicker()},
        {"FilterComboBox1", form_->browser()->filterPicker()},
        {"PageControl1", form_->preview()},
        {"wb2", form_->preview()->browserView()},
        {"ScrollBox1", form_->preview()->bitmapScroller()},
        {"Image1", form_->preview()->bitmapView()},
    };
    // Reading a missing key from a const map gives a null pointer, which the next line would
    // dereference.
    QVERIFY(controls.contains(control));
    // Hidden controls keep their geometry, so Memo1 is compared like the visible ones.
    QCOMPARE(controls[control]->geometry(), expected);
}

void TestMainWindow::captionsHintsAndStartingValues()
{
    QCOMPARE(form_->titleBar()->productTitle()->text(), QStringLiteral("Vexilov2.0"));
    QVERIFY(form_->titleBar()->studioTitle()->text().contains(QStringLiteral("vexilo.example.org")));
    QVERIFY(!form_->titleBar()->productTitle()->isEnabled());
    QVERIFY(!form_->titleBar()->studioTitle()->isEnabled());
    QCOMPARE(form_->settings()->horizontalZoomLabel()->text(), QStringLiteral("横向缩放%:"));
    QCOMPARE(form_->settings()->verticalZoomLabel()->text(), QStringLiteral("纵向缩放%:"));
    QCOMPARE(form_->settings()->keepAspectRatio()->text(), QStringLiteral("保持纵横比"));
    QCOMPARE(form_->settings()->pageWidth()->text(), QStringLiteral("页面宽度"));
    QCOMPARE(form_->settings()->confirmDeletion()->text(), QStringLiteral("删除时提示"));
    QVERIFY(form_->settings()->keepAspectRatio()->isChecked());
    QVERIFY(!form_->settings()->pageWidth()->isChecked());
    QVERIFY(form_->settings()->confirmDeletion()->isChecked());
    QCOMPARE(form_->titleBar()->minimiseButton()->toolTip(), QStringLiteral("最小化"));
    QCOMPARE(form_->titleBar()->maximiseButton()->toolTip(), QStringLiteral("窗口最大化/还原"));
    QCOMPARE(form_->titleBar()->closeButton()->toolTip(), QStringLiteral("退出程序"));
    // The command buttons' hints name their keys (test_keyboard).
    QVERIFY(form_->settings()->padlockButton()->toolTip().startsWith(QStringLiteral("加密/解密")));
    for (QToolButton* button :
         {form_->settings()->padlockButton(), form_->settings()->openFolderButton(), form_->settings()->deleteButton(),
          form_->titleBar()->minimiseButton(), form_->titleBar()->maximiseButton(), form_->titleBar()->closeButton()}) {
        QVERIFY(button->autoRaise());
        // A button may carry text, as long as its style shows nothing but the icon.
        QVERIFY(button->text().isEmpty() || button->toolButtonStyle() == Qt::ToolButtonIconOnly);
        QVERIFY(!button->icon().isNull());
        QCOMPARE(button->iconSize(), QSize(16, 16));
    }
    // The zoom fields start at 100 and accept 10 to 900, the same for both directions.
    for (SpinEdit* edit : {form_->settings()->horizontalZoom(), form_->settings()->verticalZoom()}) {
        QCOMPARE(edit->text(), QStringLiteral("100"));
        QCOMPARE(edit->minimum(), 10);
        QCOMPARE(edit->maximum(), 900);
    }
    // The memo stays part of the design but must never be seen at the start; its text and place
    // are still held to the stored values.
    QVERIFY(form_->settings()->hiddenDesignText()->isHidden());
    QCOMPARE(form_->settings()->hiddenDesignText()->toPlainText(), QStringLiteral("Memo1"));
    // The list starts on a mask of its own: it has *.jpeg and no *.bmp, so it is not the set named
    // in the first picker entry, although that entry is current.
    QCOMPARE(form_->browser()->fileList()->mask(), QStringLiteral("*.jpg;*.jpeg;*.gif;*.png"));
    QCOMPARE(form_->browser()->filterPicker()->count(), 3);
    QCOMPARE(form_->browser()->filterPicker()->itemText(0),
             QStringLiteral("Internet图象文件(*.jpg;*.gif;*.png;*.bmp)"));
    QCOMPARE(form_->browser()->filterPicker()->itemText(1), QStringLiteral("Windows图像文件(*.bmp)"));
    QCOMPARE(form_->browser()->filterPicker()->itemText(2), QStringLiteral("所有文件"));
    QCOMPARE(form_->browser()->filterPicker()->currentIndex(), 0);
    QCOMPARE(form_->titleBar()->palette().color(QPalette::Window), QColor(192, 220, 192));
}

void TestMainWindow::fontsNameChineseFacesWithFallbacks()
{
    // families() gives the names asked for, in order, so this holds whether or not the face is
    // installed. value(0) yields an empty string for an empty list, which simply fails the
    // comparison.
    QCOMPARE(form_->font().families().value(0), QStringLiteral("宋体"));
    QCOMPARE(form_->font().pixelSize(), 12);
    QCOMPARE(form_->titleBar()->font().pixelSize(), 16);
    QCOMPARE(form_->titleBar()->productTitle()->font().families().value(0), QStringLiteral("黑体"));
    // A face that is installed must be among the fallbacks, or Chinese shows as boxes.
    QVERIFY(QFontMetrics(form_->font()).inFont(QChar(u'缩')));
}

void TestMainWindow::browserPageShowsFirstAndIsBlank()
{
    // Of the two pages, the one with the browser must be on top before any file is chosen.
    QCOMPARE(form_->preview()->currentWidget(), form_->preview()->browserPage());
    QCOMPARE(form_->preview()->count(), 2);
    QCOMPARE(form_->preview()->browserView()->url(), QUrl(QStringLiteral("about:blank")));
    // Blank and white, without the browser engine: it comes with the first page.
    QVERIFY(!form_->preview()->browserView()->hasEngine());
    const QImage shown = form_->preview()->browserView()->grab().toImage();
    QVERIFY(!shown.isNull());
    // The centre and a point one pixel in from two opposite corners stand for the whole area.
    for (const QPoint at : {QPoint(1, 1), shown.rect().center(), QPoint(shown.width() - 2, shown.height() - 2)})
        QCOMPARE(shown.pixelColor(at), QColor(Qt::white));
}

// The first tab stop is the page control, whose only stop is the browser.
void TestMainWindow::focusStartsInTheBrowser()
{
    // Without an engine there is no inner widget yet, so the view itself must hold the focus.
    QVERIFY(!form_->preview()->browserView()->hasEngine());
    // The window system activates a new window some time after it is shown, so the focus is waited
    // for.
    QTRY_COMPARE(QApplication::focusWidget(), form_->preview()->browserView());
    // Once the engine is made, its view holds the focus for it.
    QSignalSpy loaded(form_->preview()->browserView(), &BrowserView::loadFinished);
    form_->preview()->browserView()->showOwnPage(QStringLiteral("<p>x</p>"), QUrl());
    // The wait is long because this first page also starts the engine.
    QVERIFY(loaded.wait(20000));
    QWidget* inner = form_->preview()->browserView();
    // focusProxy() gives just the next widget in line, so the chain is followed to its end, the
    // widget that really receives the keys.
    while (inner->focusProxy())
        inner = inner->focusProxy();
    // Without a proxy the loop would stop at the view itself, and the last comparison would no
    // longer prove that the focus had moved on.
    QVERIFY(inner != form_->preview()->browserView());
    QTRY_COMPARE(QApplication::focusWidget(), inner);
}

// The design's wiring, source control and handler: each handler has its row,
// on the control whose event it handled, with the function that does its job
// now (the compiler checks that function exists); no other row has either.
void TestMainWindow::designTableTracesEachHandlerToItsRole()
{
    // The names are matched as they stand, and the numbers need not agree: SpeedButton1 is wired
    // to SpeedButton4Click.
    const QMap<QString, QString> wiring{
        {"Form1", "FormCreate"},           {"Panel3", "Panel3MouseDown"},     {"SpeedButton7", "SpeedButton7Click"},
        {"SpeedButton8", "SpeedButton8Click"}, {"SpeedButton9", "SpeedButton9Click"}, {"ListBox1", "ListBox1Click"},
        {"SpeedButton1", "SpeedButton4Click"}, {"SpeedButton2", "SpeedButton2Click"}, {"SpeedButton3", "SpeedButton3Click"},
        {"SpinEdit3", "SpinEdit3Change"},  {"SpinEdit4", "SpinEdit4Change"},  {"CheckBox2", "CheckBox2Click"},
        {"CheckBox1", "CheckBox1Click"},
    };
    QMap<QString, QString> traced;
    for (const MainWindow::DesignRow& row : form_->designTable()) {
        // Ties the row's name to its control, so a row that points at the wrong widget fails here.
        QCOMPARE(row.control->objectName(), QLatin1String(row.name));
        // A row has both a handler name and a role, or neither. std::monostate is the empty choice
        // of the role.
        QVERIFY2((row.handler != nullptr) == !std::holds_alternative<std::monostate>(row.role), row.name);
        if (row.handler)
            traced.insert(QLatin1String(row.name), QLatin1String(row.handler));
    }
    // Comparing whole maps catches both directions: a handler without a row and a row with a
    // handler the design lacks.
    QCOMPARE(traced, wiring);
}

void TestMainWindow::tabOrderFollowsTheDesign()
{
    // For the zoom fields the stop is the edit line inside the control, not the control around it.
    const QList<QWidget*> expected{form_->browser()->folderList(),
                                    form_->browser()->fileList(),
                                    form_->browser()->drivePicker(),
                                    form_->browser()->filterPicker(),
                                    form_->settings()->horizontalZoom()->editor(),
                                    form_->settings()->verticalZoom()->editor(),
                                    form_->settings()->keepAspectRatio()};
    const auto chainFollowsDesign = [&] {
        // Compares neighbours, so seven controls give six steps. What comes before the first and
        // after the last is not checked.
        for (qsizetype i = 0; i + 1 < expected.size(); ++i) {
            QWidget* next = expected[i]->nextInFocusChain();
            // Qt's chain also contains labels, panels and hidden widgets. Tab passes over those,
            // so they are skipped before the comparison.
            while (next && (next->focusPolicy() == Qt::NoFocus || !next->isVisibleTo(form_.get())))
                next = next->nextInFocusChain();
            if (next != expected[i + 1])
                return false;
        }
        return true;
    };
    QVERIFY(chainFollowsDesign());
    // Also once the browser has made its engine and the engine its inner widget.
    form_->preview()->browserView()->showOwnPage(QStringLiteral("<p>x</p>"), QUrl());
    // The chain may change twice, once when the engine's view becomes the proxy and once when that
    // view gets its own inner widget. Both must have happened before the order is looked at again.
    QTRY_VERIFY_WITH_TIMEOUT(form_->preview()->browserView()->focusProxy()
                                 && form_->preview()->browserView()->focusProxy()->focusProxy(),
                             20000);
    QTRY_VERIFY(chainFollowsDesign());
    // The retry above ends at the first moment the order is right. The pause and second look catch
    // a change that arrives later.
    QTest::qWait(200);
    QVERIFY(chainFollowsDesign());
}

void TestMainWindow::maximiseGrowsClientAreasAndRestoreReturns()
{
    // Kept to check that restoring gives back the place as well as the size.
    const QRect normal = form_->geometry();
    form_->titleBar()->maximiseButton()->click();
    // The window manager handles the request later, so the state is waited for.
    QTRY_VERIFY(form_->isMaximized());
    // The maximised state can be reported before the new size arrives, and the sizes below make
    // sense only after it. Growth in one direction is enough.
    QTRY_VERIFY(form_->width() > 695 || form_->height() > 513);
    // The left side keeps its width of 231 and the title bar its height of 34, so the preview
    // takes up all the growth.
    QCOMPARE(form_->preview()->width(), form_->width() - 231);
    QCOMPARE(form_->preview()->height(), form_->height() - 34);
    QCOMPARE(form_->titleBar()->width(), form_->width());
    // The file list takes all the height that its fixed neighbours leave. At the design size this
    // gives 381 - 14 - 2 - 145 - 26 = 194.
    QCOMPARE(form_->browser()->fileList()->height(), form_->browser()->height() - 14 - 2 - 145 - 26);
    // The window buttons keep 6 pixels to the right edge: at the design width 695 - 6 - 126 = 563,
    // their stored place.
    QCOMPARE(form_->titleBar()->windowButtons()->x(), form_->width() - 6 - 126);
    QCOMPARE(form_->preview()->browserView()->size(), form_->preview()->size() - QSize(8, 10));

    form_->titleBar()->maximiseButton()->click();
    QTRY_VERIFY(!form_->isMaximized());
    // Waited for, since the old size comes back after the state has changed.
    QTRY_COMPARE(form_->geometry(), normal);
    QCOMPARE(form_->preview()->geometry(), QRect(231, 34, 464, 479));
}

void TestMainWindow::closeButtonClosesWithoutQuestion()
{
    // In place before the click, so that a question would be caught and not block the test.
    ModalCatcher catcher;
    form_->titleBar()->closeButton()->click();
    QVERIFY(!form_->isVisible());
    QVERIFY(catcher.boxes().isEmpty());
}

void TestMainWindow::titleLabelsLetPressesThroughToTheTitleBar()
{
    // A press on the title text is a press on the title bar; the buttons are not.
    const QPoint onLabel2 = form_->titleBar()->studioTitle()->geometry().center();
    // childAt() passes over widgets that are transparent for the mouse, so null means that the bar
    // itself receives the press.
    QCOMPARE(form_->titleBar()->childAt(onLabel2), nullptr);
    QVERIFY(form_->titleBar()->productTitle()->testAttribute(Qt::WA_TransparentForMouseEvents));
    // The counterpart: over the buttons there must be a child that takes the press.
    QCOMPARE(form_->titleBar()->childAt(form_->titleBar()->windowButtons()->geometry().center()) != nullptr, true);
    // A right press does nothing and raises no error.
    ModalCatcher catcher;
    QTest::mousePress(form_->titleBar(), Qt::RightButton, {}, onLabel2);
    QTest::mouseRelease(form_->titleBar(), Qt::RightButton, {}, onLabel2);
    QVERIFY(catcher.boxes().isEmpty());
}

void TestMainWindow::errorLeavingAHandlerShowsOneBoxAndWindowStaysUsable()
{
    ModalCatcher catcher;
    // The folder vanishes while shown: choosing a filter re-reads it and fails.
    QTemporaryDir gone;
    writePicture(gone.filePath(QStringLiteral("x.png")), 2, 2);
    // The count of 1 on the next line shows that the folder was read while it still existed, so
    // the later error comes from its removal.
    form_->browser()->folderList()->setDirectory(native(gone.path()));
    QCOMPARE(form_->browser()->fileList()->count(), 1);
    QVERIFY(gone.remove());
    form_->browser()->filterPicker()->setCurrentIndex(2);
    // setCurrentIndex() does not emit activated(), which Qt sends when the user picks an entry.
    // The signal is therefore sent by hand.
    emit form_->browser()->filterPicker()->activated(2);

    QTRY_COMPARE(catcher.boxes().size(), 1);
    // The comparisons below need the one box there is, which the check above has made sure of.
    const CaughtBox box = catcher.boxes().front();
    QCOMPARE(box.title, QStringLiteral("Vexilo"));
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    // The path, then the reason in the window's language.
    QCOMPARE(box.text, gone.path() + QStringLiteral("：文件或文件夹不存在."));

    // The next action works normally.
    form_->browser()->folderList()->setDirectory(native(dir_.path()));
    QCOMPARE(form_->browser()->fileList()->count(), 1);
    QCOMPARE(form_->browser()->fileList()->item(0), QStringLiteral("a.png"));
    QCOMPARE(catcher.boxes().size(), 1);
}

void TestMainWindow::errorBoxAppliesTheFullStopRule_data()
{
    // The last character decides. Letters, digits, the question mark and Chinese characters get a
    // full stop; the full stop itself, a closing bracket, an exclamation mark and a blank do not.
    // In character codes the second group ends at the full stop, 0x2E, and the first lies above
    // it.
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("letter") << "Disk full" << "Disk full.";
    QTest::newRow("digit") << "error 5" << "error 5.";
    QTest::newRow("question") << "what?" << "what?.";
    QTest::newRow("chinese") << "无法读取" << "无法读取.";
    QTest::newRow("full stop") << "done." << "done.";
    QTest::newRow("bracket") << "x (y)" << "x (y)";
    QTest::newRow("exclamation") << "no!" << "no!";
    QTest::newRow("blank") << "x " << "x ";
}

void TestMainWindow::errorBoxAppliesTheFullStopRule()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    ModalCatcher catcher;
    // what() carries bytes, so the text is put in the local encoding, and the "chinese" row needs
    // a locale that has those characters.
    runHandler([&] { throw std::runtime_error(message.toLocal8Bit().toStdString()); });
    // Checked at once, without waiting: the box must have been shown and closed by the time
    // runHandler() returns, and the exception must not get past it.
    QCOMPARE(catcher.boxes().size(), 1);
    QCOMPARE(catcher.boxes().front().text, shown);
}

// Docks and overviews match a window to its desktop entry: under X11 by the
// window's class, which Qt's xcb plugin takes from the application name
// (packaging_window_matches_entry reads it from a running window), and on
// Wayland by the app id, which Qt's Wayland plugin takes from the desktop
// file name.
void TestMainWindow::desktopMatchesTheWindowToItsEntry()
{
    // The path of the entry is compiled in, so the test reads that file wherever it is started
    // from.
    QFile entry(QStringLiteral(VEXILO_DESKTOP_ENTRY));
    QVERIFY2(entry.open(QIODevice::ReadOnly | QIODevice::Text), VEXILO_DESKTOP_ENTRY);
    // Stays empty when the entry has no such line, and the comparison with the application name
    // then fails. If there are several, the last one counts.
    QString startupClass;
    for (const QByteArray& line : entry.readAll().split('\n'))
        if (line.startsWith("StartupWMClass="))
            startupClass = QString::fromUtf8(line.mid(int(qstrlen("StartupWMClass="))));
    QCOMPARE(startupClass, QCoreApplication::applicationName());
    // Qt holds the desktop file name without its suffix, so the suffix is added before comparing
    // it with the name of the file.
    QCOMPARE(QGuiApplication::desktopFileName() + QStringLiteral(".desktop"), QFileInfo(entry).fileName());
}

int main(int argc, char** argv)
{
    // Made first because the window, the screen and the application name all depend on it, and
    // destroyed after the test object.
    Application app(argc, argv);
    TestMainWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_main_window.moc"
