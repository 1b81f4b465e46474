// Deleting the selected file where POSIX alone has it: links, names that are
// bytes, and a folder of another user's.

#include "core/fs/delete_file.h"
#include "support/child_process.h"
#include "support/file_bytes.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace vexilo {
namespace {

namespace fs = std::filesystem;
using test::ScratchFolder;
using test::writeFile;

// Holds deleteFile() to removing exactly the directory entry it is given. The first test deletes
// links and looks for their targets afterwards, the second deletes names that differ only in raw
// bytes, and the third has another user try in a folder that is closed to changes. That last one
// runs in a child process and brings its outcome back as a number.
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

    // A folder itself is refused, but a link to one must go, so the kind has to be judged without
    // following the link.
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
    // 0xFF is never valid UTF-8 and shows as U+FFFD, whose own bytes are EF BF BD. A path that
    // went through text on its way would delete the second file instead.
    EXPECT_TRUE(deleteFile(dir / "p\xff.png").ok());
    EXPECT_FALSE(fs::exists(dir / "p\xff.png"));
    EXPECT_TRUE(fs::exists(dir / "p\xef\xbf\xbd.png"));
    EXPECT_TRUE(deleteFile(dir / "\xcd\xbc\xc6\xac.png").ok());
    EXPECT_TRUE(deleteFile(dir / "new\nline.png").ok());
    EXPECT_FALSE(fs::exists(dir / "\xcd\xbc\xc6\xac.png"));
    EXPECT_FALSE(fs::exists(dir / "new\nline.png"));
    EXPECT_TRUE(fs::exists(dir / "p\xef\xbf\xbd.png"));
}

TEST(DeleteFile, FolderTheUserMayNotWriteGivesAccessDenied)
{
    if (!test::runningAsRoot())
        GTEST_SKIP() << "needs root to drop to another user";
    ScratchFolder dir;
    dir.openToOthers(); // root's folder: others may look, not change
    const auto file = dir / "a.jpg";
    writeFile(file, "x");
    // On POSIX, removing a name takes write permission on the folder, so owning the file does not
    // help.
    ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0); // even nobody's own file

    enum { AccessDenied = 0, CannotSeeIt = 1, OtherError = 2, Deleted = 3 };
    const int code = test::runAsNobody([&] {
        // Without this check, a folder that cannot even be searched would give the same error and
        // pass for the right answer.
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
