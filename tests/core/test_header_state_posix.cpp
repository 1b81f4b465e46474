// Header states of links, FIFOs and devices, and the file list's remembered
// states watched through inotify: what POSIX alone has.

#include "core/hiding/batch.h"
#include "core/hiding/remembered_header_states.h"
#include "support/open_watch.h"
#include "support/picture_bytes.h"
#include "support/scratch_folder.h"
#include "core/header_cases.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace vexilo {
namespace {

using test::stateOnDisk;

TEST(ReadHeaderState, FollowsLinkToPicture)
{
    test::ScratchFolder dir;
    test::writeBytes(dir / "a.png", test::swappedHeader(test::pngBytes()));
    std::filesystem::create_symlink("a.png", dir / "link.png");
    EXPECT_EQ(stateOnDisk(dir / "link.png"), HeaderState::Hidden);
}

// --- Remembered states, as the file list asks for them -------------------

// Every row drawn asks again: the header is read once, and again only when
// the file changes (its size, modification or change time) or the answers
// are forgotten.
TEST(RememberedHeaderStates, ReadsAFileAgainOnlyWhenItChanged)
{
    namespace fs = std::filesystem;
    test::ScratchFolder dir;
    const fs::path path = dir / "a.png";
    test::writeBytes(path, test::pngBytes());
    const auto past = fs::file_time_type::clock::now() - std::chrono::hours(1);
    fs::last_write_time(path, past);
    test::OpenWatch watch;
    watch.watch(path);
    RememberedHeaderStates states;
    // Hides or shows again the file behind the states' back, then sets its time.
    const auto toggleAndDate = [&](fs::file_time_type time) {
        ASSERT_TRUE(hideOrShowHeader(path).ok());
        fs::last_write_time(path, time);
        ASSERT_TRUE(watch.opened());
    };

    EXPECT_EQ(states.stateOf(path), HeaderState::Plain);
    EXPECT_TRUE(watch.opened());
    EXPECT_EQ(states.stateOf(path), HeaderState::Plain);
    EXPECT_FALSE(watch.opened()) << "asked again, the unchanged file is not opened";

    // One nanosecond later: the seconds alone would tell nothing new.
    toggleAndDate(past + std::chrono::nanoseconds(1));
    EXPECT_EQ(states.stateOf(path), HeaderState::Hidden);
    EXPECT_TRUE(watch.opened());
    EXPECT_EQ(states.stateOf(path), HeaderState::Hidden);
    EXPECT_FALSE(watch.opened());

    // A change that keeps size and modification time still moves the change
    // time, once the file system's clock has ticked.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    toggleAndDate(past + std::chrono::nanoseconds(1));
    EXPECT_EQ(states.stateOf(path), HeaderState::Plain);
    EXPECT_TRUE(watch.opened());

    // Forgotten, as the padlock does after changing files: read again.
    states.forget();
    EXPECT_EQ(states.stateOf(path), HeaderState::Plain);
    EXPECT_TRUE(watch.opened());

    // Another file of the same size and time under the name is another
    // inode: read afresh.
    const fs::path other = dir / "b.png";
    test::writeBytes(other, test::swappedHeader(test::pngBytes()));
    fs::last_write_time(other, past + std::chrono::nanoseconds(1));
    fs::rename(other, path);
    EXPECT_EQ(states.stateOf(path), HeaderState::Hidden);
}

// The list's marks ask about names that may lead anywhere by then.
TEST(RememberedHeaderStates, NeverOpensWhatIsNoRegularFile)
{
    test::ScratchFolder dir;
    for (const test::UnopenableTarget& target : test::unopenableTargets(dir.path())) {
        SCOPED_TRACE(target.name);
        const auto link = dir / "link.png";
        std::filesystem::create_symlink(target.path, link);
        test::OpenWatch watch;
        watch.watch(target.path);
        RememberedHeaderStates states;
        for (int repaint = 0; repaint < 2; ++repaint)
            EXPECT_EQ(states.stateOf(link), HeaderState::Unknown);
        EXPECT_FALSE(watch.opened());
        std::filesystem::remove(link);
    }
}

} // namespace
} // namespace vexilo
