// The window while the disk is slow or stalls, on a FUSE share whose every
// operation takes a tenth of a second or more: the padlock's batch, its
// progress and its stop, closing during a batch, F5 and a folder change on a
// share that stalls, the peek of a large hidden picture. The window's thread
// is watched by a timer: the longest time between two of its ticks is the
// longest time the window did not answer.
#include "ui/app/application.h"
#include "ui/listing/directory_list_box.h"
#include "core/hiding/header_state.h"
#include "ui/listing/file_list_box.h"
#include "ui/listing/file_list_model.h"
#include "ui/preview/picture_page.h"
#include "ui/preview/browser_view.h"
#include "ui/window/main_window.h"
#include "ui/window/padlock_batch.h"
#include "ui/window/title_bar.h"
#include "support/frozen_clock_mount.h"
#include "support/longest_gap.h"
#include "support/ui_support.h"

#include <QAction>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QImageWriter>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace vexilo;
using namespace vexilo::test;

namespace {

// Generous: the window waits a moment (30 ms) for the disk, and a loaded
// machine adds its own delays.
constexpr qint64 kAnswerMs = 100;
constexpr double kSlowShareSeconds = 0.1;
constexpr int kBatchFiles = 6;
constexpr int kBatchTimeoutMs = 30000;

QByteArray sampleBytes(int length, char seed)
{
    QByteArray bytes(length, '\0');
    for (int i = 0; i < length; ++i)
        bytes[i] = static_cast<char>(seed + i * 7);
    return bytes;
}

QByteArray jpegOf(int width, int height)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(95);
    writer.write(noisePicture(width, height));
    return bytes;
}

// How long a call took on the window's thread, in milliseconds.
qint64 timed(const std::function<void()>& call)
{
    QElapsedTimer clock;
    clock.start();
    call();
    return clock.elapsed();
}

} // namespace

class TestSlowDisk : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void aBatchOnASlowShareLeavesTheWindowAnswering();
    void aStopInTheMiddleLeavesEachFileWholeOrUntouched_data();
    void aStopInTheMiddleLeavesEachFileWholeOrUntouched();
    void f5AndAFolderChangeOnAStallingShare();
    void thePeekOfALargeHiddenPictureOnASlowShare();
    void theEnginesFirstLookOnAStallingShare();
    void aStartFileInAStallingFolderShowsOnceItAnswers();
    void aLateMarkFromBeforeThePadlockIsNotShown();

private:
    QString under(const QString& name) const { return underneath_ + u'/' + name; }
    // The share mounted over `underneath_`, the window in it; false (and a
    // skip) where this machine cannot mount it.
    bool mountShare();
    void writeBatchFiles();
    void selectAllAndPressThePadlock();
    // Each batch file is hidden or shown again once or untouched, none half; the number
    // hidden or shown again, which are the first ones.
    int filesChangedInOrder() const;

    std::unique_ptr<QTemporaryDir> temp_;
    QString underneath_;
    QString share_;
    std::unique_ptr<FrozenClockMount> mount_;
    std::unique_ptr<MainWindow> form_;
    QMap<QString, QByteArray> original_;
};

void TestSlowDisk::init()
{
    temp_ = std::make_unique<QTemporaryDir>();
    QVERIFY(temp_->isValid());
    underneath_ = temp_->filePath(QStringLiteral("underneath"));
    share_ = temp_->filePath(QStringLiteral("share"));
    QVERIFY(QDir().mkpath(underneath_) && QDir().mkpath(share_));
}

void TestSlowDisk::cleanup()
{
    if (mount_) {
        mount_->delayReadsAndWrites(0);
        mount_->delayLooks(0);
    }
    form_.reset(); // nothing left reading the share as it goes
    mount_.reset();
    temp_.reset();
    original_.clear();
}

bool TestSlowDisk::mountShare()
{
    mount_ = std::make_unique<FrozenClockMount>(underneath_, share_);
    if (!mount_->whyNot().isEmpty())
        return false;
    form_ = makeForm(share_);
    form_->browser()->fileList()->setMask(QStringLiteral("*.*"));
    return true;
}

void TestSlowDisk::writeBatchFiles()
{
    for (int i = 0; i < kBatchFiles; ++i) {
        const QString name = QStringLiteral("%1.jpg").arg(i);
        original_[name] = sampleBytes(2048, static_cast<char>('A' + i));
        writeFile(under(name), original_[name]);
    }
}

void TestSlowDisk::selectAllAndPressThePadlock()
{
    QList<int> rows;
    for (int i = 0; i < kBatchFiles; ++i)
        rows << i;
    selectRows(*form_, rows, 0);
    form_->settings()->padlockButton()->click();
}

int TestSlowDisk::filesChangedInOrder() const
{
    int changed = 0;
    for (int i = 0; i < kBatchFiles; ++i) {
        const QString name = QStringLiteral("%1.jpg").arg(i);
        const QByteArray now = readFile(under(name));
        const bool whole = now == swappedHeader(original_[name]);
        if (!whole && now != original_[name]) {
            qWarning("%s is neither hidden nor shown again nor as it was", qPrintable(name));
            return -1;
        }
        if (whole && changed != i) {
            qWarning("%s is changed after one that is not", qPrintable(name));
            return -1;
        }
        changed += whole ? 1 : 0;
    }
    return changed;
}

// 24 pictures on such a share once took 13 s, 9.5 s of them without an
// answer. Now the list's keys and the hidden-browsing check (Ctrl+H; the
// settings panel's check boxes are disabled during a batch, as designed)
// are answered at once, the progress shows in the window, a second press
// says a batch runs and queues nothing, and every file is hidden or shown again once.
void TestSlowDisk::aBatchOnASlowShareLeavesTheWindowAnswering()
{
    writeBatchFiles();
    if (!mountShare())
        QSKIP(qPrintable(mount_->whyNot()));
    QCOMPARE(form_->browser()->fileList()->count(), kBatchFiles);
    ModalCatcher catcher;
    mount_->delayReadsAndWrites(kSlowShareSeconds);
    PadlockBatch* batch = form_->padlockBatch();
    LongestGap gap;
    gap.start();

    const qint64 pressed = timed([&] { selectAllAndPressThePadlock(); });
    QVERIFY2(pressed < kAnswerMs, qPrintable(QStringLiteral("the press took %1 ms").arg(pressed)));
    QVERIFY(batch->isRunning());
    QVERIFY(!form_->settings()->isEnabled());
    QCOMPARE(form_->cursor().shape(), Qt::WaitCursor);
    QVERIFY(batch->bandText().isEmpty()); // not before half a second
    QTRY_VERIFY_WITH_TIMEOUT(batch->bandText().contains(QStringLiteral("/%1 个文件").arg(kBatchFiles)), 5000);
    QVERIFY2(batch->bandText().startsWith(QStringLiteral("正在加密/解密：已处理 ")), qPrintable(batch->bandText()));

    FileListBox* list = form_->browser()->fileList();
    const qint64 key = timed([&] { QTest::keyClick(list, Qt::Key_Down); });
    QCOMPARE(list->currentItem(), 1);
    QVERIFY2(key < kAnswerMs, qPrintable(QStringLiteral("the key took %1 ms").arg(key)));
    const qint64 check = timed([&] { QTest::keyClick(form_.get(), Qt::Key_H, Qt::ControlModifier); });
    QVERIFY(form_->hiddenBrowsing()->isOn());
    QVERIFY2(check < kAnswerMs, qPrintable(QStringLiteral("the check took %1 ms").arg(check)));
    QTest::keyClick(form_.get(), Qt::Key_L, Qt::ControlModifier);
    QVERIFY2(batch->bandText().contains(QStringLiteral("上一批文件还在加密/解密")), qPrintable(batch->bandText()));
    QTest::mouseClick(form_->settings()->padlockButton(), Qt::LeftButton);

    QTRY_VERIFY_WITH_TIMEOUT(!batch->isRunning(), kBatchTimeoutMs);
    const qint64 longest = gap.stop();
    QVERIFY2(longest < kAnswerMs, qPrintable(QStringLiteral("the window did not answer for %1 ms").arg(longest)));
    QCOMPARE(filesChangedInOrder(), kBatchFiles);
    QVERIFY(catcher.boxes().isEmpty());
    QVERIFY(form_->settings()->isEnabled());
    QCOMPARE(form_->cursor().shape(), Qt::ArrowCursor);
    QVERIFY(batch->bandText().isEmpty());
    QTest::qWait(500); // nothing queued behind it
    QVERIFY(!batch->isRunning());
    QCOMPARE(filesChangedInOrder(), kBatchFiles);
}

void TestSlowDisk::aStopInTheMiddleLeavesEachFileWholeOrUntouched_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("stop button") << "button";
    QTest::newRow("Esc") << "escape";
    QTest::newRow("closing the window") << "close";
}

// The files before the stop are hidden or shown again, the others untouched, none half;
// the box says how many were done. Closing the window stops the same way,
// and the window closes once the file in hand is done, without a box.
void TestSlowDisk::aStopInTheMiddleLeavesEachFileWholeOrUntouched()
{
    QFETCH(QString, how);
    const bool byClosing = how == "close";
    writeBatchFiles();
    if (!mountShare())
        QSKIP(qPrintable(mount_->whyNot()));
    ModalCatcher catcher;
    mount_->delayReadsAndWrites(kSlowShareSeconds);
    PadlockBatch* batch = form_->padlockBatch();
    selectAllAndPressThePadlock();
    QTRY_VERIFY_WITH_TIMEOUT(batch->bandText().contains(QStringLiteral("已处理 2/")), kBatchTimeoutMs);

    if (byClosing) {
        form_->titleBar()->closeButton()->click();
        QVERIFY(form_->isVisible()); // not before the file in hand is done
        QVERIFY2(batch->bandText().contains(QStringLiteral("关闭窗口")), qPrintable(batch->bandText()));
    } else {
        if (how == "button")
            batch->stopButton()->click();
        else
            QTest::keyClick(form_->browser()->fileList(), Qt::Key_Escape);
        QVERIFY(!batch->stopButton()->isEnabled());
    }
    QTRY_VERIFY_WITH_TIMEOUT(!batch->isRunning(), kBatchTimeoutMs);
    const int changed = filesChangedInOrder();
    QVERIFY2(changed >= 2 && changed < kBatchFiles, qPrintable(QString::number(changed)));
    if (byClosing) {
        QTRY_VERIFY(!form_->isVisible());
        QVERIFY(catcher.boxes().isEmpty());
    } else {
        QTRY_COMPARE(catcher.boxes().size(), 1);
        QCOMPARE(catcher.boxes().front().text, QStringLiteral("已按要求停止。\n已处理 %1 个文件；其后选中的 %2 个文件未改动。")
                                                   .arg(changed)
                                                   .arg(kBatchFiles - changed));
        QVERIFY(form_->settings()->isEnabled());
    }
}

// F5 on a share whose every look takes two seconds: the key is answered,
// the list says it is being read; another folder chosen meanwhile shows at
// once and answers its keys, and the share's late answer is not shown.
void TestSlowDisk::f5AndAFolderChangeOnAStallingShare()
{
    for (const char* name : {"a.png", "b.png", "c.png"})
        writeFile(under(QLatin1String(name)), sampleBytes(100, 'a'));
    QTemporaryDir local;
    for (const char* name : {"x.png", "y.png"})
        writeFile(local.filePath(QLatin1String(name)), sampleBytes(100, 'x'));
    if (!mountShare())
        QSKIP(qPrintable(mount_->whyNot()));
    FileListBox* list = form_->browser()->fileList();
    DirectoryListBox* folders = form_->browser()->folderList();
    QCOMPARE(list->count(), 3);
    mount_->delayLooks(2.0);
    QTest::qWait(1200); // the kernel's memory of the files' status has run out
    LongestGap gap;
    gap.start();

    const qint64 f5 = timed([&] { QTest::keyClick(list, Qt::Key_F5); });
    QVERIFY2(f5 < kAnswerMs, qPrintable(QStringLiteral("F5 took %1 ms").arg(f5)));
    QVERIFY(list->isReading());
    QCOMPARE(list->count(), 0);
    QTest::qWait(100);
    const qint64 moved = timed([&] { folders->setDirectory(native(local.path())); });
    QVERIFY2(moved < kAnswerMs, qPrintable(QStringLiteral("the folder change took %1 ms").arg(moved)));
    QVERIFY(!list->isReading());
    QCOMPARE(list->directory(), native(local.path()));
    QCOMPARE(list->count(), 2);
    const qint64 key = timed([&] { QTest::keyClick(list, Qt::Key_Down); });
    QVERIFY2(key < kAnswerMs, qPrintable(QStringLiteral("the key took %1 ms").arg(key)));
    QCOMPARE(list->currentItem(), 1);

    QTest::qWait(5000); // the share's answers have come, and gone unshown
    const qint64 longest = gap.stop();
    QVERIFY2(longest < kAnswerMs, qPrintable(QStringLiteral("the window did not answer for %1 ms").arg(longest)));
    QCOMPARE(list->directory(), native(local.path()));
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->item(0), QStringLiteral("x.png"));
    QCOMPARE(list->currentItem(), 1);
    QCOMPARE(folders->directory(), native(local.path()));
    QVERIFY(!folders->isReading());
}

// The peek reads the whole hidden picture, here a few seconds' worth of
// reads: the window answers meanwhile, and a key that moves on drops it.
void TestSlowDisk::thePeekOfALargeHiddenPictureOnASlowShare()
{
    writeFile(under(QStringLiteral("a.jpg")), swappedHeader(jpegOf(1600, 1200)));
    writeFile(under(QStringLiteral("b.jpg")), jpegOf(300, 200));
    if (!mountShare())
        QSKIP(qPrintable(mount_->whyNot()));
    FileListBox* list = form_->browser()->fileList();
    QCOMPARE(list->count(), 2);
    QTRY_VERIFY(list->currentIsMarkedHidden());
    const PicturePage& page = *form_->preview()->browserView()->picturePage();

    // Answered in the end: the peek shows the picture as it was.
    mount_->delayReadsAndWrites(kSlowShareSeconds);
    QTest::qWait(1200);
    const qint64 peeked = timed([&] { form_->peekCurrentFile(); });
    QVERIFY2(peeked < kAnswerMs, qPrintable(QStringLiteral("the peek took %1 ms").arg(peeked)));
    QTRY_COMPARE_WITH_TIMEOUT(page.pageLayout().picture.size(), QSize(1600, 1200), kBatchTimeoutMs);

    // Moved on meanwhile: the file moved to shows, and the peek never does.
    QList<QSize> shown;
    connect(form_->preview()->browserView(), &BrowserView::pictureShown, this,
            [&] { shown << page.pageLayout().picture.size(); });
    LongestGap gap;
    gap.start();
    form_->peekCurrentFile();
    const qint64 key = timed([&] { QTest::keyClick(list, Qt::Key_Down); });
    QVERIFY2(key < kAnswerMs, qPrintable(QStringLiteral("the key took %1 ms").arg(key)));
    QCOMPARE(list->currentItem(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(!shown.isEmpty(), kBatchTimeoutMs);
    QTest::qWait(3000); // the peek's read has had its time to come
    QCOMPARE(shown, QList<QSize>{QSize(300, 200)});
    const qint64 longest = gap.stop();
    QVERIFY2(longest < kAnswerMs, qPrintable(QStringLiteral("the window did not answer for %1 ms").arg(longest)));
}

// The browser engine looks for its parts on disk before it first loads
// (where QTWEBENGINE_RESOURCES_PATH says, here on the share): while the
// share stalls, the window answers and the page stands blank; then the page
// says what is missing.
void TestSlowDisk::theEnginesFirstLookOnAStallingShare()
{
    writeFile(under(QStringLiteral("notes.txt")), "notes");
    QVERIFY(QDir().mkpath(under(QStringLiteral("resources"))));
    if (!mountShare())
        QSKIP(qPrintable(mount_->whyNot()));
    const QByteArray resources = qgetenv("QTWEBENGINE_RESOURCES_PATH");
    qputenv("QTWEBENGINE_RESOURCES_PATH", QFile::encodeName(share_ + QStringLiteral("/resources")));
    const auto restore = qScopeGuard([&] { qputenv("QTWEBENGINE_RESOURCES_PATH", resources); });
    BrowserView* browser = form_->preview()->browserView();
    mount_->delayLooks(1.0);
    QTest::qWait(1200);
    LongestGap gap;
    gap.start();

    QVERIFY(clickItem(*form_->browser()->fileList(), QStringLiteral("notes.txt")));
    QTRY_VERIFY_WITH_TIMEOUT(!browser->failure().isEmpty(), kBatchTimeoutMs);
    const qint64 longest = gap.stop();
    QVERIFY2(longest < kAnswerMs, qPrintable(QStringLiteral("the window did not answer for %1 ms").arg(longest)));
    QVERIFY2(browser->failure().contains(QStringLiteral("找不到浏览器组件的资源文件")), qPrintable(browser->failure()));
    QVERIFY(!browser->hasEngine());
}

// `vexilo SHARE/b.png` while the share stalls: the window answers, and
// b.png is current and shown once the share has answered.
void TestSlowDisk::aStartFileInAStallingFolderShowsOnceItAnswers()
{
    writePicture(under(QStringLiteral("a.png")), 40, 30);
    writePicture(under(QStringLiteral("b.png")), 300, 200);
    mount_ = std::make_unique<FrozenClockMount>(underneath_, share_);
    if (!mount_->whyNot().isEmpty())
        QSKIP(qPrintable(mount_->whyNot()));
    form_ = makeForm(temp_->path());
    mount_->delayLooks(1.0);
    QTest::qWait(1200);
    const PicturePage& page = *form_->preview()->browserView()->picturePage();
    LongestGap gap;
    gap.start();

    bool atOnce = true;
    const qint64 opened = timed([&] { atOnce = form_->openStartPath(native(share_ + QStringLiteral("/b.png"))); });
    QVERIFY2(opened < kAnswerMs, qPrintable(QStringLiteral("the start took %1 ms").arg(opened)));
    QVERIFY(!atOnce);
    FileListBox* list = form_->browser()->fileList();
    QTRY_COMPARE_WITH_TIMEOUT(list->fileName(), QByteArray("b.png"), kBatchTimeoutMs);
    QCOMPARE(list->directory(), native(share_));
    QTRY_COMPARE_WITH_TIMEOUT(page.pageLayout().picture.size(), QSize(300, 200), kBatchTimeoutMs);
    const qint64 longest = gap.stop();
    QVERIFY2(longest < kAnswerMs, qPrintable(QStringLiteral("the window did not answer for %1 ms").arg(longest)));
}

int main(int argc, char** argv)
{
    // The batches' thumbnail sweeps look into a cache of this run's own.
    const QTemporaryDir cache;
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
    // No test here needs the engine: a file it would show says it is missing.
    qputenv("QTWEBENGINE_RESOURCES_PATH", QFile::encodeName(cache.path()));
    Application app(argc, argv);
    TestSlowDisk test;
    return QTest::qExec(&test, argc, argv);
}

// A row's padlock mark asked of a slow share, whose answer comes only after
// the file was changed and the marks were started afresh (as a batch does):
// that answer is of the file as it was, and is not shown. The row shows no
// mark until the file is read again, and then the mark it has now.
void TestSlowDisk::aLateMarkFromBeforeThePadlockIsNotShown()
{
    writePicture(under(QStringLiteral("a.png")), 8, 8);
    const QByteArray plain = readFile(under(QStringLiteral("a.png")));
    writeFile(under(QStringLiteral("a.png")), swappedHeader(plain));
    if (!mountShare())
        QSKIP(qPrintable(mount_->whyNot()));
    FileListBox* list = form_->browser()->fileList();
    QCOMPARE(list->count(), 1);
    const auto markNow = [list] {
        return static_cast<HeaderState>(list->model()->index(0, 0).data(FileListModel::HeaderStateRole).toInt());
    };
    // Each open, read and close of the share takes 0.7 s.
    mount_->delayReadsAndWrites(0.7);
    list->forgetHeaderStates();
    QCOMPARE(markNow(), HeaderState::Unknown); // asked: the answer comes late
    QTest::qWait(1200); // the share has opened the file as it was
    // Shown again, as the padlock shows a file: a new file in its place
    // (the one opened reads on as it was), and every mark asked afresh.
    writeFile(under(QStringLiteral("a.png.new")), plain);
    QVERIFY(QFile::rename(under(QStringLiteral("a.png.new")), under(QStringLiteral("a.png"))) || [&] {
        return QFile::remove(under(QStringLiteral("a.png")))
            && QFile::rename(under(QStringLiteral("a.png.new")), under(QStringLiteral("a.png")));
    }());
    list->forgetHeaderStates();
    QElapsedTimer timer;
    timer.start();
    QStringList seen;
    while (timer.elapsed() < 6000 && markNow() != HeaderState::Plain) {
        if (markNow() == HeaderState::Hidden && seen.isEmpty())
            seen << QStringLiteral("hidden at %1 ms").arg(timer.elapsed());
        QTest::qWait(20);
    }
    QVERIFY2(seen.isEmpty(), qPrintable(seen.join(u' ')));
    QCOMPARE(markNow(), HeaderState::Plain);
}

#include "test_slow_disk.moc"
