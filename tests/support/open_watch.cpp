/*
 * Tells a test whether a file was opened, through a non-blocking inotify descriptor, and supplies
 * targets that must not be. Setting a watch drains old events, opens the file once and checks that
 * this is seen. Later queries drain the queue again, so an answer covers only the time since the
 * previous one.
 */
#include "support/open_watch.h"

#include "support/file_bytes.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace vexilo::test {

namespace fs = std::filesystem;

namespace {

// Takes the reason from errno, so it must follow the failed call directly.
[[noreturn]] void fail(const std::string& what)
{
    throw std::system_error(errno, std::generic_category(), what);
}

} // namespace

OpenWatch::OpenWatch() : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
{
    if (fd_ < 0)
        fail("inotify_init1");
}

OpenWatch::~OpenWatch()
{
    ::close(fd_);
}

void OpenWatch::watch(const fs::path& path)
{
    if (::inotify_add_watch(fd_, path.c_str(), IN_OPEN) < 0)
        fail("inotify_add_watch " + path.string());
    // This also discards unread opens of files watched earlier, so ask about those before adding
    // another watch.
    opened(); // whatever came before
    // Without O_NONBLOCK, opening a FIFO for reading would wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        fail("open " + path.string());
    ::close(fd);
    // The check also consumes the event of the trial open, so the test's first query does not
    // report it.
    if (!opened())
        throw std::runtime_error("the watch on " + path.string() + " does not see it opened");
}

bool OpenWatch::opened()
{
    // The kernel queues the event before the open returns, so there is
    // nothing to wait for.
    bool seen = false;
    // The buffer is read as inotify_event structures, which need their alignment.
    alignas(inotify_event) std::array<char, 4096> buffer;
    for (;;) {
        const ssize_t n = ::read(fd_, buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // An empty queue is the normal way out; until then reading goes on even after an open
            // was found, so nothing is left for the next call.
            if (errno == EAGAIN)
                return seen;
            fail("read inotify");
        }
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
            if (event->mask & IN_OPEN)
                seen = true;
            // Events vary in length: `len` counts the optional name after the fixed part.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
}

std::vector<UnopenableTarget> unopenableTargets(const fs::path& folder)
{
    const fs::path fifo = folder / "fifo";
    makeFifo(fifo);
    fs::path zeros = "/dev/zero";
    struct stat devZero {};
    // Making a device node normally needs root; if it fails, `zeros` keeps naming /dev/zero.
    if (::stat("/dev/zero", &devZero) == 0 && S_ISCHR(devZero.st_mode)
        && ::mknod((folder / "zero").c_str(), S_IFCHR | 0666, devZero.st_rdev) == 0) {
        // A file system mounted nodev would refuse to open it: then use the
        // real one.
        const int fd = ::open((folder / "zero").c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            ::close(fd);
            zeros = folder / "zero";
        }
    }
    using Kind = UnopenableTarget::Kind;
    return {{"FIFO", fifo, Kind::Fifo},
            {"zero device", zeros, Kind::Device},
            {"/proc/self/mem", "/proc/self/mem", Kind::KernelFile}};
}

} // namespace vexilo::test
