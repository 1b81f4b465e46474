// Where the window starts for the path named on its command line, and what
// it shows there.
#include "ui/app/application.h"
#include "ui/app/start_arguments.h"
#include "ui/app/swap_failures.h"
#include "ui/listing/directory_list_box.h"
#include "ui/listing/file_list_box.h"
#include "ui/listing/filter_combo_box.h"
#include "ui/preview/picture_box.h"
#include "ui/window/main_window.h"
#include "core/preview/page_builder.h"
#include "support/open_watch.h"
#include "support/scratch_folder.h"
#include "support/ui_support.h"

#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTest>

#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

using namespace vexilo;
using namespace vexilo::test;

namespace fs = std::filesystem;

namespace {

// 照片 in GBK, as a Windows archive leaves it: no UTF-8.
const QByteArray kGbkName = QByteArray("\xd5\xd5\xc6\xac.jpg");

} // namespace

// Checks what a start path does to the window, then checks the argument parser and the
// swap-failure text on their own. Qt Test runs init() before and cleanup() after each test
// function and each data row, so every row gets a fresh scratch folder and no state carries over.
// The window tests open a form in the empty "start" folder, hand it a path, and read back the
// folder, filter, current file and preview. Paths stay as bytes throughout, because one of the
// names is not UTF-8.
class TestStartPath : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startsWhereThePathSays_data();
    void startsWhereThePathSays();
    void peekShowsTheHiddenPictureOfTheFileNamed();
    void argumentsAreTakenAsBytes_data();
    void argumentsAreTakenAsBytes();
    void swapFailuresAreSaidInChinese();

private:
    // Joins the bytes without normalising them, so a row such as "start/../pics/." reaches the
    // window with its dots still in it.
    QByteArray at(const QByteArray& relative) const { return root_ + '/' + relative; }

    // Held by pointer so that init() can make a new folder each time; root_ is its path as bytes
    // and is set again with it.
    std::unique_ptr<ScratchFolder> folder_;
    QByteArray root_;
};

void TestStartPath::init()
{
    folder_ = std::make_unique<ScratchFolder>();
    root_ = QByteArray::fromStdString(folder_->path().native());
    fs::create_directory(folder_->path() / "start");
    fs::create_directory(folder_->path() / "pics");
    fs::create_directory(folder_->path() / "elsewhere");
    writePictureAt(at("pics/a.jpg"), "JPEG", 8, 8);
    writePictureAt(at("pics/b.jpg"), "JPEG", 8, 8);
    writePictureAt(at("pics/" + kGbkName), "JPEG", 8, 8);
    // The 7 by 5 size differs from the 8 by 8 of the other pictures, so a size check can tell this
    // one apart.
    writePictureAt(at("pics/shot.bmp"), "BMP", 7, 5);
    writeFileAt(at("pics/notes.txt"), "words");
    writePictureAt(at("pics/.secret.jpg"), "JPEG", 8, 8);
    writePictureAt(at("elsewhere/real.jpg"), "JPEG", 8, 8);
    // Link and target differ in both folder and name: following the link would show up as
    // "elsewhere" and "real.jpg".
    fs::create_symlink(folder_->path() / "elsewhere/real.jpg", folder_->path() / "pics/link.jpg");
    // The name ends in .jpg like a picture's, so only the file type gives it away.
    QVERIFY(::mkfifo(at("pics/pipe.jpg").constData(), 0600) == 0);
}

void TestStartPath::cleanup()
{
    folder_.reset();
}

void TestStartPath::startsWhereThePathSays_data()
{
    QTest::addColumn<QByteArray>("argument");     // below the scratch folder
    QTest::addColumn<QByteArray>("folder");       // where the window is then
    QTest::addColumn<QByteArray>("current");      // the current file's name; empty: the first row
    // Index in the filter picker; the start path has to move it when the first filter does not
    // list the file named.
    QTest::addColumn<int>("filterRow");
    QTest::addColumn<bool>("box");

    QTest::newRow("folder") << QByteArray("pics") << QByteArray("pics") << QByteArray() << 0 << false;
    QTest::newRow("folder, with dots") << QByteArray("start/../pics/.") << QByteArray("pics") << QByteArray() << 0 << false;
    QTest::newRow("file") << QByteArray("pics/b.jpg") << QByteArray("pics") << QByteArray("b.jpg") << 0 << false;
    QTest::newRow("GBK-named file") << "pics/" + kGbkName << QByteArray("pics") << kGbkName << 0 << false;
    QTest::newRow("link to a file elsewhere") << QByteArray("pics/link.jpg") << QByteArray("pics")
                                              << QByteArray("link.jpg") << 0 << false;
    QTest::newRow("bitmap, not in the first filter") << QByteArray("pics/shot.bmp") << QByteArray("pics")
                                                     << QByteArray("shot.bmp") << 1 << false;
    QTest::newRow("text, only in the last filter") << QByteArray("pics/notes.txt") << QByteArray("pics")
                                                   << QByteArray("notes.txt") << 2 << false;
    // Unlike the missing names below, the folder is still opened here; only the file cannot be
    // made current, and a box says so.
    QTest::newRow("hidden name") << QByteArray("pics/.secret.jpg") << QByteArray("pics") << QByteArray() << 0 << true;
    // On failure the window stays in "start", which holds no files, so the list has no current
    // item.
    QTest::newRow("missing name") << QByteArray("pics/gone.jpg") << QByteArray("start") << QByteArray() << 0 << true;
    QTest::newRow("missing folder") << QByteArray("nowhere/") << QByteArray("start") << QByteArray() << 0 << true;
    // a.jpg is a plain file, so it cannot be passed through as a folder.
    QTest::newRow("through a file") << QByteArray("pics/a.jpg/x") << QByteArray("start") << QByteArray() << 0 << true;
    QTest::newRow("FIFO") << QByteArray("pics/pipe.jpg") << QByteArray("start") << QByteArray() << 0 << true;
}

void TestStartPath::startsWhereThePathSays()
{
    QFETCH(QByteArray, argument);
    QFETCH(QByteArray, folder);
    QFETCH(QByteArray, current);
    QFETCH(int, filterRow);
    QFETCH(bool, box);

    OpenWatch watch;
    watch.watch(folder_->path() / "pics/pipe.jpg"); // opening it could wait for ever
    const std::unique_ptr<MainWindow> form = makeForm(QString::fromUtf8(at("start")));
    // Has to exist before openStartPath() so that a box raised by that call is counted.
    ModalCatcher catcher;
    const bool madeCurrent = form->openStartPath(at(argument));

    QCOMPARE(catcher.boxes().size(), box ? 1 : 0);
    QVERIFY(!watch.opened());
    // The box must name the last part of the path: for "pics/gone.jpg" that is "gone.jpg".
    if (box)
        QVERIFY2(catcher.boxes()[0].text.contains(QString::fromUtf8(argument.mid(argument.lastIndexOf('/') + 1))),
                 qPrintable(catcher.boxes()[0].text));
    QCOMPARE(form->browser()->fileList()->directory(), at(folder));
    QCOMPARE(form->browser()->folderList()->directory(), at(folder));
    QCOMPARE(form->browser()->filterPicker()->currentIndex(), filterRow);
    QCOMPARE(form->browser()->fileList()->mask(), form->browser()->filterPicker()->mask());
    // True only when a named file became current; opening a plain folder succeeds and still
    // returns false.
    QCOMPARE(madeCurrent, !current.isEmpty());
    const FileListBox& list = *form->browser()->fileList();
    if (current.isEmpty()) {
        // With no file named, the first row is current but not selected; an empty list gives -1.
        QCOMPARE(list.currentItem(), list.count() > 0 ? 0 : -1);
        QVERIFY(list.selectedItemIndexes().isEmpty());
        return;
    }
    // Current and selected, as a click leaves it, and shown.
    QCOMPARE(list.nativeItem(list.currentItem()), current);
    QCOMPARE(list.selectedItemIndexes(), QList<int>{list.currentItem()});
    QCOMPARE(list.filePath(), at(folder) + '/' + current);
    if (current.endsWith(".bmp")) {
        // Must come before the checks below, which read the picture the bitmap page ends up with.
        QVERIFY(bitmapSettles(*form));
        QCOMPARE(form->preview()->currentWidget(), form->preview()->bitmapPage());
        QCOMPARE(form->preview()->bitmapView()->picture().size(), QSize(7, 5));
    } else if (current.endsWith(".jpg")) {
        QCOMPARE(form->preview()->currentWidget(), form->preview()->browserPage());
        // The page text is searched for the address in its fully encoded form, so the name's
        // special bytes are compared as escapes.
        const QString url = fileUrlOf(at(folder) + '/' + current).toString(QUrl::FullyEncoded);
        QVERIFY2(form->preview()->pageText().contains(url), qPrintable(form->preview()->pageText()));
    } else {
        QCOMPARE(form->preview()->currentWidget(), form->preview()->browserPage());
    }
}

void TestStartPath::peekShowsTheHiddenPictureOfTheFileNamed()
{
    const QByteArray file = at("pics/secret.bmp");
    writePictureAt(file, "BMP", 30, 20, Qt::green);
    // The header is swapped on disk before the window exists, so peekAtStart() meets the file
    // already hidden.
    writeFileAt(file, swappedHeader(readFileAt(file)));
    // Taken after the swap: the last check compares against the hidden bytes, showing that peeking
    // does not write the picture back.
    const QByteArray before = readFileAt(file);
    const std::unique_ptr<MainWindow> form = makeForm(QString::fromUtf8(at("start")));
    ModalCatcher catcher;

    form->peekAtStart(file);

    QVERIFY(bitmapSettles(*form));
    QCOMPARE(catcher.boxes().size(), 0);
    QCOMPARE(form->browser()->fileList()->nativeItem(form->browser()->fileList()->currentItem()),
             QByteArray("secret.bmp"));
    QCOMPARE(form->preview()->currentWidget(), form->preview()->bitmapPage());
    QCOMPARE(form->preview()->bitmapView()->picture().size(), QSize(30, 20));
    // The centre of the 30 by 20 picture, which was filled with green.
    QCOMPARE(QColor(form->preview()->bitmapView()->picture().pixel(15, 10)), QColor(Qt::green));
    QCOMPARE(readFileAt(file), before);
}

void TestStartPath::argumentsAreTakenAsBytes_data()
{
    QTest::addColumn<QByteArrayList>("arguments");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<bool>("peek");
    QTest::addColumn<bool>("wrong");

    QTest::newRow("none") << QByteArrayList{} << QByteArray() << false << false;
    QTest::newRow("GBK name") << QByteArrayList{"/p/" + kGbkName} << "/p/" + kGbkName << false << false;
    QTest::newRow("peek") << QByteArrayList{"--peek", "x.bmp"} << QByteArray("x.bmp") << true << false;
    // After "--" an argument is a path even when it looks like an option.
    QTest::newRow("a name like an option") << QByteArrayList{"--", "--peek"} << QByteArray("--peek") << false << false;
    QTest::newRow("peek without a file") << QByteArrayList{"--peek"} << QByteArray() << true << true;
    // An error does not clear what was parsed before it: the first path is kept, as is the peek
    // flag in the row above.
    QTest::newRow("two paths") << QByteArrayList{"a", "b"} << QByteArray("a") << false << true;
    QTest::newRow("unknown option") << QByteArrayList{"--hide"} << QByteArray() << false << true;
    // An empty argument is an error, while no argument at all, in the first row, is not.
    QTest::newRow("an empty name") << QByteArrayList{""} << QByteArray() << false << true;
    QTest::newRow("peek at an empty name") << QByteArrayList{"--peek", ""} << QByteArray() << true << true;
}

void TestStartPath::argumentsAreTakenAsBytes()
{
    QFETCH(QByteArrayList, arguments);
    QFETCH(QByteArray, path);
    QFETCH(bool, peek);
    QFETCH(bool, wrong);
    // Slot 0 is the program's name, as in main(), so the row's own arguments start at 1.
    std::vector<const char*> argv{"vexilo"};
    // Looping by reference makes the pointers refer to the list's own elements, which outlive the
    // parse.
    for (const QByteArray& argument : arguments)
        argv.push_back(argument.constData());
    const StartArguments parsed = parseStartArguments(static_cast<int>(argv.size()), argv.data());
    QCOMPARE(parsed.path, path);
    QCOMPARE(parsed.peek, peek);
    QCOMPARE(!parsed.error.isEmpty(), wrong);
}

// vexilo --swap-failures, as vexilo-swap --notify-errors starts it: each
// file named with its reason in Chinese.
void TestStartPath::swapFailuresAreSaidInChinese()
{
    // Named so that its bytes live as long as the pointer to them in argv.
    const QByteArray gbk = "/p/" + kGbkName;
    // Code and path alternate, so six entries describe three files.
    const char* const argv[] = {"E2", "/p/gone.jpg", "R1", gbk.constData(), "R8", "/p/notes.txt"};
    const QStringList lines = swapFailuresText(6, argv).split(u'\n');
    // One opening line and one for each of the three files.
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines[1], QStringLiteral("/p/gone.jpg：文件或文件夹不存在"));
    // The first GBK byte does not form valid UTF-8 with the next, so it shows as the replacement
    // character.
    QVERIFY2(lines[2].startsWith(QStringLiteral("/p/\uFFFD")), qPrintable(lines[2]));
    for (const QString& line : lines.mid(2)) {
        // Without the full-width colon indexOf() gives -1 and the whole line is taken; its leading
        // slash then fails the next check.
        const QString reason = line.mid(line.indexOf(u'：') + 1);
        // U+4E00 is where the main block of Chinese characters begins, so a reason starting with
        // Latin letters or digits fails.
        QVERIFY2(!reason.isEmpty() && reason.front().unicode() >= 0x4E00, qPrintable(line));
    }
}

// Written out instead of using QTEST_MAIN so that the tests run under the program's own
// Application, which must exist before any window is made.
int main(int argc, char** argv)
{
    Application app(argc, argv);
    TestStartPath test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_start_path.moc"
