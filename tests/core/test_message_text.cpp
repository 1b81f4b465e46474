// The reasons the window gives for failed system calls.

#include "core/text/message_text.h"
#include "core/fs/file_error.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <future>
#include <ios>

namespace vexilo {
namespace {

// One errno value with the wording expected for it. Two values may share a wording, as EACCES and
// EPERM do, so the wording cannot identify a case.
struct Reason {
    int error;
    // Used as the test's suffix, since GoogleTest allows only ASCII letters, digits and
    // underscores there, which rules out the Chinese text.
    const char* name;
    // UTF-8 bytes, decoded with fromUtf8 before comparing.
    const char* chinese;
};

class ChineseReason : public testing::TestWithParam<Reason> {};

// Error codes of equal value but different category compare unequal, so a lookup that knew just
// one category would miss the other. Both must lead to the same words.
TEST_P(ChineseReason, InBothErrnoCategories)
{
    const Reason reason = GetParam();
    const QString expected = QString::fromUtf8(reason.chinese);
    EXPECT_EQ(reasonText(std::error_code(reason.error, std::generic_category())), expected);
    EXPECT_EQ(reasonText(std::error_code(reason.error, std::system_category())), expected);
}

// ENOTDIR is worded as a missing folder, unlike ENOENT, which leaves open whether a file or a
// folder is missing.
INSTANTIATE_TEST_SUITE_P(CommonErrors, ChineseReason,
                         testing::Values(Reason{ENOENT, "ENOENT", "文件或文件夹不存在"},
                                         Reason{EACCES, "EACCES", "权限不够"},
                                         Reason{EPERM, "EPERM", "权限不够"},
                                         Reason{EROFS, "EROFS", "文件系统是只读的"},
                                         Reason{ENOSPC, "ENOSPC", "磁盘空间不足"},
                                         Reason{EISDIR, "EISDIR", "这是一个文件夹"},
                                         Reason{EFBIG, "EFBIG", "文件过大"},
                                         Reason{EIO, "EIO", "输入/输出错误"},
                                         Reason{ENAMETOOLONG, "ENAMETOOLONG", "文件名太长"},
                                         Reason{ENOTDIR, "ENOTDIR", "文件夹不存在"},
                                         Reason{ELOOP, "ELOOP", "符号链接层数过多"},
                                         Reason{EBUSY, "EBUSY", "文件或设备正忙"}),
                         [](const testing::TestParamInfo<Reason>& item) { return std::string(item.param.name); });

TEST(ReasonText, OtherErrorsKeepTheSystemText)
{
    // None of these has a Chinese wording, and 9999 is no errno value at all; reasonText must then
    // pass on the category's own message.
    for (const int error : {EXDEV, ENOTEMPTY, EMFILE, 9999}) {
        const std::error_code code(error, std::generic_category());
        EXPECT_EQ(reasonText(code), QString::fromLocal8Bit(code.message())) << error;
        // The comparison above would also hold if both sides were empty, so the text is checked by
        // itself.
        EXPECT_FALSE(reasonText(code).isEmpty()) << error;
    }
}

TEST(ReasonText, OnlyErrnoValuesAreTranslated)
{
    // The stream error's value is 1, as EPERM's is; it is no permission error.
    const std::error_code stream = std::make_error_code(std::io_errc::stream);
    // The test proves something only while the two values collide, so it stops here if they do
    // not.
    ASSERT_EQ(stream.value(), EPERM);
    EXPECT_EQ(reasonText(stream), QString::fromLocal8Bit(stream.message()));
    // A second category outside errno, so that an exception made for stream errors alone would not
    // pass.
    const std::error_code future = std::make_error_code(std::future_errc::broken_promise);
    EXPECT_EQ(reasonText(future), QString::fromLocal8Bit(future.message()));
}

TEST(ReasonText, AFailedCallIsReportedInChinese)
{
    errno = 0;
    // The first path component is missing and O_CREAT is not given, so the call fails with ENOENT.
    const int fd = ::open("/nonexistent-vexilo-folder/a.jpg", O_RDONLY);
    ASSERT_EQ(fd, -1);
    // A bare error code carries no path, so the wording stays general even though it is the folder
    // that is missing here.
    EXPECT_EQ(reasonText(std::error_code(errno, std::generic_category())), QStringLiteral("文件或文件夹不存在"));
}

TEST(FileErrorText, NamesThePathThenTheReason)
{
    // The space and the Chinese characters must come through unquoted and unescaped, followed by a
    // full-width colon and the reason.
    const FileError error = systemError(EACCES, "/home/用户/照片 1.jpg", FileStep::Write);
    EXPECT_EQ(fileErrorText(error), QStringLiteral("/home/用户/照片 1.jpg：权限不够"));
    const FileError other = systemError(EXDEV, "/a/b", FileStep::Write);
    EXPECT_EQ(fileErrorText(other),
              QStringLiteral("/a/b：") + QString::fromLocal8Bit(std::generic_category().message(EXDEV)));
    // A name that is not UTF-8 shows its invalid byte as U+FFFD.
    const FileError gbk = systemError(ENOENT, "/b\xff.png", FileStep::Open);
    // The parent here is the root folder, which exists, so ENOENT keeps its general wording.
    EXPECT_EQ(fileErrorText(gbk), QString::fromUtf16(u"/b\uFFFD.png：文件或文件夹不存在"));
}

// A file is missing by itself, or because its whole folder went away.
TEST(ReasonText, AMissingFileWhoseFolderIsGoneSaysSo)
{
    // Both errors in this test hold ENOENT and the same step; only the path can tell them apart.
    // This one's parent folder does not exist, which gives the narrower wording.
    const FileError inGoneFolder = systemError(ENOENT, "/nonexistent-vexilo-folder/a.jpg", FileStep::Open);
    EXPECT_EQ(reasonText(inGoneFolder), QStringLiteral("文件夹不存在"));
    const FileError alone = systemError(ENOENT, "/nonexistent-vexilo-file.jpg", FileStep::Open);
    EXPECT_EQ(reasonText(alone), QStringLiteral("文件或文件夹不存在"));
}

TEST(ReasonText, OurOwnRefusalsAreInChineseToo)
{
    // Refusals are the program's own codes, not errno values, so their Chinese wording has to be
    // found by their own category.
    EXPECT_EQ(reasonText(make_error_code(FileRefusal::PseudoFileSystem)),
              QStringLiteral("这是内核文件系统（如 /proc、/sys）中的文件，不予改动"));
    EXPECT_EQ(reasonText(make_error_code(FileRefusal::Fifo)), QStringLiteral("这是一个命名管道，不是普通文件"));
    // A header left mixed says so, and why each write failed.
    const FileError mixed{make_error_code(FileRefusal::HeaderMayBeMixed), "/p/a.jpg", FileStep::Write,
                          std::error_code(ENOSPC, std::generic_category())};
    // The fourth member of FileError is the cause. The checks pin the start of the text and the
    // cause's wording, and leave open what stands between them.
    const QString text = fileErrorText(mixed);
    EXPECT_TRUE(text.startsWith(QStringLiteral("/p/a.jpg：文件开头的字节可能已被打乱"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("磁盘空间不足"))) << text.toStdString();
}

// Every refusal has its words in both languages, from the one table.
TEST(ReasonText, EveryRefusalIsWordedInBothLanguages)
{
    // Walks the enumerators by number, so it relies on Fifo being the first, NotABitmap the last
    // and no gaps between. A refusal added after NotABitmap is not checked until this bound moves.
    for (int value = static_cast<int>(FileRefusal::Fifo); value <= static_cast<int>(FileRefusal::NotABitmap); ++value) {
        const std::error_code code = make_error_code(static_cast<FileRefusal>(value));
        EXPECT_NE(code.message(), "unknown reason") << value;
        const QString chinese = reasonText(code);
        // Falling back to the English message would make the two texts equal, so this catches a
        // refusal without a Chinese wording.
        EXPECT_NE(chinese, QString::fromStdString(code.message())) << value;
        // U+4E00 is where the main block of Chinese characters begins; 文, for example, is U+6587.
        // One such character is enough.
        EXPECT_TRUE(std::any_of(chinese.begin(), chinese.end(), [](QChar c) { return c.unicode() >= 0x4E00; }))
            << value;
    }
}

// A refusal with a cause says the cause in the same language.
TEST(ReasonText, AFolderNotReadSaysWhyInEitherLanguage)
{
    const FileError error{make_error_code(FileRefusal::FolderNotRead), "/p/q", FileStep::Open,
                          std::error_code(EACCES, std::generic_category())};
    // reason() gives English with an ASCII colon before the cause, while reasonText uses the
    // full-width one. Neither includes the path, which fileErrorText adds.
    EXPECT_EQ(error.reason(), "cannot read folder: " + std::generic_category().message(EACCES));
    EXPECT_EQ(reasonText(error), QStringLiteral("无法读取文件夹：权限不够"));
}

TEST(WithFullStop, OnlyAfterCharactersThatSortAboveTheFullStop)
{
    // The last character decides, by its code against the full stop's U+002E. "/" is U+002F, just
    // above, so "a/" becomes "a/."; "-" is U+002D, just below, so "x-" stays. A closing full stop
    // is equal, not above, and is not doubled. The full-width colon is U+FF1A and gets one. An
    // empty message has no last character and stays empty.
    const std::pair<const char*, const char*> cases[] = {
        {"abc", "abc."},     {"1", "1."},       {"是否?", "是否?."}, {"文件", "文件."},
        {"end.", "end."},    {"x)", "x)"},      {"x!", "x!"},       {"x,", "x,"},
        {"x ", "x "},        {"", ""},          {"a/", "a/."},      {"x-", "x-"},
        {"路径：", "路径：."},
    };
    for (const auto& [message, expected] : cases)
        EXPECT_EQ(withFullStop(QString::fromUtf8(message)), QString::fromUtf8(expected)) << message;
}

} // namespace
} // namespace vexilo
