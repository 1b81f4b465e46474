// The installed-style vexilo-swap binary, run as a separate process.

#include "test_files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace vexilo {
namespace {

namespace fs = std::filesystem;

// Runs the swap program as a child process and checks its exit status, its exact messages and the
// bytes it leaves in the files. Each test builds its files in one scratch folder, and swap() puts
// the program's path before the arguments and hands them to runProcess(), which returns a Result.
// The captured output goes to a second folder, so it never mixes with the files under test. The
// last test calls runProcess() directly, to start the program through setpriv as another user.
struct Result {
    // Stays -1 when fork or waitpid fails, a value no finished child can produce.
    int status = -1;
    std::string out;
    std::string err;
};

std::string slurp(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs argv with output to files (no pipe can fill up and block us), and
// gives up after 20 s so a hang shows as a failure.
Result runProcess(const std::vector<std::string>& argv, const fs::path& scratch)
{
    const fs::path outFile = scratch / "stdout", errFile = scratch / "stderr";
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Each run in a test reuses the same two names, so they are truncated; earlier results are
        // already held as strings.
        const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0)
            ::_exit(126);
        ::dup2(out, 1);
        ::dup2(err, 2);
        // execv wants pointers to non-const char but does not change the strings, which live on in
        // the child's copy of argv.
        std::vector<char*> args;
        for (const auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        // The null ends the list for execv. The alarm set next survives execv, so a hung program
        // dies of SIGALRM and its status reads 128 + 14 = 142.
        args.push_back(nullptr);
        ::alarm(20);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    Result r;
    int raw = 0;
    if (pid < 0 || ::waitpid(pid, &raw, 0) != pid)
        return r;
    // Exit codes are kept and a signal is added to 128, as shells do: a crash by SIGSEGV (11)
    // gives 139.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    // Read only after waitpid, when the child has finished writing.
    r.out = slurp(outFile);
    r.err = slurp(errFile);
    return r;
}

class SwapBinary : public ::testing::Test {
protected:
    Result swap(std::vector<std::string> args)
    {
        // execv does not search PATH, so the first entry must be the program's path; it also
        // serves as the child's argv[0].
        args.insert(args.begin(), VEXILO_SWAP_BINARY);
        return runProcess(args, logs_.path());
    }
    test::ScratchDir dir_;
    test::ScratchDir logs_;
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
    // The pipe has no writer, so a plain open for reading would block until the alarm. Standing in
    // the middle, it also shows that the file after it is still handled.
    const fs::path a = dir_ / "a.png", pipe = dir_ / "pipe", b = dir_ / "b.jpg";
    test::writeBytes(a, test::pngBytes());
    test::makeFifo(pipe);
    // Starts out swapped while a.png starts plain: with neither --hide nor --unhide, the one run
    // must hide the first and restore the second.
    test::writeBytes(b, test::swappedHeader(test::jpegBytes()));

    const Result r = swap({"-v", a.string(), pipe.string(), b.string()});
    // One refusal makes the status 1 even though both pictures were changed.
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
    // A dot file, which -r passes over unless --all is given; it must come through the hiding run
    // untouched.
    test::writeBytes(sub / ".c.png", test::pngBytes());

    const Result hide = swap({"-r", "--hide", (dir_ / "album").string()});
    EXPECT_EQ(hide.status, 0) << hide.err;
    EXPECT_EQ(test::readBytes(sub / "b.jpg"), test::swappedHeader(test::jpegBytes()));
    EXPECT_EQ(test::readBytes(sub / ".c.png"), test::pngBytes());

    const Result status = swap({"-r", "--all", "--status", (dir_ / "album").string()});
    // The whole text is compared, so the order counts too: "2024" comes before "a.png", and
    // ".c.png" before "b.jpg".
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
    // Only root may give a file away with chown and switch to another user.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to switch to another user";
    if (::access("/usr/bin/setpriv", X_OK) != 0)
        GTEST_SKIP() << "setpriv (util-linux) is not installed";

    constexpr uid_t kNobody = 65534;
    // Lets the other user reach the files inside without being able to write to the folder itself.
    fs::permissions(dir_.path(), fs::perms(0755));
    const fs::path locked = dir_ / "locked.png", mine = dir_ / "mine.png";
    test::writeBytes(locked, test::pngBytes());
    test::writeBytes(mine, test::pngBytes());
    fs::permissions(locked, fs::perms(0644));
    ASSERT_EQ(::chown(mine.c_str(), kNobody, kNobody), 0);
    // A copy that user can reach, wherever the build tree lives.
    const std::string binary = (dir_ / "vexilo-swap").string();
    fs::copy_file(VEXILO_SWAP_BINARY, binary);
    fs::permissions(binary, fs::perms(0755));

    const Result r = runProcess({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                                 binary, "--hide", locked.string(), mine.string()},
                                logs_.path());
    // 127 means setpriv could not be executed, and its own name in the errors means it could not
    // switch, as in a restricted container. Neither says anything about the program, so the test
    // is skipped.
    if (r.status == 127 || r.err.find("setpriv:") != std::string::npos)
        GTEST_SKIP() << "could not run as another user: " << r.err;

    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err, "vexilo-swap: " + locked.string() + ": Permission denied\n");
    // A refused file must keep its bytes exactly, with no half-done swap.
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
    // Nothing is announced on standard output, since the only file given would be refused.
    EXPECT_EQ(dry.out, "");
}

} // namespace
} // namespace vexilo
