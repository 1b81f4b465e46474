// What a screen reader finds in the window. Walked in-process through Qt's
// accessibility interfaces, the objects its AT-SPI bridge puts on the bus:
// every control that can be used has a Chinese name and a role.
#include "picture/page_picture_loader.h"
#include "support/ui_support.h"
#include "ui/app/application.h"
#include "ui/controls/spin_edit.h"
#include "ui/listing/directory_list_box.h"
#include "ui/listing/drive_combo_box.h"
#include "ui/listing/file_list_box.h"
#include "ui/listing/filter_combo_box.h"
#include "ui/preview/browser_view.h"
#include "ui/preview/picture_box.h"
#include "ui/preview/picture_page.h"
#include "ui/preview/scroll_box.h"
#include "ui/window/main_window.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QBuffer>
#include <QTest>
#include <QToolButton>

using namespace vexilo;
using namespace vexilo::test;

namespace {

// Walks the main window's accessibility tree and collects one record for each visible widget, then
// checks those a person can use. One window, built once over a temporary folder, serves every row,
// so each row switches the preview to the page it wants before walking. The first test judges
// whatever the walk finds and would notice a new unnamed control. The second asks listed widgets
// directly and compares exact names and roles. As slots run in declaration order, the second
// normally sees the window as the browser row left it.
struct Control {
    QWidget* widget;
    QString name;
    QAccessible::Role role;
    QString label; // the name of what labels it, as screen readers speak it
};

// Joins the names of all labels with a space, so labels "A" and "B" give "A B". A control without
// a label relation gives an empty string.
QString labelOf(QAccessibleInterface* control)
{
    QStringList labels;
    for (const auto& [other, relation] : control->relations(QAccessible::Label))
        labels << other->text(QAccessible::Name);
    return labels.join(u' ');
}

// One character in the range is enough: "缩放%" passes, while "100%" and an empty string fail.
bool hasChinese(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF; });
}

// The interfaces of widgets, depth first, as a screen reader walks them;
// list rows and page content are the files' own words and are left out.
void walk(QAccessibleInterface* parent, QList<Control>& found)
{
    // A skipped child takes its whole subtree with it, since the walk goes down only into children
    // it records. The parent itself is never recorded.
    for (int i = 0; i < parent->childCount(); ++i) {
        QAccessibleInterface* child = parent->child(i);
        if (!child || !child->isValid())
            continue;
        auto* widget = qobject_cast<QWidget*>(child->object());
        // An interface may report a widget as its object without being that widget's own
        // interface; the comparison drops such parts so that no widget is listed twice through
        // them. The invisible test keeps hidden pages out, which is why the tests must bring a
        // page to the front first.
        if (!widget || QAccessible::queryAccessibleInterface(widget) != child || child->state().invisible)
            continue;
        found.push_back({widget, child->text(QAccessible::Name), child->role(), labelOf(child)});
        walk(child, found);
    }
}

// What a person can use: what takes focus or a click, and what shows the
// folder or the picture.
bool usable(const Control& control)
{
    static const QList<QAccessible::Role> shows{QAccessible::List, QAccessible::ComboBox, QAccessible::Graphic,
                                                QAccessible::Document, QAccessible::SpinBox, QAccessible::TitleBar,
                                                QAccessible::EditableText};
    // Any one of the three grounds suffices. A plain text label that takes no focus meets none of
    // them, so it is walked but not checked.
    return control.widget->focusPolicy() != Qt::NoFocus || qobject_cast<QAbstractButton*>(control.widget)
        || shows.contains(control.role);
}

} // namespace

class TestAccessibility : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void everyUsableControlHasAChineseNameAndARole_data();
    void everyUsableControlHasAChineseNameAndARole();
    void controlsAreNamedAndRoled_data();
    void controlsAreNamedAndRoled();

private:
    QList<Control> walkWindow() const;

    // Declared before the window, so it is destroyed after it: the folder outlives the window that
    // lists it.
    QTemporaryDir dir_;
    std::unique_ptr<MainWindow> form_;
};

void TestAccessibility::initTestCase()
{
    // The picture is written before the window opens, so the file list has a row from the start.
    writePicture(dir_.filePath(QStringLiteral("a.bmp")), 4, 4);
    form_ = makeForm(dir_.path());
    // Turns accessibility on by hand, as no screen reader is attached to do it during the test.
    QAccessible::setActive(true);
}

void TestAccessibility::cleanupTestCase()
{
    // The window is destroyed here, while the application object in main still exists, as widgets
    // require.
    form_.reset();
}

// Lists the window's descendants, not the window itself. Without an interface for the window the
// list is empty, which the caller's count check turns into a failure.
QList<Control> TestAccessibility::walkWindow() const
{
    QList<Control> found;
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(form_.get());
    if (window)
        walk(window, found);
    return found;
}

void TestAccessibility::everyUsableControlHasAChineseNameAndARole_data()
{
    QTest::addColumn<QString>("page");
    QTest::newRow("bitmap page") << "picture";
    QTest::newRow("picture page drawn by the program, scrolling") << "drawn";
    // Last: the engine, once started, stays.
    QTest::newRow("browser page, engine started") << "browser";
}

void TestAccessibility::everyUsableControlHasAChineseNameAndARole()
{
    QFETCH(QString, page);
    if (page == u"browser") {
        // The spy is set up before the call that may start the engine, so a signal sent during
        // that call is not missed.
        QSignalSpy created(form_->preview()->browserView(), &BrowserView::engineCreated);
        form_->preview()->browserView()->showOwnPage(QStringLiteral("<p>文字</p>"), QUrl());
        // The view is tested before waiting because wait() looks only for a further signal; had
        // the engine already started, it would run out its minute and fail.
        QVERIFY(form_->preview()->browserView()->view() || created.wait(60000));
        form_->preview()->setCurrentWidget(form_->preview()->browserPage());
    } else if (page == u"drawn") {
        QImage large(1200, 900, QImage::Format_RGB32);
        large.fill(Qt::darkGreen);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        large.save(&buffer, "PNG");
        QSignalSpy drawn(form_->preview()->browserView(), &BrowserView::pictureShown);
        // The page is made current before the decode below reads the view's size and pixel ratio.
        form_->preview()->setCurrentWidget(form_->preview()->browserPage());
        BrowserView* view = form_->preview()->browserView();
        view->showPicture(decodePagePicture(PagePictureSource::inMemory(png), view->size(), view->devicePixelRatioF(), {}),
                          {});
        // A picture shown within the call has already been recorded by the spy, so waiting is
        // needed only when the spy is empty.
        QVERIFY(!drawn.isEmpty() || drawn.wait(20000));
        // Makes sure the page really scrolls; without the bar this row would not cover the
        // scrolling state.
        QVERIFY(form_->preview()->browserView()->picturePage()->pageLayout().verticalBar);
    } else {
        // Any page value other than the two above lands here, "picture" included.
        form_->preview()->setCurrentWidget(form_->preview()->bitmapPage());
    }

    const QList<Control> found = walkWindow();
    // Faults are gathered rather than failing at the first, so one run names every control at
    // fault.
    QStringList faults;
    int checked = 0;
    for (const Control& control : found) {
        if (!usable(control))
            continue;
        ++checked;
        const QString what = QStringLiteral("%1 (%2)").arg(control.widget->metaObject()->className(),
                                                            control.widget->objectName());
        // Either source will do: a combo box may have its current text as its name and be
        // described only by its label.
        if (!hasChinese(control.name) && !hasChinese(control.label))
            faults << what + QStringLiteral(": name \"%1\"").arg(control.name);
        // Client is the role Qt gives a plain widget that sets none, so it counts as missing.
        if (control.role == QAccessible::NoRole || control.role == QAccessible::Client)
            faults << what + QStringLiteral(": no role of its own (%1)").arg(int(control.role));
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    // The walk reached the whole window: the six glyph buttons, both lists,
    // both pickers, the percentages, the check boxes and the preview.
    QVERIFY2(checked >= 18, qPrintable(QString::number(checked)));
}

void TestAccessibility::controlsAreNamedAndRoled_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("role");

    QTest::newRow("padlock") << "SpeedButton1" << "加密/解密" << int(QAccessible::Button);
    QTest::newRow("open folder") << "SpeedButton2" << "打开文件夹" << int(QAccessible::Button);
    QTest::newRow("delete") << "SpeedButton3" << "删除文件" << int(QAccessible::Button);
    QTest::newRow("minimise") << "SpeedButton7" << "最小化" << int(QAccessible::Button);
    QTest::newRow("maximise") << "SpeedButton8" << "窗口最大化/还原" << int(QAccessible::Button);
    QTest::newRow("close") << "SpeedButton9" << "退出程序" << int(QAccessible::Button);
    QTest::newRow("folder list") << "DirectoryListBox1" << "文件夹列表" << int(QAccessible::List);
    QTest::newRow("file list") << "ListBox1" << "文件列表" << int(QAccessible::List);
    QTest::newRow("drives") << "DriveComboBox1" << "驱动器" << int(QAccessible::ComboBox);
    QTest::newRow("filters") << "FilterComboBox1" << "文件类型" << int(QAccessible::ComboBox);
    QTest::newRow("across") << "SpinEdit3" << "横向缩放%" << int(QAccessible::SpinBox);
    QTest::newRow("down") << "SpinEdit4" << "纵向缩放%" << int(QAccessible::SpinBox);
    QTest::newRow("bitmap preview") << "Image1" << "图片" << int(QAccessible::Graphic);
    QTest::newRow("browser preview") << "wb2" << "网页预览" << int(QAccessible::Document);
    QTest::newRow("title bar") << "Panel3" << "标题栏" << int(QAccessible::TitleBar);
}

// Queries each widget directly instead of walking, so controls on a preview page that is not in
// front are covered too.
void TestAccessibility::controlsAreNamedAndRoled()
{
    QFETCH(QString, control);
    QFETCH(QString, name);
    QFETCH(int, role);
    const QMap<QString, QWidget*> controls{{"SpeedButton1", form_->settings()->padlockButton()},
                                            {"SpeedButton2", form_->settings()->openFolderButton()},
                                            {"SpeedButton3", form_->settings()->deleteButton()},
                                            {"SpeedButton7", form_->titleBar()->minimiseButton()},
                                            {"SpeedButton8", form_->titleBar()->maximiseButton()},
                                            {"SpeedButton9", form_->titleBar()->closeButton()},
                                            {"DirectoryListBox1", form_->browser()->folderList()},
                                            {"ListBox1", form_->browser()->fileList()},
                                            {"DriveComboBox1", form_->browser()->drivePicker()},
                                            {"FilterComboBox1", form_->browser()->filterPicker()},
                                            {"SpinEdit3", form_->settings()->horizontalZoom()},
                                            {"SpinEdit4", form_->settings()->verticalZoom()},
                                            {"Image1", form_->preview()->bitmapView()},
                                            {"wb2", form_->preview()->browserView()},
                                            {"Panel3", form_->titleBar()}};
    // A name absent from the map yields a null widget and so a null interface, and the next check
    // stops the row before it is used.
    QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(controls.value(control));
    QVERIFY(shown);
    // A combo box is named by its text here, and by its label's relation.
    QCOMPARE(role == QAccessible::ComboBox ? labelOf(shown) : shown->text(QAccessible::Name), name);
    QCOMPARE(int(shown->role()), role);
}

// Written out because QTEST_MAIN would create Qt's own application object instead of the program's
// Application. The test object comes second and is therefore destroyed first.
int main(int argc, char** argv)
{
    Application app(argc, argv);
    TestAccessibility test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_accessibility.moc"
