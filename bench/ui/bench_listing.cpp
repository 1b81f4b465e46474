// Showing a big folder in the file list against `ls -1` of the same folder.
//
// Makes a fresh temp folder of FILES empty files (IMG_000000.jpg ..., every
// tenth a .png and every tenth a .txt), then alternates ROUNDS runs of
// `LC_ALL=C ls -1 FOLDER > /dev/null` with ROUNDS runs of the file list
// (shown, offscreen) being pointed at the folder, one processEvents() included
// so the visible rows are laid out and drawn. The median of each is compared;
// target: the list within 3x of ls. readFileNames alone is timed too, to show
// how much of the list's time is the folder reading.
//
// Usage: bench_listing [FILES [ROUNDS]]   (defaults 100000 and 5)
// Exit status 1 when the target is missed.

#include "bench_support.h"
#include "core/listing/directory_reader.h"
#include "ui/listing/file_list_box.h"
#include "core/listing/filter_table.h"

#include <QApplication>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using vexilo::bench::Clock;
using vexilo::bench::median;
using vexilo::bench::ScratchFolder;
using vexilo::bench::millisecondsOf;

constexpr double kTargetRatio = 3.0;

void makeEmptyFiles(const fs::path& folder, int count)
{
    for (int i = 0; i < count; ++i) {
        const char* extension = i % 10 == 3 ? "png" : i % 10 == 7 ? "txt" : "jpg";
        char name[32];
        std::snprintf(name, sizeof name, "IMG_%06d.%s", i, extension);
        const fs::path path = folder / name;
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0 || ::close(fd) != 0) {
            std::perror(path.c_str());
            std::exit(2);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    const int files = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    if (files <= 0 || rounds <= 0) {
        std::fprintf(stderr, "usage: %s [FILES [ROUNDS]]\n", argv[0]);
        return 2;
    }
    int qtArgc = 1;
    QApplication app(qtArgc, argv);

    ScratchFolder big;
    ScratchFolder empty;
    makeEmptyFiles(big.path, files);
    const QByteArray bigFolder = QByteArray::fromStdString(big.path.string());
    const QByteArray emptyFolder = QByteArray::fromStdString(empty.path.string());
    // The folder name comes from mkdtemp: no characters the shell would read.
    const std::string lsCommand = "LC_ALL=C ls -1 '" + big.path.string() + "' > /dev/null";
    std::printf("%d empty files in %s, %d rounds each, list mask %s\n", files, big.path.c_str(), rounds,
                vexilo::defaultMask().toUtf8().constData());

    vexilo::FileListBox list;
    list.resize(240, 480);
    list.setDirectory(emptyFolder);
    list.show();
    QApplication::processEvents();

    // Untimed warm-up of each, so the folder's entries are cached for all.
    if (std::system(lsCommand.c_str()) != 0) {
        std::fprintf(stderr, "ls failed\n");
        return 2;
    }
    (void)vexilo::readFileNames(bigFolder, vexilo::defaultMask());

    std::vector<double> lsMs;
    std::vector<double> listMs;
    std::vector<double> readMs;
    int shown = 0;
    for (int r = 0; r < rounds; ++r) {
        lsMs.push_back(millisecondsOf([&] {
            if (std::system(lsCommand.c_str()) != 0)
                std::exit(2);
        }));

        list.setDirectory(emptyFolder); // so the next call reads the folder again
        QApplication::processEvents();
        listMs.push_back(millisecondsOf([&] {
            list.setDirectory(bigFolder);
            QApplication::processEvents();
        }));
        shown = list.count();

        readMs.push_back(millisecondsOf([&] { (void)vexilo::readFileNames(bigFolder, vexilo::defaultMask()); }));
        std::printf("round %d: ls -1 %8.2f ms   file list %8.2f ms   readFileNames %8.2f ms\n", r + 1, lsMs.back(),
                    listMs.back(), readMs.back());
    }

    const double lsMedian = median(lsMs);
    const double listMedian = median(listMs);
    const double ratio = listMedian / lsMedian;
    std::printf("the list shows %d names\n", shown);
    std::printf("median: ls -1 %.2f ms, file list %.2f ms, readFileNames alone %.2f ms\n", lsMedian, listMedian,
                median(readMs));
    std::printf("ratio %.3fx, target <= %.1fx: %s\n", ratio, kTargetRatio, ratio <= kTargetRatio ? "met" : "MISSED");
    return ratio <= kTargetRatio ? 0 : 1;
}
