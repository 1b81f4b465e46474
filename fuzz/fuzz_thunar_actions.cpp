// Vexilo's actions added to and taken out of any text offered as Thunar's
// actions file. Each edit leaves a file Thunar reads as a list of actions
// and every other byte as it was: adding twice adds once, taking out what
// was added gives the file as it was without them, and a file that had none
// comes back byte for byte (but for an empty <actions/>, which stays open
// once opened to hold them). A file either edit refuses, both refuse.

#include "fuzz_check.h"

#include "cli/thunar_actions.h"
#include "cli/xml_document.h"

#include <cstdint>
#include <string_view>

using namespace vexilo::swap;

namespace {

bool isActionsFile(std::string_view text)
{
    const XmlParse parsed = parseXml(text);
    return parsed.document && parsed.document->elements.front().name == "actions";
}

bool isEmptyElement(const XmlElement& element)
{
    return element.endTag == element.end;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view uca(reinterpret_cast<const char*>(data), size);
    const ActionsEdit without = withoutThunarActions(uca);
    const ActionsEdit with = withThunarActions(uca);
    VEXILO_FUZZ_CHECK(without.text.has_value() == with.text.has_value());
    VEXILO_FUZZ_CHECK(without.text.has_value() == isActionsFile(uca));
    if (!with.text) {
        VEXILO_FUZZ_CHECK(!with.error.empty() && !without.error.empty());
        return 0;
    }
    VEXILO_FUZZ_CHECK(isActionsFile(*with.text) && isActionsFile(*without.text));
    VEXILO_FUZZ_CHECK(withThunarActions(*with.text).text == with.text);
    VEXILO_FUZZ_CHECK(withoutThunarActions(*without.text).text == without.text);
    if (isEmptyElement(parseXml(*without.text).document->elements.front()))
        return 0;
    VEXILO_FUZZ_CHECK(withoutThunarActions(*with.text).text == without.text);
    if (*without.text == uca)
        VEXILO_FUZZ_CHECK(withoutThunarActions(*with.text).text == uca);
    return 0;
}
