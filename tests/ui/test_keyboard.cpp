// Every command by keyboard: which key runs which command, and where.
#include "ui/app/application.h"
#include "ui/controls/spin_edit.h"
#include "ui/listing/directory_list_box.h"
#include "ui/listing/file_list_box.h"
#include "ui/listing/filter_combo_box.h"
#include "ui/preview/picture_box.h"
#include "ui/window/main_window.h"
#include "support/ui_support.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrl>

using namespace vexilo;
using namespace vexilo::test;

namespace {

// Stands in for the desktop's file manager.
class FolderOpener : public QObject {
    Q_OBJECT
public:
    // Holds the URLs in the order of the calls. keyRunsItsCommand looks at the first one and
    // compares it with the folder's own URL.
    QList<QUrl> opened;

public slots:
    // QDesktopServices finds this slot by the name "openUrl" that the test registers, so a rename
    // here needs the same change there. Once registered, a request to open a folder ends in the
    // list and no file manager starts.
    void openUrl(const QUrl& url) { opened.push_back(url); }
};

} // namespace

class TestKeyboard : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void keyRunsItsCommand_data();
    void keyRunsItsCommand();
    void rereadKeepsTheCurrentFileWhereItStillIs_data();
    void rereadKeepsTheCurrentFileWhereItStillIs();
    void tooltipsNameTheKeys_data();
    void tooltipsNameTheKeys();

private:
    // Joins the name to the folder without asking whether the file exists. Usable between init and
    // cleanup, as dir_ is null outside them.
    QString path(const QString& name) const { return dir_->filePath(name); }
    QWidget* focusTarget(const QString& name) const;

    // Declared before form_, so that members are destroyed in the right order even without
    // cleanup: the window first, then the folder it shows.
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<MainWindow> form_;
};

void TestKeyboard::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    writePicture(path(QStringLiteral("a.bmp")), 4, 4);
    // The sizes differ, so the size of the previewed picture tells which file is shown.
    writePicture(path(QStringLiteral("b.bmp")), 6, 3, Qt::blue);
    form_ = makeForm(dir_->path());
    // Setting the index from code does not emit QComboBox's activated signal, so the list gets the
    // matching mask by a call of its own.
    form_->browser()->filterPicker()->setCurrentIndex(1);
    form_->browser()->fileList()->setMask(QStringLiteral("*.bmp"));
    form_->activateWindow();
    // Without an active window QApplication::focusWidget() can be null, and the key presses would
    // have no receiver.
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
}

// The window goes first, because QTemporaryDir deletes the folder from disk when it is destroyed.
void TestKeyboard::cleanup()
{
    form_.reset();
    dir_.reset();
}

// Turns the focus column of a row into a control. A name without a branch, such as "check box",
// falls through to the page width box, so a new focus name needs a branch of its own.
QWidget* TestKeyboard::focusTarget(const QString& name) const
{
    if (name == u"file list")
        return form_->browser()->fileList();
    if (name == u"folder list")
        return form_->browser()->folderList();
    if (name == u"spin edit")
        return form_->settings()->horizontalZoom();
    return form_->settings()->pageWidth();
}

void TestKeyboard::keyRunsItsCommand_data()
{
    QTest::addColumn<int>("key");
    // Key and modifiers are stored as int and cast back to their Qt types at the key click.
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<bool>("askFirst");           // "删除时提示"
    QTest::addColumn<bool>("answerYes");          // to the question, when asked
    // Must match the text that keyRunsItsCommand puts together: what it noticed, joined by ", ",
    // or "nothing".
    QTest::addColumn<QString>("command");

    const int none = Qt::NoModifier;
    const int ctrl = Qt::ControlModifier;
    const int ctrlAlt = Qt::ControlModifier | Qt::AltModifier;
    QTest::newRow("Delete in the file list, asking") << int(Qt::Key_Delete) << none << "file list" << true << true
                                                     << "asked, deleted";
    QTest::newRow("Delete in the file list, cancelled") << int(Qt::Key_Delete) << none << "file list" << true << false
                                                        << "asked";
    // No question is expected, so answerYes has no effect here. A box that came up anyway would
    // add "asked" and fail the row.
    QTest::newRow("Delete in the file list, not asking") << int(Qt::Key_Delete) << none << "file list" << false << true
                                                         << "deleted";
    // With askFirst off, a Delete that got through to the file command would remove b.bmp at once
    // and give "deleted".
    QTest::newRow("Delete in a spin edit edits it") << int(Qt::Key_Delete) << none << "spin edit" << false << true
                                                    << "nothing";
    QTest::newRow("Delete in the folder list") << int(Qt::Key_Delete) << none << "folder list" << false << true
                                               << "nothing";
    QTest::newRow("Ctrl+L in the file list") << int(Qt::Key_L) << ctrl << "file list" << true << true << "padlock";
    QTest::newRow("Ctrl+L in a spin edit") << int(Qt::Key_L) << ctrl << "spin edit" << true << true << "padlock";
    QTest::newRow("Ctrl+Alt+O in the file list") << int(Qt::Key_O) << ctrlAlt << "file list" << true << true
                                                 << "folder opened";
    QTest::newRow("Ctrl+Alt+O on a check box") << int(Qt::Key_O) << ctrlAlt << "check box" << true << true
                                               << "folder opened";
    QTest::newRow("F5 in the file list") << int(Qt::Key_F5) << none << "file list" << true << true << "reread";
    QTest::newRow("F5 in the folder list") << int(Qt::Key_F5) << none << "folder list" << true << true << "reread";
    // The letter without Ctrl must leave b.bmp's bytes as they are; otherwise the row would give
    // "padlock".
    QTest::newRow("L alone looks for a name") << int(Qt::Key_L) << none << "file list" << true << true << "nothing";
}

void TestKeyboard::keyRunsItsCommand()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, focus);
    QFETCH(bool, askFirst);
    QFETCH(bool, answerYes);
    QFETCH(QString, command);

    const QString b = path(QStringLiteral("b.bmp"));
    // Read before the key press. The padlock command is recognised by b.bmp holding swappedHeader
    // of these bytes afterwards.
    const QByteArray before = readFile(b);
    form_->settings()->confirmDeletion()->setChecked(askFirst);
    form_->browser()->fileList()->chooseItem(1); // b.bmp, current and selected
    // Read again only by the command that reads the folder.
    writePicture(path(QStringLiteral("c.bmp")), 2, 2);
    FolderOpener opener;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &opener, "openUrl");
    // Declared after opener, so it runs first when the function ends, also on a failed check. The
    // handler is gone before the object it points to.
    const auto unset = qScopeGuard([] { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); });
    // Has to exist before the key press, since a modal question would hold up keyClick until it
    // was answered.
    ModalCatcher catcher(answerYes ? QMessageBox::Ok : QMessageBox::Cancel);
    QWidget* target = focusTarget(focus);
    target->setFocus();
    // The focus may end up on a child of the target, such as the editor inside a spin edit, and
    // that counts too.
    QTRY_COMPARE(QApplication::focusWidget() == target || target->isAncestorOf(QApplication::focusWidget()), true);

    // The key goes to the widget that has the focus, which need not be target itself.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));

    QStringList ran;
    if (!catcher.boxes().isEmpty())
        ran << QStringLiteral("asked");
    // Deletion is tested first because the next branch reads b.bmp. The branches exclude each
    // other, and just "asked" can stand in front: a confirmed Delete leaves a box and no file,
    // hence "asked, deleted".
    if (!QFile::exists(b))
        ran << QStringLiteral("deleted");
    else if (readFile(b) == swappedHeader(before))
        ran << QStringLiteral("padlock");
    else if (!opener.opened.isEmpty() && opener.opened.front() == QUrl::fromLocalFile(dir_->path()))
        ran << QStringLiteral("folder opened");
    else if (rowOf(*form_->browser()->fileList(), QStringLiteral("c.bmp")) >= 0)
        ran << QStringLiteral("reread");
    QCOMPARE(ran.isEmpty() ? QStringLiteral("nothing") : ran.join(QStringLiteral(", ")), command);
}

void TestKeyboard::rereadKeepsTheCurrentFileWhereItStillIs_data()
{
    // An empty name means that no file is removed.
    QTest::addColumn<QString>("removed");
    QTest::addColumn<QString>("current");
    QTest::newRow("current file still there") << QString() << "b.bmp";
    // The new list is 0.bmp, a.bmp. The first row is expected to become current, not a.bmp, which
    // has taken b.bmp's old row 1.
    QTest::newRow("current file gone") << "b.bmp" << "0.bmp";
}

void TestKeyboard::rereadKeepsTheCurrentFileWhereItStillIs()
{
    QFETCH(QString, removed);
    QFETCH(QString, current);
    form_->browser()->fileList()->chooseItem(1);
    QVERIFY(clickItem(*form_->browser()->fileList(), QStringLiteral("b.bmp")));
    QVERIFY(bitmapSettles(*form_));
    QCOMPARE(form_->preview()->bitmapView()->picture().size(), QSize(6, 3));
    // A file that sorts first moves b.bmp down a row.
    writePicture(path(QStringLiteral("0.bmp")), 9, 9);
    QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("new folder")));
    if (!removed.isEmpty())
        QVERIFY(QFile::remove(path(removed)));
    ModalCatcher catcher;

    QTest::keyClick(form_->browser()->fileList(), Qt::Key_F5);

    // A current file that has vanished since the last read is no error, so no box may appear.
    QCOMPARE(catcher.boxes().size(), 0);
    const FileListBox& list = *form_->browser()->fileList();
    // The file is followed by name, not by row: with 0.bmp in front, b.bmp has moved from row 1 to
    // row 2 and must still be current.
    QCOMPARE(list.item(list.currentItem()), current);
    // Shown afresh, and the folder list has the new folder.
    QVERIFY(bitmapSettles(*form_));
    QCOMPARE(form_->preview()->bitmapView()->picture().size(), current == u"b.bmp" ? QSize(6, 3) : QSize(9, 9));
    // MatchEndsWith allows for an indent or other text in front of the folder's name.
    QVERIFY(!form_->browser()->folderList()->findItems(QStringLiteral("new folder"), Qt::MatchEndsWith).isEmpty());
}

void TestKeyboard::tooltipsNameTheKeys_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("tooltip");
    QTest::newRow("padlock") << "SpeedButton1" << "加密/解密 (Ctrl+L)";
    QTest::newRow("open folder") << "SpeedButton2" << "打开文件夹 (Ctrl+Alt+O)";
    QTest::newRow("delete") << "SpeedButton3" << "删除文件 (Del)";
}

void TestKeyboard::tooltipsNameTheKeys()
{
    QFETCH(QString, button);
    QFETCH(QString, tooltip);
    // The last arm takes SpeedButton3 and every other name.
    QToolButton* shown = button == u"SpeedButton1" ? form_->settings()->padlockButton()
        : button == u"SpeedButton2"                ? form_->settings()->openFolderButton()
                                                   : form_->settings()->deleteButton();
    QCOMPARE(shown->toolTip(), tooltip);
    QCOMPARE(shown->focusPolicy(), Qt::NoFocus); // still out of the tab chain
}

// Written out in place of QTEST_MAIN, so that the tests run under the program's own Application
// object. It has to exist before the first widget; qExec's result becomes the exit code, 0 when
// all passed.
int main(int argc, char** argv)
{
    Application app(argc, argv);
    TestKeyboard test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_keyboard.moc"
