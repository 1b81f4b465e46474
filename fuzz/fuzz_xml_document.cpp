// Any text read as the XML of Thunar's actions file. Well-formed or not, it
// is read without fault; what is read locates every element by its bytes:
// its start tag and end tag where it says, inside its parent, in document
// order, each name where its tag names it. And it is held to Expat, a
// well-kept reader: what Expat reads whole, this reader reads (but for what
// it refuses of its own accord: a byte order mark, entities of the
// document's own); what this reader reads, Expat reads but for the prolog,
// whose XML declaration and document type this reader reads over, as
// Thunar's own reader does, and for names beyond ASCII, which Expat takes
// from XML's first edition.

#include "fuzz_check.h"

#include "cli/xml_document.h"

#include <expat.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>

using vexilo::swap::XmlElement;

namespace {

void checkElement(std::string_view text, const XmlElement& element)
{
    VEXILO_FUZZ_CHECK(element.begin < element.endTag && element.endTag <= element.end && element.end <= text.size());
    VEXILO_FUZZ_CHECK(text.substr(element.begin + 1).starts_with(element.name));
    VEXILO_FUZZ_CHECK(text[element.end - 1] == '>');
    if (element.endTag == element.end)
        VEXILO_FUZZ_CHECK(text.substr(element.end - 2, 2) == "/>");
    else
        VEXILO_FUZZ_CHECK(text.substr(element.endTag + 2).starts_with(element.name));
}

struct ExpatReading {
    std::string_view text;
    XML_Parser parser;
    bool refused = false; // for an entity this reader refuses
};

void refuse(void* data)
{
    auto* reading = static_cast<ExpatReading*>(data);
    reading->refused = true;
    XML_StopParser(reading->parser, XML_FALSE);
}

// A start tag's attribute values refer to XML's five entities at most.
bool onlyPredefinedEntities(std::string_view tag)
{
    for (std::size_t at = tag.find('&'); at != std::string_view::npos; at = tag.find('&', at + 1)) {
        const std::string_view reference = tag.substr(at + 1, tag.find(';', at) - at - 1);
        if (!reference.starts_with('#') && reference != "lt" && reference != "gt" && reference != "amp"
            && reference != "quot" && reference != "apos")
            return false;
    }
    return true;
}

// Where Expat stops reading `text` as UTF-8 with this reader's refusals;
// nothing when it reads it whole.
std::optional<std::size_t> whereExpatStops(std::string_view text)
{
    if (text.starts_with("\xEF\xBB\xBF"))
        return 0;
    ExpatReading reading{text, XML_ParserCreate("UTF-8")};
    XML_SetUserData(reading.parser, &reading);
    // Text to a handler of its own, so that the default handler, which
    // keeps Expat from expanding the document's own entities, gets them.
    XML_SetCharacterDataHandler(reading.parser, [](void*, const XML_Char*, int) {});
    XML_SetDefaultHandler(reading.parser, [](void* data, const XML_Char* piece, int length) {
        if (length > 0 && piece[0] == '&')
            refuse(data);
    });
    XML_SetSkippedEntityHandler(reading.parser, [](void* data, const XML_Char*, int) { refuse(data); });
    XML_SetStartElementHandler(reading.parser, [](void* data, const XML_Char*, const XML_Char**) {
        const auto* read = static_cast<ExpatReading*>(data);
        const auto at = static_cast<std::size_t>(XML_GetCurrentByteIndex(read->parser));
        const auto length = static_cast<std::size_t>(XML_GetCurrentByteCount(read->parser));
        if (!onlyPredefinedEntities(read->text.substr(at, length)))
            refuse(data);
    });
    const bool whole = XML_Parse(reading.parser, text.data(), static_cast<int>(text.size()), XML_TRUE) == XML_STATUS_OK
        && !reading.refused;
    const auto stop = static_cast<std::size_t>(std::max<XML_Index>(0, XML_GetCurrentByteIndex(reading.parser)));
    XML_ParserFree(reading.parser);
    return whole ? std::nullopt : std::optional(stop);
}

bool isAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const vexilo::swap::XmlParse parsed = vexilo::swap::parseXml(text);
    const std::optional<std::size_t> expatStops = whereExpatStops(text);
    if (!expatStops)
        VEXILO_FUZZ_CHECK(parsed.document.has_value());
    VEXILO_FUZZ_CHECK(parsed.document.has_value() == parsed.error.empty());
    if (!parsed.document) {
        VEXILO_FUZZ_CHECK(parsed.error.starts_with("line "));
        return 0;
    }
    const auto& elements = parsed.document->elements;
    VEXILO_FUZZ_CHECK(!elements.empty() && elements.front().parent == -1);
    if (expatStops && isAscii(text))
        VEXILO_FUZZ_CHECK(*expatStops < elements.front().begin);
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const XmlElement& element = elements[i];
        checkElement(text, element);
        if (i == 0)
            continue;
        VEXILO_FUZZ_CHECK(element.begin > elements[i - 1].begin);
        VEXILO_FUZZ_CHECK(element.parent >= 0 && static_cast<std::size_t>(element.parent) < i);
        const XmlElement& parent = elements[static_cast<std::size_t>(element.parent)];
        VEXILO_FUZZ_CHECK(parent.begin < element.begin && element.end <= parent.endTag);
    }
    return 0;
}
