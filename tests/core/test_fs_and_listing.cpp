// The file layer: what counts as a file, item paths, masks and folder reading.

#include "core/listing/directory_reader.h"
#include "core/listing/filter_table.h"
#include "core/listing/item_path.h"
#include "core/listing/mask.h"
#include "core/listing/mount_table.h"
#include "core/fs/native_file.h"
#include "core/fs/pseudo_file_systems.h"
#include "core/listing/native_path.h"
#include "core/listing/start_path.h"
#include "core/text/path_text.h"
#include "support/child_process.h"
#include "support/file_bytes.h"
#include "support/open_watch.h"
#include "support/refusal_of.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <array>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace vexilo {
namespace {

namespace fs = std::filesystem;
using test::ScratchFolder;
using test::writeFile;

// A FIFO and a missing name are each asked for in both modes. The FIFO must come back with the
// file layer's own refusal, the missing file with the system's plain error, so that callers can
// tell the two apart.
TEST(NativeFile, NeverBlocksOnAFifoAndNeverCreates)
{
    ScratchFolder dir;
    test::makeFifo(dir / "p.jpg");
    test::HangGuard guard; // a plain read-only open of a FIFO waits for a writer
    PseudoFileSystems pseudo;
    for (const auto mode : {NativeFile::Mode::Read, NativeFile::Mode::ReadWrite}) {
        const FileResult<NativeFile> fifo = NativeFile::openExistingRegular(dir / "p.jpg", mode, pseudo);
        ASSERT_FALSE(fifo);
        EXPECT_EQ(fifo.error().code, make_error_code(FileRefusal::Fifo));
        const FileResult<NativeFile> missing = NativeFile::openExistingRegular(dir / "new.jpg", mode, pseudo);
        ASSERT_FALSE(missing);
        EXPECT_EQ(missing.error().code, std::errc::no_such_file_or_directory);
    }
    // Looked at only after both modes have run: a file created by either attempt, the writing one
    // above all, would still be lying here.
    EXPECT_FALSE(fs::exists(dir / "new.jpg"));
}

// Opening a device can act by itself (a watchdog starts on open): what is
// refused is judged through an O_PATH descriptor and never opened, whether
// named directly or through a link, for reading or for writing.
TEST(NativeFile, RefusesWhatItMustNotOpenWithoutOpeningIt)
{
    ScratchFolder dir;
    test::HangGuard guard;
    for (const test::UnopenableTarget& target : test::unopenableTargets(dir.path())) {
        SCOPED_TRACE(target.name);
        // A fresh watch for each target, set before the first question about it, so that an open
        // through either name would be noted. It is read only after the last attempt.
        test::OpenWatch watch;
        watch.watch(target.path);
        const fs::path link = dir / "link.jpg";
        fs::create_symlink(target.path, link);
        // Each path is first judged alone and then opened in both modes. All of these must give
        // the same code, so a caller that only judges learns what a caller that opens would be
        // told.
        for (const fs::path& path : {target.path, link}) {
            PseudoFileSystems pseudo;
            const FileResult<struct stat> judged = judgeRegularFile(path, pseudo);
            ASSERT_FALSE(judged) << path;
            EXPECT_EQ(judged.error().code, test::refusalOf(target)) << path;
            for (const auto mode : {NativeFile::Mode::Read, NativeFile::Mode::ReadWrite}) {
                const FileResult<NativeFile> file = NativeFile::openExistingRegular(path, mode, pseudo);
                ASSERT_FALSE(file) << path;
                EXPECT_EQ(file.error().code, test::refusalOf(target)) << path;
                // The refusal is reported as a failure of the open step, even though the target
                // itself is never opened.
                EXPECT_EQ(file.error().step, FileStep::Open) << path;
            }
        }
        EXPECT_FALSE(watch.opened());
        // Removes the link, not what it points to. The next target uses the same link name, and
        // create_symlink throws when that name already exists.
        fs::remove(link);
    }
}

// The descriptor handed out is a real one (not the O_PATH one, which can
// neither read nor write), with the access asked for, on the file judged.
TEST(NativeFile, OpensTheJudgedFileWithTheAccessAsked)
{
    ScratchFolder dir;
    writeFile(dir / "a.jpg", "ABCDEFGH");
    // The link's target is relative, so it is resolved from the link's own folder and not from the
    // directory the tests run in.
    fs::create_symlink("a.jpg", dir / "l.jpg");
    struct stat own {};
    // The expected identity is taken from the file under its own name, while the test opens it
    // through the link. The two agree only if the descriptor is on the link's target.
    ASSERT_EQ(::stat((dir / "a.jpg").c_str(), &own), 0);
    const std::pair<NativeFile::Mode, int> cases[] = {{NativeFile::Mode::Read, O_RDONLY},
                                                      {NativeFile::Mode::ReadWrite, O_RDWR}};
    for (const auto& [mode, access] : cases) {
        PseudoFileSystems pseudo;
        FileResult<NativeFile> file = NativeFile::openExistingRegular(dir / "l.jpg", mode, pseudo);
        ASSERT_TRUE(file);
        const int flags = ::fcntl(file->descriptor(), F_GETFL);
        // The access mode is a value under a mask and not a set of single bits: O_RDONLY is 0, so
        // testing for it with a plain "and" could never succeed.
        EXPECT_EQ(flags & O_ACCMODE, access);
        EXPECT_EQ(flags & O_PATH, 0);
        // Close-on-exec belongs to the descriptor and not to the open file, hence F_GETFD here and
        // F_GETFL above. Without it, a program started later would inherit the file.
        EXPECT_NE(::fcntl(file->descriptor(), F_GETFD) & FD_CLOEXEC, 0);
        EXPECT_EQ(file->identity(), (FileIdentity{own.st_dev, own.st_ino}));
        std::array<unsigned char, 4> head{};
        // Four bytes from offset 2 of "ABCDEFGH" are "CDEF". Starting past the beginning shows
        // that the offset is honoured.
        const FileResult<std::size_t> read = file->readAt(2, head);
        ASSERT_TRUE(read);
        EXPECT_EQ(std::string(head.begin(), head.end()), "CDEF");
        if (mode == NativeFile::Mode::ReadWrite) {
            const std::array<unsigned char, 1> z{'z'};
            ASSERT_TRUE(file->writeAllAt(0, z));
        }
    }
    // Only byte 0 has changed and all eight are still there, so the writing open did not cut the
    // file short and the write went to the offset given.
    EXPECT_EQ(test::readFile(dir / "a.jpg"), "zBCDEFGH");
}

// The file is opened again through /proc/self/fd; without /proc, opening the
// name instead would open what was never judged, so nothing is opened.
TEST(NativeFile, WithoutProcNothingIsOpened)
{
    if (!test::runningAsRoot())
        GTEST_SKIP() << "needs root to hide /proc in a mount namespace of its own";
    ScratchFolder dir;
    writeFile(dir / "a.jpg", "ABCDEFGH");
    // The child can hand back only a number, so each outcome has its own. This keeps a system that
    // forbids the setup (a skip) apart from a file that was opened after all (a failure).
    enum { Refused = 0, NoNamespace = 1, Opened = 2, OtherError = 3 };
    // Done in a child because the new mount namespace would otherwise stay with the test process,
    // and every later test would run without /proc.
    const int code = test::runInChild([&] {
        // The order matters: first a namespace of its own, then every mount in it made private,
        // and only then an empty tmpfs over /proc. Were the mounts still shared, the last step
        // could spread to the rest of the system and hide /proc there.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || ::mount("none", "/proc", "tmpfs", 0, nullptr) != 0)
            return NoNamespace;
        PseudoFileSystems pseudo;
        const FileResult<NativeFile> file
            = NativeFile::openExistingRegular(dir / "a.jpg", NativeFile::Mode::ReadWrite, pseudo);
        if (file)
            return Opened;
        // The error must name the path the caller gave, not the /proc/self/fd one that could not
        // be used, since the caller knows only the first.
        const bool said = file.error().code == make_error_code(FileRefusal::ProcNotMounted)
            && file.error().step == FileStep::Open && file.error().path == dir / "a.jpg";
        return said ? Refused : OtherError;
    });
    if (code == NoNamespace)
        GTEST_SKIP() << "no mount namespace of its own here";
    EXPECT_EQ(code, Refused);
    EXPECT_NE(make_error_code(FileRefusal::ProcNotMounted).message().find("/proc is not mounted"), std::string::npos);
}

// ---- item paths ----

TEST(ItemPath, ExactlyOneSeparator)
{
    // Each row is folder, name and joined path. "/home/u" and "/home/u/" must both give
    // "/home/u/a.jpg": a separator is added only where the folder does not already end in one.
    const std::tuple<QByteArray, QByteArray, QByteArray> cases[] = {
        {"/", "a.jpg", "/a.jpg"},
        {"/home/u", "a.jpg", "/home/u/a.jpg"},
        {"/home/u/", "a.jpg", "/home/u/a.jpg"},
        // Folders ending in CJK characters, in UTF-8 and in GBK ("表" is
        // 0xB1 0xED in GBK and ends in 0x5C in Shift-JIS): "/" never occurs
        // inside such a character, so the last byte decides.
        {"/tmp/图片", "a.jpg", "/tmp/图片/a.jpg"},
        {"/tmp/\xb1\xed", "a.jpg", "/tmp/\xb1\xed/a.jpg"},
        {"/tmp/\x95\x5c", "\xcd\xbc.jpg", "/tmp/\x95\x5c/\xcd\xbc.jpg"},
        {"/tmp/图片/", "a.jpg", "/tmp/图片/a.jpg"},
        // A backslash is an ordinary file-name character here.
        {"/tmp/a\\", "b.jpg", "/tmp/a\\/b.jpg"},
    };
    for (const auto& [directory, name, expected] : cases)
        EXPECT_EQ(itemPath(directory, name), expected) << directory.toStdString();
}

TEST(PathText, InvalidBytesShowAsReplacementCharacters)
{
    EXPECT_EQ(displayText("b\xff.png"), QString::fromUtf16(u"b\uFFFD.png"));
    EXPECT_EQ(displayText("图片.png"), QString::fromUtf8("图片.png"));
    // Two different names may look alike; their bytes stay apart.
    EXPECT_EQ(displayText("p\xff.png"), displayText("p\xef\xbf\xbd.png"));
    // A name's bytes must survive the way to a file system path and back unchanged. A detour
    // through text could lose them, since different bytes may show as the same text.
    const QByteArray gbk("\xcd\xbc\xc6\xac.png");
    EXPECT_EQ(fromFsPath(toFsPath(gbk)), gbk);
    EXPECT_EQ(toFsPath(gbk).native(), std::string("\xcd\xbc\xc6\xac.png"));
}

TEST(PathText, AbsoluteCleanPath)
{
    // The cleaning works on the bytes of the path; the test creates none of these folders. ".."
    // takes off the part before it, so "/a/./b/../c" becomes "/a/c", and at the root it has
    // nothing to take off. A part that is not UTF-8 is dropped or kept like any other.
    const std::pair<QByteArray, QByteArray> cases[] = {
        {"/", "/"}, {"/a/b/", "/a/b"}, {"//a//b", "/a/b"}, {"/a/./b/../c", "/a/c"}, {"/..", "/"},
        {"/a/\xff/..", "/a"}, {"/a/\xff", "/a/\xff"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(absoluteCleanPath(in), out) << in.toStdString();
    // A relative path is taken from the current directory. Both sides are computed, so the test
    // does not depend on where it is run.
    EXPECT_EQ(absoluteCleanPath("x"), absoluteCleanPath(currentDirectoryBytes() + "/x"));
}

// ---- where the window starts ----

// A file directly in the root folder starts there, as a file anywhere else
// starts in its own folder. Seen in a child whose root is a scratch folder.
TEST(StartPlace, AFileInTheRootFolderStartsThere)
{
    if (!test::runningAsRoot())
        GTEST_SKIP() << "needs root to change a child's root folder";
    ScratchFolder dir;
    writeFile(dir / "name.jpg", "picture");
    fs::create_directory(dir / "sub");
    const std::tuple<QByteArray, QByteArray, QByteArray> cases[] = {
        {"/name.jpg", "/", "name.jpg"},
        {"//name.jpg", "/", "name.jpg"},
        {"/sub/../name.jpg", "/", "name.jpg"},
        {"name.jpg", "/", "name.jpg"}, // from the root folder
        {"/", "/", ""},
        {"/sub/..", "/", ""},
        {"/sub", "/sub", ""},
    };
    // Wrong cases are numbered from 10 so that they cannot be mistaken for the fixed outcomes: if
    // the fourth row, index 3, is wrong, the child returns 13.
    enum { AllStartRight = 0, NoRootOfItsOwn = 1, FirstWrongCase = 10 };
    // A child again, since a changed root folder would stay with the process and hide the real
    // file system from the tests that follow.
    const int code = test::runInChild([&] {
        // chroot leaves the working directory where it was, outside the new root. Without the
        // chdir the relative "name.jpg" row would not start from the new root folder.
        if (::chroot(dir.path().c_str()) != 0 || ::chdir("/") != 0)
            return int(NoRootOfItsOwn);
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            const auto& [path, folder, fileName] = cases[i];
            const FileResult<StartPlace> place = startPlaceFor(path);
            // The order of the tests matters: the folder and file name may be read only once the
            // place is known to hold a value.
            if (!place || place->folder != folder || place->fileName != fileName)
                return FirstWrongCase + static_cast<int>(i);
        }
        return int(AllStartRight);
    });
    if (code == NoRootOfItsOwn)
        GTEST_SKIP() << "a child cannot change its root folder here";
    // Turns the number back into the path that went wrong: 13 less 10 is row 3. A code outside the
    // table, such as one from a child that ended some other way, gets the general message instead
    // of an index past the end.
    ASSERT_EQ(code, AllStartRight) << (code >= FirstWrongCase && code - FirstWrongCase < int(std::size(cases))
                                           ? std::get<0>(cases[code - FirstWrongCase]).toStdString()
                                           : "the child failed");
}

// ---- masks ----

TEST(Mask, WindowsWildcards)
{
    // Some rows need a star to take more than its first chance: in "a.txt.txt" the first ".txt"
    // leaves a rest over, so "*" must stretch to "a.txt". A "?" stands for exactly one character,
    // so "?.png" refuses both "ab.png" and ".png".
    const std::tuple<const char*, const char*, bool> cases[] = {
        {"*.jpg", "PHOTO.JPG", true},
        {"*.JPG", "photo.jpg", true},
        {"*.jpg", "a.jpeg", false},
        {"*.jpg", "a.jpg.bak", false},
        {"*.jpg", "jpg", false},
        {"*.jpg", ".jpg", true},
        {"*.*", "README", true},
        {"*.*", "a.b.c", true},
        {"*", "anything", true},
        {"?.png", "a.png", true},
        {"?.png", "ab.png", false},
        {"?.png", ".png", false},
        {"*.jp*g", "a.jpg", true},
        {"*.jp*g", "a.jpeg", true},
        {"*.jp*g", "a.jpgx", false},
        {"a*b*c", "abxbc", true},
        {"a*b*c", "abxbd", false},
        {"*.txt", "a.txt.txt", true},
        {"IMG_????.jpg", "img_0001.JPG", true},
        {"IMG_????.jpg", "img_001.jpg", false},
        {"name.*", "name", true},
        {"name.*", "name.txt", true},
        {"name.*", "names", false},
        {"a*.*", "abc", true},
        {"*.z", "readme", false}, // only ".*" stands for "no extension"
        {"*.gif", "动画.GIF", true},
        {"图*.png", "图片.png", true},
        {"图*.png", "片图.png", false},
    };
    for (const auto& [pattern, name, expected] : cases)
        EXPECT_EQ(matchesPattern(QString::fromUtf8(pattern), QString::fromUtf8(name)), expected)
            << pattern << " vs " << name;
}

// Blanks around a part are trimmed before it is judged empty, so " ; ;" has three parts and keeps
// none. Order is kept because each pattern is later matched in its turn.
TEST(Mask, SplitKeepsOrderAndDropsEmptyParts)
{
    EXPECT_EQ(splitMask("*.jpg;*.jpeg;*.gif;*.png"), (QStringList{"*.jpg", "*.jpeg", "*.gif", "*.png"}));
    EXPECT_EQ(splitMask(";*.jpg;; *.png ;"), (QStringList{"*.jpg", "*.png"}));
    EXPECT_EQ(splitMask("*.bmp"), QStringList{"*.bmp"});
    EXPECT_TRUE(splitMask("").isEmpty());
    EXPECT_TRUE(splitMask(" ; ;").isEmpty());
}

// ---- folder reading ----

struct FolderFixture : ::testing::Test {
    ScratchFolder dir;

    void SetUp() override
    {
        // The names mix upper and lower case and are written out of order, so the expected lists
        // below test sorting and matching together. ".x.jpg" fits the picture masks and is left
        // out only for its leading dot.
        for (const char* name : {"b.jpg", "A.jpg", "c.JPG", "d.jpeg", "e.gif", "f.png", "PHOTO.PNG", "g.bmp",
                                 "H.BMP", "notes.txt", "README", ".x.jpg", "图片.jpg"})
            writeFile(dir / name, "data");
        // From here on every entry has a ".jpg" name, so the mask lets it through and only its
        // kind decides. The folder, the FIFO and the link to a file that is not there must stay
        // out; the link to "b.jpg" counts as a file.
        fs::create_directory(dir / "dir.jpg");
        test::makeFifo(dir / "p.jpg");
        fs::create_symlink(dir / "b.jpg", dir / "link.jpg");
        fs::create_symlink(dir / "gone.jpg", dir / "dangling.jpg");
    }

    QStringList read(const QString& mask) const
    {
        // The folder holds a FIFO, so a reader that opened entries to learn their kind could wait
        // for ever.
        test::HangGuard guard;
        const FileResult<std::vector<ListedName>> names = readFileNames(fromFsPath(dir.path()), mask);
        if (!names) {
            // A fatal assertion cannot be used in a function that returns a value. The failure is
            // recorded here instead, so that a folder that could not be read is not taken for an
            // empty list by a test that expects one.
            ADD_FAILURE() << names.error().message();
            return {};
        }
        QStringList shown;
        for (const auto& name : *names)
            shown << name.shown;
        return shown;
    }
};

// The rows are made from the table of formats; they stay the design's.
TEST(FileFilters, AreTheDesignsRowsExactly)
{
    // Must stop the test if it fails, since the rows below are reached by index.
    ASSERT_EQ(fileFilters().size(), 3u);
    // Description and mask are compared separately because they differ: the description names
    // "*.bmp" and not "*.jpeg", the mask the other way round. What is listed follows the mask.
    EXPECT_EQ(fileFilters()[0].description, QStringLiteral("Internet图象文件(*.jpg;*.gif;*.png;*.bmp)"));
    EXPECT_EQ(fileFilters()[0].mask, QStringLiteral("*.jpg;*.jpeg;*.gif;*.png"));
    EXPECT_EQ(fileFilters()[1].description, QStringLiteral("Windows图像文件(*.bmp)"));
    EXPECT_EQ(fileFilters()[1].mask, QStringLiteral("*.bmp"));
    EXPECT_EQ(fileFilters()[2].description, QStringLiteral("所有文件"));
    EXPECT_EQ(fileFilters()[2].mask, QStringLiteral("*.*"));
}

TEST_F(FolderFixture, FirstFilterListsWebPicturesAnyCaseButNoBitmaps)
{
    EXPECT_EQ(read(defaultMask()),
              (QStringList{"A.jpg", "b.jpg", "c.JPG", "d.jpeg", "e.gif", "f.png", "link.jpg", "PHOTO.PNG",
                           "图片.jpg"}));
}

TEST_F(FolderFixture, BitmapFilterListsOnlyBitmaps)
{
    EXPECT_EQ(read(fileFilters()[1].mask), (QStringList{"g.bmp", "H.BMP"}));
}

// "README" is here because "*.*" also fits names without a dot. The hidden file, the folder, the
// FIFO and the dangling link are missing although the mask fits them too.
TEST_F(FolderFixture, AllFilesFilterListsEveryVisibleRegularFile)
{
    EXPECT_EQ(read(fileFilters()[2].mask),
              (QStringList{"A.jpg", "b.jpg", "c.JPG", "d.jpeg", "e.gif", "f.png", "g.bmp", "H.BMP", "link.jpg",
                           "notes.txt", "PHOTO.PNG", "README", "图片.jpg"}));
}

// Each pattern adds its own matches: "A.jpg" fits "*.jpg" and, with case ignored, "a*" as well.
// Sorting comes after that, which puts the two entries side by side.
TEST_F(FolderFixture, NameMatchingTwoPatternsIsListedTwice)
{
    EXPECT_EQ(read("*.jpg;a*"), (QStringList{"A.jpg", "A.jpg", "b.jpg", "c.JPG", "link.jpg", "图片.jpg"}));
}

// A mask without patterns fits nothing, and that is still a successful read: the fixture's helper
// would record a failure if the reader returned an error.
TEST_F(FolderFixture, MaskMatchingNothingGivesAnEmptyList)
{
    EXPECT_TRUE(read("*.tif").isEmpty());
    EXPECT_TRUE(read("").isEmpty());
}

TEST(ReadFileNames, MissingFolderFailsNamingIt)
{
    ScratchFolder dir;
    const QByteArray missing = fromFsPath(dir.path()) + "/没有";
    const FileResult<std::vector<ListedName>> names = readFileNames(missing, "*.*");
    ASSERT_FALSE(names);
    EXPECT_EQ(names.error().code, std::errc::no_such_file_or_directory);
    // The error carries the folder as asked for, and its message holds the same bytes, so the user
    // can be told which folder is meant.
    EXPECT_EQ(names.error().path, toFsPath(missing));
    EXPECT_NE(names.error().message().find(missing.toStdString()), std::string::npos);
}

TEST(ReadFileNames, FileInsteadOfFolderFails)
{
    ScratchFolder dir;
    writeFile(dir / "a.jpg", "x");
    EXPECT_FALSE(readFileNames(fromFsPath(dir / "a.jpg"), "*.*"));
}

// Names from Windows archives are often GBK, and any byte but "/" and NUL may
// be in a name: each keeps its bytes, whatever text shows for it.
TEST(ReadFileNames, KeepsTheNativeBytesOfEveryName)
{
    ScratchFolder dir;
    // "p\xff.png" and the name with a real replacement character show as the same text, yet both
    // must be listed, each with its own bytes.
    const std::string names[] = {"a.png", "b\xff.png", "p\xff.png", "p\xef\xbf\xbd.png", "\xcd\xbc\xc6\xac.png",
                                 "new\nline.png"};
    for (const auto& name : names)
        writeFile(dir / name, "x");
    const FileResult<std::vector<ListedName>> listed = readFileNames(fromFsPath(dir.path()), "*.png");
    ASSERT_TRUE(listed);
    std::vector<std::string> native;
    for (const auto& name : *listed) {
        native.emplace_back(name.native.constData(), static_cast<std::size_t>(name.native.size()));
        EXPECT_EQ(name.shown, displayText(name.native));
    }
    // Both sides are sorted by bytes because the list is ordered by its own rule for shown names.
    // Only the set of names is tested here.
    std::sort(native.begin(), native.end());
    std::vector<std::string> expected(std::begin(names), std::end(names));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(native, expected);
}

TEST(ReadSubfolderNames, VisibleFoldersAndLinksToThemSorted)
{
    ScratchFolder dir;
    for (const char* name : {"zeta", "Alpha", ".secret", "mid", "\xcd\xbc"})
        fs::create_directory(dir / name);
    // The link counts as a folder because of what it points to, so it is expected among the
    // results, unlike the plain file and the FIFO made next.
    fs::create_directory_symlink("zeta", dir / "link");
    writeFile(dir / "file", "x");
    test::makeFifo(dir / "pipe");
    const FileResult<std::vector<ListedName>> folders = readSubfolderNames(fromFsPath(dir.path()));
    ASSERT_TRUE(folders);
    QList<QByteArray> native;
    for (const auto& folder : *folders)
        native << folder.native;
    EXPECT_EQ(native, (QList<QByteArray>{"Alpha", "link", "mid", "zeta", "\xcd\xbc"}));
}

// ---- the drive picker's volumes ----

TEST(MountTable, RealFileSystemsOnceEachWithEscapesUndone)
{
    // In each line the fifth field is the mount point and the type follows the lone dash. "/home"
    // appears twice and must come out once, "\040" is a space written in octal, and the last line
    // has no such fields and must be passed over.
    const QByteArray mountInfo =
        "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
        "23 22 0:21 / /proc rw,nosuid - proc proc rw\n"
        "24 22 0:22 / /sys rw - sysfs sysfs rw\n"
        "25 24 0:23 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n"
        "26 22 0:5 / /dev rw - devtmpfs udev rw\n"
        "27 22 0:24 / /run rw - tmpfs tmpfs rw\n"
        "28 22 8:2 / /home rw shared:2 - ext4 /dev/sda2 rw\n"
        "29 22 8:3 / /media/My\\040Photos rw - vfat /dev/sdb1 rw\n"
        "30 22 8:4 / /mnt/\xcd\xbc rw - ext4 /dev/sdc1 rw\n"
        "31 22 0:25 / /tmp rw - tmpfs tmpfs rw\n"
        "32 22 0:26 / /mnt/empty rw - fuse.x x rw\n"
        "33 28 8:2 /u /home rw - ext4 /dev/sda2 rw\n"
        "garbage line\n";
    // The callback answers in place of the real disk, so none of these mounts need exist. It turns
    // down only "/mnt/empty"; "/proc", "/sys", "/dev" and "/run" must be left out by the function
    // itself. "/run" and "/tmp" are both tmpfs, so the type alone does not decide.
    const auto roots = volumeRootsFromMountInfo(mountInfo, [](const QByteArray& at) { return at != "/mnt/empty"; });
    EXPECT_EQ(QList<QByteArray>(roots.begin(), roots.end()),
              (QList<QByteArray>{"/", "/home", "/media/My Photos", "/mnt/\xcd\xbc", "/tmp"}));
}

TEST(MountTable, VolumeRootOfAPathIsTheLongestHoldingOne)
{
    const std::vector<QByteArray> roots{"/", "/home", "/home/u/disk", "/media/My Photos"};
    // A root holds a path only up to a whole part: "/homework" begins with "/home" but belongs to
    // "/". "/home/u/disk/a" lies under three roots, and the longest one wins.
    const std::pair<QByteArray, QByteArray> cases[] = {
        {"/", "/"},
        {"/etc", "/"},
        {"/home", "/home"},
        {"/home/u", "/home"},
        {"/homework", "/"},
        {"/home/u/disk/a", "/home/u/disk"},
        {"/media/My Photos/x", "/media/My Photos"},
    };
    for (const auto& [path, root] : cases)
        EXPECT_EQ(volumeRootOf(path, roots), root) << path.toStdString();
}

TEST(MountTable, DriveRootsHoldThePathsOnTheirDrive)
{
    // As Windows' drives are listed: each root ends with its separator.
    const std::vector<QByteArray> roots{"C:/", "D:/"};
    // These roots already end in a separator, so "C:/Users/a" must match without a second one
    // being looked for. "C:" is shorter than the root and "E:/x" lies on no listed drive; with no
    // "/" to catch them, both give an empty root.
    const std::pair<QByteArray, QByteArray> cases[] = {
        {"C:/", "C:/"},
        {"C:/Users/a", "C:/"},
        {"D:/x", "D:/"},
        {"E:/x", ""},
        {"C:", ""},
    };
    for (const auto& [path, root] : cases)
        EXPECT_EQ(volumeRootOf(path, roots), root) << path.toStdString();
}

// Sorts shown names through the lists' own rule.
void sortFileNames(QStringList& names)
{
    std::vector<ListedName> listed;
    for (const QString& name : names)
        listed.push_back({name.toUtf8(), name});
    sortListedNames(listed);
    names.clear();
    for (const auto& name : listed)
        names << name.shown;
}

TEST(SortFileNames, IgnoresCase)
{
    QStringList names{"b.jpg", "A.jpg", "c.JPG", "_x", "Z", "图片.jpg", "a.png"};
    sortFileNames(names);
    // Case folding puts "_" (0x5F) before the letters, as lower case does.
    EXPECT_EQ(names, (QStringList{"_x", "A.jpg", "a.png", "b.jpg", "c.JPG", "Z", "图片.jpg"}));
}

// Stability matters because names that differ only in case compare as equal, and the list should
// not shuffle them.
TEST(SortFileNames, NamesEqualButForCaseKeepTheirOrder)
{
    // Enough equal keys that an unstable sort would visibly reorder them.
    QStringList input;
    QStringList expectedFirst;
    QStringList expectedSecond;
    for (int i = 0; i < 64; ++i) {
        QString first = "ab.jpg";
        QString second = "cd.png";
        // Each bit of i raises one character: i = 9 has bits 0 and 3 set and gives "Ab.Jpg". Bit 2
        // falls on the dot, which has no upper case, so 32 spellings come twice each.
        for (int bit = 0; bit < 6; ++bit) {
            if (i & (1 << bit)) {
                first[bit] = first[bit].toUpper();
                second[bit] = second[bit].toUpper();
            }
        }
        // The name that sorts later goes in first, so the input alternates and the sort has to
        // move entries, while each group's own order is recorded as it was put in.
        input << second << first;
        expectedFirst << first;
        expectedSecond << second;
    }
    sortFileNames(input);
    EXPECT_EQ(input, expectedFirst + expectedSecond);
}

} // namespace
} // namespace vexilo
