// The file layer: what counts as a file, item paths, masks and folder reading.

#include "files/directory_reader.h"
#include "files/file_rules.h"
#include "files/filter_table.h"
#include "files/io_error.h"
#include "files/item_path.h"
#include "files/mask.h"
#include "files/native_file.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

namespace vexilo {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::writeFile;

// ---- what counts as a file ----

TEST(FileExists, OnlyRegularFilesAndLinksToThem)
{
    TempDir dir;
    writeFile(dir / "a.jpg", "x");
    fs::create_symlink(dir / "a.jpg", dir / "link.jpg");
    // gone.jpg is never created: the link itself exists, but following it finds nothing, so it
    // must not count as a file.
    fs::create_symlink(dir / "gone.jpg", dir / "dangling.jpg");
    fs::create_directory(dir / "dir.jpg");
    fs::create_directory_symlink(dir / "dir.jpg", dir / "dirlink.jpg");
    test::makeFifo(dir / "p.jpg");

    // The folder, the FIFO and the links all bear a picture's extension, so an answer taken from
    // the name would fail here. The empty path must give false like any other path that names no
    // file.
    const std::pair<fs::path, bool> cases[] = {
        {dir / "a.jpg", true},         {dir / "link.jpg", true},     {dir / "dangling.jpg", false},
        {dir / "dir.jpg", false},      {dir / "dirlink.jpg", false}, {dir / "p.jpg", false},
        {dir / "missing.jpg", false},  {fs::path(), false},          {"/dev/null", false},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(fileExists(path), expected) << path;
}

// The leading dot alone decides, as is the custom on Unix; a dot further on, as in "x.jpg" or
// "x.", hides nothing.
TEST(FileRules, HiddenNamesAreDotNames)
{
    EXPECT_TRUE(isHiddenName(".x.jpg"));
    EXPECT_TRUE(isHiddenName(".bashrc"));
    EXPECT_FALSE(isHiddenName("x.jpg"));
    EXPECT_FALSE(isHiddenName("x."));
    EXPECT_FALSE(isHiddenName(""));
}

TEST(NativeFile, NeverBlocksOnAFifoAndNeverCreates)
{
    TempDir dir;
    test::makeFifo(dir / "p.jpg");
    // The guard has to stand before the first open, since a blocked open would never return to
    // reach a later check.
    test::HangGuard guard; // a plain read-only open of a FIFO waits for a writer
    for (const auto mode : {NativeFile::Mode::Read, NativeFile::Mode::ReadWrite}) {
        EXPECT_FALSE(NativeFile::openExistingRegular(dir / "p.jpg", mode).has_value());
        // ReadWrite is tried as well as Read, because opening for writing is where a creating flag
        // would most easily slip in.
        EXPECT_FALSE(NativeFile::openExistingRegular(dir / "new.jpg", mode).has_value());
    }
    EXPECT_FALSE(fs::exists(dir / "new.jpg"));
}

// ---- item paths ----

TEST(ItemPath, ExactlyOneSeparator)
{
    const std::tuple<QString, QString, QString> cases[] = {
        {"/", "a.jpg", "/a.jpg"},
        {"/home/u", "a.jpg", "/home/u/a.jpg"},
        {"/home/u/", "a.jpg", "/home/u/a.jpg"},
        // Folders ending in CJK characters: whole characters are compared, so
        // the last one is never mistaken for a separator ("表" and "ソ" end in
        // the byte 0x5C in Shift-JIS).
        {"/tmp/图片", "a.jpg", "/tmp/图片/a.jpg"},
        {"/tmp/表", "a.jpg", "/tmp/表/a.jpg"},
        {"/tmp/ソ", "照片.jpg", "/tmp/ソ/照片.jpg"},
        {"/tmp/图片/", "a.jpg", "/tmp/图片/a.jpg"},
        // A backslash is an ordinary file-name character here.
        {"/tmp/a\\", "b.jpg", "/tmp/a\\/b.jpg"},
    };
    for (const auto& [directory, name, expected] : cases)
        EXPECT_EQ(itemPath(directory, name), expected) << directory.toStdString();
}

// ---- masks ----

TEST(Mask, WindowsWildcards)
{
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

TEST(Mask, SplitKeepsOrderAndDropsEmptyParts)
{
    EXPECT_EQ(splitMask("*.jpg;*.jpeg;*.gif;*.png"), (QStringList{"*.jpg", "*.jpeg", "*.gif", "*.png"}));
    // The spaces around a part are trimmed before it is tested for emptiness, so " *.png " becomes
    // "*.png" and a part of blanks alone is dropped.
    EXPECT_EQ(splitMask(";*.jpg;; *.png ;"), (QStringList{"*.jpg", "*.png"}));
    EXPECT_EQ(splitMask("*.bmp"), QStringList{"*.bmp"});
    EXPECT_TRUE(splitMask("").isEmpty());
    EXPECT_TRUE(splitMask(" ; ;").isEmpty());
}

// ---- folder reading ----

struct FolderFixture : ::testing::Test {
    // GoogleTest makes a new fixture object for each test, so each one gets a folder of its own
    // and cannot see another's changes.
    TempDir dir;

    void SetUp() override
    {
        for (const char* name : {"b.jpg", "A.jpg", "c.JPG", "d.jpeg", "e.gif", "f.png", "PHOTO.PNG", "g.bmp",
                                 "H.BMP", "notes.txt", "README", ".x.jpg", "图片.jpg"})
            writeFile(dir / name, "data");
        // From here on come the entries that test the kind of file: the folder, the FIFO and the
        // dangling link match "*.jpg" by name and must still stay out of the lists. Only link.jpg,
        // which leads to a regular file, belongs in them.
        fs::create_directory(dir / "dir.jpg");
        test::makeFifo(dir / "p.jpg");
        fs::create_symlink(dir / "b.jpg", dir / "link.jpg");
        fs::create_symlink(dir / "gone.jpg", dir / "dangling.jpg");
    }

    QStringList read(const QString& mask) const
    {
        // The folder holds a FIFO, so a reader that opened its entries to learn their kind could
        // wait for ever.
        test::HangGuard guard;
        return readFileNames(dir.qpath(), mask);
    }
};

TEST_F(FolderFixture, FirstFilterListsWebPicturesAnyCaseButNoBitmaps)
{
    EXPECT_EQ(read(defaultMask()),
              (QStringList{"A.jpg", "b.jpg", "c.JPG", "d.jpeg", "e.gif", "f.png", "link.jpg", "PHOTO.PNG",
                           "图片.jpg"}));
}

TEST_F(FolderFixture, BitmapFilterListsOnlyBitmaps)
{
    // Filter 1 is the bitmap one; the tests depend on the order of kFileFilters, so moving its
    // rows breaks them.
    EXPECT_EQ(read(QString::fromUtf16(kFileFilters[1].mask)), (QStringList{"g.bmp", "H.BMP"}));
}

// README has no extension and is listed all the same, since "*.*" also matches names without a
// dot. The hidden .x.jpg is left out under this mask too.
TEST_F(FolderFixture, AllFilesFilterListsEveryVisibleRegularFile)
{
    EXPECT_EQ(read(QString::fromUtf16(kFileFilters[2].mask)),
              (QStringList{"A.jpg", "b.jpg", "c.JPG", "d.jpeg", "e.gif", "f.png", "g.bmp", "H.BMP", "link.jpg",
                           "notes.txt", "PHOTO.PNG", "README", "图片.jpg"}));
}

TEST_F(FolderFixture, NameMatchingTwoPatternsIsListedTwice)
{
    // "*.jpg" finds five names and "a*" finds A.jpg once more, which makes six. The two equal
    // names end up side by side because the joined result is sorted.
    EXPECT_EQ(read("*.jpg;a*"), (QStringList{"A.jpg", "A.jpg", "b.jpg", "c.JPG", "link.jpg", "图片.jpg"}));
}

TEST_F(FolderFixture, MaskMatchingNothingGivesAnEmptyList)
{
    EXPECT_TRUE(read("*.tif").isEmpty());
    // An empty mask splits into no patterns at all, so nothing can match; it does not mean "all
    // files".
    EXPECT_TRUE(read("").isEmpty());
}

TEST(ReadFileNames, MissingFolderThrowsIoErrorNamingIt)
{
    TempDir dir;
    // The non-ASCII name also shows that the path reaches the exception unharmed, both in its text
    // and in path().
    const QString missing = dir.qpath() + "/没有";
    try {
        readFileNames(missing, "*.*");
        // Reached only if readFileNames() returned normally; without it a call that threw nothing
        // would pass unnoticed.
        FAIL() << "no exception";
    } catch (const IoError& e) {
        EXPECT_EQ(e.code(), std::errc::no_such_file_or_directory);
        EXPECT_NE(std::string(e.what()).find(missing.toStdString()), std::string::npos) << e.what();
        EXPECT_EQ(e.path(), missing.toStdString());
    }
}

// A path that exists but is no folder must be an error, not an empty list.
TEST(ReadFileNames, FileInsteadOfFolderThrows)
{
    TempDir dir;
    writeFile(dir / "a.jpg", "x");
    EXPECT_THROW(readFileNames(dir.qpath() + "/a.jpg", "*.*"), IoError);
}

TEST(SortFileNames, IgnoresCase)
{
    // "A.jpg" comes before "a.png" because, with case set aside, they first differ at "j" and "p".
    QStringList names{"b.jpg", "A.jpg", "c.JPG", "_x", "Z", "图片.jpg", "a.png"};
    sortFileNames(names);
    // Case folding puts "_" (0x5F) before the letters, as lower case does.
    EXPECT_EQ(names, (QStringList{"_x", "A.jpg", "a.png", "b.jpg", "c.JPG", "Z", "图片.jpg"}));
}

TEST(SortFileNames, NamesEqualButForCaseKeepTheirOrder)
{
    // Enough equal keys that an unstable sort would visibly reorder them.
    QStringList input;
    QStringList expectedFirst;
    QStringList expectedSecond;
    // Bit n of i puts character n in upper case: i = 9 has bits 0 and 3 set and gives "Ab.Jpg" and
    // "Cd.Png". Bit 2 falls on the dot, which has no upper case, so each spelling occurs twice.
    for (int i = 0; i < 64; ++i) {
        QString first = "ab.jpg";
        QString second = "cd.png";
        for (int bit = 0; bit < 6; ++bit) {
            if (i & (1 << bit)) {
                first[bit] = first[bit].toUpper();
                second[bit] = second[bit].toUpper();
            }
        }
        // The two groups go in alternating, "cd" first, so the sort must really move names to part
        // them.
        input << second << first;
        expectedFirst << first;
        expectedSecond << second;
    }
    sortFileNames(input);
    // All "ab" names must come before all "cd" names, and each group must keep the order in which
    // it was put in.
    EXPECT_EQ(input, expectedFirst + expectedSecond);
}

} // namespace
} // namespace vexilo
