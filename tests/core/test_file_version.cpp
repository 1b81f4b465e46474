// The clock checks: what the system says of a file's version, with and
// without its first bytes, and the file list's remembered header states
// built on them; on both systems (cross-built for Windows, run under Wine).

#include "core/fs/file_version.h"
#include "core/fs/native_file.h"
#include "core/fs/pseudo_file_systems.h"
#include "core/hiding/batch.h"
#include "core/hiding/remembered_header_states.h"
#include "support/file_bytes.h"
#include "support/picture_bytes.h"
#include "support/scratch_folder.h"
#include "core/header_cases.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <thread>

namespace vexilo {
namespace {

namespace fs = std::filesystem;
using test::ByteVector;

std::optional<ContentVersion> contentVersionOfName(const fs::path& path)
{
    PseudoFileSystems pseudoFileSystems;
    FileResult<NativeFile> file = NativeFile::openExistingRegular(path, NativeFile::Mode::Read, pseudoFileSystems);
    if (!file)
        return std::nullopt;
    return contentVersionOf(*file);
}

// The kernel stamps change times from a clock that ticks every few
// milliseconds; a change within one tick of the last would keep it.
void letTheClockTick()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

// On a file system whose clock ticks once in two seconds every time and the
// size may stay through a rewrite: the first bytes still tell it, and only
// the first 64 count.
TEST(ContentVersion, TheFirstBytesTellWhatTheTimesCannot)
{
    FileVersion times{};
    times.size = 100;
    const ByteVector plain = test::pngBytes(), hidden = test::swappedHeader(plain);
    const ContentVersion before = ContentVersion::of(times, plain);
    EXPECT_NE(ContentVersion::of(times, hidden), before);
    EXPECT_EQ(ContentVersion::of(times, test::pngBytes()), before);

    ByteVector changedLate = plain;
    changedLate[kVersionHeadBytes] ^= 0xFF;
    EXPECT_EQ(ContentVersion::of(times, changedLate), before) << "a change after the head is the times' to tell";
    // A file cut short inside the head, its missing bytes read as zeros.
    const ByteVector zeros(4, 0);
    EXPECT_NE(ContentVersion::of(times, zeros), ContentVersion::of(times, std::span(zeros).first(2)));
}

TEST(FileVersion, TheNameAndTheOpenFileAgreeUntilTheFileChanges)
{
    test::ScratchFolder dir;
    const fs::path path = dir / "a.png";
    test::writeBytes(path, test::pngBytes());

    const std::optional<FileVersion> byName = regularFileVersion(path);
    const std::optional<ContentVersion> opened = contentVersionOfName(path);
    ASSERT_TRUE(byName.has_value());
    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(opened->file, *byName) << "asked by name or of the open file, one version";
    EXPECT_EQ(static_cast<std::uint64_t>(opened->file.size), test::pngBytes().size());
    EXPECT_EQ(opened->headBytes, kVersionHeadBytes);
    // Reading the file moved its access time, which must not count.
    EXPECT_EQ(contentVersionOfName(path), opened);
    EXPECT_EQ(regularFileVersion(path), byName);

    letTheClockTick();
    ASSERT_TRUE(hideOrShowHeader(path).ok());
    EXPECT_NE(regularFileVersion(path), byName);
    EXPECT_NE(contentVersionOfName(path), opened);
}

TEST(FileVersion, NothingForWhatIsNoRegularFile)
{
    test::ScratchFolder dir;
    fs::create_directory(dir / "folder.png");
    for (const fs::path& path : {dir / "folder.png", dir / "missing.png", dir.path()})
        EXPECT_EQ(regularFileVersion(path), std::nullopt) << path;
}

// A rewrite of the header that then sets the modification time back keeps
// the size and that time: the change time still moves, and the list reads
// the file again.
TEST(RememberedHeaderStates, AHeaderRewriteThatSetsTheTimeBackIsSeen)
{
    test::ScratchFolder dir;
    const fs::path path = dir / "a.png";
    test::writeBytes(path, test::pngBytes());
    const fs::file_time_type past = test::wholeSecondsAgo(std::chrono::hours(1));
    fs::last_write_time(path, past);

    RememberedHeaderStates states;
    EXPECT_EQ(states.stateOf(path), HeaderState::Plain);
    for (const HeaderState expected : {HeaderState::Hidden, HeaderState::Plain}) {
        letTheClockTick();
        ASSERT_TRUE(hideOrShowHeader(path).ok());
        fs::last_write_time(path, past);
        ASSERT_EQ(fs::last_write_time(path), past);
        EXPECT_EQ(states.stateOf(path), expected);
    }
}

// What the padlock changes it says by forget(); the same name then holding
// another file of the same size and time is another file all the same.
TEST(RememberedHeaderStates, AnotherFileUnderTheNameIsReadAfresh)
{
    test::ScratchFolder dir;
    const fs::path path = dir / "a.png", other = dir / "b.png";
    test::writeBytes(path, test::pngBytes());
    test::writeBytes(other, test::swappedHeader(test::pngBytes()));
    const fs::file_time_type past = test::wholeSecondsAgo(std::chrono::hours(1));
    fs::last_write_time(path, past);
    fs::last_write_time(other, past);

    RememberedHeaderStates states;
    EXPECT_EQ(states.stateOf(path), HeaderState::Plain);
    fs::rename(other, path);
    EXPECT_EQ(states.stateOf(path), HeaderState::Hidden);
    states.forget();
    EXPECT_EQ(states.stateOf(path), HeaderState::Hidden);
}

} // namespace
} // namespace vexilo
