// A bitmap decoded by the program's two entry points, from a file and from
// bytes held in memory: drawn the same in every run whatever memory held
// before, nothing when stopped before it starts, and within its memory bound
// however long a row is.
#include "picture/bitmap_picture.h"

#include "core/listing/native_path.h"
#include "support/bitmap_bytes.h"
#include "support/child_process.h"
#include "support/drawn_picture.h"
#include "support/scratch_folder.h"

#include <QFile>
#include <QTest>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

using namespace vexilo;
using namespace vexilo::test;

namespace {

// The picture as rows of pixel names, '?' for a colour of no name.
std::vector<std::string> namesOf(const QImage& picture)
{
    const QImage canvas = drawnOnClear(picture);
    std::vector<std::string> rows;
    for (int y = 0; y < canvas.height(); ++y) {
        std::string row;
        for (int x = 0; x < canvas.width(); ++x) {
            const QRgb pixel = canvas.pixel(x, y);
            char name = '?';
            for (const char candidate : std::string(".k0123456789abcdef"))
                if (pixel == craftedColour(candidate) || (qAlpha(pixel) == 0 && candidate == '.'))
                    name = candidate;
            row += name;
        }
        rows.push_back(row);
    }
    return rows;
}

// Fills freed memory of about `size` bytes with a pattern, as a picture just
// shown leaves it: a picture made there without clearing shows it.
void dirtyTheHeap(std::size_t size)
{
    std::vector<std::unique_ptr<unsigned char[]>> blocks;
    for (int i = 0; i < 16; ++i) {
        blocks.push_back(std::make_unique<unsigned char[]>(size));
        std::memset(blocks.back().get(), 0x5A + i, size);
    }
}

// A field of the kernel's account of the process's memory, in KiB: its peak
// resident memory since the last reset (VmHWM), or what is resident now
// (VmRSS).
long statusKiB(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field + ":", 0) == 0)
            return std::stol(line.substr(field.size() + 1));
    return -1;
}

bool resetPeak()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    return clear.good();
}

// 32 bits a pixel, 67,000,000 x 2: a picture of 511 MiB, each row 256 MiB
// of the file. The rows are a hole in the file.
constexpr std::uint32_t kLongRow = 67'000'000;

void writeLongRowBitmap(const std::filesystem::path& path)
{
    BitmapFields fields;
    fields.width = static_cast<std::int32_t>(kLongRow);
    fields.height = 2;
    fields.bits = 32;
    const ByteVector head = bitmapBytes(fields);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    QVERIFY(file != nullptr);
    QCOMPARE(std::fwrite(head.data(), 1, head.size(), file), head.size());
    std::fclose(file);
    std::filesystem::resize_file(path, head.size() + std::uint64_t{kLongRow} * 4 * 2);
}

constexpr long kPictureKiB = long{kLongRow} * 2 * 4 / 1024;
// The read block and what a decode needs beside the picture, with room.
constexpr long kBesideKiB = 16 * 1024;

// In a child, so the peak is the decode's alone: whether it rose above what
// was resident before (once `prepare` has run) by the picture and what may
// lie beside it at most.
int peakRiseOfDecode(const std::function<std::function<bool()>()>& prepare, const char* what)
{
    return runInChild([&] {
        const std::function<bool()> decode = prepare();
        if (!decode || !resetPeak())
            return 2;
        const long before = statusKiB("VmRSS");
        if (!decode())
            return 3;
        const long rise = statusKiB("VmHWM") - before;
        std::fprintf(stderr, "%s: peak %ld KiB above the %ld KiB before; the picture is %ld KiB\n", what, rise, before,
                     kPictureKiB);
        return rise <= kPictureKiB + kBesideKiB ? 0 : 1;
    });
}

} // namespace

class TestBitmapPicture : public QObject {
    Q_OBJECT

private slots:
    void runLengthsAreDrawnTheSameInEveryRun_data();
    void runLengthsAreDrawnTheSameInEveryRun();
    void aStreamThatSetsNothingIsAllTransparent();
    void stoppedBeforeItStartsGivesNothing();
    void aLongRowTakesThePictureAndOneBlock();
};

void TestBitmapPicture::runLengthsAreDrawnTheSameInEveryRun_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("expected");
    for (const CraftedBitmap& crafted : craftedRunLengths()) {
        QStringList rows;
        for (const std::string& row : crafted.drawn)
            rows << QString::fromStdString(row);
        QTest::newRow(crafted.name.c_str()) << arrayOf(crafted.bytes) << rows;
    }
}

void TestBitmapPicture::runLengthsAreDrawnTheSameInEveryRun()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, expected);
    const ScratchFolder folder;
    const std::filesystem::path path = folder / "crafted.bmp";
    writeBytes(path, ByteVector(bytes.begin(), bytes.end()));
    const std::atomic<bool> never{false};
    for (int run = 0; run < 3; ++run) {
        dirtyTheHeap(32 * 4 * 4);
        const std::optional<QImage> fromBytes = decodeBitmapBytes(bytes, never);
        QVERIFY(fromBytes && !fromBytes->isNull());
        dirtyTheHeap(32 * 4 * 4);
        const FileResult<BitmapFile> fromFile = decodeBitmapFile(fromFsPath(path), never);
        QVERIFY(fromFile && fromFile->picture);
        for (const QImage& picture : {*fromBytes, *fromFile->picture}) {
            QStringList rows;
            for (const std::string& row : namesOf(picture))
                rows << QString::fromStdString(row);
            QCOMPARE(rows, expected);
        }
    }
}

// The bitmap of 11500 x 11500 the issue met, smaller: its end mark first,
// then filler. The engine draws it whole and clear.
void TestBitmapPicture::aStreamThatSetsNothingIsAllTransparent()
{
    BitmapFields fields;
    fields.width = 3000;
    fields.height = 3000;
    fields.bits = 8;
    fields.compression = 1;
    fields.palette = craftedPalette();
    fields.coloursUsed = 16;
    fields.pixels = {0, 1};
    fields.pixels.resize(100'000, 0x33);
    const std::atomic<bool> never{false};
    dirtyTheHeap(3000 * 3000);
    const std::optional<QImage> picture = decodeBitmapBytes(arrayOf(bitmapBytes(fields)), never);
    QVERIFY(picture);
    QCOMPARE(picture->size(), QSize(3000, 3000));
    QVERIFY(picture->hasAlphaChannel());
    for (int y = 0; y < picture->height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(picture->constScanLine(y));
        QVERIFY2(std::all_of(line, line + picture->width(), [](QRgb pixel) { return pixel == 0; }),
                 qPrintable(QStringLiteral("row %1").arg(y)));
    }
}

void TestBitmapPicture::stoppedBeforeItStartsGivesNothing()
{
    BitmapFields fields;
    fields.width = 300;
    fields.height = 200;
    fields.pixels = randomRows(fields, 3);
    const ByteVector bytes = bitmapBytes(fields);
    const ScratchFolder folder;
    writeBytes(folder / "plain.bmp", bytes);
    const std::atomic<bool> stopped{true};
    QVERIFY(!decodeBitmapBytes(arrayOf(bytes), stopped));
    const FileResult<BitmapFile> file = decodeBitmapFile(fromFsPath(folder / "plain.bmp"), stopped);
    QVERIFY(file);
    QVERIFY(!file->picture);
    const std::atomic<bool> never{false};
    QVERIFY(decodeBitmapBytes(arrayOf(bytes), never)); // and decoded when not stopped
}

// Decoded from the file and from its bytes held in memory, the peak is the
// picture and a read block: no row's worth of the file, no copy of the bytes.
void TestBitmapPicture::aLongRowTakesThePictureAndOneBlock()
{
    const ScratchFolder folder;
    const std::filesystem::path path = folder / "long.bmp";
    writeLongRowBitmap(path);
    const std::atomic<bool> never{false};
    const auto wholePicture = [](const std::optional<QImage>& picture) {
        return picture && picture->size() == QSize(int(kLongRow), 2) && picture->pixel(int(kLongRow) - 1, 1) == qRgb(0, 0, 0);
    };
    QCOMPARE(peakRiseOfDecode(
                 [&]() -> std::function<bool()> {
                     return [&] {
                         const FileResult<BitmapFile> file = decodeBitmapFile(fromFsPath(path), never);
                         return file && wholePicture(file->picture);
                     };
                 },
                 "from the file"),
             0);
    QCOMPARE(peakRiseOfDecode(
                 [&]() -> std::function<bool()> {
                     QFile file(QString::fromStdString(path.string()));
                     if (!file.open(QIODevice::ReadOnly))
                         return {};
                     return [&, bytes = file.readAll()] { return wholePicture(decodeBitmapBytes(bytes, never)); };
                 },
                 "from bytes in memory"),
             0);
}

QTEST_GUILESS_MAIN(TestBitmapPicture)
#include "test_bitmap_picture.moc"
