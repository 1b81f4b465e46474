// The delete and open-folder buttons of the main window.
#include "ui/app/application.h"
#include "ui/window/main_window.h"
#include "ui/listing/directory_list_box.h"
#include "ui/listing/file_list_box.h"
#include "core/preview/page_builder.h"
#include "support/ui_support.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include <memory>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

using namespace vexilo;
using namespace vexilo::test;

namespace {

// Set in the unprivileged child run: the folder it works on.
const char* const kUnprivilegedFolder = "VEXILO_UNPRIVILEGED_FOLDER";

// What the window shows of the folder: list, focus, selection and preview.
struct WindowState {
    // The rows in list order, so a comparison also notices a changed order.
    QStringList names;
    // -1 stands for no current item, as in an empty list. The current item and the selected rows
    // are kept apart because deleting depends on both.
    int current = -1;
    QList<int> selected;
    int page = -1;
    QString pageSource;

    bool operator==(const WindowState&) const = default;
};

// Copies everything out of the window, so a state taken before a click can be compared with one
// taken after it.
WindowState stateOf(const MainWindow& form)
{
    const FileListBox& list = *form.browser()->fileList();
    WindowState state;
    for (int i = 0; i < list.count(); ++i)
        state.names.push_back(list.item(i));
    state.current = list.currentItem();
    state.selected = list.selectedItemIndexes();
    state.page = form.preview()->currentIndex();
    state.pageSource = form.preview()->pageText();
    return state;
}

// QCOMPARE finds this by argument type when two states differ, so it has to stay in the namespace
// of WindowState. The page source is not printed: two states that read the same in a failure
// message differ there.
char* toString(const WindowState& state)
{
    QStringList selected;
    for (const int row : state.selected)
        selected.push_back(QString::number(row));
    return QTest::toString(QStringLiteral("names [%1] current %2 selected [%3] page %4")
                               .arg(state.names.join(u','), QString::number(state.current), selected.join(u','),
                                    QString::number(state.page)));
}

QStringList namesOnDisk(const QString& dir)
{
    // Hidden entries, special files and folders are included, so anything left behind or created
    // by accident shows up in the comparison. Expected lists must be written in the plain sorted
    // order used here.
    QStringList names = QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

// Notes the window's state at the moment each message box is shown, to tell
// what had already happened when the box appeared.
class BoxMoments : public QObject {
public:
    // The filter sits on the application, because the boxes do not exist yet and are created deep
    // inside the code under test.
    explicit BoxMoments(const MainWindow& form) : form_(form) { qApp->installEventFilter(this); }
    ~BoxMoments() override { qApp->removeEventFilter(this); }

    struct Moment {
        QString text;
        WindowState state;
    };
    const QList<Moment>& moments() const { return moments_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The show event arrives before the box waits for its answer, so the copied state is what
        // the user would see behind the box. Other events pass through, and returning false lets
        // the box appear as usual.
        if (event->type() == QEvent::Show)
            if (auto* box = qobject_cast<QMessageBox*>(watched))
                moments_.push_back({box->text(), stateOf(form_)});
        return false;
    }

private:
    // The window has to outlive this object, since it is read at each box.
    const MainWindow& form_;
    QList<Moment> moments_;
};

// Takes the place of the desktop's file manager.
class FolderOpener : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;

public slots:
    // Called by name through setUrlHandler(), so it has to remain a slot with this name and a
    // single QUrl.
    void openUrl(const QUrl& url) { opened.push_back(url); }
};

// The three ways to decline the question. Each has to lead to the same result.
enum class Answer { CancelButton, Escape, CloseBox };

// Rows for a delete run with the question ticked and without it.
void askingFirstAndNot()
{
    // Adds a column and rows to the current test's table, so it may be called only from a _data
    // function.
    QTest::addColumn<bool>("ask");
    QTest::newRow("asking first") << true;
    QTest::newRow("without asking") << false;
}

} // namespace

// Makes the enum usable as a column of test data. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(Answer)

class TestFileCommands : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void deletesTheCurrentFile_data();
    void deletesTheCurrentFile();
    void declinedQuestionChangesNothing_data();
    void declinedQuestionChangesNothing();
    void onlyTheCurrentOfSeveralSelectedIsDeleted();
    void currentItemNotSelectedDeletesNothingButRereads_data();
    void currentItemNotSelectedDeletesNothingButRereads();
    void deletingTheLastItemMakesTheNewLastCurrent();
    void deletingTheOnlyItemLeavesThePreviewAlone();
    void fileAlreadyGoneIsNoError();
    void folderRemovedMeanwhileIsReportedAndStops_data();
    void folderRemovedMeanwhileIsReportedAndStops();
    void namesAreTakenLiterally_data();
    void namesAreTakenLiterally();
    void namesAreBytes_data();
    void namesAreBytes();
    void undeletableEntryIsReportedAfterTheRefresh();
    void folderTheUserMayNotWrite();
    void openFolderHandsTheFolderToTheDesktop_data();
    void openFolderHandsTheFolderToTheDesktop();
    void openFolderWithoutALauncherIsReported();

private:
    QString path(const QString& name) const { return dir_->filePath(name); }
    // Current item `current`, these rows selected, and its picture shown.
    void pick(const QList<int>& selected, int current);
    // A box opened by the click keeps this call from returning until it is answered, so a
    // ModalCatcher must exist beforehand wherever a box may appear.
    void pressDelete() { QTest::mouseClick(form_->settings()->deleteButton(), Qt::LeftButton); }
    // The picture page names this file, and only it of the fixture's.
    bool previewShows(const QString& name) const;
    // A failed comparison in here leaves only this function. Callers therefore ask
    // QTest::currentTestFailed() before they go on.
    void checkQuestion(const CaughtBox& box, const QString& shownPath) const;
    void runUnprivilegedDelete(const QString& folder);

    // Declared before the window, so that the window is destroyed first and does not outlive its
    // folder.
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<MainWindow> form_;
};

void TestFileCommands::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    if (qEnvironmentVariableIsSet(kUnprivilegedFolder))
        return; // the child makes its own window on the folder it is given
    writePicture(path("a.png"), 30, 20, Qt::red);
    writePicture(path("b.png"), 40, 30, Qt::green);
    writePicture(path("c.png"), 50, 40, Qt::blue);
    form_ = makeForm(dir_->path());
    // The tests address files by row and rely on this order: 0 is a.png, 1 is b.png, 2 is c.png.
    QCOMPARE(stateOf(*form_).names, QStringList({"a.png", "b.png", "c.png"}));
    QVERIFY(form_->settings()->confirmDeletion()->isChecked()); // the window starts asking before a delete
}

void TestFileCommands::cleanup()
{
    // Repeated here for a test that ended early: its handler is a local object, and a handler left
    // registered would point to a destroyed one.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    // The window goes before the folder it shows.
    form_.reset();
    dir_.reset();
}

void TestFileCommands::pick(const QList<int>& selected, int current)
{
    // Selection and current item are set separately, so a test can make a current item that is not
    // selected. The file is shown afterwards, and the last check makes sure that showing it did
    // not move the current item.
    selectRows(*form_, selected, current);
    form_->showCurrentFile();
    QCOMPARE(form_->browser()->fileList()->currentItem(), current);
}

bool TestFileCommands::previewShows(const QString& name) const
{
    // The browser page must be the one in front as well as name the file, since its text could
    // remain while another page is shown.
    const QString page = form_->preview()->pageText();
    if (form_->preview()->currentWidget() != form_->preview()->browserPage()
        || !page.contains(fileUrlText(native(path(name)))))
        return false;
    // Guards against a page that still names the previous file. Only the three pictures from
    // init() are checked; the file asked for is skipped.
    for (const char* other : {"a.png", "b.png", "c.png"})
        if (QLatin1String(other) != name && page.contains(fileUrlText(native(path(QLatin1String(other))))))
            return false;
    return true;
}

void TestFileCommands::checkQuestion(const CaughtBox& box, const QString& shownPath) const
{
    QCOMPARE(box.title, QStringLiteral("提示"));
    // With no file selected `shownPath` is empty, and the question mark follows the words
    // directly.
    QCOMPARE(box.text, QStringLiteral("确定要删除") + shownPath + u'?');
    QCOMPARE(box.icon, QMessageBox::NoIcon);
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok | QMessageBox::Cancel));
    QCOMPARE(box.defaultButton, QMessageBox::Ok);
    // Qt's own button texts, in the window's language.
    QCOMPARE(box.buttonTexts, (QStringList{QStringLiteral("确定"), QStringLiteral("取消")}));
}

void TestFileCommands::deletesTheCurrentFile_data()
{
    askingFirstAndNot();
}

void TestFileCommands::deletesTheCurrentFile()
{
    QFETCH(bool, ask);
    form_->settings()->confirmDeletion()->setChecked(ask);
    pick({1}, 1);
    QVERIFY(previewShows("b.png"));
    // Also present when no question is expected, so that an unexpected box is counted instead of
    // blocking the run.
    ModalCatcher catcher(QMessageBox::Ok);

    pressDelete();

    QCOMPARE(catcher.boxes().size(), ask ? 1 : 0);
    if (ask)
        checkQuestion(catcher.boxes().front(), path("b.png"));
    // The checks in checkQuestion() cannot end this test themselves.
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(namesOnDisk(dir_->path()), QStringList({"a.png", "c.png"}));
    // The file after it takes its place: current, not selected, and shown.
    const WindowState after = stateOf(*form_);
    // Row 1 was removed and the current index stayed 1, which is now c.png, formerly row 2.
    QCOMPARE(after.names, QStringList({"a.png", "c.png"}));
    QCOMPARE(after.current, 1);
    QCOMPARE(after.selected, QList<int>());
    QVERIFY(previewShows("c.png"));
}

void TestFileCommands::declinedQuestionChangesNothing_data()
{
    QTest::addColumn<Answer>("answer");
    QTest::newRow("Cancel button") << Answer::CancelButton;
    QTest::newRow("Esc") << Answer::Escape;
    QTest::newRow("closing the box") << Answer::CloseBox;
}

void TestFileCommands::declinedQuestionChangesNothing()
{
    QFETCH(Answer, answer);
    pick({1}, 1);
    // A file that appears meanwhile would show up if the list were re-read.
    writePicture(path("d.png"), 10, 10);
    // Taken after d.png was written but without a re-read: the list still has three names while
    // the disk has four.
    const WindowState before = stateOf(*form_);
    // The rows differ only in how the box is dismissed; the checks below are the same for all
    // three.
    ModalCatcher catcher(answer == Answer::Escape ? QMessageBox::NoButton : QMessageBox::Cancel);
    catcher.setCloseInstead(answer == Answer::CloseBox);

    pressDelete();

    QCOMPARE(catcher.boxes().size(), 1);
    checkQuestion(catcher.boxes().front(), path("b.png"));
    if (QTest::currentTestFailed())
        return;
    // d.png is on disk but missing from the window's list, which the next line compares with the
    // earlier state. Together they show that declining skips the refresh too.
    QCOMPARE(namesOnDisk(dir_->path()), QStringList({"a.png", "b.png", "c.png", "d.png"}));
    QCOMPARE(stateOf(*form_), before);
    QVERIFY(previewShows("b.png"));
}

void TestFileCommands::onlyTheCurrentOfSeveralSelectedIsDeleted()
{
    form_->settings()->confirmDeletion()->setChecked(false);
    // All three rows are selected, and only the current one may go.
    pick({0, 1, 2}, 1);

    pressDelete();

    QCOMPARE(namesOnDisk(dir_->path()), QStringList({"a.png", "c.png"}));
    const WindowState after = stateOf(*form_);
    QCOMPARE(after.names, QStringList({"a.png", "c.png"}));
    QCOMPARE(after.current, 1);
    QCOMPARE(after.selected, QList<int>());
    QVERIFY(previewShows("c.png"));
}

void TestFileCommands::currentItemNotSelectedDeletesNothingButRereads_data()
{
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<bool>("ask");
    // Rows 0 and 2 are selected and row 1 is current, so a delete that went by the selection would
    // remove a.png or c.png.
    QTest::newRow("another item selected") << QList<int>{0, 2} << true;
    QTest::newRow("nothing selected") << QList<int>{} << true;
    QTest::newRow("nothing selected, not asking") << QList<int>{} << false;
}

void TestFileCommands::currentItemNotSelectedDeletesNothingButRereads()
{
    QFETCH(QList<int>, selected);
    QFETCH(bool, ask);
    form_->settings()->confirmDeletion()->setChecked(ask);
    pick(selected, 1);
    // This is what makes the delete harmless here: the list gives no path when the current item is
    // not selected.
    QVERIFY(form_->browser()->fileList()->filePath().isEmpty());
    writePicture(path("0.png"), 10, 10); // sorts first: the current index stays 1
    ModalCatcher catcher(QMessageBox::Ok);

    pressDelete();

    // The question is asked even though there is no file to delete, and names an empty path.
    QCOMPARE(catcher.boxes().size(), ask ? 1 : 0);
    if (ask)
        checkQuestion(catcher.boxes().front(), QString());
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(namesOnDisk(dir_->path()), QStringList({"0.png", "a.png", "b.png", "c.png"}));
    const WindowState after = stateOf(*form_);
    // 0.png can only have come from a re-read. It pushes the others down by one, so index 1, which
    // was b.png, is now a.png and the preview follows it.
    QCOMPARE(after.names, QStringList({"0.png", "a.png", "b.png", "c.png"}));
    QCOMPARE(after.current, 1);
    QCOMPARE(after.selected, QList<int>());
    QVERIFY(previewShows("a.png"));
}

void TestFileCommands::deletingTheLastItemMakesTheNewLastCurrent()
{
    form_->settings()->confirmDeletion()->setChecked(false);
    pick({2}, 2);

    pressDelete();

    QCOMPARE(namesOnDisk(dir_->path()), QStringList({"a.png", "b.png"}));
    const WindowState after = stateOf(*form_);
    QCOMPARE(after.names, QStringList({"a.png", "b.png"}));
    // The old index 2 is past the end of a list of two, so it falls back to the last row, 1.
    QCOMPARE(after.current, 1);
    QCOMPARE(after.selected, QList<int>());
    QVERIFY(previewShows("b.png"));
}

void TestFileCommands::deletingTheOnlyItemLeavesThePreviewAlone()
{
    QVERIFY(QFile::remove(path("a.png")));
    QVERIFY(QFile::remove(path("c.png")));
    // The files were removed behind the list's back; without this b.png would still be row 2.
    form_->browser()->fileList()->reread();
    pick({0}, 0);
    QVERIFY(previewShows("b.png"));
    const WindowState before = stateOf(*form_);
    ModalCatcher catcher(QMessageBox::Ok);

    pressDelete();

    QCOMPARE(catcher.boxes().size(), 1); // the question, and no error
    QCOMPARE(namesOnDisk(dir_->path()), QStringList());
    const WindowState after = stateOf(*form_);
    QCOMPARE(after.names, QStringList());
    // With no row left there is nothing to show in place of the deleted file, so the preview keeps
    // the page it had.
    QCOMPARE(after.current, -1);
    QCOMPARE(after.page, before.page);
    QCOMPARE(after.pageSource, before.pageSource);
}

void TestFileCommands::fileAlreadyGoneIsNoError()
{
    pick({1}, 1);
    // The window is not told, so the question still names the file.
    QVERIFY(QFile::remove(path("b.png")));
    ModalCatcher catcher(QMessageBox::Ok);

    pressDelete();

    // The single box is the question: a file that is missing already counts as deleted, and the
    // refresh follows as usual.
    QCOMPARE(catcher.boxes().size(), 1);
    checkQuestion(catcher.boxes().front(), path("b.png"));
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(stateOf(*form_).names, QStringList({"a.png", "c.png"}));
    QVERIFY(previewShows("c.png"));
}

void TestFileCommands::folderRemovedMeanwhileIsReportedAndStops_data()
{
    askingFirstAndNot();
}

void TestFileCommands::folderRemovedMeanwhileIsReportedAndStops()
{
    QFETCH(bool, ask);
    form_->settings()->confirmDeletion()->setChecked(ask);
    pick({1}, 1);
    const WindowState before = stateOf(*form_);
    const QString folder = dir_->path();
    // Takes the pictures along, so both the file and its folder are missing when the button is
    // pressed.
    QVERIFY(QDir(folder).removeRecursively());
    ModalCatcher catcher(QMessageBox::Ok);

    pressDelete();

    // The question (if asked), then one error for the folder and nothing more:
    // the file's own absence is no error, and no refresh follows.
    QCOMPARE(catcher.boxes().size(), ask ? 2 : 1);
    if (ask)
        checkQuestion(catcher.boxes().front(), path("b.png"));
    if (QTest::currentTestFailed())
        return;
    // The error comes last in both rows, whether or not a question came before it.
    const CaughtBox& error = catcher.boxes().back();
    QCOMPARE(error.title, QStringLiteral("Vexilo"));
    QCOMPARE(error.icon, QMessageBox::Critical);
    QCOMPARE(error.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(error.text, folder + QStringLiteral("：文件或文件夹不存在."));
    // The list has been emptied, yet the preview still shows b.png. That is the difference from a
    // normal delete, which would show the next file.
    QCOMPARE(form_->browser()->fileList()->count(), 0);
    QCOMPARE(form_->preview()->currentIndex(), before.page);
    QCOMPARE(form_->preview()->pageText(), before.pageSource);
    // Nothing on the way may create the folder again.
    QVERIFY(!QFileInfo::exists(folder));
}

void TestFileCommands::namesAreTakenLiterally_data()
{
    QTest::addColumn<QString>("target");
    // Wildcards, command separators, substitutions and a leading dash: each would do something
    // else if the name passed through a shell or was read as an option.
    for (const char* name : {"a*.jpg", "a?.jpg", "x;touch y.jpg", "$(touch z).jpg", "`touch w`.jpg", "-rf .jpg"})
        QTest::newRow(name) << QString::fromUtf8(name);
}

void TestFileCommands::namesAreTakenLiterally()
{
    QFETCH(QString, target);
    // ab.jpg is no target itself. It is the bystander that a*.jpg or a?.jpg would take along if
    // the pattern were expanded.
    const QStringList names{"-rf .jpg", "$(touch z).jpg", "`touch w`.jpg", "a*.jpg", "a?.jpg", "ab.jpg", "x;touch y.jpg"};
    for (const QString& name : names)
        writeFile(path(name), "not really a picture");
    // Leaves just the seven names above, so the comparison at the end covers the whole folder.
    for (const char* name : {"a.png", "b.png", "c.png"})
        QVERIFY(QFile::remove(path(QLatin1String(name))));
    form_->browser()->fileList()->reread();
    const int row = static_cast<int>(stateOf(*form_).names.indexOf(target));
    QVERIFY(row >= 0);
    form_->settings()->confirmDeletion()->setChecked(false);
    pick({row}, row);
    // Anything run by a shell would act in the working folder: make it ours.
    const QString previous = QDir::currentPath();
    // A command such as "touch y.jpg" would then leave its file in the folder that is compared
    // below.
    QVERIFY(QDir::setCurrent(dir_->path()));

    pressDelete();

    // Put back before the comparisons, since a failing one would leave the function with the
    // working folder still changed.
    QVERIFY(QDir::setCurrent(previous));
    QStringList expected = names;
    // Exactly one name may be missing afterwards.
    expected.removeOne(target);
    expected.sort();
    QCOMPARE(namesOnDisk(dir_->path()), expected);
    QCOMPARE(stateOf(*form_).names.size(), expected.size());
    QVERIFY(!stateOf(*form_).names.contains(target));
}

// The names' own bytes are deleted, never a decoded and re-encoded text:
// an invalid byte, a lookalike of it, GBK and a newline.
void TestFileCommands::namesAreBytes_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QList<QByteArray>>("others");
    QTest::newRow("invalid byte between plain names") << QByteArray("b\xff.png") << QList<QByteArray>{"a.png", "c.png"};
    // \xef\xbf\xbd is the UTF-8 form of the replacement character, which is also what decoding the
    // lone \xff yields. Both names are the same text once decoded, so a delete by text could hit
    // the wrong one; the next row swaps the roles.
    QTest::newRow("invalid byte, lookalike stays")
        << QByteArray("p\xff.png") << QList<QByteArray>{"p\xef\xbf\xbd.png"};
    QTest::newRow("lookalike, invalid byte stays")
        << QByteArray("p\xef\xbf\xbd.png") << QList<QByteArray>{"p\xff.png"};
    QTest::newRow("GBK") << QByteArray("\xcd\xbc\xc6\xac.png") << QList<QByteArray>{"a.png"};
    // Each half of the name exists as a file of its own, so splitting it at the line break would
    // remove one of them or both.
    QTest::newRow("newline") << QByteArray("new\nline.png") << QList<QByteArray>{"new.png", "line.png"};
}

void TestFileCommands::namesAreBytes()
{
    QFETCH(QByteArray, target);
    QFETCH(QList<QByteArray>, others);
    QTemporaryDir folder;
    // Empties the folder by bytes before QTemporaryDir removes it, as names that are not valid
    // text may be out of reach for Qt's own removal. Declared after `folder`, it runs first.
    const auto emptied = qScopeGuard([&] { removeContents(folder.path()); });
    const QByteArray at = native(folder.path()) + '/';
    for (const QByteArray& name : others + QList<QByteArray>{target})
        writePictureAt(at + name, "PNG", 10, 10);
    form_->browser()->folderList()->setDirectory(native(folder.path()));
    // Looked up by bytes: by text, two lookalikes could not be told apart.
    const int row = rowOfNative(*form_->browser()->fileList(), target);
    QVERIFY(row >= 0);
    pick({row}, row);
    ModalCatcher catcher(QMessageBox::Ok);

    pressDelete();

    QCOMPARE(catcher.boxes().size(), 1); // the question, naming the file as shown
    // The question shows decoded text, which is identical for the two lookalikes. Only the checks
    // on disk below tell which file was deleted.
    checkQuestion(catcher.boxes().front(), QString::fromUtf8(at + target));
    QVERIFY(!existsAt(at + target));
    for (const QByteArray& name : others)
        QVERIFY2(existsAt(at + name), name.constData());
    QCOMPARE(form_->browser()->fileList()->count(), others.size());
}

void TestFileCommands::undeletableEntryIsReportedAfterTheRefresh()
{
    // Listed as a file, then replaced by a folder that is not empty: unlink
    // refuses it (EISDIR), whoever runs the test, and it is not "already gone".
    form_->settings()->confirmDeletion()->setChecked(false);
    // The row is picked while b.png is still a file, so the window goes on treating it as one.
    pick({1}, 1);
    QVERIFY(QFile::remove(path("b.png")));
    QVERIFY(QDir(dir_->path()).mkdir("b.png"));
    writeFile(path("b.png/inside.png"), "keep me");
    // Watches alongside the catcher, which records the box but not what the window showed behind
    // it.
    const BoxMoments moments(*form_);
    ModalCatcher catcher(QMessageBox::Ok);

    pressDelete();

    QCOMPARE(catcher.boxes().size(), 1);
    const CaughtBox& error = catcher.boxes().front();
    QCOMPARE(error.title, QStringLiteral("Vexilo"));
    QCOMPARE(error.icon, QMessageBox::Critical);
    const QString prefix = QStringLiteral("无法删除文件：") + path("b.png") + u'\n';
    QVERIFY2(error.text.startsWith(prefix), qPrintable(error.text));
    QCOMPARE(error.text, prefix + QStringLiteral("这是一个文件夹."));
    // The folder's contents must survive: a refused delete may not turn into a recursive one.
    QCOMPARE(readFile(path("b.png/inside.png")), QByteArray("keep me"));

    // When the box appeared, the list had been read again (the folder is not
    // listed) and the item in its place was current and shown.
    QCOMPARE(moments.moments().size(), 1);
    // The refresh has to come before the error, or the user would read the message over a list
    // that is out of date.
    const WindowState atBox = moments.moments().front().state;
    QCOMPARE(atBox.names, QStringList({"a.png", "c.png"}));
    QCOMPARE(atBox.current, 1);
    QCOMPARE(atBox.selected, QList<int>());
    QVERIFY(atBox.pageSource.contains(fileUrlText(native(path("c.png")))));
    QCOMPARE(stateOf(*form_), atBox);
}

// Permission bits do not stop root, so the delete has to run as someone else. Run as root, this
// test prepares a folder and starts itself again as another user; that child is recognised by the
// environment variable and does the delete. Run as an ordinary user, it does the delete directly.
void TestFileCommands::folderTheUserMayNotWrite()
{
    if (qEnvironmentVariableIsSet(kUnprivilegedFolder)) {
        runUnprivilegedDelete(qEnvironmentVariable(kUnprivilegedFolder));
        return;
    }
    if (::geteuid() != 0) {
        // Already unprivileged: a folder of our own without write permission.
        QVERIFY(QFile::remove(path("c.png")));
        // Deleting a file needs write permission on its folder, not on the file. This is why c.png
        // is removed first: afterwards that would fail as well.
        QVERIFY(QFile::setPermissions(dir_->path(), QFile::ReadOwner | QFile::ExeOwner));
        // The window from init() lists three files; runUnprivilegedDelete() makes a new one for
        // the two that are left.
        form_.reset();
        runUnprivilegedDelete(dir_->path());
        // Without write permission the temporary folder could not be emptied at the end.
        QFile::setPermissions(dir_->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return;
    }
    if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        QSKIP("setpriv is needed to run the case as another user");

    // A folder owned by root, readable by all and writable by root only, in a
    // place the other user can reach; with a home the other user may write.
    QVERIFY(::chmod(QFile::encodeName(dir_->path()).constData(), 0755) == 0);
    const QString folder = path("pictures");
    const QString home = path("home");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QDir().mkpath(home));
    // The mode is set explicitly because the one given at creation depends on the umask of whoever
    // runs the test.
    QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0755) == 0);
    QVERIFY(::chown(QFile::encodeName(home).constData(), kNobody, kNobody) == 0);
    QVERIFY(::chmod(QFile::encodeName(home).constData(), 0700) == 0);
    writePicture(folder + QStringLiteral("/a.png"), 30, 20);
    writePicture(folder + QStringLiteral("/b.png"), 40, 30);
    // The other user must be able to read the pictures, so that only the delete is refused.
    for (const char* name : {"/a.png", "/b.png"})
        QVERIFY(::chmod(QFile::encodeName(folder + QLatin1String(name)).constData(), 0644) == 0);

    // Runs this same function in the child, where the variable leads it into the first branch. The
    // home and runtime folders point to a place that user may write.
    const ChildRun run = runThisTestAsNobody("folderTheUserMayNotWrite",
                                             {{QString::fromLatin1(kUnprivilegedFolder), folder},
                                              {QStringLiteral("HOME"), home},
                                              {QStringLiteral("XDG_RUNTIME_DIR"), home}});
    QVERIFY2(run.passed, qPrintable(run.output));
    // A child that was skipped or took another branch could pass too. This line of output shows
    // that it got as far as the delete, under the expected user.
    QVERIFY2(run.output.contains(QStringLiteral("deleting as uid %1").arg(kNobody)), qPrintable(run.output));
    // Checked by the parent on disk, independently of what the child reported.
    QCOMPARE(namesOnDisk(folder), QStringList({"a.png", "b.png"}));
}

void TestFileCommands::runUnprivilegedDelete(const QString& folder)
{
    QVERIFY(::geteuid() != 0);
    // The parent searches the child's output for this text, so the two have to be changed
    // together.
    qInfo("deleting as uid %u", static_cast<unsigned>(::geteuid()));
    form_ = makeForm(folder);
    form_->settings()->confirmDeletion()->setChecked(false);
    // Only selects the row and does not show it. The page checked at the end must therefore come
    // from the refresh after the failed delete.
    selectRows(*form_, {1}, 1);
    ModalCatcher catcher(QMessageBox::Ok);

    pressDelete();

    QCOMPARE(catcher.boxes().size(), 1);
    const CaughtBox& error = catcher.boxes().front();
    QCOMPARE(error.title, QStringLiteral("Vexilo"));
    QCOMPARE(error.icon, QMessageBox::Critical);
    // The path and the reason stand on separate lines, and the reason is the system's refusal, not
    // a missing file.
    QCOMPARE(error.text, QStringLiteral("无法删除文件：") + folder + QStringLiteral("/b.png\n权限不够."));
    QVERIFY(QFileInfo::exists(folder + QStringLiteral("/b.png")));
    // Still there, so after the re-read it is the current item again.
    const WindowState after = stateOf(*form_);
    QCOMPARE(after.names, QStringList({"a.png", "b.png"}));
    QCOMPARE(after.current, 1);
    QCOMPARE(after.selected, QList<int>());
    QVERIFY(after.pageSource.contains(fileUrlText(native(folder + QStringLiteral("/b.png")))));
}

void TestFileCommands::openFolderHandsTheFolderToTheDesktop_data()
{
    QTest::addColumn<QString>("subfolder");
    // An empty name leaves the window on the folder from init().
    QTest::newRow("the folder shown") << QString();
    // Unescaped, # would begin a fragment and ? a query, and the literal %20 would turn into a
    // space.
    QTest::newRow("awkward name") << QStringLiteral("照片 #1 %20 ?x&y");
    QTest::newRow("removed meanwhile") << QStringLiteral("gone");
}

void TestFileCommands::openFolderHandsTheFolderToTheDesktop()
{
    QFETCH(QString, subfolder);
    QString folder = dir_->path();
    if (!subfolder.isEmpty()) {
        folder = path(subfolder);
        QVERIFY(QDir().mkpath(folder));
        form_->browser()->folderList()->setDirectory(native(folder));
    }
    QCOMPARE(form_->browser()->fileList()->directory(), native(folder));
    // Removed only after the window has switched to it. The folder is still handed over, and what
    // to do about it is left to the desktop.
    if (subfolder == QStringLiteral("gone"))
        QVERIFY(QDir(folder).removeRecursively());
    FolderOpener opener;
    // Catches the address inside the program, so no real file manager opens during the test.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &opener, "openUrl");
    const WindowState before = stateOf(*form_);
    ModalCatcher catcher;

    QTest::mouseClick(form_->settings()->openFolderButton(), Qt::LeftButton);

    // Taken out before the comparisons, because a failing one would destroy `opener` while it was
    // still registered.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QCOMPARE(opener.opened.size(), 1);
    const QUrl url = opener.opened.front();
    QCOMPARE(url.scheme(), QStringLiteral("file"));
    // Compares the folder's bytes, not its text. A literal %20 in the name has to be sent as
    // %2520, which decodes back to %20; sent unescaped it would come back as a space.
    QCOMPARE(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()), native(folder));
    QVERIFY(url.isLocalFile());
    QCOMPARE(url.toLocalFile(), folder);
    // The removed folder, too, is handed over without a message from the window.
    QCOMPARE(catcher.boxes().size(), 0);
    QCOMPARE(stateOf(*form_), before);
}

void TestFileCommands::openFolderWithoutALauncherIsReported()
{
    // No handler and no launcher to be found: the desktop cannot open it.
    const QByteArray path = qgetenv("PATH");
    QTemporaryDir empty;
    // A search path holding nothing but an empty folder hides each launcher that would be looked
    // up by name.
    qputenv("PATH", QFile::encodeName(empty.path()));
    // Restores the path even when a comparison below fails and leaves early, as the tests that
    // follow share this environment.
    const auto restorePath = qScopeGuard([&] { qputenv("PATH", path); });
    const WindowState before = stateOf(*form_);
    ModalCatcher catcher;

    QTest::mouseClick(form_->settings()->openFolderButton(), Qt::LeftButton);

    QCOMPARE(catcher.boxes().size(), 1);
    const CaughtBox& error = catcher.boxes().front();
    QCOMPARE(error.title, QStringLiteral("Vexilo"));
    QCOMPARE(error.icon, QMessageBox::Critical);
    QCOMPARE(error.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(error.text, QStringLiteral("无法打开文件夹：") + dir_->path() + u'.');
    // A failed launch may change neither the list nor the preview.
    QCOMPARE(stateOf(*form_), before);
}

int main(int argc, char** argv)
{
    // The program's own application object is used in place of a plain one, and it has to exist
    // before any window is made. The test object comes after it and so is destroyed first.
    Application app(argc, argv);
    TestFileCommands test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_file_commands.moc"
