// A bitmap file loaded by the bitmap view (judged, opened, read and decoded)
// against Qt's BMP reader decoding the same file alone, for the forms people
// keep: 24 and 32 bits, and 8 bits with a palette, at three sizes. The
// target: at most 0.3x Qt's time at every size and form.
//
// Usage: bench_bitmap_decode [ROUNDS]   (default 7)
// Exit status 1 when the target is missed.
#include "ui/preview/picture_box.h"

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

void put(QByteArray& bytes, qsizetype at, quint32 value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// A 32-bit bitmap with a 40-byte header, as Windows' own tools write one.
QByteArray bitmap32Of(const QImage& picture)
{
    const qsizetype rowBytes = qsizetype(picture.width()) * 4;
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
        if (!picture.convertToFormat(QImage::Format_RGB888).save(path24, "BMP") || !write(path32, bitmap32Of(picture))
            || !picture.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither).save(path8, "BMP"))
            return EXIT_FAILURE;
        const std::pair<const char*, QString> forms[] = {{"24 bits", path24}, {"32 bits", path32}, {"8 bits", path8}};
        // Named, not bound: clang 14's lambdas cannot take structured bindings.
        for (const auto& [form, formPath] : forms) {
            const QString& path = formPath;
            std::vector<double> qt;
            std::vector<double> view;
            vexilo::PictureBox box;
            for (int round = 0; round < rounds; ++round) {
                qt.push_back(millisecondsOf([&] {
                    QImageReader reader(path, "bmp");
                    if (reader.read().isNull())
                        std::exit(EXIT_FAILURE);
                }));
                view.push_back(millisecondsOf([&] {
                    if (!box.loadBitmap(QFile::encodeName(path)).ok())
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
