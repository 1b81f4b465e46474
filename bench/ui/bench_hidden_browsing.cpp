// Browsing hidden pictures: how long moving to the next hidden picture takes
// with the mode on, against moving to the next plain picture of the same size.
// Run by hand: see bench/README.md.
#include "ui/window/main_window.h"
#include "ui/listing/directory_list_box.h"
#include "ui/listing/file_list_box.h"
#include "ui/preview/picture_box.h"
#include "ui/preview/picture_page.h"
#include "ui/preview/browser_view.h"

#include <QAction>
#include "bench_support.h"
#include "ui_bench_support.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

using vexilo::bench::median;
using vexilo::bench::setDefaultEnvironment;
using vexilo::bench::settle;

namespace {

// The first picture of a folder is only the starting point, so 6 pictures give 5 timed moves.
constexpr int kPictures = 6; // per folder and format
constexpr int kRounds = 5;
// Highest allowed ratio of the hidden median to the plain one: with plain at 50 ms, hidden may
// take up to 60 ms.
constexpr double kTarget = 1.2;

// `name` is both the encoder's format for QImage::save and what main compares to find the bitmap
// case; `extension` goes into the folder and file names.
struct Format {
    const char* name;
    const char* extension;
    QSize size;
};
const Format kFormats[] = {
    {"PNG", "png", {1600, 1200}},
    {"JPEG", "jpg", {4000, 3000}},
    {"BMP", "bmp", {3000, 2000}},
};

// Noise, different for every picture, so none compresses to nothing.
QByteArray encodedPicture(const Format& format, int seed)
{
    QImage picture(format.size, QImage::Format_RGB888);
    // The xorshift below would stay at zero forever if it started there; the seeds used here, 0 to
    // 5, all give a non-zero start.
    quint32 state = 2463534242u + static_cast<quint32>(seed) * 7919u;
    for (int y = 0; y < picture.height(); ++y) {
        uchar* line = picture.scanLine(y);
        for (int x = 0; x < picture.width(); ++x) {
            state ^= state << 13, state ^= state >> 17, state ^= state << 5;
            // Smooth gradients with a little noise: photo-like sizes.
            line[3 * x] = static_cast<uchar>(x / 8 + (state & 7));
            line[3 * x + 1] = static_cast<uchar>(y / 8 + ((state >> 3) & 7));
            line[3 * x + 2] = static_cast<uchar>((x + y) / 16 + seed * 20);
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, format.name, 90);
    return bytes;
}

// Exchanges neighbouring bytes in the first 64 only, so doing it twice restores the input. An odd
// last byte stays put: with 5 bytes, pairs 0-1 and 2-3 change places and byte 4 remains. The
// parameter is a copy, which leaves the caller's plain bytes untouched for its own file.
QByteArray swapped(QByteArray bytes)
{
    for (qsizetype i = 0; i + 1 < std::min<qsizetype>(bytes.size(), 64); i += 2)
        std::swap(bytes[i], bytes[i + 1]);
    return bytes;
}

bool write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Moves to each row in turn as the Down key does, and times each until the
// picture is drawn; the times of every move but the first.
std::vector<double> timeMoves(vexilo::MainWindow& form, bool bitmap, bool& allShown)
{
    std::vector<double> times;
    const vexilo::PicturePage& page = *form.preview()->browserView()->picturePage();
    // Row 0 is shown untimed, so the first timed move starts from a picture already chosen.
    form.browser()->fileList()->setCurrentItem(0);
    form.showCurrentFile();
    settle();
    for (int row = 1; row < form.browser()->fileList()->count(); ++row) {
        QElapsedTimer timer;
        timer.start();
        form.browser()->fileList()->setCurrentItem(row);
        form.showCurrentFile();
        // Bitmaps are waited for through the preview session, other formats through the picture
        // page. Either wait gives up after 20 seconds, so a picture that never arrives cannot hang
        // the run.
        if (bitmap) {
            while (form.previewSession()->waitsForBitmap() && timer.elapsed() < 20000)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        } else {
            while (page.shows() == vexilo::PicturePage::Shows::Blank && timer.elapsed() < 20000)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        }
        times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        // Once false this stays false, across later moves and later calls, because the caller
        // passes the same flag for a whole format.
        allShown = allShown
            && (bitmap ? form.preview()->bitmapView()->picture().width() > 100
                       : page.shows() == vexilo::PicturePage::Shows::Picture);
        // Leftover events are handled here, after the time is taken, so they are not charged to
        // the next move.
        settle();
    }
    return times;
}

} // namespace

int main(int argc, char** argv)
{
    // Must come before QApplication is constructed, since Qt picks its platform plugin from the
    // environment then.
    setDefaultEnvironment();
    QApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        return EXIT_FAILURE;

    vexilo::MainWindow form;
    form.show();
    settle();
    // The mode stays on for the plain folders too, so both medians are taken under the same
    // setting.
    form.hiddenBrowsing()->action()->setChecked(true);

    bool met = true;
    std::printf("next picture with hidden pictures browsed, median of %d rounds of %d moves\n", kRounds,
                kPictures - 1);
    for (const Format& format : kFormats) {
        const QString plain = dir.filePath(QStringLiteral("plain-%1").arg(format.extension));
        const QString hidden = dir.filePath(QStringLiteral("hidden-%1").arg(format.extension));
        QDir().mkpath(plain);
        QDir().mkpath(hidden);
        qint64 size = 0;
        for (int i = 0; i < kPictures; ++i) {
            const QByteArray bytes = encodedPicture(format, i);
            const QString name = QStringLiteral("p%1.%2").arg(i).arg(format.extension);
            // Ends up as the size of the last picture written, which is the one figure printed for
            // the format.
            size = bytes.size();
            if (!write(QDir(plain).filePath(name), bytes) || !write(QDir(hidden).filePath(name), swapped(bytes)))
                return EXIT_FAILURE;
        }
        const bool bitmap = std::strcmp(format.name, "BMP") == 0;
        std::vector<double> plainTimes;
        std::vector<double> hiddenTimes;
        bool allShown = true;
        // Once each to warm the page cache and the decoders, then in turns.
        for (int round = -1; round < kRounds; ++round) {
            for (const QString& folder : {plain, hidden}) {
                form.browser()->folderList()->setDirectory(QFile::encodeName(folder));
                form.browser()->fileList()->setMask(QStringLiteral("*.*"));
                settle();
                const std::vector<double> times = timeMoves(form, bitmap, allShown);
                // Round -1 is dropped from the times, though a picture that failed to show in it
                // still clears `allShown`. Each later round adds one median per folder, so the
                // final figure is a median of 5 medians.
                if (round >= 0)
                    (folder == plain ? plainTimes : hiddenTimes).push_back(median(times));
            }
        }
        const double plainMs = median(plainTimes);
        const double hiddenMs = median(hiddenTimes);
        const bool ok = allShown && hiddenMs <= kTarget * plainMs;
        // A miss does not stop the loop: the remaining formats are still measured and printed, and
        // the exit status reports failure at the end.
        met = met && ok;
        std::printf("%-4s %d x %d (%.1f MB)  plain %7.1f ms  hidden %7.1f ms  ratio %.2f (target <= %.2f)%s\n",
                    format.name, format.size.width(), format.size.height(), static_cast<double>(size) / 1e6,
                    plainMs, hiddenMs, hiddenMs / plainMs, kTarget, allShown ? "" : "  NOT ALL SHOWN");
    }
    return met ? EXIT_SUCCESS : EXIT_FAILURE;
}
