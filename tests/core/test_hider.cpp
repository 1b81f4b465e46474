// The padlock's header swap and the batch over the selected files, on both
// systems (cross-built for Windows, run under Wine); what needs POSIX is in
// test_hider_posix.cpp.

#include "core/hiding/batch.h"
#include "core/hiding/header_swap.h"
#include "core/hiding/seen_files.h"
#include "support/file_bytes.h"
#include "support/scratch_folder.h"
#include "core/hide_cases.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>
#ifndef _WIN32
#include "support/child_process.h"
#endif

namespace vexilo {
namespace {

namespace fs = std::filesystem;
using test::BatchFixture;
using test::randomBytes;
using test::readFile;
using test::refusedAtOpen;
using test::ScratchFolder;
using test::hiddenOrShownReference;
using test::writeFile;

TEST(SwapPairs, ExchangesWholePairsAndKeepsAnOddLastByte)
{
    const std::pair<std::string, std::string> cases[] = {
        {"", ""}, {"A", "A"}, {"AB", "BA"}, {"ABCDE", "BADCE"}, {"ABCDEF", "BADCFE"},
        {"01234567", "10325476"}, {"0123456789abcdefg", "1032547698badcfeg"},
        {"0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ+/",
         "1032547698badcfehgjilknmporqtsvuxwzyBADCFEHGJILKNMPORQTSVUXWZY/+"},
    };
    for (const auto& [input, expected] : cases) {
        std::string bytes = input;
        swapPairs(std::span(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size()));
        EXPECT_EQ(bytes, expected) << "input " << input;
        swapPairs(std::span(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size()));
        EXPECT_EQ(bytes, input) << "twice " << input;
    }
}

TEST(ToggleHeader, FiveByteFileRoundTrips)
{
    ScratchFolder dir;
    const auto file = dir / "a.jpg";
    writeFile(file, "ABCDE");
    ASSERT_TRUE(hideOrShowHeader(file).ok());
    EXPECT_EQ(readFile(file), "BADCE");
    ASSERT_TRUE(hideOrShowHeader(file).ok());
    EXPECT_EQ(readFile(file), "ABCDE");
}

TEST(ToggleHeader, OnlyTheFirst64BytesChangeWhateverTheSize)
{
    ScratchFolder dir;
    const std::size_t sizes[] = {1, 2, 3, 62, 63, 64, 65, 66, 127, 2048, 70000};
    for (const std::size_t size : sizes) {
        SCOPED_TRACE("size " + std::to_string(size));
        const auto file = dir / ("f" + std::to_string(size) + ".bin");
        const std::string original = randomBytes(size, static_cast<unsigned>(size));
        writeFile(file, original);

        ASSERT_TRUE(hideOrShowHeader(file).ok());
        const std::string once = readFile(file);
        ASSERT_EQ(once.size(), original.size());
        EXPECT_EQ(once, hiddenOrShownReference(original));
        if (size == 63) {
            EXPECT_EQ(once[62], original[62]); // the odd last header byte
        }
        if (size > 64) {
            EXPECT_EQ(once.substr(64), original.substr(64));
        }

        ASSERT_TRUE(hideOrShowHeader(file).ok());
        EXPECT_EQ(readFile(file), original);
    }
}

TEST(ToggleHeader, EmptyFileIsNotWritten)
{
    ScratchFolder dir;
    const auto file = dir / "empty.jpg";
    writeFile(file, "");
    const fs::file_time_type past = test::wholeSecondsAgo(std::chrono::hours(24 * 365));
    fs::last_write_time(file, past);

    EXPECT_TRUE(hideOrShowHeader(file).ok());
    EXPECT_EQ(fs::file_size(file), 0u);
    EXPECT_EQ(fs::last_write_time(file), past);
}

TEST(ToggleHeader, MissingFileIsNeverCreated)
{
    ScratchFolder dir;
    const fs::path cases[] = {dir / "missing.jpg", dir / "no-such-folder" / "a.jpg"};
    for (const auto& path : cases) {
        EXPECT_TRUE(refusedAtOpen(hideOrShowHeader(path))) << path;
        EXPECT_FALSE(fs::exists(fs::symlink_status(path))) << path;
    }
}

TEST(FileError, MixedHeaderNamesTheFileAndBothFailures)
{
    const FileError error{make_error_code(FileRefusal::HeaderMayBeMixed), "/p/a.jpg", FileStep::Write,
                          std::make_error_code(std::errc::file_too_large)};
    const std::string message = error.message();
    EXPECT_EQ(message.rfind("/p/a.jpg: the file's first bytes may be mixed", 0), 0u) << message;
    EXPECT_NE(message.find(std::make_error_code(std::errc::file_too_large).message()), std::string::npos)
        << message;
}

TEST(SeenFiles, EachIdentityOnceAcrossGrowth)
{
    SeenFiles seen;
    seen.reserve(3); // far too small: the table must grow on its own
    std::vector<FileIdentity> identities;
    for (std::uint64_t i = 1; i <= 5000; ++i)
        identities.push_back({static_cast<decltype(FileIdentity::device)>(i % 3 + 1),
                              static_cast<decltype(FileIdentity::inode)>(i * 4096)});
    for (const auto& id : identities)
        EXPECT_TRUE(seen.insert(id));
    for (const auto& id : identities)
        EXPECT_FALSE(seen.insert(id)) << id.device << ":" << id.inode;
    // The same inode on another device is another file.
    EXPECT_TRUE(seen.insert({99, identities.front().inode}));
    EXPECT_EQ(seen.size(), identities.size() + 1);
}

// ---- batch ----

TEST_F(BatchFixture, EmptyListEndsNormally)
{
    const BatchResult result = hideOrShowFiles({});
    EXPECT_TRUE(result.endedNormally());
    EXPECT_EQ(result.handled, 0u);
}

TEST_F(BatchFixture, TogglesEveryEntryInOrder)
{
    const auto a = addFile("a.jpg");
    const auto b = addFile("b.jpg");
    const BatchResult result = hideOrShowFiles({a, b});
    EXPECT_TRUE(result.endedNormally());
    EXPECT_EQ(result.handled, 2u);
    EXPECT_TRUE(isHiddenOrShown(0));
    EXPECT_TRUE(isHiddenOrShown(1));
}

// Asked to hide both names, the user wants the file hidden, not swapped back.
TEST_F(BatchFixture, AFileReachedByTwoNamesIsToggledOnce)
{
    const auto a = addFile("a.jpg");
    const auto b = addFile("b.jpg");
    fs::create_hard_link(b, dir / "hard.jpg");
    std::vector<fs::path> names{a, b, dir / "hard.jpg"};
#ifndef _WIN32
    // Wine makes no symbolic links.
    fs::create_symlink("a.jpg", dir / "l.jpg");
    names.push_back(dir / "l.jpg");
#endif
    names.push_back(a);
    const BatchResult result = hideOrShowFiles(names);
    EXPECT_TRUE(result.endedNormally());
    EXPECT_EQ(result.handled, names.size()) << "the later names count as handled";
    EXPECT_TRUE(isHiddenOrShown(0));
    EXPECT_TRUE(isHiddenOrShown(1));
}

TEST_F(BatchFixture, StopsAtTheFirstFileItCannotOpen)
{
    fs::create_directory(dir / "folder.jpg");
    std::vector<fs::path> stoppers{dir / "missing.jpg", dir / "folder.jpg"};
#ifndef _WIN32
    test::makeFifo(dir / "pipe.jpg");
    fs::create_symlink(dir / "gone.jpg", dir / "dangling.jpg");
    stoppers.insert(stoppers.end(), {dir / "pipe.jpg", dir / "dangling.jpg"});
    test::HangGuard guard;
#endif
    for (const auto& stopper : stoppers) {
        SCOPED_TRACE(stopper.string());
        good.clear();
        contents.clear();
        const auto a = addFile("a.jpg");
        const auto b = addFile("b.jpg");
        const auto d = addFile("d.jpg");

        const BatchResult result = hideOrShowFiles({a, b, stopper, d});
        EXPECT_FALSE(result.endedNormally());
        ASSERT_TRUE(result.failure.has_value());
        EXPECT_EQ(result.failure->path, stopper);
        EXPECT_EQ(result.failure->step, FileStep::Open);
        EXPECT_EQ(result.handled, 2u);
        EXPECT_TRUE(isHiddenOrShown(0)); // nothing is undone
        EXPECT_TRUE(isHiddenOrShown(1));
        EXPECT_TRUE(isOriginal(2)); // nothing after the stop is touched
    }
    EXPECT_FALSE(fs::exists(dir / "missing.jpg"));
}

// The window follows a batch and may stop it between two files: the files
// before the stop are done, the one it falls before and all after untouched.
TEST_F(BatchFixture, AStopBetweenFilesLeavesEachWholeOrUntouched)
{
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"})
        addFile(name);
    for (const std::size_t stopAt : {std::size_t{0}, std::size_t{2}, std::size_t{4}}) {
        SCOPED_TRACE(stopAt);
        for (std::size_t i = 0; i < good.size(); ++i)
            writeFile(good[i], contents[i]);
        std::vector<std::pair<std::size_t, fs::path>> told;
        const BatchResult result = hideOrShowFiles(good, [&](std::size_t done, const fs::path& next) {
            told.emplace_back(done, next);
            return done < stopAt;
        });
        EXPECT_FALSE(result.failure.has_value());
        EXPECT_EQ(result.stopped, stopAt < good.size());
        EXPECT_EQ(result.endedNormally(), stopAt == good.size());
        EXPECT_EQ(result.handled, stopAt);
        for (std::size_t i = 0; i < good.size(); ++i)
            EXPECT_TRUE(i < stopAt ? isHiddenOrShown(i) : isOriginal(i)) << good[i];
        // Told of each file before it, in order, up to the one it stopped at.
        ASSERT_EQ(told.size(), std::min(stopAt + 1, good.size()));
        for (std::size_t i = 0; i < told.size(); ++i)
            EXPECT_EQ(told[i], std::make_pair(i, good[i]));
    }
}

TEST_F(BatchFixture, StopperFirstChangesNothing)
{
    const auto a = addFile("a.jpg");
    const BatchResult result = hideOrShowFiles({dir / "missing.jpg", a});
    EXPECT_EQ(result.handled, 0u);
    ASSERT_TRUE(result.failure.has_value());
    EXPECT_EQ(result.failure->path, dir / "missing.jpg");
    EXPECT_TRUE(isOriginal(0));
}

} // namespace
} // namespace vexilo
