// The picture loader's threads around its schedule: the window's thread is
// never held by a file system that stops answering, and a decode nobody
// waits for any more holds up no other.
#include "core/fs/native_file.h"
#include "core/fs/pseudo_file_systems.h"
#include "core/listing/native_path.h"
#include "core/preview/picture_limits.h"
#include "picture/bitmap_picture.h"
#include "picture/page_picture_loader.h"
#include "support/ui_support.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <condition_variable>
#include <mutex>

using namespace vexilo;
using namespace vexilo::test;

namespace {

constexpr std::chrono::milliseconds kLong{20000};

QByteArray pictureOf(QSize size, const char* format, int quality = -1)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(QColor(40, 60, 210));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, format, quality);
    return bytes;
}

QByteArray jpegOf(QSize size)
{
    return pictureOf(size, "jpeg", 95);
}

// The file system's versions; while it is stalled each look waits until it
// is let go (three seconds at most, so that a window held by it shows as
// slow rather than hanging the test), as on a network mount that stopped
// answering.
class StallingClock final : public FileClock {
public:
    std::optional<ContentVersion> versionNow(const QByteArray& nativePath) override
    {
        {
            std::unique_lock lock(mutex_);
            ++looks_;
            changed_.notify_all();
            changed_.wait_for(lock, std::chrono::seconds(3), [this] { return !stalled_; });
        }
        PseudoFileSystems pseudoFileSystems;
        FileResult<NativeFile> file
            = NativeFile::openExistingRegular(toFsPath(nativePath), NativeFile::Mode::Read, pseudoFileSystems);
        return file ? contentVersionOf(*file) : std::nullopt;
    }
    void stall(bool on)
    {
        const std::lock_guard lock(mutex_);
        stalled_ = on;
        changed_.notify_all();
    }
    bool waitForLooks(int count)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kLong, [&] { return looks_ >= count; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool stalled_ = false;
    int looks_ = 0;
};

PagePictureRequest requestFor(quint64 ticket, const QString& path)
{
    return {ticket, PagePictureSource::file(QFile::encodeName(path)), {800, 600}, 1, {}};
}

} // namespace

class TestPagePictureLoader : public QObject {
    Q_OBJECT

private slots:
    void loadsAreAnsweredWhileALookStalls();
    void aDecodeNobodyWaitsForHoldsNothingUp();
    void aDecodeToldToStopGivesUpAtItsNextRead();
    void allocationLimitIsSetOnceForTheProcess();
    void largePictureIsDecodedWhole_data();
    void largePictureIsDecodedWhole();
    void partInViewComesFirst_data();
    void partInViewComesFirst();

private:
    QTemporaryDir folder_;
};

// A kept picture is looked at before it is shown; while that look hangs, the
// window's thread still books loads within its wait, and another picture is
// decoded and shown.
void TestPagePictureLoader::loadsAreAnsweredWhileALookStalls()
{
    const QString a = folder_.filePath(QStringLiteral("a.jpg")), b = folder_.filePath(QStringLiteral("b.jpg"));
    writeFile(a, jpegOf({300, 200}));
    writeFile(b, jpegOf({200, 300}));
    auto owned = std::make_unique<StallingClock>();
    StallingClock& clock = *owned;
    PagePictureLoader loader(std::move(owned), nullptr);
    QSignalSpy decoded(&loader, &PagePictureLoader::decoded);
    std::optional<DecodedPagePicture> first = loader.load(requestFor(1, a), kLong);
    QVERIFY(first && first->kind == DecodedPagePicture::Kind::Picture);

    clock.stall(true);
    QElapsedTimer timer;
    timer.start();
    QVERIFY(!loader.load(requestFor(2, a), std::chrono::milliseconds(8))); // kept, but its look hangs
    QVERIFY(clock.waitForLooks(1));
    const std::optional<DecodedPagePicture> other = loader.load(requestFor(3, b), std::chrono::milliseconds(8));
    QVERIFY2(timer.elapsed() < 100, qPrintable(QStringLiteral("two loads took %1 ms").arg(timer.elapsed())));
    if (!other)
        QVERIFY(decoded.wait(static_cast<int>(kLong.count())));
    const DecodedPagePicture shown = other ? *other : decoded.takeFirst().at(1).value<DecodedPagePicture>();
    QCOMPARE(shown.natural, QSize(200, 300));

    // Once the look comes back, the picture of the load since left is not shown.
    clock.stall(false);
    QTest::qWait(300);
    QVERIFY(decoded.isEmpty());
}

// A photo that takes long to decode is asked for, then a small picture: the
// small one comes long before the photo could have been decoded whole.
void TestPagePictureLoader::aDecodeNobodyWaitsForHoldsNothingUp()
{
    const QString large = folder_.filePath(QStringLiteral("large.jpg")), small = folder_.filePath(QStringLiteral("small.jpg"));
    writeFile(large, jpegOf({8000, 6000}));
    writeFile(small, jpegOf({200, 100}));
    qint64 wholeDecode = 0;
    {
        PagePictureLoader alone;
        QElapsedTimer timer;
        timer.start();
        QVERIFY(alone.load(requestFor(1, large), kLong));
        wholeDecode = timer.elapsed();
    }
    PagePictureLoader loader;
    QVERIFY(!loader.load(requestFor(1, large), std::chrono::milliseconds(0)));
    QTest::qWait(static_cast<int>(wholeDecode / 5)); // read, and decoding
    QElapsedTimer timer;
    timer.start();
    QVERIFY(loader.load(requestFor(2, small), kLong));
    QVERIFY2(timer.elapsed() < wholeDecode / 2,
             qPrintable(QStringLiteral("the small picture came after %1 ms; the photo decodes in %2 ms")
                            .arg(timer.elapsed())
                            .arg(wholeDecode)));
}

// Qt's readers read a picture's bytes as they decode: one told to stop gives
// up at its next read, and gives the broken mark, long before a whole decode
// could end. A PNG of noise costs its decoder most of the time its whole
// decode takes.
void TestPagePictureLoader::aDecodeToldToStopGivesUpAtItsNextRead()
{
    const QString large = folder_.filePath(QStringLiteral("noise.png"));
    QVERIFY(noisePicture(4000, 3000).save(large, "png"));
    const PagePictureSource source = PagePictureSource::file(QFile::encodeName(large));
    const std::atomic<bool> never{false};
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(decodePagePicture(source, {800, 600}, 1, {}, never).kind, DecodedPagePicture::Kind::Picture);
    const qint64 wholeDecode = timer.elapsed();
    const std::atomic<bool> stop{true};
    timer.restart();
    QCOMPARE(decodePagePicture(source, {800, 600}, 1, {}, stop).kind, DecodedPagePicture::Kind::Broken);
    QVERIFY2(timer.elapsed() < wholeDecode / 3,
             qPrintable(QStringLiteral("the stopped decode took %1 ms; the whole decode %2 ms")
                            .arg(timer.elapsed())
                            .arg(wholeDecode)));
}

// Qt's limit on a decoded picture is one setting for the whole process: it is
// in place before the first decode, and no later decode, on the loader's
// thread or the window's, writes it again while another may read it.
void TestPagePictureLoader::allocationLimitIsSetOnceForTheProcess()
{
    const QString picture = folder_.filePath(QStringLiteral("limit.jpg"));
    writeFile(picture, jpegOf({300, 200}));
    PagePictureLoader loader;
    QVERIFY(loader.load(requestFor(1, picture), kLong));
    QCOMPARE(QImageReader::allocationLimit(), kPictureAllocationLimitMb);

    const int before = QImageReader::allocationLimit();
    const auto restore = qScopeGuard([before] { QImageReader::setAllocationLimit(before); });
    constexpr int kSetByTheTest = 777;
    QImageReader::setAllocationLimit(kSetByTheTest);
    QVERIFY(loader.load(requestFor(2, folder_.filePath(QStringLiteral("limit.jpg"))), kLong));
    const std::atomic<bool> never{false};
    QVERIFY(decodeBitmapBytes(pictureOf({40, 30}, "bmp"), never));
    QCOMPARE(QImageReader::allocationLimit(), kSetByTheTest);
}

// A photo of tens of megabytes is decoded into memory of the program's own
// (in huge pages): every pixel as Qt's reader gives it on its own.
void TestPagePictureLoader::largePictureIsDecodedWhole_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<bool>("alpha");
    QTest::newRow("PNG") << QByteArray("png") << false;
    QTest::newRow("PNG with alpha") << QByteArray("png") << true;
    QTest::newRow("JPEG") << QByteArray("jpeg") << false;
}

void TestPagePictureLoader::largePictureIsDecodedWhole()
{
    QFETCH(QByteArray, format);
    QFETCH(bool, alpha);
    QImage picture = noisePicture(4000, 2200); // 35 MB decoded
    if (alpha)
        picture = picture.convertToFormat(QImage::Format_ARGB32);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(picture.save(&buffer, format.constData(), 90));
    const DecodedPagePicture decoded
        = decodePagePicture(PagePictureSource::inMemory(bytes), {430, 450}, 1, {});
    QCOMPARE(decoded.kind, DecodedPagePicture::Kind::Picture);
    QImage byQt = QImage::fromData(bytes);
    byQt = byQt.convertToFormat(byQt.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    QCOMPARE(decoded.frame, byQt);
}

// A tall photo not decoded within the load's wait: the part in view comes
// first, decoded beside the whole, then the whole picture, the same there;
// also for a hidden photo browsed as it was.
void TestPagePictureLoader::partInViewComesFirst_data()
{
    QTest::addColumn<bool>("hidden");
    QTest::newRow("a photo") << false;
    QTest::newRow("a hidden photo") << true;
}

void TestPagePictureLoader::partInViewComesFirst()
{
    QFETCH(bool, hidden);
    const QString photo = folder_.filePath(QStringLiteral("tall.jpg"));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(noisePicture(1500, 8000).save(&buffer, "jpeg", 90));
    writeFile(photo, hidden ? swappedHeader(bytes) : bytes);
    const QByteArray path = QFile::encodeName(photo);
    PagePictureLoader loader;
    QSignalSpy decoded(&loader, &PagePictureLoader::decoded);
    PagePictureRequest request{1, hidden ? PagePictureSource::hiddenFile(path) : PagePictureSource::file(path),
                               {430, 450}, 1, {}};
    QVERIFY(!loader.load(request, std::chrono::milliseconds(0)));
    QVERIFY(QTest::qWaitFor([&] { return decoded.size() == 2; }, static_cast<int>(kLong.count())));
    const auto part = decoded.at(0).at(1).value<DecodedPagePicture>();
    const auto whole = decoded.at(1).at(1).value<DecodedPagePicture>();
    // The view less its scroll bars (15 pixels) and the page's margin (8).
    QCOMPARE(part.part, QRect(0, 0, 430 - 15 - 8, 450 - 15 - 8));
    QVERIFY(whole.part.isEmpty());
    QCOMPARE(whole.natural, QSize(1500, 8000));
    QCOMPARE(part.frame, whole.frame.copy(part.part));
}

QTEST_MAIN(TestPagePictureLoader)
#include "test_page_picture_loader.moc"
