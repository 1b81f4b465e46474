// Deleting the selected file, on both systems (cross-built for Windows, run
// under Wine); links, byte names and other users are in
// test_delete_file_posix.cpp.

#include "core/fs/delete_file.h"
#include "support/file_bytes.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <vector>

namespace vexilo {
namespace {

namespace fs = std::filesystem;
using test::ScratchFolder;
using test::writeFile;

// Runs deleteFile() on real files in a scratch folder made anew for each test. Between them the
// tests hold that a regular file goes, that a missing one counts as success, that a directory is
// refused, and that shell syntax in a name means nothing. Wherever something was there to delete,
// both the returned result and the disk are checked.
TEST(DeleteFile, RemovesARegularFile)
{
    ScratchFolder dir;
    writeFile(dir / "a.jpg", "x");
    EXPECT_TRUE(deleteFile(dir / "a.jpg").ok());
    // symlink_status() does not follow links, so anything left under the name would still count.
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "a.jpg")));
}

TEST(DeleteFile, MissingFileIsNoError)
{
    ScratchFolder dir;
    EXPECT_TRUE(deleteFile(dir / "missing.jpg").ok());
}

TEST(DeleteFile, RefusesADirectory)
{
    ScratchFolder dir;
    fs::create_directory(dir / "sub.jpg");
    // An empty directory needs its own case: fs::remove() would delete it, while the full one
    // would survive even that.
    fs::create_directory(dir / "empty.jpg");
    writeFile(dir / "sub.jpg" / "inside.jpg", "x");
    for (const char* name : {"sub.jpg", "empty.jpg"}) {
        EXPECT_FALSE(deleteFile(dir / name).ok()) << name;
        EXPECT_TRUE(fs::is_directory(dir / name)) << name;
    }
    EXPECT_TRUE(fs::exists(dir / "sub.jpg" / "inside.jpg"));
}

TEST(DeleteFile, NamesAreTakenLiterally)
{
    ScratchFolder dir;
    // A shell given the names in deleted would hit the kept ones: "rm -rf x" names x.
    std::vector<const char*> kept{"ab.jpg", "x"}, deleted{"a;rm -rf x", "$(touch y)", "`z`"};
#ifndef _WIN32
    // Wildcards are no name's characters on Windows.
    kept.push_back("a?.jpg");
    deleted.push_back("a*.jpg");
#endif
    for (const auto& names : {kept, deleted})
        for (const char* name : names)
            writeFile(dir / name, "x");
    fs::create_directory(dir / "keep");
    writeFile(dir / "keep" / "x", "x");

    for (const char* name : deleted) {
        EXPECT_TRUE(deleteFile(dir / name).ok()) << name;
        EXPECT_FALSE(fs::exists(dir / name)) << name;
    }
    for (const char* name : kept)
        EXPECT_TRUE(fs::exists(dir / name)) << name;
    EXPECT_TRUE(fs::exists(dir / "keep" / "x"));
    EXPECT_FALSE(fs::exists(dir / "y"));
    EXPECT_FALSE(fs::exists(dir / "z"));
}

} // namespace
} // namespace vexilo
