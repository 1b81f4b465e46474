#pragma once

// Whether a file was opened at all. inotify's IN_OPEN is raised by every open
// that succeeds, whatever its mode and flags (O_NONBLOCK included), and by
// none of what may be done to a file that must not be opened: an O_PATH
// descriptor, stat, fstat or fstatfs.

#include <filesystem>
#include <string>
#include <vector>

namespace vexilo::test {

class OpenWatch {
public:
    OpenWatch();
    ~OpenWatch();
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;

    // Watches the file `path` leads to (links followed). Opens it once for
    // reading, without blocking, to prove that the watch sees an open; throws
    // when it does not, so a test cannot pass on a watch that sees nothing.
    void watch(const std::filesystem::path& path);
    // Whether a watched file was opened since the last call. Not how often:
    // the kernel merges an event with an identical one still unread.
    bool opened();

private:
    int fd_;
};

// What a listed name may be replaced by and what must never be opened: a
// FIFO, a character device that gives zeros (made in `folder` with
// /dev/zero's numbers, so no other program's opens of /dev/zero are seen;
// /dev/zero itself where devices cannot be made) and this process's memory.
struct UnopenableTarget {
    enum class Kind { Fifo, Device, KernelFile };
    std::string name;
    std::filesystem::path path;
    Kind kind;
};
std::vector<UnopenableTarget> unopenableTargets(const std::filesystem::path& folder);

} // namespace vexilo::test
