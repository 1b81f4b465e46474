// The padlock's header swap and the batch over the selected files.

#include "core/fs/pseudo_file_systems.h"
#include "core/scramble/batch.h"
#include "core/scramble/seen_files.h"
#include "core/scramble/header_swap.h"
#include "support/child_process.h"
#include "support/file_bytes.h"
#include "support/open_watch.h"
#include "support/refusal_of.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <random>
#include <sys/resource.h>

namespace vexilo {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::ScratchFolder;
using test::writeFile;

std::string randomBytes(std::size_t n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    std::string out(n, '\0');
    for (auto& c : out)
        c = static_cast<char>(byte(gen));
    return out;
}

// What a file holds after one toggle, worked out independently: in the first
// min(64, n) bytes each byte of a whole pair comes from its partner (index
// xor 1); an odd last byte of that range and everything after it stay.
std::string toggledReference(const std::string& original)
{
    const std::size_t head = std::min<std::size_t>(64, original.size());
    const std::size_t paired = head - head % 2;
    std::string out = original;
    for (std::size_t i = 0; i < paired; ++i)
        out[i] = original[i ^ 1u];
    return out;
}

// The file was left as it was: refused before anything was read or written.
bool refusedAtOpen(const FileResult<void>& result)
{
    return !result && result.error().step == FileStep::Open;
}

// Each expected string pairs bytes from the front, so "ABCDE" becomes "BADCE": A and B change
// places, C and D change places, and E has no partner and stays. The empty string and the single
// "A" cover input without one whole pair.
TEST(SwapPairs, ExchangesWholePairsAndKeepsAnOddLastByte)
{
    const std::pair<std::string, std::string> cases[] = {
        {"", ""}, {"A", "A"}, {"AB", "BA"}, {"ABCDE", "BADCE"}, {"ABCDEF", "BADCFE"},
        {"01234567", "10325476"}, {"0123456789abcdefg", "1032547698badcfeg"},
        {"0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ+/",
         "1032547698badcfehgjilknmporqtsvuxwzyBADCFEHGJILKNMPORQTSVUXWZY/+"},
    };
    for (const auto& [input, expected] : cases) {
        // The swap works in place and the table is const, so each case is run on a copy.
        std::string bytes = input;
        swapPairs(std::span(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size()));
        EXPECT_EQ(bytes, expected) << "input " << input;
        // This second pass runs on the output of the first and must restore the input. Hiding and
        // showing are the same operation, which holds only while the swap is its own inverse.
        swapPairs(std::span(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size()));
        EXPECT_EQ(bytes, input) << "twice " << input;
    }
}

TEST(ToggleHeader, FiveByteFileRoundTrips)
{
    ScratchFolder dir;
    const auto file = dir / "a.jpg";
    writeFile(file, "ABCDE");
    ASSERT_TRUE(toggleHeader(file).ok());
    EXPECT_EQ(readFile(file), "BADCE");
    ASSERT_TRUE(toggleHeader(file).ok());
    EXPECT_EQ(readFile(file), "ABCDE");
}

TEST(ToggleHeader, OnlyTheFirst64BytesChangeWhateverTheSize)
{
    ScratchFolder dir;
    // The sizes crowd around the 64-byte border: 62 and 64 end on a whole pair, 63 leaves a byte
    // over inside the header, and from 65 on there is a tail that must not change.
    const std::size_t sizes[] = {1, 2, 3, 62, 63, 64, 65, 66, 127, 2048, 70000};
    for (const std::size_t size : sizes) {
        SCOPED_TRACE("size " + std::to_string(size));
        const auto file = dir / ("f" + std::to_string(size) + ".bin");
        const std::string original = randomBytes(size, static_cast<unsigned>(size));
        writeFile(file, original);

        ASSERT_TRUE(toggleHeader(file).ok());
        const std::string once = readFile(file);
        ASSERT_EQ(once.size(), original.size());
        EXPECT_EQ(once, toggledReference(original));
        // In 63 bytes the last whole pair is 60 and 61, so byte 62 has no partner. Byte 63 does
        // not exist.
        if (size == 63) {
            EXPECT_EQ(once[62], original[62]); // the odd last header byte
        }
        // A string shorter than 64 bytes would make substr(64) throw, so the tail is compared only
        // where there is one.
        if (size > 64) {
            EXPECT_EQ(once.substr(64), original.substr(64));
        }

        ASSERT_TRUE(toggleHeader(file).ok());
        EXPECT_EQ(readFile(file), original);
    }
}

TEST(ToggleHeader, EmptyFileIsNotWritten)
{
    ScratchFolder dir;
    const auto file = dir / "empty.jpg";
    writeFile(file, "");
    const auto past = fs::file_time_type::clock::now() - std::chrono::hours(24 * 365);
    fs::last_write_time(file, past);

    EXPECT_TRUE(toggleHeader(file).ok());
    EXPECT_EQ(fs::file_size(file), 0u);
    EXPECT_EQ(fs::last_write_time(file), past);
}

TEST(ToggleHeader, MissingFileIsNeverCreated)
{
    ScratchFolder dir;
    // The first path lacks only the file, the second its folder too.
    const fs::path cases[] = {dir / "missing.jpg", dir / "no-such-folder" / "a.jpg"};
    for (const auto& path : cases) {
        EXPECT_TRUE(refusedAtOpen(toggleHeader(path))) << path;
        // symlink_status does not follow links, so anything left under this name counts as
        // existing, even a link that leads nowhere.
        EXPECT_FALSE(fs::exists(fs::symlink_status(path))) << path;
    }
}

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
        EXPECT_TRUE(refusedAtOpen(toggleHeader(path))) << path;
    EXPECT_TRUE(fs::is_fifo(dir / "p.jpg"));
    EXPECT_TRUE(fs::is_directory(dir / "x.jpg"));
    EXPECT_FALSE(fs::exists(dir / "gone.jpg")); // the dangling link was not followed into a new file
}

TEST(ToggleHeader, LinkToARegularFileTogglesTheTarget)
{
    ScratchFolder dir;
    writeFile(dir / "target.jpg", "ABCDE");
    fs::create_symlink("target.jpg", dir / "link.jpg");

    ASSERT_TRUE(toggleHeader(dir / "link.jpg").ok());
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
        return refusedAtOpen(toggleHeader(file)) ? CannotOpenAsExpected : ToggledIt;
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
    for (const auto& [limit, size] : cases) {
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
            const FileResult<void> result = toggleHeader(file);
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

TEST(FileError, MixedHeaderNamesTheFileAndBothFailures)
{
    const FileError error{make_error_code(FileRefusal::HeaderMayBeMixed), "/p/a.jpg", FileStep::Write,
                          std::make_error_code(std::errc::file_too_large)};
    const std::string message = error.message();
    // Searching backwards from position 0 can match only at the start, so the message must begin
    // with the path.
    EXPECT_EQ(message.rfind("/p/a.jpg: the file's first bytes may be mixed", 0), 0u) << message;
    EXPECT_NE(message.find(std::make_error_code(std::errc::file_too_large).message()), std::string::npos)
        << message;
}

// Kernel settings look like small files; writing one can rename the host.
TEST(ToggleHeader, RefusesFilesOfKernelFileSystems)
{
    // Our own process name: writable, so only the file system rule stops it.
    const fs::path comm = "/proc/self/comm";
    const std::string before = readFile(comm);
    const FileResult<void> result = toggleHeader(comm);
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

TEST(SeenFiles, EachIdentityOnceAcrossGrowth)
{
    SeenFiles seen;
    seen.reserve(3); // far too small: the table must grow on its own
    std::vector<FileIdentity> identities;
    for (std::uint64_t i = 1; i <= 5000; ++i)
        identities.push_back({static_cast<dev_t>(i % 3 + 1), static_cast<ino_t>(i * 4096)});
    for (const auto& id : identities)
        EXPECT_TRUE(seen.insert(id));
    for (const auto& id : identities)
        EXPECT_FALSE(seen.insert(id)) << id.device << ":" << id.inode;
    // The same inode on another device is another file.
    EXPECT_TRUE(seen.insert({99, identities.front().inode}));
    EXPECT_EQ(seen.size(), identities.size() + 1);
}

// ---- batch ----

struct BatchFixture : ::testing::Test {
    ScratchFolder dir;
    std::vector<fs::path> good;
    std::vector<std::string> contents;

    fs::path addFile(const std::string& name)
    {
        const auto path = dir / name;
        const std::string bytes = randomBytes(100 + good.size(), static_cast<unsigned>(good.size() + 1));
        writeFile(path, bytes);
        good.push_back(path);
        contents.push_back(bytes);
        return path;
    }
    bool isToggled(std::size_t i) const { return readFile(good[i]) == toggledReference(contents[i]); }
    bool isOriginal(std::size_t i) const { return readFile(good[i]) == contents[i]; }
};

TEST_F(BatchFixture, EmptyListEndsNormally)
{
    const BatchResult result = toggleFiles({});
    EXPECT_TRUE(result.endedNormally());
    EXPECT_EQ(result.handled, 0u);
}

TEST_F(BatchFixture, TogglesEveryEntryInOrder)
{
    const auto a = addFile("a.jpg");
    const auto b = addFile("b.jpg");
    const BatchResult result = toggleFiles({a, b});
    EXPECT_TRUE(result.endedNormally());
    EXPECT_EQ(result.handled, 2u);
    EXPECT_TRUE(isToggled(0));
    EXPECT_TRUE(isToggled(1));
}

// Asked to hide both names, the user wants the file hidden, not swapped back.
TEST_F(BatchFixture, AFileReachedByTwoNamesIsToggledOnce)
{
    const auto a = addFile("a.jpg");
    const auto b = addFile("b.jpg");
    fs::create_symlink("a.jpg", dir / "l.jpg");
    fs::create_hard_link(b, dir / "hard.jpg");
    const BatchResult result = toggleFiles({a, b, dir / "hard.jpg", dir / "l.jpg", a});
    EXPECT_TRUE(result.endedNormally());
    EXPECT_EQ(result.handled, 5u) << "the later names count as handled";
    EXPECT_TRUE(isToggled(0));
    EXPECT_TRUE(isToggled(1));
}

TEST_F(BatchFixture, StopsAtTheFirstFileItCannotOpen)
{
    test::makeFifo(dir / "pipe.jpg");
    fs::create_directory(dir / "folder.jpg");
    fs::create_symlink(dir / "gone.jpg", dir / "dangling.jpg");
    const fs::path stoppers[] = {dir / "missing.jpg", dir / "pipe.jpg", dir / "folder.jpg",
                                 dir / "dangling.jpg"};
    test::HangGuard guard;
    for (const auto& stopper : stoppers) {
        SCOPED_TRACE(stopper.string());
        good.clear();
        contents.clear();
        const auto a = addFile("a.jpg");
        const auto b = addFile("b.jpg");
        const auto d = addFile("d.jpg");

        const BatchResult result = toggleFiles({a, b, stopper, d});
        EXPECT_FALSE(result.endedNormally());
        ASSERT_TRUE(result.failure.has_value());
        EXPECT_EQ(result.failure->path, stopper);
        EXPECT_EQ(result.failure->step, FileStep::Open);
        EXPECT_EQ(result.handled, 2u);
        EXPECT_TRUE(isToggled(0)); // nothing is undone
        EXPECT_TRUE(isToggled(1));
        EXPECT_TRUE(isOriginal(2)); // nothing after the stop is touched
    }
    EXPECT_FALSE(fs::exists(dir / "missing.jpg"));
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

        const BatchResult result = toggleFiles({a, b, c});
        EXPECT_FALSE(watch.opened());
        EXPECT_EQ(result.handled, 1u);
        ASSERT_TRUE(result.failure.has_value());
        EXPECT_EQ(result.failure->path, b);
        EXPECT_EQ(result.failure->step, FileStep::Open);
        EXPECT_EQ(result.failure->code, test::refusalOf(target));
        EXPECT_TRUE(isToggled(0));
        EXPECT_TRUE(isOriginal(2));
        fs::remove(b);
    }
}

TEST_F(BatchFixture, StopperFirstChangesNothing)
{
    const auto a = addFile("a.jpg");
    const BatchResult result = toggleFiles({dir / "missing.jpg", a});
    EXPECT_EQ(result.handled, 0u);
    ASSERT_TRUE(result.failure.has_value());
    EXPECT_EQ(result.failure->path, dir / "missing.jpg");
    EXPECT_TRUE(isOriginal(0));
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
        const BatchResult result = toggleFiles({a, locked, c});
        return result.handled == 1 && result.failure && result.failure->path == locked
                && result.failure->step == FileStep::Open
            ? StoppedAtLocked
            : WrongResult;
    });
    EXPECT_EQ(code, StoppedAtLocked);
    EXPECT_TRUE(isToggled(0));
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
        const BatchResult result = toggleFiles({a, b});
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
