/*
 * Times callables on a monotonic clock, reduces repeated times to a median, and provides a
 * temporary folder that lasts as long as its ScratchFolder object.
 */
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace vexilo::bench {

using Clock = std::chrono::steady_clock;

template <typename F>
double millisecondsOf(F&& f)
{
    const auto start = Clock::now();
    f();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Needs at least one value, and sorts its own copy: {4, 1, 3, 2} gives (2 + 3) / 2 = 2.5.
inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// A temporary folder for one benchmark run, removed with everything in it.
struct ScratchFolder {
    std::filesystem::path path;
    ScratchFolder()
    {
        // mkdtemp replaces the X's in place, so this string holds the real name afterwards.
        std::string pattern = (std::filesystem::temp_directory_path() / "vexilo-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::exit(2);
        }
        path = pattern;
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder()
    {
        std::error_code ec;
        // With an error_code, a failed removal does not throw out of the destructor.
        std::filesystem::remove_all(path, ec);
    }
};

} // namespace vexilo::bench
