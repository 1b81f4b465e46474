// What counts as a file, and which names are hidden, on both systems
// (cross-built for Windows, run under Wine).

#include "core/fs/file_rules.h"
#include "support/file_bytes.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace vexilo {
namespace {

namespace fs = std::filesystem;
using test::ScratchFolder;
using test::writeFile;

// Checks which paths fileExists() accepts and which names isHiddenName() hides. The first test
// builds a table of paths and expected answers, adds what only the one system offers, and runs the
// whole table through one loop. The second needs no disk, since a name alone decides.
TEST(FileExists, OnlyRegularFilesAndLinksToThem)
{
    ScratchFolder dir;
    writeFile(dir / "a.jpg", "x");
    fs::create_directory(dir / "dir.jpg");
    std::vector<std::pair<fs::path, bool>> cases{
        {dir / "a.jpg", true}, {dir / "dir.jpg", false}, {dir / "missing.jpg", false}, {fs::path(), false}};
#ifdef _WIN32
    cases.push_back({L"\\\\.\\NUL", false});
#else
    // Wine makes no symbolic links.
    fs::create_symlink(dir / "a.jpg", dir / "link.jpg");
    // gone.jpg is never made, so following this link leads nowhere.
    fs::create_symlink(dir / "gone.jpg", dir / "dangling.jpg");
    fs::create_directory_symlink(dir / "dir.jpg", dir / "dirlink.jpg");
    // The FIFO exists and has a picture's name, yet is no regular file.
    test::makeFifo(dir / "p.jpg");
    cases.insert(cases.end(), {{dir / "link.jpg", true},
                               {dir / "dangling.jpg", false},
                               {dir / "dirlink.jpg", false},
                               {dir / "p.jpg", false},
                               {"/dev/null", false}});
#endif
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(fileExists(path), expected) << path;
}

TEST(FileRules, HiddenNamesAreDotNames)
{
    EXPECT_TRUE(isHiddenName(".x.jpg"));
    EXPECT_TRUE(isHiddenName(".bashrc"));
    EXPECT_FALSE(isHiddenName("x.jpg"));
    // Only a leading dot hides: "x." ends in one and stays visible, and an empty name has no dot
    // at all.
    EXPECT_FALSE(isHiddenName("x."));
    EXPECT_FALSE(isHiddenName(""));
}

} // namespace
} // namespace vexilo
