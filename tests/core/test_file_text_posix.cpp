// A text file's read on Linux: a FIFO, a device or a kernel file named as a
// text file is refused without being opened (reading a FIFO would wait for
// ever, opening a device can act by itself).

#include "core/text/file_text.h"
#include "support/open_watch.h"
#include "support/refusal_of.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

namespace vexilo {
namespace {

TEST(ReadTextFilePosix, RefusesWhatIsNoRegularFileUnopened)
{
    test::ScratchFolder scratch;
    for (const test::UnopenableTarget& target : test::unopenableTargets(scratch.path())) {
        test::OpenWatch watch;
        watch.watch(target.path);
        const FileResult<TextFileStart> read = readTextFile(target.path, kShownTextBytes);
        ASSERT_FALSE(read) << target.name;
        EXPECT_EQ(read.error().code, test::refusalOf(target)) << target.name;
        EXPECT_FALSE(watch.opened()) << target.name;
    }
}

} // namespace
} // namespace vexilo
