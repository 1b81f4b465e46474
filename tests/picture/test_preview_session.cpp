// The one owner of what the preview shows, without a widget: what it gives
// the views for each kind of file, that only the latest click's look is
// answered, that a file system which keeps a kept picture's look waiting
// holds the page blank but never the caller, that a text or HTML file's read
// the user has moved past is dropped, and that a peek's bytes go once
// another file is shown. Files' versions come from a fake clock the test
// holds, as the schedule's tests hold theirs.
#include "core/calls/file_system_worker.h"
#include "core/fs/file_version.h"
#include "core/fs/native_file.h"
#include "core/listing/native_path.h"
#include "core/preview/page_builder.h"
#include "core/preview/preview_kind.h"
#include "picture/page_picture_loader.h"
#include "picture/preview_session.h"
#include "support/svg_pictures.h"
#include "support/ui_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <sys/stat.h>

using namespace vexilo;
using namespace vexilo::test;
using namespace std::chrono_literals;

namespace {

using Kind = PreviewShown::Kind;

const PreviewViews kViews{{444, 459}, {444, 459}, 1};

// The file system's own versions, unless the test stalls it: then each look
// waits until it is let go (five seconds at most, so that a caller held by it
// shows as slow rather than hanging the test).
class HeldClock final : public FileClock {
public:
    std::optional<ContentVersion> versionNow(const QByteArray& nativePath) override
    {
        std::unique_lock lock(mutex_);
        ++looks_;
        changed_.wait_for(lock, 5s, [this] { return !held_; });
        lock.unlock();
        FileResult<NativeFile> file = openRegularForReading(toFsPath(nativePath));
        return file ? contentVersionOf(*file) : std::nullopt;
    }
    void hold(bool held)
    {
        const std::lock_guard lock(mutex_);
        held_ = held;
        changed_.notify_all();
    }
    int looks()
    {
        const std::lock_guard lock(mutex_);
        return looks_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool held_ = false;
    int looks_ = 0;
};

// A file system whose look at one name hangs until it is let go, as a share
// that stopped answering for a file.
class HangingLook {
public:
    explicit HangingLook(QByteArray hangs) : hangs_(std::move(hangs)) {}
    FileLook operator()(const QByteArray& path)
    {
        if (path != hangs_)
            return PreviewSession::lookAt(path);
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, 5s, [this] { return open_; });
        answered_ = true;
        changed_.notify_all();
        return PreviewSession::lookAt(path);
    }
    // Lets the look answer, and waits until it has (its answer is then on
    // its way to the caller's thread).
    void answer()
    {
        std::unique_lock lock(mutex_);
        open_ = true;
        changed_.notify_all();
        changed_.wait_for(lock, 5s, [this] { return answered_; });
        lock.unlock();
        // The worker returns from the look and books the answer meanwhile.
        std::this_thread::sleep_for(50ms);
    }

private:
    QByteArray hangs_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
    bool answered_ = false;
};

// Reads text and HTML files as the session does, except that the read of one
// name waits until it is let go (five seconds at most), as a share slow to
// answer for a file.
class HeldRead {
public:
    explicit HeldRead(QByteArray held) : held_(std::move(held)) {}
    FileResult<TextFileStart> operator()(const QByteArray& path)
    {
        if (path != held_)
            return PreviewSession::readDocument(path);
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, 5s, [this] { return letGo_; });
        lock.unlock();
        FileResult<TextFileStart> read = PreviewSession::readDocument(path);
        lock.lock();
        read_ = true;
        return read;
    }
    void letGo()
    {
        const std::lock_guard lock(mutex_);
        letGo_ = true;
        changed_.notify_all();
    }
    // Whether the held read has read the file since it was let go.
    bool read()
    {
        const std::lock_guard lock(mutex_);
        return read_;
    }

private:
    QByteArray held_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool letGo_ = false;
    bool read_ = false;
};

// Whether every call the session left to the file system has returned: a
// worker's late answer is queued to this thread before it stops stalling.
bool noCallStalls(const PreviewSession& session)
{
    const QList<FileSystemWorker*> workers = session.findChildren<FileSystemWorker*>();
    return std::none_of(workers.begin(), workers.end(), [](const FileSystemWorker* worker) { return worker->stalled(); });
}

PreviewContext contextIn(const QString& folder, bool showsHiddenAsItWas = false)
{
    PreviewContext context;
    context.folder = native(folder);
    context.zoom = {false, 100, 100};
    context.showsHiddenAsItWas = showsHiddenAsItWas;
    return context;
}

} // namespace

class TestPreviewSession : public QObject {
    Q_OBJECT

private slots:
    void init();
    void eachFileShowsAsTheTableOfFormatsSays_data();
    void eachFileShowsAsTheTableOfFormatsSays();
    void withoutTheEngineEachFileShowsInAViewOfQtsOwn_data();
    void withoutTheEngineEachFileShowsInAViewOfQtsOwn();
    void aLateLookForAnEarlierClickIsDropped_data();
    void aLateLookForAnEarlierClickIsDropped();
    void aKeptPictureWaitsForItsLookWithoutHoldingTheCaller();
    void aDocumentReadMovedPastIsDropped_data();
    void aDocumentReadMovedPastIsDropped();
    void hiddenPicturesShowAsTheyWereWhileBrowsingThem();
    void aPeeksBytesGoWhenAnotherFileShows_data();
    void aPeeksBytesGoWhenAnotherFileShows();

private:
    // A name in the test's folder (an absolute one as it is).
    QString path(const QString& name) const { return QDir(folder_->path()).filePath(name); }
    // What the session shows for `name` once its picture, if any, is there.
    PreviewShown shownFor(PreviewSession& session, const QString& name, bool showsHiddenAsItWas = false);

    std::unique_ptr<QTemporaryDir> folder_;
};

void TestPreviewSession::init()
{
    folder_ = std::make_unique<QTemporaryDir>();
    QVERIFY(folder_->isValid());
}

PreviewShown TestPreviewSession::shownFor(PreviewSession& session, const QString& name, bool showsHiddenAsItWas)
{
    const QString folder = folder_->path();
    if (!session.show(native(path(name)), [folder, showsHiddenAsItWas] { return contextIn(folder, showsHiddenAsItWas); }))
        return {};
    (void)QTest::qWaitFor([&] { return session.shown().ready; }, 10000);
    return session.shown();
}

void TestPreviewSession::eachFileShowsAsTheTableOfFormatsSays_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("drawn"); // a picture, not the broken mark
    QTest::newRow("bitmap") << QStringLiteral("a.bmp") << int(Kind::Bitmap) << true;
    QTest::newRow("bitmap, upper case") << QStringLiteral("B.BMP") << int(Kind::Bitmap) << true;
    QTest::newRow("PNG") << QStringLiteral("a.png") << int(Kind::PicturePage) << true;
    QTest::newRow("JPEG") << QStringLiteral("a.jpeg") << int(Kind::PicturePage) << true;
    QTest::newRow("a PNG named JPEG") << QStringLiteral("png.jpg") << int(Kind::PicturePage) << true;
    QTest::newRow("text named PNG") << QStringLiteral("text.png") << int(Kind::PicturePage) << false;
    QTest::newRow("text named bitmap") << QStringLiteral("text.bmp") << int(Kind::Bitmap) << false;
    QTest::newRow("text") << QStringLiteral("notes.txt") << int(Kind::EngineFile) << false;
    QTest::newRow("TIFF") << QStringLiteral("a.tif") << int(Kind::EngineFile) << false;
    // The engine may not open what lies on a kernel file system by its name.
    QTest::newRow("a kernel file") << QStringLiteral("/proc/cpuinfo") << int(Kind::Refusal) << false;
}

void TestPreviewSession::eachFileShowsAsTheTableOfFormatsSays()
{
    QFETCH(QString, name);
    QFETCH(int, kind);
    QFETCH(bool, drawn);
    writePicture(path(QStringLiteral("a.bmp")), 30, 20);
    writePicture(path(QStringLiteral("B.BMP")), 30, 20);
    writePicture(path(QStringLiteral("a.png")), 30, 20);
    writePicture(path(QStringLiteral("a.jpeg")), 30, 20);
    writePictureAt(native(path(QStringLiteral("png.jpg"))), "png", 30, 20);
    writeFile(path(QStringLiteral("a.tif")), QByteArray("II*\0\x08\0\0\0", 8)); // a TIFF's start
    for (const char* text : {"text.png", "text.bmp", "notes.txt"})
        writeFile(path(QString::fromLatin1(text)), "plain text");
    PreviewSession session([] { return kViews; });

    const PreviewShown shown = shownFor(session, name);
    QCOMPARE(int(shown.kind), kind);
    if (kind == int(Kind::Bitmap) || kind == int(Kind::PicturePage)) {
        QCOMPARE(shown.picture.kind == DecodedPagePicture::Kind::Picture, drawn);
        QCOMPARE(shown.picture.natural, drawn ? QSize(30, 20) : QSize());
    }
    if (kind == int(Kind::EngineFile))
        QCOMPARE(shown.url, QUrl::fromLocalFile(path(name)));
    if (kind == int(Kind::Refusal))
        QVERIFY2(shown.pageText.contains(shown.reason) && !shown.reason.isEmpty(), qPrintable(shown.pageText));
    // A name with no regular file behind it changes nothing.
    QCOMPARE(::mkfifo(native(path(QStringLiteral("fifo.png"))).constData(), 0644), 0);
    for (const char* nothing : {"gone.png", "fifo.png"})
        QVERIFY(!session.show(native(path(QString::fromLatin1(nothing))), [] { return PreviewContext(); }));
    QCOMPARE(int(session.shown().kind), kind);
}

// As the Windows build shows files, with no engine to hand any to: Qt's own
// readers draw the pictures (this machine's Qt has no WebP or TIFF plugin:
// such a file shows the broken mark, never an engine's page), text and HTML
// are read for views of their own, anything else gets the page that says why.
void TestPreviewSession::withoutTheEngineEachFileShowsInAViewOfQtsOwn_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QSize>("drawn"); // a picture page's picture as drawn; empty for the broken mark
    QTest::addColumn<QString>("said"); // the text, the page's or the reason shown
    const QString why = whyUnshownWithoutEngine();
    QTest::newRow("SVG") << QStringLiteral("shapes.svg") << int(Kind::PicturePage) << QSize(120, 80) << QString();
    QTest::newRow("ICO") << QStringLiteral("a.ico") << int(Kind::PicturePage) << QSize(32, 32) << QString();
    QTest::newRow("a PNG named JPEG") << QStringLiteral("png.jpg") << int(Kind::PicturePage) << QSize(30, 20)
                                      << QString();
    QTest::newRow("TIFF, no plugin") << QStringLiteral("a.tif") << int(Kind::PicturePage) << QSize() << QString();
    QTest::newRow("WebP, no plugin") << QStringLiteral("a.webp") << int(Kind::PicturePage) << QSize() << QString();
    QTest::newRow("AVIF named JPEG") << QStringLiteral("avif.jpg") << int(Kind::PicturePage) << QSize() << QString();
    QTest::newRow("bitmap") << QStringLiteral("a.bmp") << int(Kind::Bitmap) << QSize(30, 20) << QString();
    QTest::newRow("GBK text") << QStringLiteral("旧文件.txt") << int(Kind::Text) << QSize()
                              << QStringLiteral("你好，世界\n");
    QTest::newRow("HTML") << QStringLiteral("page.html") << int(Kind::PageWithoutEngine) << QSize()
                          << QStringLiteral("<p>网页</p>");
    QTest::newRow("AVIF") << QStringLiteral("a.avif") << int(Kind::PageWithoutEngine) << QSize() << why;
    QTest::newRow("video") << QStringLiteral("a.mp4") << int(Kind::PageWithoutEngine) << QSize() << why;
    QTest::newRow("no extension") << QStringLiteral("README") << int(Kind::PageWithoutEngine) << QSize() << why;
    // Refused as the engine's host would refuse it, and said so on Qt's page.
    QTest::newRow("a kernel file") << QStringLiteral("/proc/self/status") << int(Kind::PageWithoutEngine) << QSize()
                                   << QStringLiteral("内核文件系统");
}

void TestPreviewSession::withoutTheEngineEachFileShowsInAViewOfQtsOwn()
{
    QFETCH(QString, name);
    QFETCH(int, kind);
    QFETCH(QSize, drawn);
    QFETCH(QString, said);
    writeFile(path(QStringLiteral("shapes.svg")), shapesSvg());
    writePictureAt(native(path(QStringLiteral("a.ico"))), "ico", 32, 32);
    writePictureAt(native(path(QStringLiteral("png.jpg"))), "png", 30, 20);
    writePicture(path(QStringLiteral("a.bmp")), 30, 20);
    writeFile(path(QStringLiteral("a.tif")), QByteArray("II*\0\x08\0\0\0", 8));
    writeFile(path(QStringLiteral("a.webp")), QByteArray("RIFF\0\0\0\0WEBPVP8 ", 16));
    const QByteArray avif("\0\0\0\x1C" "ftypavif", 12);
    writeFile(path(QStringLiteral("avif.jpg")), avif);
    writeFile(path(QStringLiteral("a.avif")), avif);
    writeFile(path(QStringLiteral("旧文件.txt")), "\xC4\xE3\xBA\xC3\xA3\xAC\xCA\xC0\xBD\xE7\n"); // GBK
    writeFile(path(QStringLiteral("page.html")), "<p>\xE7\xBD\x91\xE9\xA1\xB5</p>"); // UTF-8
    writeFile(path(QStringLiteral("a.mp4")), "not a picture");
    writeFile(path(QStringLiteral("README")), "plain text");
    PreviewSession session([] { return kViews; }, nullptr, &PreviewSession::lookAt, 30ms, nullptr, Engine::Absent);

    // At 200 %: a drawing is drawn at the size shown, not scaled up after.
    const QString folder = folder_->path();
    QVERIFY(session.show(native(path(name)), [folder] {
        PreviewContext context = contextIn(folder);
        context.zoom = {false, 200, 200};
        return context;
    }));
    QVERIFY(QTest::qWaitFor([&] { return session.shown().ready; }, 10000));
    const PreviewShown& shown = session.shown();
    QCOMPARE(int(shown.kind), kind);
    if (kind == int(Kind::PicturePage)) {
        QCOMPARE(shown.picture.kind,
                 drawn.isEmpty() ? DecodedPagePicture::Kind::Broken : DecodedPagePicture::Kind::Picture);
        QCOMPARE(shown.picture.natural, drawn);
        if (name.endsWith(QLatin1String(".svg")))
            QCOMPARE(shown.picture.frame.size(), drawn * 2);
    }
    if (kind == int(Kind::Text))
        QCOMPARE(shown.text, said);
    if (kind == int(Kind::PageWithoutEngine) && said.startsWith(u'<')) {
        QCOMPARE(shown.pageText, said);
        QVERIFY(shown.reason.isEmpty());
    } else if (kind == int(Kind::PageWithoutEngine)) {
        QVERIFY2(shown.reason.contains(said), qPrintable(shown.reason));
        QVERIFY2(shown.pageText.contains(shown.reason.toHtmlEscaped()), qPrintable(shown.pageText));
    }
    // Nothing of it goes to an engine.
    QVERIFY(shown.url.isEmpty() || shown.url == QUrl(QStringLiteral("about:blank")));
}

// A click whose look is slow, and another as its answer comes: the second
// file shows, and the first one's answer is dropped, whether the share
// answered it just before the second click or still hangs then.
void TestPreviewSession::aLateLookForAnEarlierClickIsDropped_data()
{
    QTest::addColumn<bool>("answeredBefore");
    QTest::newRow("answered just before the next click") << true;
    QTest::newRow("answered after it") << false;
}

void TestPreviewSession::aLateLookForAnEarlierClickIsDropped()
{
    QFETCH(bool, answeredBefore);
    writePicture(path(QStringLiteral("slow.png")), 40, 30);
    writePicture(path(QStringLiteral("next.png")), 20, 10);
    auto look = std::make_shared<HangingLook>(native(path(QStringLiteral("slow.png"))));
    PreviewSession session([] { return kViews; }, nullptr, [look](const QByteArray& file) { return (*look)(file); },
                           30ms, nullptr);
    QSignalSpy changed(&session, &PreviewSession::changed);

    QVERIFY(session.show(native(path(QStringLiteral("slow.png"))), [this] { return contextIn(folder_->path()); }));
    QCOMPARE(int(session.shown().kind), int(Kind::Blank)); // blank while the file system is asked
    if (answeredBefore)
        look->answer(); // its answer waits for this thread's events
    const PreviewShown next = shownFor(session, QStringLiteral("next.png"));
    QCOMPARE(next.picture.natural, QSize(20, 10));
    const qsizetype values = changed.size();
    if (!answeredBefore)
        look->answer();
    QTest::qWait(300);
    QCOMPARE(changed.size(), values);
    QCOMPARE(session.shown().picture.natural, QSize(20, 10));
}

// A picture decoded before is shown again only once its file is seen to be
// the same still; while that look hangs, the page is blank and the caller
// waits no longer than a frame.
void TestPreviewSession::aKeptPictureWaitsForItsLookWithoutHoldingTheCaller()
{
    writePicture(path(QStringLiteral("a.png")), 40, 30);
    writePicture(path(QStringLiteral("b.png")), 20, 10);
    auto owned = std::make_unique<HeldClock>();
    HeldClock& clock = *owned;
    PreviewSession session([] { return kViews; }, std::move(owned), &PreviewSession::lookAt, 2s, nullptr);
    QCOMPARE(shownFor(session, QStringLiteral("a.png")).picture.natural, QSize(40, 30));
    QCOMPARE(shownFor(session, QStringLiteral("b.png")).picture.natural, QSize(20, 10));

    clock.hold(true);
    const int looks = clock.looks();
    QElapsedTimer timer;
    timer.start();
    QVERIFY(session.show(native(path(QStringLiteral("a.png"))), [this] { return contextIn(folder_->path()); }));
    QVERIFY2(timer.elapsed() < 1000, qPrintable(QStringLiteral("held for %1 ms").arg(timer.elapsed())));
    QTRY_VERIFY(clock.looks() > looks);
    QCOMPARE(int(session.shown().kind), int(Kind::PicturePage));
    QVERIFY(!session.shown().ready);
    clock.hold(false);
    QTRY_VERIFY(session.shown().ready);
    QCOMPARE(session.shown().picture.natural, QSize(40, 30));
}

// Without the engine: a text file whose read is held past a frame, and a
// click on another file meanwhile. That file shows, and once the held read
// has answered, nothing changes: the text moved past never shows.
void TestPreviewSession::aDocumentReadMovedPastIsDropped_data()
{
    QTest::addColumn<QString>("next");
    QTest::addColumn<int>("kind");
    QTest::newRow("a text file") << QStringLiteral("next.txt") << int(Kind::Text);
    QTest::newRow("an HTML file") << QStringLiteral("next.html") << int(Kind::PageWithoutEngine);
    QTest::newRow("a picture") << QStringLiteral("next.png") << int(Kind::PicturePage);
    QTest::newRow("a file not shown") << QStringLiteral("next.mp4") << int(Kind::PageWithoutEngine);
}

void TestPreviewSession::aDocumentReadMovedPastIsDropped()
{
    QFETCH(QString, next);
    QFETCH(int, kind);
    writeFile(path(QStringLiteral("slow.txt")), "\xE5\xB7\xB2\xE7\xA7\xBB\xE8\xBF\x87"); // 已移过
    writeFile(path(QStringLiteral("next.txt")), "next text");
    writeFile(path(QStringLiteral("next.html")), "<p>next page</p>");
    writePicture(path(QStringLiteral("next.png")), 20, 10);
    writeFile(path(QStringLiteral("next.mp4")), "not a picture");
    auto read = std::make_shared<HeldRead>(native(path(QStringLiteral("slow.txt"))));
    PreviewSession session([] { return kViews; }, nullptr, &PreviewSession::lookAt, 30ms, nullptr, Engine::Absent,
                           [read](const QByteArray& file) { return (*read)(file); });
    QSignalSpy changed(&session, &PreviewSession::changed);

    QVERIFY(session.show(native(path(QStringLiteral("slow.txt"))), [this] { return contextIn(folder_->path()); }));
    QCOMPARE(int(session.shown().kind), int(Kind::Text));
    QVERIFY(!session.shown().ready); // empty while the read is held
    const PreviewShown shown = shownFor(session, next);
    QCOMPARE(int(shown.kind), kind);
    QVERIFY(shown.ready);
    const qsizetype values = changed.size();

    read->letGo();
    QTRY_VERIFY(read->read());
    QTRY_VERIFY(noCallStalls(session));
    QCoreApplication::processEvents(); // the late answer, if one was queued
    QCOMPARE(changed.size(), values);
    QCOMPARE(int(session.shown().kind), kind);
    QCOMPARE(session.shown().text, shown.text);
    QCOMPARE(session.shown().pageText, shown.pageText);
}

// While hidden pictures are browsed, a hidden one shows as it was before it
// was hidden, swapped back in memory; otherwise it shows broken, as it is.
void TestPreviewSession::hiddenPicturesShowAsTheyWereWhileBrowsingThem()
{
    writePicture(path(QStringLiteral("secret.png")), 40, 30);
    writeFile(path(QStringLiteral("secret.png")), swappedHeader(readFile(path(QStringLiteral("secret.png")))));
    const QByteArray before = readFile(path(QStringLiteral("secret.png")));
    PreviewSession session([] { return kViews; });

    const PreviewShown asItWas = shownFor(session, QStringLiteral("secret.png"), true);
    QCOMPARE(int(asItWas.kind), int(Kind::PicturePage));
    QCOMPARE(asItWas.picture.natural, QSize(40, 30));
    QVERIFY(!asItWas.pageText.contains(QStringLiteral("file:"))); // nothing of it read by its name
    const PreviewShown asItIs = shownFor(session, QStringLiteral("secret.png"), false);
    QCOMPARE(asItIs.picture.kind, DecodedPagePicture::Kind::Broken);
    QCOMPARE(readFile(path(QStringLiteral("secret.png"))), before);
}

void TestPreviewSession::aPeeksBytesGoWhenAnotherFileShows_data()
{
    QTest::addColumn<QString>("next");
    QTest::newRow("a file the engine shows") << QStringLiteral("notes.txt");
    QTest::newRow("a picture") << QStringLiteral("plain.png");
    QTest::newRow("a bitmap") << QStringLiteral("plain.bmp");
    QTest::newRow("the file refused") << QStringLiteral("/proc/cpuinfo");
}

void TestPreviewSession::aPeeksBytesGoWhenAnotherFileShows()
{
    QFETCH(QString, next);
    writePicture(path(QStringLiteral("secret.png")), 40, 30);
    const QByteArray plain = readFile(path(QStringLiteral("secret.png")));
    writeFile(path(QStringLiteral("secret.png")), swappedHeader(plain));
    writeFile(path(QStringLiteral("notes.txt")), "plain text");
    writePicture(path(QStringLiteral("plain.png")), 20, 10);
    writePicture(path(QStringLiteral("plain.bmp")), 20, 10);
    PreviewSession session([] { return kViews; });

    QCOMPARE(session.peek(native(path(QStringLiteral("secret.png"))), [this] { return contextIn(folder_->path()); }),
             std::nullopt);
    QTRY_VERIFY(session.shown().ready);
    QCOMPARE(session.shown().picture.natural, QSize(40, 30));
    QCOMPARE(session.heldPicture(), plain);
    QVERIFY(session.shown().pageText.contains(QLatin1String(kMemoryScheme)));

    (void)shownFor(session, next);
    QVERIFY(!session.holdsPictureInMemory());
}

QTEST_GUILESS_MAIN(TestPreviewSession)
#include "test_preview_session.moc"
