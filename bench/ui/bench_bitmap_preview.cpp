// How long the bitmap preview takes for a large picture, against decoding the
// same file alone, and what one repaint of the stretched picture costs before
// and after its scaled copy is cached. Run by hand: see bench/ui/README.md.
#include "ui/window/main_window.h"
#include "ui/listing/directory_list_box.h"
#include "ui/listing/file_list_box.h"
#include "ui/preview/picture_box.h"
#include "ui/preview/scroll_box.h"

#include "bench_support.h"
#include "ui_bench_support.h"

#include <QApplication>
#include <QFile>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

using vexilo::bench::median;
using vexilo::bench::setDefaultEnvironment;
using vexilo::bench::settle;

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
constexpr int kRounds = 7;

template <typename Action>
double millisecondsFor(Action&& action)
{
    QElapsedTimer timer;
    timer.start();
    action();
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// Until the preview shows the bitmap it decodes off the window's thread.
void waitForBitmap(const vexilo::MainWindow& form)
{
    QElapsedTimer timer;
    timer.start();
    while (form.previewSession()->waitsForBitmap() && timer.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

} // namespace

int main(int argc, char** argv)
{
    setDefaultEnvironment();
    QApplication app(argc, argv);

    QTemporaryDir dir;
    if (!dir.isValid())
        return EXIT_FAILURE;
    const QString path = dir.filePath(QStringLiteral("large.bmp"));
    const QByteArray nativePath = QFile::encodeName(path);
    {
        // A gradient, so nothing about the picture is trivially compressible.
        QImage picture(kWidth, kHeight, QImage::Format_RGB888);
        for (int y = 0; y < kHeight; ++y) {
            uchar* line = picture.scanLine(y);
            for (int x = 0; x < kWidth; ++x) {
                line[3 * x] = static_cast<uchar>(x);
                line[3 * x + 1] = static_cast<uchar>(y);
                line[3 * x + 2] = static_cast<uchar>(x + y);
            }
        }
        if (!picture.save(path, "bmp")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return EXIT_FAILURE;
        }
    }

    vexilo::MainWindow form;
    form.browser()->folderList()->setDirectory(QFile::encodeName(dir.path()));
    form.browser()->fileList()->setMask(QStringLiteral("*.bmp"));
    form.show();
    settle();
    if (form.browser()->fileList()->count() != 1) {
        std::fprintf(stderr, "the picture is not listed\n");
        return EXIT_FAILURE;
    }

    // Warm the page cache and the decoder once; neither side pays for the disk.
    form.showCurrentFile();
    settle();

    std::vector<double> decode;
    std::vector<double> preview;
    for (int round = 0; round < kRounds; ++round) {
        QImage image;
        decode.push_back(millisecondsFor([&] { image = QImageReader(path, "bmp").read(); }));
        if (image.size() != QSize(kWidth, kHeight)) {
            std::fprintf(stderr, "decoding failed\n");
            return EXIT_FAILURE;
        }
        image = QImage();
        // Forgotten first: a bitmap shown before is kept, and would only be
        // looked at again.
        form.previewSession()->forget(std::span(&nativePath, 1));
        preview.push_back(millisecondsFor([&] {
            form.showCurrentFile();
            waitForBitmap(form);
        }));
        if (form.preview()->bitmapView()->picture().size() != QSize(kWidth, kHeight)
            || form.preview()->bitmapView()->size() != QSize(kWidth, kHeight)) {
            std::fprintf(stderr, "the preview did not place the picture\n");
            return EXIT_FAILURE;
        }
        settle();
    }

    // Page width: the picture is shrunk into the view, the costly case.
    form.settings()->pageWidth()->setChecked(true);
    std::vector<double> firstPaint;
    std::vector<double> secondPaint;
    bool reused = true;
    for (int round = 0; round < kRounds; ++round) {
        form.previewSession()->forget(std::span(&nativePath, 1));
        form.showCurrentFile(); // a fresh picture drops the cached copy
        waitForBitmap(form);
        firstPaint.push_back(millisecondsFor([&] { form.preview()->bitmapView()->repaint(); }));
        const qint64 key = form.preview()->bitmapView()->cachedScaledCopy().cacheKey();
        secondPaint.push_back(millisecondsFor([&] { form.preview()->bitmapView()->repaint(); }));
        reused = reused && form.preview()->bitmapView()->cachedScaledCopy().cacheKey() == key;
        settle();
    }

    const double decodeMs = median(decode);
    const double previewMs = median(preview);
    std::printf("bitmap preview of a %d x %d 24-bit BMP (%.1f MB), median of %d rounds\n", kWidth, kHeight,
                static_cast<double>(QFileInfo(path).size()) / 1e6, kRounds);
    std::printf("  QImageReader::read alone        %8.1f ms\n", decodeMs);
    std::printf("  showCurrentFile until placed    %8.1f ms   ratio %.2f (target <= 1.50)\n", previewMs,
                previewMs / decodeMs);
    std::printf("repaint of the picture stretched to %d x %d (page width)\n", form.preview()->bitmapView()->width(),
                form.preview()->bitmapView()->height());
    std::printf("  first repaint                   %8.1f ms\n", median(firstPaint));
    std::printf("  second repaint (cached copy)    %8.1f ms   %s\n", median(secondPaint),
                reused ? "same cached copy reused" : "COPY WAS REBUILT");
    return previewMs <= 1.5 * decodeMs && reused ? EXIT_SUCCESS : EXIT_FAILURE;
}
