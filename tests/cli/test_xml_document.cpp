// The well-formedness check vexilo-swap reads Thunar's actions file with.

#include "cli/xml_document.h"

#include <gtest/gtest.h>

#include <string>

namespace vexilo::swap {
namespace {

// Tests the parser from both sides: a table of malformed texts, each with a piece of the error it
// must give, and well-formed documents whose elements are examined. A parse yields either a
// document or an error. The elements form a flat list in the order of their opening tags, linked
// by parent index and carrying byte offsets into the source, which lets a caller cut or keep exact
// stretches of the original text.
struct Malformed {
    const char* text;
    const char* error; // a piece of the reason given
};

// GoogleTest finds this through the namespace of Malformed, so the two must stay together. Without
// it, a failing row would be printed as the raw bytes of two pointers.
void PrintTo(const Malformed& malformed, std::ostream* out) { *out << '"' << malformed.text << '"'; }

class XmlMalformed : public ::testing::TestWithParam<Malformed> {};

TEST_P(XmlMalformed, IsRefusedWithTheReason)
{
    // The text is a C string, so it ends at the first NUL, and a row cannot test a NUL byte inside
    // a document.
    const XmlParse parsed = parseXml(GetParam().text);
    ASSERT_FALSE(parsed.document) << GetParam().text;
    // Just a piece has to match, so the wording around it and the position can change without
    // touching the table.
    EXPECT_NE(parsed.error.find(GetParam().error), std::string::npos) << parsed.error;
}

INSTANTIATE_TEST_SUITE_P(Table, XmlMalformed, ::testing::Values(
    Malformed{"", "no root element"},
    Malformed{"  \n", "no root element"},
    Malformed{"text<a/>", "text before the root element"},
    Malformed{"<a/><b/>", "more after the root element"},
    Malformed{"<a/>text", "more after the root element"},
    Malformed{"<a>", "<a> is not closed"},
    Malformed{"<a><b></a>", "does not match <b>"},
    Malformed{"<a><b></a></b>", "does not match <b>"},
    Malformed{"<a></a >x", "more after the root element"},
    Malformed{"<a", "not closed"},
    Malformed{"<1a/>", "a name expected"},
    Malformed{"<\xC3\x97/>", "a name expected"},             // ×, no letter
    Malformed{"<a\xC2\x8D" "b/>", "<a> that is not closed"}, // a control character
    Malformed{"<a b\xE2\x80\x80" "c='1'/>", "without '='"}, // a space of its own
    Malformed{"<a x='1' x='2'/>", "the attribute x twice"},
    Malformed{"<a x=1/>", "not in quotes"},
    Malformed{"<a x='1'y='2'/>", "not closed"},
    Malformed{"<a x='<'/>", "'<' inside an attribute value"},
    Malformed{"<a x='1/>", "not closed"},
    Malformed{"<a>&foo;</a>", "unknown entity &foo;"},
    Malformed{"<a>fish & chips</a>", "starts no reference"},
    Malformed{"<a>&#0;</a>", "character XML does not allow"},
    Malformed{"<a>&#xD800;</a>", "character XML does not allow"},
    Malformed{"<a>&#x110000;</a>", "character XML does not allow"},
    Malformed{"<a>&#12a;</a>", "not a number"},
    Malformed{"<a>]]></a>", "\"]]>\" in text"},
    Malformed{"<a><!-- x -- y --></a>", "\"--\" inside a comment"},
    Malformed{"<a><!-- x </a>", "comment that is not closed"},
    Malformed{"<a><![CDATA[x</a>", "CDATA section that is not closed"},
    Malformed{"<a><!ELEMENT a ANY></a>", "not allowed here"},
    Malformed{" <?xml version='1.0'?><a/>", "not at the very start"},
    Malformed{"<a><?xml version='1.0'?></a>", "not at the very start"},
    Malformed{"<a><?pi x</a>", "processing instruction that is not closed"},
    Malformed{"<a><?pi</a>", "target not followed by a space"},
    Malformed{"\xEF\xBB\xBF<a/>", "byte order mark"},
    Malformed{"<a>\xC3</a>", "not UTF-8"},
    Malformed{"<a>\xC0\xAF</a>", "not UTF-8"},
    Malformed{"<a>\xE0\x80\xAF</a>", "overlong"},
    Malformed{"<a>\xED\xA0\x80</a>", "character XML does not allow"},
    Malformed{"<a>\xFF</a>", "not UTF-8"},
    Malformed{"<a>\x01</a>", "character XML does not allow"},
    Malformed{"<!DOCTYPE a [<!FOO a>]><a/>", "unknown declaration"},
    Malformed{"<!DOCTYPE a [<!ELEMENT a ANY>", "not closed"},
    Malformed{"<!DOCTYPE a [ text ]><a/>", "text inside"},
    Malformed{"<!DOCTYPE a <b>><a/>", "a '<' inside a document type declaration"},
    Malformed{"<!DOCTYPE a [<!ELEMENT a <b>>]><a/>", "a '<' inside a declaration"},
    Malformed{"<!DOCTYPE a><!DOCTYPE a><a/>", "text before the root element"},
    Malformed{"<a/><!DOCTYPE a>", "more after the root element"},
    Malformed{"<a>\n\n</b>", "line 3:"}));

TEST(XmlDocument, FindsElementsByOffsetWithTheirTextAndAttributes)
{
    const std::string text = "<?xml version=\"1.0\"?>\n<!-- c -->\n<r k=\"a&amp;b\">x<e l='&#x4E2D;'>t&lt;<![CDATA[<]]></e><f/>y</r>\n";
    const XmlParse parsed = parseXml(text);
    ASSERT_TRUE(parsed.document) << parsed.error;
    const auto& elements = parsed.document->elements;
    // Asserted because the elements are indexed below. The comment and the XML declaration add no
    // entries.
    ASSERT_EQ(elements.size(), 3u);
    EXPECT_EQ(elements[0].name, "r");
    EXPECT_EQ(elements[0].parent, -1);
    // An element's text is its own pieces joined, without that of its children: x before the first
    // child and y after the last.
    EXPECT_EQ(elements[0].text, "xy");
    ASSERT_EQ(elements[0].attributes.size(), 1u);
    EXPECT_EQ(elements[0].attributes[0], (std::pair<std::string, std::string>{"k", "a&b"}));
    // begin is the offset of the opening bracket and end is one past the closing one, so their
    // difference is the length. The slice is source text, with references still undecoded, unlike
    // the attribute value above.
    EXPECT_EQ(text.substr(elements[0].begin, elements[0].end - elements[0].begin),
              "<r k=\"a&amp;b\">x<e l='&#x4E2D;'>t&lt;<![CDATA[<]]></e><f/>y</r>");
    EXPECT_EQ(text.substr(elements[0].endTag, 4), "</r>");
    EXPECT_EQ(elements[1].name, "e");
    EXPECT_EQ(elements[1].parent, 0);
    // Three pieces join here: the plain t, the decoded reference and the content of the CDATA
    // section, which is taken literally.
    EXPECT_EQ(elements[1].text, "t<<");
    EXPECT_EQ(elements[1].attributes[0].second, "中");
    EXPECT_EQ(text.substr(elements[1].begin, elements[1].end - elements[1].begin),
              "<e l='&#x4E2D;'>t&lt;<![CDATA[<]]></e>");
    EXPECT_EQ(elements[2].name, "f");
    EXPECT_EQ(text.substr(elements[2].begin, elements[2].end - elements[2].begin), "<f/>");
    // A self-closing element has no closing tag, so endTag equals end. A caller can use this to
    // tell it from one with separate tags.
    EXPECT_EQ(elements[2].endTag, elements[2].end);
}

TEST(XmlDocument, NamesAreOfLettersOfEveryScript)
{
    const std::string text = "<图片 名\xC2\xB7字='猫' \xC3\xA9t\xC3\xA9=\"\"><\xF0\xA0\x80\x80/></图片>";
    const XmlParse parsed = parseXml(text);
    ASSERT_TRUE(parsed.document) << parsed.error;
    ASSERT_EQ(parsed.document->elements.size(), 2u);
    EXPECT_EQ(parsed.document->elements[0].name, "图片");
    EXPECT_EQ(parsed.document->elements[0].attributes[0].first, "名\xC2\xB7字");
    EXPECT_EQ(parsed.document->elements[0].attributes[1].first, "\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(parsed.document->elements[1].name, "\xF0\xA0\x80\x80");
}

// Thunar's own default file starts with a document type declaration.
TEST(XmlDocument, ReadsOverADocumentTypeWithItsDeclarations)
{
    // The comment and the quoted entity value both contain ] and >. A scan that stopped at the
    // first of these would end the declaration too early and take the rest for text before the
    // root.
    const std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<!DOCTYPE actions [\n"
                             "  <!ELEMENT actions (action)+>\n"
                             "  <!-- a comment ] > -->\n"
                             "  <!ATTLIST name xml:lang CDATA #IMPLIED>\n"
                             "  <!ENTITY e \"a > b ] c\">\n"
                             "]>\n"
                             "<actions><action/></actions>";
    const XmlParse parsed = parseXml(text);
    ASSERT_TRUE(parsed.document) << parsed.error;
    // Just the root and its child count; the names declared in the document type are not elements.
    EXPECT_EQ(parsed.document->elements.size(), 2u);
    EXPECT_EQ(parsed.document->elements[0].name, "actions");
}

} // namespace
} // namespace vexilo::swap
