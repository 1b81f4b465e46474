// The installed-style vexilo-swap binary, run as a separate process.

#include "support/child_process.h"
#include "support/file_bytes.h"
#include "support/picture_bytes.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <random>
#include <sys/resource.h>
#include <thread>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace vexilo {
namespace {

namespace fs = std::filesystem;

// Runs the swap program in a child process and checks what a caller sees: exit status, both output
// streams and the bytes left in the files. Tests that only need a finished run go through
// runProcess(), directly or by way of the fixture's swap(): fork, redirect to files, exec, wait,
// read back. Tests that need a pipe, a resource limit or a kill at a chosen moment fork for
// themselves and share only execOrExit(). The fixture keeps captured output in a folder apart from
// the pictures, so a log is not mistaken for something the program made.
struct Result {
    // Stays -1, which no exit code can equal, when the child could not be started or waited for.
    int status = -1;
    std::string out;
    std::string err;
};

// For a forked child only: it becomes the program or ends with 127, the shell's code for a command
// that cannot be run. _exit skips the exit handlers and buffered output copied from the test
// process. argv[0] must be a path, as execv does not search PATH.
[[noreturn]] void execOrExit(const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    // execv finds the end of the arguments by this null.
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
}

// Runs argv with output to files (no pipe can fill up and block us), and
// gives up after 20 s so a hang shows as a failure. `inChild` runs in the
// child just before the program starts.
Result runProcess(const std::vector<std::string>& argv, const fs::path& scratch,
                  const std::function<void()>& inChild = {})
{
    const fs::path outFile = scratch / "stdout", errFile = scratch / "stderr";
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Runs in one test share these two files: without O_TRUNC a shorter output would keep the
        // tail of the one before.
        const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // 126 tells a failed redirection from the 127 of a failed exec.
        if (out < 0 || err < 0)
            ::_exit(126);
        ::dup2(out, 1);
        ::dup2(err, 2);
        // After the redirection, so whatever the hook prints is captured too. What it changes,
        // such as the environment, stays in the child and passes to the program.
        if (inChild)
            inChild();
        ::alarm(20);
        execOrExit(argv);
    }
    Result r;
    int raw = 0;
    if (pid < 0 || ::waitpid(pid, &raw, 0) != pid)
        return r;
    // A death by signal is told as a shell tells it, 128 plus the number: a hang ended by the
    // alarm (SIGALRM, 14) gives 142. Without WUNTRACED, waitpid reports only children that have
    // ended, so WTERMSIG applies whenever WIFEXITED is false.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    r.out = test::readFile(outFile);
    r.err = test::readFile(errFile);
    return r;
}

class SwapBinary : public ::testing::Test {
protected:
    Result swap(std::vector<std::string> args)
    {
        // The path goes first because it is both the file to execute and the program's argv[0].
        args.insert(args.begin(), VEXILO_SWAP_BINARY);
        return runProcess(args, logs_.path());
    }
    test::ScratchFolder dir_;
    test::ScratchFolder logs_;
};

TEST_F(SwapBinary, UsageErrorExitsTwo)
{
    const Result r = swap({});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("no file given"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
}

TEST_F(SwapBinary, VersionAndHelpGoToStandardOutput)
{
    const Result version = swap({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "vexilo-swap " VEXILO_EXPECTED_VERSION "\n");
    const Result help = swap({"-h"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Usage: vexilo-swap"), std::string::npos);
}

TEST_F(SwapBinary, FifoInTheMiddleIsRefusedWithoutHanging)
{
    const fs::path a = dir_ / "a.png", pipe = dir_ / "pipe", b = dir_ / "b.jpg";
    test::writeBytes(a, test::pngBytes());
    // Nobody opens the other end, so a plain blocking open of it would wait until the alarm and
    // the status would be 142, not 1.
    test::makeFifo(pipe);
    // This one starts swapped, so a single command has to hide a.png and unhide b.jpg. Its place
    // after the pipe shows that the run goes on past a refusal.
    test::writeBytes(b, test::swappedHeader(test::jpegBytes()));

    const Result r = swap({"-v", a.string(), pipe.string(), b.string()});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err, "vexilo-swap: " + pipe.string() + ": is a FIFO (named pipe), not a regular file\n");
    EXPECT_EQ(r.out, "hidden: " + a.string() + "\nunhidden: " + b.string() + "\n");
    EXPECT_EQ(test::readBytes(a), test::swappedHeader(test::pngBytes()));
    EXPECT_EQ(test::readBytes(b), test::jpegBytes());
}

TEST_F(SwapBinary, RecursiveHideThenUnhideRestoresTheTree)
{
    const fs::path sub = dir_ / "album" / "2024";
    fs::create_directories(sub);
    test::writeBytes(dir_ / "album" / "a.png", test::pngBytes());
    test::writeBytes(sub / "b.jpg", test::jpegBytes());
    // The leading dot keeps this file out of a recursive run without --all: --hide leaves it
    // plain, and only the --all status lists it.
    test::writeBytes(sub / ".c.png", test::pngBytes());

    const Result hide = swap({"-r", "--hide", (dir_ / "album").string()});
    EXPECT_EQ(hide.status, 0) << hide.err;
    EXPECT_EQ(test::readBytes(sub / "b.jpg"), test::swappedHeader(test::jpegBytes()));
    EXPECT_EQ(test::readBytes(sub / ".c.png"), test::pngBytes());

    const Result status = swap({"-r", "--all", "--status", (dir_ / "album").string()});
    // The expected order is that of the names' bytes at each level: "2024" comes before "a.png",
    // and ".c.png" before "b.jpg".
    EXPECT_EQ(status.out, "plain     " + (sub / ".c.png").string() + "\nscrambled "
                              + (sub / "b.jpg").string() + "\nscrambled "
                              + (dir_ / "album" / "a.png").string() + "\n");

    const Result unhide = swap({"-r", "--unhide", (dir_ / "album").string()});
    EXPECT_EQ(unhide.status, 0) << unhide.err;
    EXPECT_EQ(test::readBytes(dir_ / "album" / "a.png"), test::pngBytes());
    EXPECT_EQ(test::readBytes(sub / "b.jpg"), test::jpegBytes());
}

// Root writes anything, so the refusal is checked as an ordinary user: a file
// owned by root with mode 644 cannot be written, one owned by that user can.
TEST_F(SwapBinary, FileTheUserMayNotWriteIsNamedAndTheRestDone)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to switch to another user";
    if (::access("/usr/bin/setpriv", X_OK) != 0)
        GTEST_SKIP() << "setpriv (util-linux) is not installed";

    using test::kNobody;
    fs::permissions(dir_.path(), fs::perms(0755));
    const fs::path locked = dir_ / "locked.png", mine = dir_ / "mine.png";
    test::writeBytes(locked, test::pngBytes());
    test::writeBytes(mine, test::pngBytes());
    fs::permissions(locked, fs::perms(0644));
    ASSERT_EQ(::chown(mine.c_str(), kNobody, kNobody), 0);
    // A copy that user can reach, wherever the build tree lives.
    const std::string binary = test::reachableCopy(VEXILO_SWAP_BINARY, dir_.path()).string();

    // A thumbnail cache of its own: that user may not look into root's home.
    const auto ownCache = [this] { ::setenv("XDG_CACHE_HOME", (dir_ / "cache").c_str(), 1); };
    // setpriv replaces itself with the program, so the status is the program's own. Without
    // --clear-groups the child would keep root's supplementary groups.
    const Result r = runProcess({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                                 binary, "--hide", locked.string(), mine.string()},
                                logs_.path(), ownCache);
    // 127 or a message from setpriv itself means the switch of user failed, which says nothing
    // about the program, so the test is skipped.
    if (r.status == 127 || r.err.find("setpriv:") != std::string::npos)
        GTEST_SKIP() << "could not run as another user: " << r.err;

    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err, "vexilo-swap: " + locked.string() + ": Permission denied\n");
    EXPECT_EQ(test::readBytes(locked), test::pngBytes());
    // It really ran as that user: it could change the file that user owns.
    EXPECT_EQ(test::readBytes(mine), test::swappedHeader(test::pngBytes()));

    // A dry run predicts the same refusal.
    const Result dry = runProcess({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                                   "--clear-groups", binary, "-n", locked.string()},
                                  logs_.path());
    EXPECT_EQ(dry.status, 1);
    EXPECT_NE(dry.err.find(locked.string() + ": cannot be written: Permission denied"), std::string::npos)
        << dry.err;
    EXPECT_EQ(dry.out, "");
}

// A file-size limit inside the header used to kill the program by SIGXFSZ
// (limit 0) or leave the header half swapped (limit 32).
TEST_F(SwapBinary, FileSizeLimitIsANamedErrorAndTheHeaderIsPutBack)
{
    // Limit 0 refuses the very first byte. Limit 32 lets bytes 0 to 31 be written and refuses the
    // next, so the program has to undo a part already on disk.
    for (const rlim_t limit : {rlim_t{0}, rlim_t{32}}) {
        SCOPED_TRACE(limit);
        const fs::path file = dir_ / "a.png";
        test::writeBytes(file, test::pngBytes());
        // The limit would cut a message written to a file: it comes through a pipe.
        int errPipe[2];
        ASSERT_EQ(::pipe(errPipe), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::dup2(errPipe[1], 2);
            ::close(errPipe[0]);
            ::close(errPipe[1]);
            // An ignored signal stays ignored across exec: a test runner that ignores SIGXFSZ
            // would otherwise hide whether the program deals with it.
            std::signal(SIGXFSZ, SIG_DFL); // as a shell would start it
            const rlimit small{limit, limit};
            ::setrlimit(RLIMIT_FSIZE, &small);
            ::alarm(20);
            execOrExit({VEXILO_SWAP_BINARY, file.string()});
        }
        ::close(errPipe[1]);
        std::string err;
        char chunk[256];
        // read returns 0 only once every write end is closed, hence the parent's close just
        // before. Reading comes before waitpid so that a child with a full pipe cannot leave both
        // waiting.
        for (ssize_t n; (n = ::read(errPipe[0], chunk, sizeof chunk)) > 0;)
            err.append(chunk, static_cast<std::size_t>(n));
        ::close(errPipe[0]);
        int raw = 0;
        ASSERT_EQ(::waitpid(pid, &raw, 0), pid);
        EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 1) << "status " << raw;
        EXPECT_EQ(err, "vexilo-swap: " + file.string() + ": File too large\n");
        EXPECT_EQ(test::readBytes(file), test::pngBytes());
    }
}

// A reader that stops early ends --cat quietly, as it ends cat.
TEST_F(SwapBinary, CatIntoAPipeClosedEarlyEndsQuietly)
{
    const fs::path big = dir_ / "big.png";
    test::ByteVector bytes = test::pngBytes();
    // 4 << 20 is the total size, 4 MiB: the program is still writing when the reader leaves.
    bytes.resize(4 << 20, 0x5A); // far more than a pipe holds
    test::writeBytes(big, test::swappedHeader(bytes));
    const auto before = fs::last_write_time(big);
    const fs::path errFile = logs_ / "stderr";

    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(pipeFds[1], 1);
        ::dup2(err, 2);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        // The reverse of the SIGXFSZ case: the ignored setting survives exec, so the program must
        // restore the default itself to die by SIGPIPE as expected below.
        std::signal(SIGPIPE, SIG_IGN); // the program must not depend on its parent's setting
        ::alarm(20);
        execOrExit({VEXILO_SWAP_BINARY, "--cat", big.string()});
    }
    ::close(pipeFds[1]);
    char head[8] = {};
    ASSERT_EQ(::read(pipeFds[0], head, sizeof head), static_cast<ssize_t>(sizeof head));
    ::close(pipeFds[0]);
    int raw = 0;
    ASSERT_EQ(::waitpid(pid, &raw, 0), pid);

    EXPECT_TRUE(WIFSIGNALED(raw) && WTERMSIG(raw) == SIGPIPE) << "status " << raw;
    EXPECT_EQ(test::readFile(errFile), "");
    EXPECT_EQ(std::string(head, 8), std::string("\x89PNG\r\n\x1A\n", 8)) << "the header came out swapped back";
    EXPECT_EQ(fs::last_write_time(big), before);
}

// Killed at any moment, a run leaves every file whole: exactly as it was or
// exactly swapped, and creates nothing.
TEST_F(SwapBinary, KillNineLeavesEveryFileWhole)
{
    constexpr std::size_t kFiles = 2000;
    constexpr std::size_t kSizes[] = {0, 1, 63, 64, 65, 2048};
    const fs::path folder = dir_ / "album";
    fs::create_directory(folder);
    std::mt19937 random(std::random_device{}());
    const auto seed = static_cast<unsigned>(random());
    SCOPED_TRACE("seed " + std::to_string(seed));
    random.seed(seed);

    std::vector<fs::path> paths;
    std::vector<test::ByteVector> contents;
    for (std::size_t i = 0; i < kFiles; ++i) {
        test::ByteVector bytes(kSizes[i % std::size(kSizes)]);
        for (auto& b : bytes)
            b = static_cast<unsigned char>(random());
        paths.push_back(folder / ("f" + std::to_string(i) + ".jpg"));
        test::writeBytes(paths.back(), bytes);
        contents.push_back(std::move(bytes));
    }

    // One uninterrupted run gives the time scale for the kills.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(runProcess({VEXILO_SWAP_BINARY, "-r", folder.string()}, logs_.path()).status, 0);
    const auto fullRun = std::chrono::steady_clock::now() - start;
    for (std::size_t i = 0; i < kFiles; ++i)
        contents[i] = test::readBytes(paths[i]);

    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const auto delay = std::chrono::duration_cast<std::chrono::microseconds>(fullRun)
            * std::uniform_real_distribution<double>(0.05, 0.95)(random);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::dup2(null, 2);
            execOrExit({VEXILO_SWAP_BINARY, "-r", folder.string()});
        }
        std::this_thread::sleep_for(delay);
        ::kill(pid, SIGKILL);
        int raw = 0;
        ASSERT_EQ(::waitpid(pid, &raw, 0), pid);

        std::size_t swapped = 0;
        for (std::size_t i = 0; i < kFiles; ++i) {
            const test::ByteVector now = test::readBytes(paths[i]);
            const test::ByteVector other = test::swappedHeader(contents[i]);
            if (now == other && now != contents[i])
                ++swapped;
            else
                ASSERT_EQ(now, contents[i]) << paths[i] << " is neither as it was nor swapped";
            contents[i] = now;
        }
        std::size_t entries = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder))
            ++entries;
        EXPECT_EQ(entries, kFiles) << "nothing is created";
        std::printf("round %d: killed after %lld us, %zu files swapped\n", round,
                    static_cast<long long>(delay.count()), swapped);
    }
}

} // namespace
} // namespace vexilo
