// The padlock button: the header swap over the selected files, its busy state
// and its early and error endings, driven through the main window.
#include "ui/app/application.h"
#include "ui/window/main_window.h"
#include "ui/listing/directory_list_box.h"
#include "ui/listing/file_list_box.h"
#include "core/hiding/header_state.h"
#include "core/listing/native_path.h"
#include "support/thumbnail_cache.h"
#include "support/ui_support.h"

#include <QDir>
#include <QFrame>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>
#include <QToolButton>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vexilo;
using namespace vexilo::test;

namespace {

QByteArray sampleBytes(int length, char seed)
{
    QByteArray bytes(length, '\0');
    for (int i = 0; i < length; ++i)
        bytes[i] = static_cast<char>(seed + i * 7);
    return bytes;
}

// Records whether the busy state was entered and left while it watched.
class BusyWatcher : public QObject {
public:
    BusyWatcher(QWidget* form, QWidget* panel) : form_(form), panel_(panel)
    {
        form->installEventFilter(this);
        panel->installEventFilter(this);
    }
    bool sawWaitCursor = false;
    bool sawPanelDisabled = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == form_ && event->type() == QEvent::CursorChange && form_->cursor().shape() == Qt::WaitCursor)
            sawWaitCursor = true;
        if (watched == panel_ && event->type() == QEvent::EnabledChange && !panel_->isEnabled())
            sawPanelDisabled = true;
        return false;
    }

private:
    QWidget* form_;
    QWidget* panel_;
};

const char* const kUnprivilegedCase = "VEXILO_UNPRIVILEGED_CASE";
const char* const kFileSizeLimitCase = "VEXILO_FILE_SIZE_LIMIT_CASE";
const char* const kFixture = "VEXILO_FIXTURE";

// A file-size limit inside the 64-byte header: the swapped header's write
// passes it part way.
constexpr rlim_t kLimitInsideTheHeader = 32;

} // namespace

class TestHidingBatch : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void hidesOnlySelectedFilesAndShowsThemAgainOnSecondPress();
    void processesInListOrderWhateverTheSelectionOrder();
    void nothingSelectedChangesNothingButBusyStateComesAndGoes();
    void emptyListDoesNothingAtAll();
    void nativeNamesAreToggledByTheirOwnBytes();
    void fileReachedByTwoNamesIsHiddenOnce();
    void rowsHiddenOrShownShowTheirNewStateWithoutARereread();
    void badFileEndsTheBatchEarlyAndSaysSo_data();
    void badFileEndsTheBatchEarlyAndSaysSo();
    void removedFolderIsNamedAsTheReason();
    void readOnlyFileEndsTheBatchEarly();
    void permissionDeniedFolderIsReported();
    void fileSizeLimitIsAnErrorBoxNotTheEnd();
    void padlockRemovesTheToggledFilesThumbnailsOnly();
    void thumbnailsThatStayAreNamedInOneBox();
    void aFolderReachedThroughALinkLosesThumbnailsUnderBothPaths();
    void padlockForgetsRememberedMarksEvenWhenTheFileLooksTheSame();

private:
    QString path(const QString& name) const { return temp_->filePath(name); }
    std::filesystem::path fsPath(const QString& name) const { return toFsPath(native(path(name))); }
    void assertBusyStateLeft() const;
    // Runs one test function of this binary as an unprivileged user; root
    // would pass every permission check.
    bool runUnprivileged(const char* testFunction, const QString& fixture);

    std::unique_ptr<QTemporaryDir> temp_;
    std::unique_ptr<MainWindow> form_;
    QMap<QString, QByteArray> original_;
};

void TestHidingBatch::init()
{
    if (qEnvironmentVariableIsSet(kUnprivilegedCase) || qEnvironmentVariableIsSet(kFileSizeLimitCase))
        return; // the child makes its own form on the parent's fixture
    temp_ = std::make_unique<QTemporaryDir>();
    QVERIFY(temp_->isValid());
    const QList<QPair<QString, int>> files{{"a.jpg", 2048}, {"b.png", 5}, {"c.gif", 63}, {"d.jpg", 1}, {"e.png", 0}};
    char seed = 'A';
    for (const auto& [name, length] : files) {
        original_[name] = name == "b.png" ? QByteArray("ABCDE") : sampleBytes(length, seed);
        ++seed;
        writeFile(path(name), original_[name]);
    }
    form_ = makeForm(temp_->path());
    QCOMPARE(form_->browser()->fileList()->count(), 5);
}

void TestHidingBatch::cleanup()
{
    form_.reset();
    temp_.reset();
    original_.clear();
}

void TestHidingBatch::assertBusyStateLeft() const
{
    QVERIFY(form_->settings()->isEnabled());
    QCOMPARE(form_->cursor().shape(), Qt::ArrowCursor);
}

void TestHidingBatch::hidesOnlySelectedFilesAndShowsThemAgainOnSecondPress()
{
    ModalCatcher catcher;
    selectRows(*form_, {0, 1, 2, 3, 4}, 0);
    form_->settings()->padlockButton()->click();
    for (const QString& name : original_.keys())
        QCOMPARE(readFile(path(name)), swappedHeader(original_[name]));
    QCOMPARE(readFile(path("b.png")), QByteArray("BADCE"));
    // Beyond the header nothing moves and the length stays.
    QCOMPARE(readFile(path("a.jpg")).mid(64), original_["a.jpg"].mid(64));

    selectRows(*form_, {1, 3}, 1);
    form_->settings()->padlockButton()->click();
    QCOMPARE(readFile(path("b.png")), original_["b.png"]);
    QCOMPARE(readFile(path("d.jpg")), original_["d.jpg"]);
    QCOMPARE(readFile(path("a.jpg")), swappedHeader(original_["a.jpg"]));
    QVERIFY(catcher.boxes().isEmpty());
    assertBusyStateLeft();
}

void TestHidingBatch::processesInListOrderWhateverTheSelectionOrder()
{
    // c.gif is selected first, but a.jpg comes first in the list: removing
    // b.png stops the batch after a.jpg whatever the order of selection.
    ModalCatcher catcher;
    selectRows(*form_, {2, 1, 0}, 2);
    QVERIFY(QFile::remove(path("b.png")));
    form_->settings()->padlockButton()->click();
    QCOMPARE(readFile(path("a.jpg")), swappedHeader(original_["a.jpg"]));
    QCOMPARE(readFile(path("c.gif")), original_["c.gif"]);
    QCOMPARE(catcher.boxes().size(), 1);
}

void TestHidingBatch::nothingSelectedChangesNothingButBusyStateComesAndGoes()
{
    ModalCatcher catcher;
    BusyWatcher busy(form_.get(), form_->settings());
    QCOMPARE(form_->browser()->fileList()->currentItem(), 0);
    form_->settings()->padlockButton()->click();
    QVERIFY(busy.sawWaitCursor);
    QVERIFY(busy.sawPanelDisabled);
    assertBusyStateLeft();
    for (const QString& name : original_.keys())
        QCOMPARE(readFile(path(name)), original_[name]);
    QVERIFY(catcher.boxes().isEmpty());
}

void TestHidingBatch::emptyListDoesNothingAtAll()
{
    QTemporaryDir empty;
    form_->browser()->folderList()->setDirectory(native(empty.path()));
    QCOMPARE(form_->browser()->fileList()->currentItem(), -1);
    BusyWatcher busy(form_.get(), form_->settings());
    form_->settings()->padlockButton()->click();
    QVERIFY(!busy.sawWaitCursor);
    QVERIFY(!busy.sawPanelDisabled);
}

// Of two names that show alike, the selected row's own file is hidden or shown again; GBK
// names and names with a newline work like any other.
void TestHidingBatch::nativeNamesAreToggledByTheirOwnBytes()
{
    QTemporaryDir folder;
    const auto emptied = qScopeGuard([&] { removeContents(folder.path()); });
    const QByteArray at = native(folder.path()) + '/';
    const QList<QByteArray> names{"p\xff.png", "p\xef\xbf\xbd.png", "\xcd\xbc\xc6\xac.png", "new\nline.png"};
    QMap<QByteArray, QByteArray> before;
    char seed = 'a';
    for (const QByteArray& name : names) {
        before[name] = sampleBytes(100, seed++);
        writeFileAt(at + name, before[name]);
    }
    form_->browser()->folderList()->setDirectory(native(folder.path()));
    QCOMPARE(form_->browser()->fileList()->count(), 4);
    ModalCatcher catcher;

    for (const QByteArray& chosen : names) {
        const int row = rowOfNative(*form_->browser()->fileList(), chosen);
        QVERIFY(row >= 0);
        selectRows(*form_, {row}, row);
        form_->settings()->padlockButton()->click();
        for (const QByteArray& name : names) {
            const QByteArray expected = name == chosen ? swappedHeader(before[name]) : before[name];
            QVERIFY2(readFileAt(at + name) == expected, name.constData());
        }
        form_->settings()->padlockButton()->click(); // back, for the next name
        QCOMPARE(readFileAt(at + chosen), before[chosen]);
    }
    QVERIFY2(catcher.boxes().isEmpty(), qPrintable(catcher.boxes().value(0).text));
}

// Both names selected: the user asked for the file to be hidden, not swapped
// and swapped back.
void TestHidingBatch::fileReachedByTwoNamesIsHiddenOnce()
{
    const ScratchThumbnailCache cache;
    QVERIFY(QFile::link(QStringLiteral("a.jpg"), path("l.jpg")));
    QCOMPARE(::link(native(path("c.gif")).constData(), native(path("h.gif")).constData()), 0);
    QTemporaryDir elsewhere;
    const QString unused = elsewhere.filePath(QStringLiteral("unused.gif"));
    QCOMPARE(::link(native(path("c.gif")).constData(), native(unused).constData()), 0);
    std::vector<std::vector<std::filesystem::path>> planted;
    for (const char* name : {"a.jpg", "l.jpg", "c.gif", "h.gif"})
        planted.push_back(cache.plantNamed(fsPath(QLatin1String(name))));
    const auto ofUnused = cache.plantNamed(toFsPath(native(unused)));
    form_->browser()->fileList()->reread();
    ModalCatcher catcher;
    QList<int> rows;
    for (const char* name : {"a.jpg", "l.jpg", "c.gif", "h.gif"})
        rows << rowOf(*form_->browser()->fileList(), QLatin1String(name));
    QVERIFY(!rows.contains(-1));
    selectRows(*form_, rows, rows.front());
    form_->settings()->padlockButton()->click();
    QCOMPARE(readFile(path("a.jpg")), swappedHeader(original_["a.jpg"]));
    QCOMPARE(readFile(path("c.gif")), swappedHeader(original_["c.gif"]));
    QVERIFY2(catcher.boxes().isEmpty(), qPrintable(catcher.boxes().value(0).text));
    assertBusyStateLeft();
    // Each selected name names thumbnails of its own; a name elsewhere,
    // which nothing in the batch used, is not known and keeps them.
    for (const auto& thumbnails : planted)
        QVERIFY2(noneExist(thumbnails), thumbnails.front().c_str());
    QVERIFY(allExist(ofUnused));
}

void TestHidingBatch::rowsHiddenOrShownShowTheirNewStateWithoutARereread()
{
    writePicture(path("f.png"), 6, 6);
    form_->browser()->fileList()->reread();
    const int row = 5;
    QCOMPARE(form_->browser()->fileList()->item(row), QStringLiteral("f.png"));
    const auto state = [&] {
        return static_cast<HeaderState>(
            form_->browser()->fileList()->model()->index(row, 0).data(FileListModel::HeaderStateRole).toInt());
    };
    QCOMPARE(state(), HeaderState::Plain);
    selectRows(*form_, {row}, row);
    form_->settings()->padlockButton()->click();
    QCOMPARE(state(), HeaderState::Hidden);
    QCOMPARE(form_->browser()->fileList()->selectedItemIndexes(), QList<int>{row}); // no re-read happened
    form_->settings()->padlockButton()->click();
    QCOMPARE(state(), HeaderState::Plain);
}

void TestHidingBatch::badFileEndsTheBatchEarlyAndSaysSo_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason"); // as the box names it
    QTest::newRow("missing") << "missing" << QStringLiteral("文件或文件夹不存在");
    QTest::newRow("fifo") << "fifo" << QStringLiteral("这是一个命名管道，不是普通文件");
    QTest::newRow("device") << "device" << QStringLiteral("这是一个设备，不是普通文件");
    QTest::newRow("directory") << "directory" << QStringLiteral("这是一个文件夹");
    QTest::newRow("dangling link") << "dangling" << QStringLiteral("符号链接指向的文件不存在");
    QTest::newRow("kernel file") << "kernel" << QStringLiteral("这是内核文件系统（如 /proc、/sys）中的文件，不予改动");
}

void TestHidingBatch::badFileEndsTheBatchEarlyAndSaysSo()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    // b.png goes bad between listing and pressing the padlock.
    const QString bad = path("b.png");
    QVERIFY(QFile::remove(bad));
    if (kind == "fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(bad).constData(), 0666), 0);
    else if (kind == "device")
        QVERIFY(QFile::link(QStringLiteral("/dev/null"), bad));
    else if (kind == "directory")
        QVERIFY(QDir().mkdir(bad));
    else if (kind == "dangling")
        QVERIFY(QFile::link(path("nowhere.png"), bad));
    else if (kind == "kernel")
        QVERIFY(QFile::link(QStringLiteral("/proc/self/comm"), bad));

    // Each name's thumbnails, as the list shows it.
    const ScratchThumbnailCache cache;
    const auto ofA = cache.plantNamed(fsPath("a.jpg")), ofBad = cache.plantNamed(fsPath("b.png")),
               ofC = cache.plantNamed(fsPath("c.gif"));

    ModalCatcher catcher;
    BusyWatcher busy(form_.get(), form_->settings());
    const QString pageBefore = form_->preview()->pageText();
    selectRows(*form_, {0, 1, 2}, 0);
    form_->settings()->padlockButton()->click();

    // The file before the refused one lost its thumbnails; the refused one
    // and the one after it, left as they were, keep theirs.
    QVERIFY(noneExist(ofA));
    QVERIFY(allExist(ofBad));
    QVERIFY(allExist(ofC));
    QCOMPARE(readFile(path("a.jpg")), swappedHeader(original_["a.jpg"]));
    QCOMPARE(readFile(path("c.gif")), original_["c.gif"]);
    QCOMPARE(readFile(path("d.jpg")), original_["d.jpg"]);
    QCOMPARE(catcher.boxes().size(), 1);
    const CaughtBox box = catcher.boxes().front();
    QCOMPARE(box.title, QStringLiteral("Vexilo"));
    QCOMPARE(box.icon, QMessageBox::Warning);
    QCOMPARE(box.text, QStringLiteral("无法处理文件：%1\n原因：%2\n已处理 1 个文件；该文件及其后选中的文件未改动。").arg(bad, reason));
    // The preview shows the current file, hidden by the batch, afresh.
    QCOMPARE(pageBefore, QString());
    QCOMPARE(pictureAddressIn(form_->preview()->pageText()), QUrl::fromLocalFile(path("a.jpg")));
    QVERIFY(busy.sawPanelDisabled);
    assertBusyStateLeft();
    // Nothing was created in place of a missing file.
    if (kind == "missing")
        QVERIFY(!QFileInfo::exists(bad));
    if (kind == "dangling")
        QVERIFY(!QFileInfo::exists(path("nowhere.png")));
}

// Another program removed the whole folder after it was listed.
void TestHidingBatch::removedFolderIsNamedAsTheReason()
{
    ModalCatcher catcher;
    selectRows(*form_, {0, 1}, 0);
    QVERIFY(QDir(temp_->path()).removeRecursively());
    form_->settings()->padlockButton()->click();
    QCOMPARE(catcher.boxes().size(), 1);
    QCOMPARE(catcher.boxes().front().text,
             QStringLiteral("无法处理文件：%1\n原因：文件夹不存在\n已处理 0 个文件；该文件及其后选中的文件未改动。")
                 .arg(path("a.jpg")));
    assertBusyStateLeft();
}

bool TestHidingBatch::runUnprivileged(const char* testFunction, const QString& fixture)
{
    const ChildRun run = runThisTestAsNobody(testFunction, {{QString::fromLatin1(kUnprivilegedCase), QString::fromLatin1(testFunction)},
                                                             {QString::fromLatin1(kFixture), fixture},
                                                             {QStringLiteral("HOME"), QDir::tempPath()},
                                                             {QStringLiteral("XDG_CACHE_HOME"), fixture},
                                                             {QStringLiteral("XDG_RUNTIME_DIR"), QDir::tempPath()}});
    if (!run.passed)
        qWarning("%s", qPrintable(run.output));
    return run.passed;
}

void TestHidingBatch::readOnlyFileEndsTheBatchEarly()
{
    if (qEnvironmentVariableIsSet(kUnprivilegedCase)) {
        // Child: an unprivileged user may not open the middle file for writing.
        QCOMPARE(::geteuid() != 0, true);
        const QString dir = qEnvironmentVariable(kFixture);
        form_ = makeForm(dir);
        ModalCatcher catcher;
        selectRows(*form_, {0, 1, 2}, 0);
        form_->settings()->padlockButton()->click();
        QCOMPARE(catcher.boxes().size(), 1);
        QCOMPARE(catcher.boxes().front().text,
                 QStringLiteral("无法处理文件：%1/2.jpg\n原因：权限不够\n已处理 1 个文件；该文件及其后选中的文件未改动。").arg(dir));
        assertBusyStateLeft();
        return;
    }
    if (::geteuid() != 0)
        QSKIP("needs root to hand the files to another user");
    if (!kStartsOtherPrograms)
        QSKIP(kNoOtherProgramsUnderTsan);

    // A fixture the unprivileged child can read, with one file it may not write.
    const QString dir = QDir::tempPath() + QStringLiteral("/vexilo-readonly-") + QString::number(::getpid());
    QDir(dir).removeRecursively();
    QVERIFY(QDir().mkpath(dir));
    ::chmod(QFile::encodeName(dir).constData(), 0777);
    for (const char* name : {"1.jpg", "2.jpg", "3.jpg"}) {
        const QString file = dir + u'/' + QString::fromLatin1(name);
        writeFile(file, "0123456789");
        ::chmod(QFile::encodeName(file).constData(), QByteArray(name) == "2.jpg" ? 0444 : 0666);
    }
    const bool passed = runUnprivileged("readOnlyFileEndsTheBatchEarly", dir);
    const QByteArray first = readFile(dir + "/1.jpg");
    const QByteArray second = readFile(dir + "/2.jpg");
    const QByteArray third = readFile(dir + "/3.jpg");
    QDir(dir).removeRecursively();
    QVERIFY(passed);
    QCOMPARE(first, QByteArray("1032547698"));
    QCOMPARE(second, QByteArray("0123456789"));
    QCOMPARE(third, QByteArray("0123456789"));
}

void TestHidingBatch::permissionDeniedFolderIsReported()
{
    if (qEnvironmentVariableIsSet(kUnprivilegedCase)) {
        QCOMPARE(::geteuid() != 0, true);
        const QString dir = qEnvironmentVariable(kFixture);
        form_ = makeForm(dir);
        ModalCatcher catcher;
        DirectoryListBox* folders = form_->browser()->folderList();
        QListWidgetItem* locked = folders->item(folders->count() - 1);
        QCOMPARE(locked->data(DirectoryListBox::PathRole).toString(), dir + QStringLiteral("/locked"));
        emit folders->itemActivated(locked);
        QCOMPARE(catcher.boxes().size(), 1);
        QCOMPARE(catcher.boxes().front().icon, QMessageBox::Critical);
        QVERIFY2(catcher.boxes().front().text.contains(dir + QStringLiteral("/locked")), qPrintable(catcher.boxes().front().text));
        // The browser stays where it was and keeps working.
        QCOMPARE(folders->directory(), native(dir));
        QCOMPARE(form_->browser()->fileList()->count(), 1);
        return;
    }
    if (::geteuid() != 0)
        QSKIP("needs root to hand the files to another user");
    if (!kStartsOtherPrograms)
        QSKIP(kNoOtherProgramsUnderTsan);

    const QString dir = QDir::tempPath() + QStringLiteral("/vexilo-denied-") + QString::number(::getpid());
    QDir(dir).removeRecursively();
    QVERIFY(QDir().mkpath(dir + QStringLiteral("/locked")));
    ::chmod(QFile::encodeName(dir).constData(), 0755);
    ::chmod(QFile::encodeName(dir + QStringLiteral("/locked")).constData(), 0700);
    writeFile(dir + QStringLiteral("/seen.jpg"), "x");
    writeFile(dir + QStringLiteral("/locked/hidden.jpg"), "x");
    const bool passed = runUnprivileged("permissionDeniedFolderIsReported", dir);
    QDir(dir).removeRecursively();
    QVERIFY(passed);
}

// Started from a shell under `ulimit -f`, the program gets SIGXFSZ at its
// default, which would kill it in the middle of a header write. It ignores the
// signal itself, as main() sets the application up, so the write fails with
// EFBIG: the error box names the file, whose header is put back, and the
// window goes on. Run in a child started the same way, with this binary's
// main() making the application as the program's does.
void TestHidingBatch::fileSizeLimitIsAnErrorBoxNotTheEnd()
{
    if (qEnvironmentVariableIsSet(kFileSizeLimitCase)) {
        const QString dir = qEnvironmentVariable(kFixture);
        form_ = makeForm(dir);
        ModalCatcher catcher;
        selectRows(*form_, {0}, 0);
        form_->settings()->padlockButton()->click();
        QCOMPARE(catcher.boxes().size(), 1);
        const CaughtBox box = catcher.boxes().front();
        QCOMPARE(box.icon, QMessageBox::Critical);
        QVERIFY2(box.text.startsWith(dir + QStringLiteral("/a.jpg：")) && box.text.contains(QStringLiteral("文件过大")),
                 qPrintable(box.text));
        assertBusyStateLeft();
        return;
    }
    if (!kStartsOtherPrograms)
        QSKIP(kNoOtherProgramsUnderTsan);
    const QByteArray bytes = sampleBytes(2048, 'A');
    const QTemporaryDir fixture;
    QVERIFY(fixture.isValid());
    writeFile(fixture.filePath(QStringLiteral("a.jpg")), bytes);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kFileSizeLimitCase), QStringLiteral("1"));
    env.insert(QString::fromLatin1(kFixture), fixture.path());
    env.insert(QStringLiteral("XDG_CACHE_HOME"), fixture.filePath(QStringLiteral("no-cache")));
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // As a shell under `ulimit -f` starts it; this test process ignores the
    // signal, and an ignored signal would stay ignored across exec.
    child.setChildProcessModifier([] {
        std::signal(SIGXFSZ, SIG_DFL);
        const rlimit small{kLimitInsideTheHeader, kLimitInsideTheHeader};
        ::setrlimit(RLIMIT_FSIZE, &small);
    });
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("fileSizeLimitIsAnErrorBoxNotTheEnd")});
    QVERIFY(child.waitForStarted());
    QVERIFY(child.waitForFinished(120000));
    const QString output = QString::fromLocal8Bit(child.readAll());
    QVERIFY2(child.exitStatus() == QProcess::NormalExit, qPrintable(QStringLiteral("killed: ") + output));
    QVERIFY2(child.exitCode() == 0 && output.contains(QStringLiteral("PASS   : TestHidingBatch::fileSizeLimitIsAnErrorBoxNotTheEnd")),
             qPrintable(output));
    QCOMPARE(readFile(fixture.filePath(QStringLiteral("a.jpg"))), bytes);
}

// Every selected file loses its thumbnails in the shared cache, whatever its
// name; the file left unselected keeps them.
void TestHidingBatch::padlockRemovesTheToggledFilesThumbnailsOnly()
{
    const ScratchThumbnailCache cache;
    QTemporaryDir folder;
    const auto emptied = qScopeGuard([&] { removeContents(folder.path()); });
    const QByteArray at = native(folder.path()) + '/';
    const QList<QByteArray> names{"plain.png", "with space.png", "\xe5\x9b\xbe\xe7\x89\x87.png",
                                  "\xcd\xbc\xc6\xac.png", "a#b.png", "100%.png"};
    for (const QByteArray& name : names + QList<QByteArray>{"neighbour.png"})
        writeFileAt(at + name, sampleBytes(100, 'x'));
    std::vector<std::vector<std::filesystem::path>> planted;
    for (const QByteArray& name : names)
        planted.push_back(cache.plant(toFsPath(at + name)));
    const auto neighbours = cache.plant(toFsPath(at + "neighbour.png"));
    form_->browser()->folderList()->setDirectory(native(folder.path()));
    QList<int> rows;
    for (const QByteArray& name : names)
        rows << rowOfNative(*form_->browser()->fileList(), name);
    QVERIFY(!rows.contains(-1));

    ModalCatcher catcher;
    selectRows(*form_, rows, rows.front());
    form_->settings()->padlockButton()->click();
    for (qsizetype i = 0; i < names.size(); ++i) {
        QVERIFY2(readFileAt(at + names[i]) == swappedHeader(sampleBytes(100, 'x')), names[i].constData());
        QVERIFY2(noneExist(planted[i]), names[i].constData());
    }
    QVERIFY(allExist(neighbours));
    QVERIFY2(catcher.boxes().isEmpty(), qPrintable(catcher.boxes().value(0).text));
}

// Folders in the thumbnails' places cannot be unlinked, not even by root:
// after the batch one warning names them all, and every file was hidden or shown again.
void TestHidingBatch::thumbnailsThatStayAreNamedInOneBox()
{
    const ScratchThumbnailCache cache;
    QStringList stuck;
    for (const char* name : {"a.jpg", "c.gif"}) {
        const auto thumbnails = cache.plant(toFsPath(native(path(QLatin1String(name)))));
        const std::filesystem::path inPlace = thumbnails.front();
        std::filesystem::remove(inPlace);
        std::filesystem::create_directories(inPlace / "inside");
        stuck << QString::fromStdString(inPlace.string());
    }
    ModalCatcher catcher;
    selectRows(*form_, {0, 1, 2}, 0);
    form_->settings()->padlockButton()->click();
    for (const char* name : {"a.jpg", "b.png", "c.gif"})
        QCOMPARE(readFile(path(QLatin1String(name))), swappedHeader(original_[QLatin1String(name)]));
    QCOMPARE(catcher.boxes().size(), 1);
    const CaughtBox box = catcher.boxes().front();
    QCOMPARE(box.title, QStringLiteral("Vexilo"));
    QCOMPARE(box.icon, QMessageBox::Warning);
    const QString reason = QStringLiteral("这是一个文件夹"); // EISDIR, in the window's words
    for (const QString& thumbnail : stuck)
        QVERIFY2(box.text.contains(thumbnail + QStringLiteral("：") + reason), qPrintable(box.text));
    assertBusyStateLeft();
}

// A file manager that browsed a link to the folder keeps its thumbnails under
// the link's path, the path the list shows too; a viewer that resolved it,
// under the folder's own. Both go.
void TestHidingBatch::aFolderReachedThroughALinkLosesThumbnailsUnderBothPaths()
{
    const ScratchThumbnailCache cache;
    QTemporaryDir links;
    const QString alias = links.filePath(QStringLiteral("alias"));
    QVERIFY(QFile::link(temp_->path(), alias));
    const auto ofAlias = cache.plantNamed(toFsPath(native(alias + QStringLiteral("/a.jpg"))));
    const auto ofFolder = cache.plant(fsPath("a.jpg"));
    const auto ofUnselected = cache.plantNamed(toFsPath(native(alias + QStringLiteral("/c.gif"))));
    form_->browser()->folderList()->setDirectory(native(alias));
    QCOMPARE(form_->browser()->fileList()->itemPath(0), native(alias + QStringLiteral("/a.jpg")));

    ModalCatcher catcher;
    selectRows(*form_, {0}, 0);
    form_->settings()->padlockButton()->click();
    QCOMPARE(readFile(path("a.jpg")), swappedHeader(original_["a.jpg"]));
    QVERIFY(noneExist(ofAlias));
    QVERIFY(noneExist(ofFolder));
    QVERIFY(allExist(ofUnselected));
    QVERIFY2(catcher.boxes().isEmpty(), qPrintable(catcher.boxes().value(0).text));
}

// The list remembers each file's mark by its size and modification time.
// The padlock forgets them all after a batch: a time put back meanwhile (a
// backup tool, a copy that keeps times) must not bring back the old mark.
void TestHidingBatch::padlockForgetsRememberedMarksEvenWhenTheFileLooksTheSame()
{
    writePicture(path("f.png"), 6, 6);
    const std::filesystem::path file = fsPath("f.png");
    const auto past = std::filesystem::last_write_time(file) - std::chrono::hours(1);
    std::filesystem::last_write_time(file, past);
    form_->browser()->fileList()->reread();
    const int row = rowOf(*form_->browser()->fileList(), QStringLiteral("f.png"));
    QVERIFY(row >= 0);
    const auto state = [&] {
        return static_cast<HeaderState>(
            form_->browser()->fileList()->model()->index(row, 0).data(FileListModel::HeaderStateRole).toInt());
    };
    QCOMPARE(state(), HeaderState::Plain);

    selectRows(*form_, {row}, row);
    form_->settings()->padlockButton()->click();
    std::filesystem::last_write_time(file, past);
    QCOMPARE(state(), HeaderState::Hidden);
    form_->settings()->padlockButton()->click();
    std::filesystem::last_write_time(file, past);
    QCOMPARE(state(), HeaderState::Plain);
}

int main(int argc, char** argv)
{
    Application app(argc, argv);
    TestHidingBatch test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_hiding_batch.moc"
