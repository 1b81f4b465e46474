// Any text read as the XML of Thunar's actions file. Well-formed or not, it
// is read without fault; what is read locates every element by its bytes:
// its start tag and end tag where it says, inside its parent, in document
// order, each name where its tag names it.

#include "fuzz_check.h"

#include "cli/xml_document.h"

#include <cstdint>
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const vexilo::swap::XmlParse parsed = vexilo::swap::parseXml(text);
    VEXILO_FUZZ_CHECK(parsed.document.has_value() == parsed.error.empty());
    if (!parsed.document) {
        VEXILO_FUZZ_CHECK(parsed.error.starts_with("line "));
        return 0;
    }
    const auto& elements = parsed.document->elements;
    VEXILO_FUZZ_CHECK(!elements.empty() && elements.front().parent == -1);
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
