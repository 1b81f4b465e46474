// The padlock batch against a bare C loop over the same files, in the same run.
//
// Makes FILES files of 2 KiB in a fresh temp folder, then alternates ROUNDS
// passes of vexilo::hideOrShowFiles (the code behind the padlock button) with
// ROUNDS passes of open(O_RDWR) / read 64 / pwrite 64 at 0 / close, and
// compares the medians. Target: the batch within 1.25x of the bare loop.
//
// Usage: bench_hider [FILES [ROUNDS]]   (defaults 10000 and 5)
// Exit status 1 when the target is missed.

#include "bench_support.h"
#include "core/hiding/batch.h"
#include "core/hiding/header_swap.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using vexilo::bench::Clock;
using vexilo::bench::median;
using vexilo::bench::ScratchFolder;
using vexilo::bench::millisecondsOf;

constexpr double kTargetRatio = 1.25;
constexpr std::size_t kFileSize = 2048;

std::vector<fs::path> makeFiles(const fs::path& folder, int count)
{
    std::mt19937 gen(12345);
    std::vector<unsigned char> bytes(kFileSize);
    std::vector<fs::path> paths;
    paths.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        for (auto& b : bytes)
            b = static_cast<unsigned char>(gen());
        char name[32];
        std::snprintf(name, sizeof name, "IMG_%05d.jpg", i);
        paths.push_back(folder / name);
        const int fd = ::open(paths.back().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())
            || ::close(fd) != 0) {
            std::perror(paths.back().c_str());
            std::exit(2);
        }
    }
    return paths;
}

// What a hand-written tool would do: no checks beyond the system calls.
void bareLoop(const std::vector<fs::path>& paths)
{
    unsigned char header[64];
    for (const auto& path : paths) {
        const int fd = ::open(path.c_str(), O_RDWR);
        if (fd < 0) {
            std::perror(path.c_str());
            std::exit(2);
        }
        const ssize_t n = ::read(fd, header, sizeof header);
        for (ssize_t i = 0; i + 1 < n; i += 2)
            std::swap(header[i], header[i + 1]);
        if (n < 0 || ::pwrite(fd, header, static_cast<std::size_t>(n), 0) != n) {
            std::perror(path.c_str());
            std::exit(2);
        }
        ::close(fd);
    }
}

void batch(const std::vector<fs::path>& paths)
{
    const vexilo::BatchResult result = vexilo::hideOrShowFiles(paths);
    if (!result.endedNormally() || result.handled != paths.size()) {
        std::fprintf(stderr, "the batch stopped after %zu files\n", result.handled);
        std::exit(2);
    }
}

} // namespace

int main(int argc, char** argv)
{
    const int files = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    if (files <= 0 || rounds <= 0) {
        std::fprintf(stderr, "usage: %s [FILES [ROUNDS]]\n", argv[0]);
        return 2;
    }

    ScratchFolder folder;
    const std::vector<fs::path> paths = makeFiles(folder.path, files);
    std::printf("%d files of %zu bytes in %s, %d rounds each\n", files, kFileSize, folder.path.c_str(), rounds);

    // One untimed pass of each so both start with warm caches.
    batch(paths);
    bareLoop(paths);

    std::vector<double> batchMs;
    std::vector<double> bareMs;
    for (int r = 0; r < rounds; ++r) {
        // Which one goes first alternates, so a drifting machine load does not
        // always fall on the same side.
        if (r % 2 == 0) {
            batchMs.push_back(millisecondsOf([&] { batch(paths); }));
            bareMs.push_back(millisecondsOf([&] { bareLoop(paths); }));
        } else {
            bareMs.push_back(millisecondsOf([&] { bareLoop(paths); }));
            batchMs.push_back(millisecondsOf([&] { batch(paths); }));
        }
        std::printf("round %d: hideOrShowFiles %8.2f ms   bare loop %8.2f ms\n", r + 1, batchMs.back(), bareMs.back());
    }

    const double batchMedian = median(batchMs);
    const double bareMedian = median(bareMs);
    const double ratio = batchMedian / bareMedian;
    std::printf("median: hideOrShowFiles %.2f ms (%.2f us/file), bare loop %.2f ms (%.2f us/file)\n", batchMedian,
                1000.0 * batchMedian / files, bareMedian, 1000.0 * bareMedian / files);
    std::printf("ratio %.3fx, target <= %.2fx: %s\n", ratio, kTargetRatio, ratio <= kTargetRatio ? "met" : "MISSED");
    return ratio <= kTargetRatio ? 0 : 1;
}
