// Text files' bytes as text: UTF-8 when valid, else GB18030, else with
// replacement characters; the start of a long file read up to a limit. The
// same table holds on Linux (Qt's decoder) and on Windows (code page 54936).

#include "core/text/file_text.h"
#include "support/file_bytes.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <algorithm>
#include <string>
#include <tuple>
#include <system_error>

namespace vexilo {
namespace {

using test::ScratchFolder;
using test::writeFile;

// GBK's bytes of "你好，世界" and UTF-8's of the same.
constexpr char kGbkGreeting[] = "\xC4\xE3\xBA\xC3\xA3\xAC\xCA\xC0\xBD\xE7";
constexpr char kUtf8Greeting[] = "\xE4\xBD\xA0\xE5\xA5\xBD\xEF\xBC\x8C\xE4\xB8\x96\xE7\x95\x8C";

struct DecodeCase {
    const char* name;
    std::string bytes;
    bool cut;
    std::u16string text;
    TextEncoding encoding;
};

void PrintTo(const DecodeCase& c, std::ostream* out)
{
    *out << c.name;
}

std::string caseName(const testing::TestParamInfo<DecodeCase>& param)
{
    std::string name = param.param.name;
    std::replace(name.begin(), name.end(), ' ', '_');
    return name;
}

void expectDecoded(const DecodeCase& c)
{
    const DecodedText decoded = decodeText(QByteArrayView(c.bytes.data(), qsizetype(c.bytes.size())), c.cut);
    EXPECT_EQ(decoded.text, QString::fromStdU16String(c.text));
    EXPECT_EQ(decoded.encoding, c.encoding);
    EXPECT_LE(decoded.text.size(), qsizetype(c.bytes.size()));
}

class DecodeText : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeText, GivesTheTextInTheEncodingThatReadsIt)
{
    expectDecoded(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Table, DecodeText,
    testing::Values(
        DecodeCase{"empty", "", false, u"", TextEncoding::Utf8},
        DecodeCase{"ascii", "plain\r\ntext\t1", false, u"plain\r\ntext\t1", TextEncoding::Utf8},
        DecodeCase{"utf8 chinese", kUtf8Greeting, false, u"你好，世界", TextEncoding::Utf8},
        DecodeCase{"utf8 byte order mark dropped", std::string("\xEF\xBB\xBF") + "a", false, u"a",
                   TextEncoding::Utf8},
        DecodeCase{"utf8 four bytes", "\xF0\x9F\x98\x80", false, u"😀", TextEncoding::Utf8},
        // C3 A9 is also GB18030 ("茅" is A8 A6): UTF-8 is asked first.
        DecodeCase{"valid in both is utf8", "\xC3\xA9", false, u"é", TextEncoding::Utf8},
        DecodeCase{"gbk chinese", kGbkGreeting, false, u"你好，世界", TextEncoding::Gb18030},
        DecodeCase{"gbk among ascii", std::string("id: ") + "\xD6\xD0\xCE\xC4" + "\n", false, u"id: 中文\n",
                   TextEncoding::Gb18030},
        // A cut through a character leaves it out, and the rest still reads.
        DecodeCase{"utf8 cut inside a character", "\xE4\xBD\xA0\xE5\xA5", true, u"你", TextEncoding::Utf8},
        DecodeCase{"utf8 cut inside a four byte one", "a\xF0\x9F\x98", true, u"a", TextEncoding::Utf8},
        DecodeCase{"gbk cut inside a character", "\xC4\xE3\xBA", true, u"你", TextEncoding::Gb18030},
        DecodeCase{"gb18030 cut inside four bytes", "\xC4\xE3\x94\x39\xFC", true, u"你", TextEncoding::Gb18030},
        // The same bytes ending a whole file are no text.
        DecodeCase{"whole file ending inside a character", "\xE4\xBD\xA0\xE5\xA5", false, u"你\uFFFD\uFFFD",
                   TextEncoding::Undecodable},
        DecodeCase{"neither encoding", "a\xFF" "b", false, u"a\uFFFDb", TextEncoding::Undecodable},
        // A surrogate written in UTF-8 is no UTF-8; ED BF is GB18030, and a
        // lone BF ends it unfinished.
        DecodeCase{"utf8 of a surrogate", "\xED\xBF\xBF", false, u"\uFFFD\uFFFD\uFFFD", TextEncoding::Undecodable},
        // A line feed is no trail byte (an "a" would be: C4 61 is GBK).
        DecodeCase{"gbk lead without its trail", "\xC4\n" "a", false, u"\uFFFD\na", TextEncoding::Undecodable}),
    caseName);

// GB18030's four-byte characters, which GBK lacks.
class DecodeFourByteText : public testing::TestWithParam<DecodeCase> {
protected:
    void SetUp() override
    {
#ifdef _WIN32
        if (!IsValidCodePage(54936))
            GTEST_SKIP() << "this Windows (Wine 8) has no code page 54936, only GBK's 936";
#endif
    }
};

TEST_P(DecodeFourByteText, GivesTheTextInGb18030)
{
    expectDecoded(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Table, DecodeFourByteText,
    testing::Values(
        DecodeCase{"gb18030 four bytes", "\x94\x39\xFC\x36", false, u"😀", TextEncoding::Gb18030},
        DecodeCase{"gb18030 byte order mark dropped", std::string("\x84\x31\x95\x33") + "\xC4\xE3", false, u"你",
                   TextEncoding::Gb18030}),
    caseName);

TEST(WholeLength, TakesOffOnlyACharacterBegunAtTheEnd)
{
    EXPECT_EQ(wholeUtf8Length("abc"), 3);
    EXPECT_EQ(wholeUtf8Length("a\xE4\xBD"), 1);
    EXPECT_EQ(wholeUtf8Length("a\xE4\xBD\xA0"), 4);
    // A byte that begins nothing is left for the decoder to refuse.
    EXPECT_EQ(wholeUtf8Length("a\xFF"), 2);
    EXPECT_EQ(wholeUtf8Length("a\x80\x80\x80\x80"), 5);
    EXPECT_EQ(wholeGb18030Length("a\xC4\xE3\xBA"), 3);
    EXPECT_EQ(wholeGb18030Length("\x94\x39\xFC"), 0);
    EXPECT_EQ(wholeGb18030Length("\x94\x39\xFC\x36"), 4);
    // A trail byte that could be a lead is read as the trail it is.
    EXPECT_EQ(wholeGb18030Length("\xC4\xE3\xE3\xBA"), 4);
}

class ReadTextFile : public testing::Test {
protected:
    ScratchFolder scratch_;
};

TEST_F(ReadTextFile, ReadsAFileShorterThanTheLimitWhole)
{
    writeFile(scratch_ / "gbk.txt", kGbkGreeting);
    const FileResult<TextFileStart> read = readTextFile(scratch_ / "gbk.txt", kShownTextBytes);
    ASSERT_TRUE(read) << read.error().message();
    EXPECT_EQ(read->decoded.text, QStringLiteral("你好，世界"));
    EXPECT_EQ(read->decoded.encoding, TextEncoding::Gb18030);
    EXPECT_FALSE(read->cut);
}

TEST_F(ReadTextFile, SaysWhetherTheFileGoesOnPastTheLimit)
{
    writeFile(scratch_ / "ten.txt", "0123456789");
    for (const auto& [limit, cut, text] : {std::tuple{10u, false, "0123456789"}, std::tuple{11u, false, "0123456789"},
                                           std::tuple{9u, true, "012345678"}, std::tuple{0u, true, ""}}) {
        const FileResult<TextFileStart> read = readTextFile(scratch_ / "ten.txt", limit);
        ASSERT_TRUE(read) << read.error().message();
        EXPECT_EQ(read->cut, cut) << "limit " << limit;
        EXPECT_EQ(read->decoded.text, QString::fromLatin1(text)) << "limit " << limit;
    }
}

TEST_F(ReadTextFile, ALimitThroughAGbkCharacterLeavesTheRestGbk)
{
    // Cut after "你好，世" and one byte of "界".
    writeFile(scratch_ / "gbk.txt", kGbkGreeting);
    const FileResult<TextFileStart> read = readTextFile(scratch_ / "gbk.txt", 9);
    ASSERT_TRUE(read) << read.error().message();
    EXPECT_TRUE(read->cut);
    EXPECT_EQ(read->decoded.text, QStringLiteral("你好，世"));
    EXPECT_EQ(read->decoded.encoding, TextEncoding::Gb18030);
}

TEST_F(ReadTextFile, AnEmptyFileIsEmptyText)
{
    writeFile(scratch_ / "empty.txt", "");
    const FileResult<TextFileStart> read = readTextFile(scratch_ / "empty.txt", kShownTextBytes);
    ASSERT_TRUE(read) << read.error().message();
    EXPECT_TRUE(read->decoded.text.isEmpty());
    EXPECT_FALSE(read->cut);
}

TEST_F(ReadTextFile, SaysWhyAMissingFileOrAFolderIsNotRead)
{
    const FileResult<TextFileStart> missing = readTextFile(scratch_ / "missing.txt", kShownTextBytes);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code, std::errc::no_such_file_or_directory);
    std::filesystem::create_directory(scratch_ / "folder.txt");
    EXPECT_FALSE(readTextFile(scratch_ / "folder.txt", kShownTextBytes));
}

} // namespace
} // namespace vexilo
