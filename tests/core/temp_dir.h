#pragma once

// Small fixtures shared by the plain-code tests: a scratch folder that removes
// itself, whole-file read/write helpers, and a way to run a piece of a test as
// the unprivileged user "nobody" (the tests run as root, and permission bits do
// not stop root).

#include <gtest/gtest.h>

#include <QString>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vexilo::test {

namespace fs = std::filesystem;

// A fresh folder under the system temp folder, removed with everything in it.
class TempDir {
public:
    TempDir()
    {
        std::string pattern = (fs::temp_directory_path() / "vexilo-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir()
    {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }

    const fs::path& path() const noexcept { return path_; }
    fs::path operator/(const fs::path& name) const { return path_ / name; }
    QString qpath() const { return QString::fromStdString(path_.string()); }

    // Lets another user into the folder (read and search, not write).
    void openToOthers() const { fs::permissions(path_, fs::perms(0755)); }

private:
    fs::path path_;
};

inline void writeFile(const fs::path& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

inline std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void makeFifo(const fs::path& path)
{
    if (::mkfifo(path.c_str(), 0644) != 0)
        throw std::runtime_error("mkfifo failed for " + path.string());
}

inline bool runningAsRoot() { return ::geteuid() == 0; }

// Kills the test process with SIGALRM if the scope lasts longer than the
// limit, so an operation that blocks (a FIFO opened the wrong way) fails the
// test instead of freezing the run.
class HangGuard {
public:
    explicit HangGuard(unsigned seconds = 10) { ::alarm(seconds); }
    HangGuard(const HangGuard&) = delete;
    HangGuard& operator=(const HangGuard&) = delete;
    ~HangGuard() { ::alarm(0); }
};

// Exit codes the child reserves for itself; the body returns anything else.
inline constexpr int kChildCouldNotDrop = 90;
inline constexpr int kChildThrew = 91;
inline constexpr int kChildKilled = -1;

// Runs body in a forked child and returns its return value (the child's exit
// code) or one of the reserved codes above. With dropToNobody the child first
// becomes uid/gid 65534 and checks that root cannot be regained. Keeps resource
// limits, signal settings and lost privileges out of the test process.
inline int runInChild(const std::function<int()>& body, bool dropToNobody = false)
{
    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        ::alarm(20);
        if (dropToNobody) {
            constexpr uid_t nobody = 65534;
            if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0
                || ::geteuid() != nobody || ::getegid() != nobody || ::setuid(0) == 0)
                ::_exit(kChildCouldNotDrop);
        }
        int code = kChildThrew;
        try {
            code = body();
        } catch (...) {
            code = kChildThrew;
        }
        ::_exit(code);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : kChildKilled;
}

inline int runAsNobody(const std::function<int()>& body) { return runInChild(body, true); }

} // namespace vexilo::test
