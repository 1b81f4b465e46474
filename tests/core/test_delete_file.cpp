// Deleting the selected file.

#include "core/fs/delete_file.h"
#include "support/child_process.h"
#include "support/file_bytes.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

namespace vexilo {
namespace {

namespace fs = std::filesystem;
using test::ScratchFolder;
using test::writeFile;

TEST(DeleteFile, RemovesARegularFile)
{
    ScratchFolder dir;
    writeFile(dir / "a.jpg", "x");
    EXPECT_TRUE(deleteFile(dir / "a.jpg").ok());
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
    fs::create_directory(dir / "empty.jpg");
    writeFile(dir / "sub.jpg" / "inside.jpg", "x");
    for (const char* name : {"sub.jpg", "empty.jpg"}) {
        EXPECT_FALSE(deleteFile(dir / name).ok()) << name;
        EXPECT_TRUE(fs::is_directory(dir / name)) << name;
    }
    EXPECT_TRUE(fs::exists(dir / "sub.jpg" / "inside.jpg"));
}

TEST(DeleteFile, RemovesTheLinkNotItsTarget)
{
    ScratchFolder dir;
    writeFile(dir / "target.jpg", "x");
    fs::create_symlink("target.jpg", dir / "link.jpg");
    fs::create_directory(dir / "folder");
    fs::create_directory_symlink("folder", dir / "folder-link");

    EXPECT_TRUE(deleteFile(dir / "link.jpg").ok());
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "link.jpg")));
    EXPECT_TRUE(fs::is_regular_file(dir / "target.jpg"));

    EXPECT_TRUE(deleteFile(dir / "folder-link").ok());
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "folder-link")));
    EXPECT_TRUE(fs::is_directory(dir / "folder"));
}

TEST(DeleteFile, NamesAreBytes)
{
    ScratchFolder dir;
    // Two names that show alike, and a GBK one: only the named bytes go.
    for (const char* name : {"p\xff.png", "p\xef\xbf\xbd.png", "\xcd\xbc\xc6\xac.png", "new\nline.png"})
        writeFile(dir / name, "x");
    EXPECT_TRUE(deleteFile(dir / "p\xff.png").ok());
    EXPECT_FALSE(fs::exists(dir / "p\xff.png"));
    EXPECT_TRUE(fs::exists(dir / "p\xef\xbf\xbd.png"));
    EXPECT_TRUE(deleteFile(dir / "\xcd\xbc\xc6\xac.png").ok());
    EXPECT_TRUE(deleteFile(dir / "new\nline.png").ok());
    EXPECT_FALSE(fs::exists(dir / "\xcd\xbc\xc6\xac.png"));
    EXPECT_FALSE(fs::exists(dir / "new\nline.png"));
    EXPECT_TRUE(fs::exists(dir / "p\xef\xbf\xbd.png"));
}

TEST(DeleteFile, NamesAreTakenLiterally)
{
    ScratchFolder dir;
    for (const char* name : {"a*.jpg", "ab.jpg", "a?.jpg", "a;rm -rf x", "$(touch y)", "`z`", "x"})
        writeFile(dir / name, "x");
    fs::create_directory(dir / "keep");
    writeFile(dir / "keep" / "x", "x");

    for (const char* name : {"a*.jpg", "a;rm -rf x", "$(touch y)", "`z`"}) {
        EXPECT_TRUE(deleteFile(dir / name).ok()) << name;
        EXPECT_FALSE(fs::exists(dir / name)) << name;
    }
    EXPECT_TRUE(fs::exists(dir / "ab.jpg"));
    EXPECT_TRUE(fs::exists(dir / "a?.jpg"));
    EXPECT_TRUE(fs::exists(dir / "x"));
    EXPECT_TRUE(fs::exists(dir / "keep" / "x"));
    EXPECT_FALSE(fs::exists(dir / "y"));
    EXPECT_FALSE(fs::exists(dir / "z"));
}

TEST(DeleteFile, FolderTheUserMayNotWriteGivesAccessDenied)
{
    if (!test::runningAsRoot())
        GTEST_SKIP() << "needs root to drop to another user";
    ScratchFolder dir;
    dir.openToOthers(); // root's folder: others may look, not change
    const auto file = dir / "a.jpg";
    writeFile(file, "x");
    ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0); // even nobody's own file

    enum { AccessDenied = 0, CannotSeeIt = 1, OtherError = 2, Deleted = 3 };
    const int code = test::runAsNobody([&] {
        if (::access(file.c_str(), F_OK) != 0)
            return CannotSeeIt;
        const FileResult<void> deleted = deleteFile(file);
        if (deleted)
            return Deleted;
        return deleted.error().code == std::errc::permission_denied && deleted.error().path == file ? AccessDenied
                                                                                                  : OtherError;
    });
    EXPECT_EQ(code, AccessDenied);
    EXPECT_TRUE(fs::exists(file));
}

} // namespace
} // namespace vexilo
