#include "cli/xml_document.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace vexilo::swap {

namespace {

// Thrown from the checks and the parser and caught in parseXml. `at` is a byte offset into the
// whole text, and may equal its size when the input ends too soon.
struct NotWellFormed {
    std::size_t at;
    std::string what;
};

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The characters XML lets a name start with, and go on with.
bool isNameStart(std::uint32_t c)
{
    static constexpr std::pair<std::uint32_t, std::uint32_t> kBeyondAscii[] = {
        {0xC0, 0xD6}, {0xD8, 0xF6}, {0xF8, 0x2FF}, {0x370, 0x37D}, {0x37F, 0x1FFF}, {0x200C, 0x200D},
        {0x2070, 0x218F}, {0x2C00, 0x2FEF}, {0x3001, 0xD7FF}, {0xF900, 0xFDCF}, {0xFDF0, 0xFFFD}, {0x10000, 0xEFFFF}};
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
    return std::any_of(std::begin(kBeyondAscii), std::end(kBeyondAscii),
                       [c](const auto& range) { return c >= range.first && c <= range.second; });
}

bool isNameChar(std::uint32_t c)
{
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == 0xB7 || (c >= 0x300 && c <= 0x36F)
        || c == 0x203F || c == 0x2040;
}

// The character at `at` of text that is valid UTF-8 (checkCharacters), and
// how many bytes it takes.
std::pair<std::uint32_t, std::size_t> characterAt(std::string_view text, std::size_t at)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    std::uint32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k)
        c = (c << 6) | (static_cast<unsigned char>(text[at + k]) & 0x3F);
    return {c, length};
}

// The characters XML allows: tab, line feed, carriage return and everything
// from space on, less the surrogates and U+FFFE, U+FFFF.
bool isXmlChar(std::uint32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
        || (c >= 0x10000 && c <= 0x10FFFF);
}

// Expects a code point that isXmlChar has accepted, as reference() checks before calling;
// surrogates and values above 0x10FFFF are not tested for here.
void appendUtf8(std::string& out, std::uint32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // U+20AC, for example: 0x20AC >> 12 is 2, giving E2; the middle six bits are 2, giving 82;
        // the low six are 0x2C, giving AC.
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Every byte sequence is shortest-form UTF-8 of a character XML allows.
void checkCharacters(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 1;
        std::uint32_t c = lead;
        // The smallest code point that needs this sequence length. Anything below it was written
        // longer than necessary: E0 80 AF decodes to 0x2F, under 0x800, and is refused.
        std::uint32_t least = 0;
        if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4, c = lead & 0x07, least = 0x10000;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3, c = lead & 0x0F, least = 0x800;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2, c = lead & 0x1F, least = 0x80;
        } else if (lead >= 0x80) {
            // Reached by stray continuation bytes (80 to BF), by C0 and C1, which could only begin
            // overlong forms, and by F5 to FF, which lie beyond Unicode's range.
            throw NotWellFormed{i, "not UTF-8"};
        }
        // Must come before the loop below, which reads text[i + k] without a bounds check of its
        // own.
        if (i + length > text.size())
            throw NotWellFormed{i, "not UTF-8 (cut short)"};
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                throw NotWellFormed{i, "not UTF-8"};
            // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
            c = (c << 6) | (next & 0x3F);
        }
        if (c < least)
            throw NotWellFormed{i, "not UTF-8 (overlong)"};
        // Also catches what the lead-byte ranges let through: ED A0 80 decodes to the surrogate
        // 0xD800, and F4 90 80 80 to 0x110000.
        if (!isXmlChar(c))
            throw NotWellFormed{i, "a character XML does not allow"};
        i += length;
    }
}

class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    XmlDocument operator()()
    {
        checkCharacters(text_);
        // U+FEFF is a character isXmlChar accepts, so checkCharacters lets the mark pass and it
        // needs a test of its own.
        if (text_.starts_with("\xEF\xBB\xBF"))
            throw NotWellFormed{0, "a byte order mark before the document"};
        if (text_.starts_with("<?xml") && text_.size() > 5 && isSpace(text_[5]))
            processingInstruction();
        miscellany();
        // miscellany() stops at the first thing it can't take, so a second <!DOCTYPE or stray text
        // ends up here. A "</" passes this test and fails in startTag(), where a name is expected.
        if (!startsWith("<") || startsWith("<!") || startsWith("<?"))
            throw NotWellFormed{pos_, pos_ == text_.size() ? "no root element" : "text before the root element"};
        element(-1);
        miscellany();
        if (pos_ != text_.size())
            throw NotWellFormed{pos_, "more after the root element"};
        // document_ is a member, so without the explicit move the whole element list would be
        // copied.
        return std::move(document_);
    }

private:
    // Needs pos_ <= text_.size(), since substr throws beyond that. At the very end the rest is
    // empty and any non-empty piece simply doesn't match.
    bool startsWith(std::string_view piece) const { return text_.substr(pos_).starts_with(piece); }

    // On a mismatch pos_ stays put, so the error points at where the piece should have been;
    // `what` is the message, not the piece.
    void expect(std::string_view piece, std::string_view what)
    {
        if (!startsWith(piece))
            throw NotWellFormed{pos_, std::string(what)};
        pos_ += piece.size();
    }

    void skipSpace()
    {
        while (pos_ < text_.size() && isSpace(text_[pos_]))
            ++pos_;
    }

    // Whitespace, comments and processing instructions, outside the root.
    void miscellany()
    {
        for (;;) {
            skipSpace();
            if (startsWith("<!--"))
                comment();
            else if (startsWith("<?"))
                processingInstruction();
            else if (startsWith("<!DOCTYPE") && !seenDoctype_ && document_.elements.empty())
                doctype();
            else
                return;
        }
    }

    // A quoted literal at pos_, skipped whole: it may hold '>' or ']'.
    void skipLiteral()
    {
        // The closing quote must be of the same kind, so the other kind may appear inside: "it's"
        // is one literal.
        const char quote = text_[pos_];
        const std::size_t close = text_.find(quote, pos_ + 1);
        if (close == std::string_view::npos)
            throw NotWellFormed{pos_, "a quoted literal that is not closed"};
        pos_ = close + 1;
    }

    // <!DOCTYPE name ...>, with its internal subset of declarations, which
    // are read over: the document itself may still use only the predefined
    // entities, as a file manager's own reader allows.
    void doctype()
    {
        const std::size_t start = pos_;
        seenDoctype_ = true;
        pos_ += 9;
        if (pos_ >= text_.size() || !isSpace(text_[pos_]))
            throw NotWellFormed{pos_, "a space expected after <!DOCTYPE"};
        skipSpace();
        name();
        // `start` is passed on so that an unclosed declaration is reported at its beginning rather
        // than at the end of the text.
        skipToClose(start, "a document type declaration", true);
    }

    // Up to and past the '>' that closes the declaration begun at `start`,
    // over quoted literals (and the internal subset of a document type).
    void skipToClose(std::size_t start, std::string_view what, bool subsetAllowed)
    {
        for (;;) {
            if (pos_ >= text_.size())
                throw NotWellFormed{start, std::string(what) + " that is not closed"};
            const char c = text_[pos_];
            if (c == '>') {
                ++pos_;
                return;
            }
            // Quotes are tested before the brackets, so that a '<' or '[' within a literal is not
            // taken for markup.
            if (c == '"' || c == '\'')
                skipLiteral();
            else if (c == '[' && subsetAllowed)
                internalSubset();
            else if (c == '<' || c == '[')
                throw NotWellFormed{pos_, std::string("a '") + c + "' inside " + std::string(what)};
            else
                ++pos_;
        }
    }

    void internalSubset()
    {
        // Steps over the '['. The loop then takes whole constructs only, so a ']' within a
        // comment, processing instruction or quoted literal doesn't end the subset.
        const std::size_t start = pos_++;
        for (;;) {
            skipSpace();
            if (pos_ >= text_.size())
                throw NotWellFormed{start, "a document type's internal subset that is not closed"};
            if (text_[pos_] == ']') {
                ++pos_;
                return;
            }
            if (startsWith("<!--")) {
                comment();
            } else if (startsWith("<?")) {
                processingInstruction();
            } else if (startsWith("<!")) {
                markupDeclaration();
            } else if (text_[pos_] == '%') {
                const std::size_t semicolon = text_.find(';', pos_);
                if (semicolon == std::string_view::npos)
                    throw NotWellFormed{pos_, "a parameter entity reference that is not closed"};
                ++pos_;
                name();
                // The name has to run right up to the semicolon: "%a;" passes, while in "%a b;"
                // the name stops at the space and is refused.
                if (pos_ != semicolon)
                    throw NotWellFormed{pos_, "a parameter entity reference that is not closed"};
                ++pos_;
            } else {
                throw NotWellFormed{pos_, "text inside a document type's internal subset"};
            }
        }
    }

    // <!ELEMENT ...>, <!ATTLIST ...>, <!ENTITY ...> or <!NOTATION ...>.
    void markupDeclaration()
    {
        const std::size_t start = pos_;
        pos_ += 2;
        // The keyword must follow "<!" directly. A '[' there is no name start, so conditional
        // sections such as <![INCLUDE[ are refused by name().
        const std::string keyword = name();
        if (keyword != "ELEMENT" && keyword != "ATTLIST" && keyword != "ENTITY" && keyword != "NOTATION")
            throw NotWellFormed{start, "an unknown declaration <!" + keyword};
        skipToClose(start, "a declaration", false);
    }

    std::string name()
    {
        const std::size_t start = pos_;
        if (pos_ >= text_.size() || !isNameStart(characterAt(text_, pos_).first))
            throw NotWellFormed{pos_, "a name expected"};
        while (pos_ < text_.size()) {
            const auto [c, length] = characterAt(text_, pos_);
            if (!isNameChar(c))
                break;
            pos_ += length;
        }
        return std::string(text_.substr(start, pos_ - start));
    }

    void comment()
    {
        const std::size_t start = pos_;
        // Searching begins after the opening four characters, so the dashes of "<!--" can't double
        // as the closing ones: "<!-->" is not a complete comment.
        pos_ += 4;
        const std::size_t dashes = text_.find("--", pos_);
        if (dashes == std::string_view::npos)
            throw NotWellFormed{start, "a comment that is not closed"};
        // The first "--" has to be the end of the comment, which also refuses one that finishes in
        // "--->".
        if (!text_.substr(dashes).starts_with("-->"))
            throw NotWellFormed{dashes, "\"--\" inside a comment"};
        pos_ = dashes + 3;
    }

    void processingInstruction()
    {
        const std::size_t start = pos_;
        pos_ += 2;
        const std::string target = name();
        // Lowercased for the comparison only, so "XML" or "Xml" as a target later in the text is
        // refused like "xml".
        std::string lower = target;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
        if (lower == "xml" && start != 0)
            throw NotWellFormed{start, "an XML declaration that is not at the very start"};
        // The target may be followed at once by "?>", as in <?a?>; otherwise whitespace must
        // separate it from its data.
        if (!startsWith("?>") && (pos_ >= text_.size() || !isSpace(text_[pos_])))
            throw NotWellFormed{pos_, "a processing instruction's target not followed by a space"};
        const std::size_t close = text_.find("?>", pos_);
        if (close == std::string_view::npos)
            throw NotWellFormed{start, "a processing instruction that is not closed"};
        pos_ = close + 2;
    }

    // &name; or &#N; or &#xH; at pos_: what it stands for.
    void reference(std::string& out)
    {
        const std::size_t start = pos_;
        const std::size_t semicolon = text_.find(';', pos_);
        // Limits the distance from '&' to ';' to 12, leaving at most 11 characters between them. A
        // bare '&' is thus reported as such instead of being paired with a semicolon far away.
        if (semicolon == std::string_view::npos || semicolon - pos_ > 12)
            throw NotWellFormed{start, "an '&' that starts no reference"};
        const std::string_view body = text_.substr(pos_ + 1, semicolon - pos_ - 1);
        pos_ = semicolon + 1;
        static constexpr std::pair<std::string_view, char> kNamed[] = {
            {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
        for (const auto& [entity, c] : kNamed)
            if (body == entity) {
                out += c;
                return;
            }
        if (!body.starts_with('#'))
            throw NotWellFormed{start, "an unknown entity &" + std::string(body) + ";"};
        // Only a lowercase x marks hexadecimal. "&#X41;" is read as decimal and fails at the X.
        const bool hex = body.size() > 1 && body[1] == 'x';
        const std::string_view digits = body.substr(hex ? 2 : 1);
        std::uint32_t c = 0;
        for (const char d : digits) {
            int value = -1;
            if (d >= '0' && d <= '9')
                value = d - '0';
            else if (hex && d >= 'a' && d <= 'f')
                value = d - 'a' + 10;
            else if (hex && d >= 'A' && d <= 'F')
                value = d - 'A' + 10;
            if (value < 0)
                throw NotWellFormed{start, "a character reference that is not a number"};
            // For "&#x41;" the digits are "41": c becomes 4, then 4 * 16 + 1 = 65, the letter A.
            c = c * (hex ? 16 : 10) + static_cast<std::uint32_t>(value);
            // Stopping here keeps c from wrapping round to an acceptable value: it is at most
            // 0x10FFFF before each step, so one more digit still fits in 32 bits. The check after
            // the loop then refuses it.
            if (c > 0x10FFFF)
                break;
        }
        if (digits.empty() || !isXmlChar(c))
            throw NotWellFormed{start, "a character reference to a character XML does not allow"};
        appendUtf8(out, c);
    }

    std::string attributeValue()
    {
        if (pos_ >= text_.size() || (text_[pos_] != '"' && text_[pos_] != '\''))
            throw NotWellFormed{pos_, "an attribute value not in quotes"};
        const char quote = text_[pos_++];
        std::string value;
        for (;;) {
            if (pos_ >= text_.size())
                throw NotWellFormed{pos_, "an attribute value that is not closed"};
            const char c = text_[pos_];
            if (c == quote) {
                ++pos_;
                return value;
            }
            // Only a literal '<' is refused; "&lt;" goes through reference() and puts a '<' in the
            // value.
            if (c == '<')
                throw NotWellFormed{pos_, "a '<' inside an attribute value"};
            if (c == '&') {
                reference(value);
            } else {
                value += c;
                ++pos_;
            }
        }
    }

    // The start tag at pos_; true when it is an empty-element tag.
    bool startTag(XmlElement& element)
    {
        ++pos_;
        element.name = name();
        for (;;) {
            // Remembered to tell whether whitespace came before the next attribute. In a="1"b="2"
            // none did, so the tag is refused at b.
            const std::size_t beforeSpace = pos_;
            skipSpace();
            if (startsWith("/>")) {
                pos_ += 2;
                return true;
            }
            if (startsWith(">")) {
                ++pos_;
                return false;
            }
            if (pos_ == beforeSpace)
                throw NotWellFormed{pos_, "a start tag of <" + element.name + "> that is not closed"};
            const std::size_t at = pos_;
            std::string attribute = name();
            skipSpace();
            expect("=", "an attribute without '='");
            skipSpace();
            std::string value = attributeValue();
            // Compares with the attributes already stored, and so must run before the new one is
            // added. Names are case-sensitive.
            for (const auto& [seen, _] : element.attributes)
                if (seen == attribute)
                    throw NotWellFormed{at, "the attribute " + attribute + " twice"};
            element.attributes.emplace_back(std::move(attribute), std::move(value));
        }
    }

    // Calls itself through content() for each nested element. For <a>x<b/>y</a>, a gets begin 0,
    // endTag 9, end 13 and text "xy"; b gets parent 0, begin 4, and 8 for both end and endTag.
    void element(int parent)
    {
        // An index rather than a reference, because children append to the same vector and may
        // reallocate it. For the same reason the element is built in a local and stored when
        // complete.
        const int index = static_cast<int>(document_.elements.size());
        XmlElement element;
        element.begin = pos_;
        element.parent = parent;
        // Pushed before any child is read, so a parent's index is lower than its children's and
        // the root is at 0.
        document_.elements.push_back(element); // its place in document order; filled in below
        if (startTag(element)) {
            element.end = element.endTag = pos_;
            document_.elements[static_cast<std::size_t>(index)] = std::move(element);
            return;
        }
        document_.elements[static_cast<std::size_t>(index)] = element; // named, for an error inside
        content(index, element.text);
        element.endTag = pos_;
        // content() returns only when it stands at "</", so these two characters are known to be
        // there.
        pos_ += 2;
        if (name() != element.name)
            throw NotWellFormed{element.endTag, "the end tag does not match <" + element.name + ">"};
        skipSpace();
        expect(">", "an end tag that is not closed");
        element.end = pos_;
        document_.elements[static_cast<std::size_t>(index)] = std::move(element);
    }

    // What lies between a start tag and its end tag, up to the "</".
    void content(int index, std::string& text)
    {
        for (;;) {
            if (pos_ >= text_.size())
                throw NotWellFormed{document_.elements[static_cast<std::size_t>(index)].begin,
                                    "<" + document_.elements[static_cast<std::size_t>(index)].name + "> is not closed"};
            const char c = text_[pos_];
            if (startsWith("</")) {
                return;
            } else if (startsWith("<!--")) {
                comment();
            } else if (startsWith("<![CDATA[")) {
                const std::size_t close = text_.find("]]>", pos_ + 9);
                if (close == std::string_view::npos)
                    throw NotWellFormed{pos_, "a CDATA section that is not closed"};
                // Copied as it stands, with no references resolved, and joined to the text around
                // it: a<![CDATA[<b>&amp;]]>c gives "a<b>&amp;c".
                text.append(text_.substr(pos_ + 9, close - pos_ - 9));
                pos_ = close + 3;
            } else if (startsWith("<?")) {
                processingInstruction();
            } else if (startsWith("<!")) {
                throw NotWellFormed{pos_, "markup that is not allowed here"};
            } else if (c == '<') {
                // The child collects its text in its own string, so only this element's direct
                // character data ends up in `text`.
                element(index);
            } else if (c == '&') {
                reference(text);
            } else if (startsWith("]]>")) {
                throw NotWellFormed{pos_, "\"]]>\" in text"};
            } else {
                text += c;
                ++pos_;
            }
        }
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    bool seenDoctype_ = false;
    XmlDocument document_;
};

std::size_t lineOf(std::string_view text, std::size_t at)
{
    const std::string_view before = text.substr(0, at);
    return 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
}

} // namespace

// The view is needed only during the call, since names, values and text are copied, but the
// offsets in the result make sense only against this same text. Exceptions other than
// NotWellFormed, such as running out of memory, pass through to the caller.
XmlParse parseXml(std::string_view text)
{
    try {
        return {Parser(text)(), {}};
    } catch (const NotWellFormed& e) {
        return {std::nullopt, "line " + std::to_string(lineOf(text, e.at)) + ": " + e.what};
    }
}

} // namespace vexilo::swap
