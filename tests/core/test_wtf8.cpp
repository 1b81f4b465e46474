// The byte form of Windows names: every UTF-16 name, valid or not, goes to
// bytes and back unchanged; valid names are plain UTF-8.

#include "core/fs/wtf8.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace vexilo {
namespace {

// One name in both forms. The first test converts a row both ways; the last converts only `bytes`
// to `text`, because malformed bytes do not survive a round trip.
struct Wtf8Case {
    const char* what;
    std::u16string text;
    std::string bytes;
};

TEST(Wtf8, WritesEachKindOfCharacter)
{
    const std::vector<Wtf8Case> cases{
        {"empty", u"", ""},
        {"ASCII with separators", u"C:/a\\b.jpg", "C:/a\\b.jpg"},
        {"two-byte", u"\u00E9", "\xC3\xA9"},
        {"Chinese", u"\u56FE\u7247", "\xE5\x9B\xBE\xE7\x89\x87"},
        {"a pair: one four-byte character", u"\U0001F600", "\xF0\x9F\x98\x80"},
        {"lone high surrogate", std::u16string{u'a', char16_t(0xD800), u'b'}, "a\xED\xA0\x80" "b"},
        {"lone low surrogate", std::u16string{char16_t(0xDFFF)}, "\xED\xBF\xBF"},
        {"low before high is two lone ones", std::u16string{char16_t(0xDC00), char16_t(0xD800)},
         "\xED\xB0\x80\xED\xA0\x80"},
        {"high at the end", std::u16string{u'x', char16_t(0xDBFF)}, "x\xED\xAF\xBF"},
    };
    for (const Wtf8Case& c : cases) {
        EXPECT_EQ(wtf8FromUtf16(c.text), c.bytes) << c.what;
        EXPECT_EQ(utf16FromWtf8(c.bytes), c.text) << c.what;
    }
}

TEST(Wtf8, EveryRandomName_GoesToBytesAndBackUnchanged)
{
    // The fixed seed gives the same names on every run, so the round number in a failure message
    // is enough to find the name again.
    std::mt19937 random(7);
    // Surrogates and the edges of each length class weighted up, since they
    // are where a codec goes wrong.
    const std::vector<char16_t> edges{0x00, 0x7F, 0x80, 0x7FF, 0x800, 0xD7FF, 0xD800, 0xDBFF,
                                      0xDC00, 0xDFFF, 0xE000, 0xFFFD, 0xFFFF};
    for (int round = 0; round < 5000; ++round) {
        // Lengths run from 0 to 11, so empty names are tried too.
        std::u16string name(random() % 12, u'\0');
        for (char16_t& unit : name)
            unit = random() % 3 == 0 ? edges[random() % edges.size()] : static_cast<char16_t>(random() % 0x10000);
        ASSERT_EQ(utf16FromWtf8(wtf8FromUtf16(name)), name) << "round " << round;
    }
}

TEST(Wtf8, BytesNoNameGives_BecomeReplacementCharacters)
{
    const std::vector<Wtf8Case> cases{
        {"stray continuation byte", u"a\uFFFDb", "a\x80" "b"},
        {"cut sequence at the end", u"\uFFFD\uFFFD", "\xE5\x9B"},
        {"over-long slash", u"\uFFFD\uFFFD", "\xC0\xAF"},
        {"beyond U+10FFFF", u"\uFFFD\uFFFD\uFFFD\uFFFD", "\xF4\x90\x80\x80"},
        {"GBK bytes of 国", u"\uFFFD\uFFFD", "\xB9\xFA"},
        {"a pair written apart, which would name the file of its four-byte form",
         std::u16string{char16_t(0xD800), u'\uFFFD', u'\uFFFD', u'\uFFFD'}, "\xED\xA0\x80\xED\xBF\xBF"},
    };
    for (const Wtf8Case& c : cases)
        EXPECT_EQ(utf16FromWtf8(c.bytes), c.text) << c.what;
}

} // namespace
} // namespace vexilo
