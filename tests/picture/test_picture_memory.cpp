// Pictures made to be written whole: the size, format and lines asked for,
// every byte writable, and their memory given back when they go.
#include "picture/picture_memory.h"

#include <QFile>
#include <QTest>

using namespace vexilo;

namespace {

// The process's resident memory in KiB, as the kernel counts it.
qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

} // namespace

class TestPictureMemory : public QObject {
    Q_OBJECT

private slots:
    void madeAsAsked_data();
    void madeAsAsked();
    void memoryIsGivenBack();
    void clearedPicturesAreClear_data();
    void clearedPicturesAreClear();
};

void TestPictureMemory::madeAsAsked_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QImage::Format>("format");
    QTest::newRow("one pixel") << QSize(1, 1) << QImage::Format_RGB32;
    QTest::newRow("small, palette") << QSize(801, 600) << QImage::Format_Indexed8;
    QTest::newRow("photo") << QSize(4000, 3000) << QImage::Format_RGB32;
    QTest::newRow("photo, palette, odd width") << QSize(4001, 3000) << QImage::Format_Indexed8;
    QTest::newRow("one tall column") << QSize(1, 3000000) << QImage::Format_RGB32;
}

void TestPictureMemory::madeAsAsked()
{
    QFETCH(QSize, size);
    QFETCH(QImage::Format, format);
    QImage picture = uninitialisedPicture(size, format);
    QVERIFY(!picture.isNull());
    QCOMPARE(picture.size(), size);
    QCOMPARE(picture.format(), format);
    QCOMPARE(picture.bytesPerLine(), (qsizetype(size.width()) * picture.depth() + 31) / 32 * 4);
    // Every line writable to its end, and read back as written.
    for (int y : {0, size.height() / 2, size.height() - 1})
        std::memset(picture.scanLine(y), 0x5A, std::size_t(picture.bytesPerLine()));
    QCOMPARE(picture.constScanLine(size.height() - 1)[picture.bytesPerLine() - 1], uchar(0x5A));
    QVERIFY(picture.constBits() == picture.bits()); // not a copy: the memory made for it
}

void TestPictureMemory::memoryIsGivenBack()
{
    const QSize photo(4000, 3000); // 48 MB
    const qint64 before = residentKiB();
    QVERIFY(before > 0);
    for (int i = 0; i < 20; ++i) {
        QImage picture = uninitialisedPicture(photo, QImage::Format_RGB32);
        QVERIFY(!picture.isNull());
        picture.fill(Qt::white); // resident, every page
    }
    const qint64 grown = residentKiB() - before;
    QVERIFY2(grown < 2 * 48 * 1024, qPrintable(QStringLiteral("%1 KiB still held").arg(grown)));
}

void TestPictureMemory::clearedPicturesAreClear_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("small") << QSize(301, 200);
    QTest::newRow("mapped") << QSize(4000, 3000);
}

// Made where a picture full of colour just was, every byte is still 0.
void TestPictureMemory::clearedPicturesAreClear()
{
    QFETCH(QSize, size);
    for (int i = 0; i < 3; ++i) {
        {
            QImage before(size, QImage::Format_ARGB32_Premultiplied);
            before.fill(qRgba(10, 20, 30, 40));
        }
        const QImage picture = clearedPicture(size, QImage::Format_ARGB32_Premultiplied);
        QCOMPARE(picture.size(), size);
        const uchar* bytes = picture.constBits();
        QVERIFY(std::all_of(bytes, bytes + picture.sizeInBytes(), [](uchar byte) { return byte == 0; }));
    }
}

QTEST_GUILESS_MAIN(TestPictureMemory)
#include "test_picture_memory.moc"
