// The header swap and the batch where they meet what POSIX alone has: FIFOs,
// links, devices and kernel files, other users, and the file-size limit.

#include "core/fs/pseudo_file_systems.h"
#include "core/hiding/batch.h"
#include "core/hiding/header_swap.h"
#include "support/child_process.h"
#include "support/file_bytes.h"
#include "support/open_watch.h"
#include "support/refusal_of.h"
#include "support/scratch_folder.h"
#include "core/hide_cases.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

namespace vexilo {
namespace {

namespace fs = std::filesystem;
using test::BatchFixture;
using test::randomBytes;
using test::readFile;
using test::refusedAtOpen;
using test::ScratchFolder;
using test::writeFile;

TEST(ToggleHeader, RefusesWhatIsNotARegularFileWithoutBlocking)
{
    ScratchFolder dir;
    test::makeFifo(dir / "p.jpg");
    fs::create_directory(dir / "x.jpg");
    fs::create_symlink(dir / "gone.jpg", dir / "dangling.jpg");
    fs::create_directory_symlink(dir / "x.jpg", dir / "to-dir.jpg");

    const fs::path cases[] = {dir / "p.jpg", dir / "x.jpg", dir / "dangling.jpg", dir / "to-dir.jpg",
                              "/dev/null"};
    test::HangGuard guard;
    for (const auto& path : cases)
        EXPECT_TRUE(refusedAtOpen(hideOrShowHeader(path))) << path;
    EXPECT_TRUE(fs::is_fifo(dir / "p.jpg"));
    EXPECT_TRUE(fs::is_directory(dir / "x.jpg"));
    EXPECT_FALSE(fs::exists(dir / "gone.jpg")); // the dangling link was not followed into a new file
}

TEST(ToggleHeader, LinkToARegularFileTogglesTheTarget)
{
    ScratchFolder dir;
    writeFile(dir / "target.jpg", "ABCDE");
    fs::create_symlink("target.jpg", dir / "link.jpg");

    ASSERT_TRUE(hideOrShowHeader(dir / "link.jpg").ok());
    EXPECT_EQ(readFile(dir / "target.jpg"), "BADCE");
    EXPECT_TRUE(fs::is_symlink(dir / "link.jpg"));
}

TEST(ToggleHeader, FileTheUserMayNotWriteIsLeftAlone)
{
    if (!test::runningAsRoot())
        GTEST_SKIP() << "needs root to drop to another user";
    ScratchFolder dir;
    dir.openToOthers();
    const auto file = dir / "locked.jpg";
    writeFile(file, "ABCDEFGH");
    fs::permissions(file, fs::perms(0444)); // owned by root: readable, not writable by nobody

    enum { CannotOpenAsExpected = 0, NotReadable = 1, WritableAfterAll = 2, ToggledIt = 3 };
    const int code = test::runAsNobody([&] {
        // Make sure it is the write permission that stops us, not the folder.
        if (::access(file.c_str(), R_OK) != 0)
            return NotReadable;
        if (::access(file.c_str(), W_OK) == 0 || errno != EACCES)
            return WritableAfterAll;
        return refusedAtOpen(hideOrShowHeader(file)) ? CannotOpenAsExpected : ToggledIt;
    });
    EXPECT_EQ(code, CannotOpenAsExpected);
    EXPECT_EQ(readFile(file), "ABCDEFGH");
}

// A write refused by the system (here the file-size limit, which binds root
// too) is an error naming the file, and the header is never left half
// swapped: with a limit inside the header the first bytes do get written,
// and are put back.
TEST(ToggleHeader, FailedWriteIsReportedAndUndone)
{
    struct Case {
        rlim_t limit;
        std::size_t size;
    };
    const Case cases[] = {{0, 2048}, {1, 2048}, {32, 2048}, {32, 64}, {63, 64}, {20, 41}};
    for (const Case& each : cases) {
        // Named, not bound: clang 14's lambdas cannot take structured bindings.
        const rlim_t limit = each.limit;
        const std::size_t size = each.size;
        SCOPED_TRACE("limit " + std::to_string(limit) + ", size " + std::to_string(size));
        ScratchFolder dir;
        const auto file = dir / "a.jpg";
        const std::string original = randomBytes(size, 7);
        writeFile(file, original);

        enum { ReportedEfbig = 0, WrongError = 1, WrongPath = 2, NoError = 3, SetupFailed = 4 };
        const int code = test::runInChild([&] {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit small{limit, RLIM_INFINITY};
            if (::setrlimit(RLIMIT_FSIZE, &small) != 0)
                return SetupFailed;
            const FileResult<void> result = hideOrShowHeader(file);
            if (result)
                return NoError;
            if (result.error().code != std::errc::file_too_large || result.error().step != FileStep::Write)
                return WrongError;
            return result.error().path == file ? ReportedEfbig : WrongPath;
        });
        EXPECT_EQ(code, ReportedEfbig);
        EXPECT_EQ(readFile(file), original);
    }
}

// Kernel settings look like small files; writing one can rename the host.
TEST(ToggleHeader, RefusesFilesOfKernelFileSystems)
{
    // Our own process name: writable, so only the file system rule stops it.
    const fs::path comm = "/proc/self/comm";
    const std::string before = readFile(comm);
    const FileResult<void> result = hideOrShowHeader(comm);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().code, make_error_code(FileRefusal::PseudoFileSystem));
    EXPECT_EQ(result.error().step, FileStep::Open);
    EXPECT_EQ(readFile(comm), before);
}

TEST(PseudoFileSystems, KnowsTheKernelTypes)
{
    const std::pair<unsigned long, bool> cases[] = {
        {0x9fa0, true},        // proc
        {0x62656572, true},    // sysfs
        {0x64626720, true},    // debugfs
        {0x74726163, true},    // tracefs
        {0x73636673, true},    // securityfs
        {0x27e0eb, true},      // cgroup
        {0x63677270, true},    // cgroup2
        {0x62656570, true},    // configfs
        {0xcafe4a11, true},    // bpf
        {0xde5e81e4, true},    // efivarfs
        {0x6165676C, true},    // pstore
        {0xEF53, false},       // ext4
        {0x01021994, false},   // tmpfs
        {0x58465342, false},   // xfs
        {0x9123683E, false},   // btrfs
        {0x794c7630, false},   // overlayfs
    };
    for (const auto& [magic, pseudo] : cases)
        EXPECT_EQ(isPseudoFileSystemType(static_cast<long>(magic)), pseudo) << std::hex << magic;
    // f_type is a signed word; a magic with the top bit set may come negative.
    EXPECT_TRUE(isPseudoFileSystemType(static_cast<long>(static_cast<std::int32_t>(0xde5e81e4))));
}

// A name replaced by a link to a FIFO, a device or a kernel file ends the
// batch there without that file ever being opened: opening a device can act
// by itself.
TEST_F(BatchFixture, StopsAtALinkToWhatMustNotBeOpenedWithoutOpeningIt)
{
    test::HangGuard guard;
    for (const test::UnopenableTarget& target : test::unopenableTargets(dir.path())) {
        SCOPED_TRACE(target.name);
        good.clear();
        contents.clear();
        const auto a = addFile("a.jpg");
        const auto b = addFile("b.jpg");
        fs::remove(b); // replaced after it was chosen
        fs::create_symlink(target.path, b);
        const auto c = addFile("c.jpg");
        test::OpenWatch watch;
        watch.watch(target.path);

        const BatchResult result = hideOrShowFiles({a, b, c});
        EXPECT_FALSE(watch.opened());
        EXPECT_EQ(result.handled, 1u);
        ASSERT_TRUE(result.failure.has_value());
        EXPECT_EQ(result.failure->path, b);
        EXPECT_EQ(result.failure->step, FileStep::Open);
        EXPECT_EQ(result.failure->code, test::refusalOf(target));
        EXPECT_TRUE(isHiddenOrShown(0));
        EXPECT_TRUE(isOriginal(2));
        fs::remove(b);
    }
}

TEST_F(BatchFixture, StopsAtAFileTheUserMayNotWrite)
{
    if (!test::runningAsRoot())
        GTEST_SKIP() << "needs root to drop to another user";
    dir.openToOthers();
    const auto a = addFile("a.jpg");
    const auto locked = addFile("locked.jpg");
    const auto c = addFile("c.jpg");
    for (const auto& path : {a, c}) // nobody's own files
        ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    fs::permissions(locked, fs::perms(0444));

    enum { StoppedAtLocked = 0, WrongResult = 1 };
    const int code = test::runAsNobody([&] {
        const BatchResult result = hideOrShowFiles({a, locked, c});
        return result.handled == 1 && result.failure && result.failure->path == locked
                && result.failure->step == FileStep::Open
            ? StoppedAtLocked
            : WrongResult;
    });
    EXPECT_EQ(code, StoppedAtLocked);
    EXPECT_TRUE(isHiddenOrShown(0));
    EXPECT_TRUE(isOriginal(1));
    EXPECT_TRUE(isOriginal(2));
}

TEST_F(BatchFixture, WriteFailureEndsTheBatchWithItsReason)
{
    const auto a = addFile("a.jpg");
    const auto b = addFile("b.jpg");
    enum { StoppedAtA = 0, WrongResult = 1, SetupFailed = 2 };
    const int code = test::runInChild([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit zero{0, RLIM_INFINITY};
        if (::setrlimit(RLIMIT_FSIZE, &zero) != 0)
            return SetupFailed;
        const BatchResult result = hideOrShowFiles({a, b});
        return result.handled == 0 && result.failure && result.failure->path == a
                && result.failure->step == FileStep::Write && result.failure->code == std::errc::file_too_large
            ? StoppedAtA
            : WrongResult;
    });
    EXPECT_EQ(code, StoppedAtA);
    EXPECT_TRUE(isOriginal(0));
    EXPECT_TRUE(isOriginal(1));
}

} // namespace
} // namespace vexilo
