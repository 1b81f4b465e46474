// A bitmap file loaded by the bitmap view (judged, opened, read and decoded)
// against Qt's BMP reader decoding the same file alone, for the forms people
// keep: 24 and 32 bits, 8 bits with a palette and 8 bits of run lengths
// (RLE8), at three sizes. The
// target: at most 0.3x Qt's time at every size and form.
//
// Usage: bench_bitmap_decode [ROUNDS]   (default 7)
// Exit status 1 when the target is missed.
#include "picture/bitmap_picture.h"

#include "bench_support.h"
#include "ui_bench_support.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <vector>

using vexilo::bench::median;
using vexilo::bench::millisecondsOf;
using vexilo::bench::setDefaultEnvironment;

namespace {

// A share of Qt's median time, where 1.0 would be equal speed; a ratio of exactly 0.3 still meets
// it.
constexpr double kTargetRatio = 0.3;

// A picture with detail everywhere, as a photo has.
QImage photoLike(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = qRgb((x * 255) / width, (y * 255) / height, (x ^ y) & 0xFF);
    }
    return picture;
}

// Writes the low `size` bytes of the value, lowest first, as BMP fields are stored: 54 in 4 bytes
// becomes 36 00 00 00 in hex. The array must already reach that far, and `size` may be at most 4,
// the width of the value.
void put(QByteArray& bytes, qsizetype at, quint32 value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// A 32-bit bitmap with a 40-byte header, as Windows' own tools write one.
QByteArray bitmap32Of(const QImage& picture)
{
    // At four bytes a pixel each row is already a multiple of 4 bytes, so the row padding BMP asks
    // for is never needed.
    const qsizetype rowBytes = qsizetype(picture.width()) * 4;
    // The pixels follow 14 bytes of file header and the 40-byte one: 800 x 600 takes 54 + 3200 *
    // 600 = 1,920,054 bytes. The zero fill also stands for the fields not put below, among them
    // compression, where 0 means none.
    QByteArray bytes(54 + rowBytes * picture.height(), '\0');
    bytes[0] = 'B';
    bytes[1] = 'M';
    put(bytes, 2, static_cast<quint32>(bytes.size()), 4);
    put(bytes, 10, 54, 4);
    put(bytes, 14, 40, 4);
    put(bytes, 18, static_cast<quint32>(picture.width()), 4);
    put(bytes, 22, static_cast<quint32>(picture.height()), 4);
    put(bytes, 26, 1, 2);
    put(bytes, 28, 32, 2);
    for (int y = 0; y < picture.height(); ++y) {
        // A positive height in the header means bottom row first, so file row 0 takes the
        // picture's last line.
        const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(picture.height() - 1 - y));
        char* row = bytes.data() + 54 + rowBytes * y;
        for (int x = 0; x < picture.width(); ++x) {
            row[4 * x] = static_cast<char>(qBlue(line[x]));
            row[4 * x + 1] = static_cast<char>(qGreen(line[x]));
            row[4 * x + 2] = static_cast<char>(qRed(line[x]));
            row[4 * x + 3] = '\0';
        }
    }
    return bytes;
}

// One row of palette indexes as run lengths: repeats of three or more as
// runs, the rest as absolute stretches (pairs stay runs), then the end of
// the line.
void appendRunLengths(QByteArray& out, const uchar* row, int width)
{
    int x = 0;
    while (x < width) {
        int run = 1;
        while (x + run < width && run < 255 && row[x + run] == row[x])
            ++run;
        if (run >= 3 || width - x < 3) {
            out.append(static_cast<char>(run)).append(static_cast<char>(row[x]));
            x += run;
            continue;
        }
        int literal = 0;
        while (x + literal < width && literal < 255
               && !(x + literal + 2 < width && row[x + literal] == row[x + literal + 1]
                    && row[x + literal] == row[x + literal + 2]))
            ++literal;
        if (literal < 3) {
            out.append(static_cast<char>(run)).append(static_cast<char>(row[x]));
            x += run;
            continue;
        }
        out.append('\0').append(static_cast<char>(literal));
        out.append(reinterpret_cast<const char*>(row + x), literal);
        if (literal % 2 == 1)
            out.append('\0');
        x += literal;
    }
    out.append('\0').append('\0');
}

// An 8-bit bitmap of run lengths (RLE8) with the picture's palette.
QByteArray rle8Of(const QImage& indexed)
{
    const QList<QRgb> colours = indexed.colorTable();
    const qsizetype offset = 54 + 4 * colours.size();
    QByteArray bytes(offset, '\0');
    for (int y = indexed.height() - 1; y >= 0; --y)
        appendRunLengths(bytes, indexed.constScanLine(y), indexed.width());
    bytes.append('\0').append('\1');
    bytes[0] = 'B';
    bytes[1] = 'M';
    put(bytes, 2, static_cast<quint32>(bytes.size()), 4);
    put(bytes, 10, static_cast<quint32>(offset), 4);
    put(bytes, 14, 40, 4);
    put(bytes, 18, static_cast<quint32>(indexed.width()), 4);
    put(bytes, 22, static_cast<quint32>(indexed.height()), 4);
    put(bytes, 26, 1, 2);
    put(bytes, 28, 8, 2);
    put(bytes, 30, 1, 4);
    put(bytes, 34, static_cast<quint32>(bytes.size() - offset), 4);
    put(bytes, 46, static_cast<quint32>(colours.size()), 4);
    for (qsizetype i = 0; i < colours.size(); ++i) {
        bytes[54 + 4 * i] = static_cast<char>(qBlue(colours[i]));
        bytes[54 + 4 * i + 1] = static_cast<char>(qGreen(colours[i]));
        bytes[54 + 4 * i + 2] = static_cast<char>(qRed(colours[i]));
    }
    return bytes;
}

// False when the file cannot be opened or takes fewer bytes than given. Leaving the scope closes
// it, so the bytes are flushed before a reader opens it.
bool write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char** argv)
{
    setDefaultEnvironment();
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 7;
    QTemporaryDir dir;
    if (!dir.isValid() || rounds < 1)
        return EXIT_FAILURE;

    struct Size {
        int width, height;
    };
    const Size sizes[] = {{800, 600}, {1920, 1080}, {4000, 3000}};
    bool met = true;
    std::printf("%-12s %-10s %10s %10s %7s\n", "size", "form", "Qt ms", "view ms", "ratio");
    for (const Size& size : sizes) {
        const QImage picture = photoLike(size.width, size.height);
        const QString base = dir.filePath(QStringLiteral("%1x%2").arg(size.width).arg(size.height));
        const QString path24 = base + QStringLiteral("-24.bmp");
        const QString path32 = base + QStringLiteral("-32.bmp");
        const QString path8 = base + QStringLiteral("-8.bmp");
        const QString pathRle8 = base + QStringLiteral("-rle8.bmp");
        const QImage indexed = picture.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
        if (!picture.convertToFormat(QImage::Format_RGB888).save(path24, "BMP") || !write(path32, bitmap32Of(picture))
            || !indexed.save(path8, "BMP") || !write(pathRle8, rle8Of(indexed)))
            return EXIT_FAILURE;
        const std::pair<const char*, QString> forms[] = {
            {"24 bits", path24}, {"32 bits", path32}, {"8 bits", path8}, {"RLE8", pathRle8}};
        // Named, not bound: clang 14's lambdas cannot take structured bindings.
        for (const auto& [form, formPath] : forms) {
            const QString& path = formPath;
            std::vector<double> qt;
            std::vector<double> view;
            for (int round = 0; round < rounds; ++round) {
                qt.push_back(millisecondsOf([&] {
                    QImageReader reader(path, "bmp");
                    if (reader.read().isNull())
                        std::exit(EXIT_FAILURE);
                }));
                view.push_back(millisecondsOf([&] {
                    if (!vexilo::readBitmap(QFile::encodeName(path)))
                        std::exit(EXIT_FAILURE);
                }));
            }
            const double ratio = median(view) / median(qt);
            met = met && ratio <= kTargetRatio;
            std::printf("%4dx%-7d %-10s %10.2f %10.2f %7.2f\n", size.width, size.height, form, median(qt),
                        median(view), ratio);
        }
    }
    std::printf("target: at most %.1fx Qt's reader at every size and form: %s\n", kTargetRatio,
                met ? "met" : "MISSED");
    return met ? EXIT_SUCCESS : EXIT_FAILURE;
}
