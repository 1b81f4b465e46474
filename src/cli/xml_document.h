#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vexilo::swap {

// An element of a parsed document, located by byte offsets into its text so
// that an edit can cut or insert around it and leave every other byte alone.
struct XmlElement {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes; // values with references resolved
    std::size_t begin = 0;     // the '<' of its start tag
    std::size_t end = 0;       // just past the '>' of its end tag (or of its empty-element tag)
    std::size_t endTag = 0;    // the '<' of its end tag; == end for an empty-element tag
    int parent = -1;           // index into XmlDocument::elements; -1 for the root
    std::string text;          // its own character data (not its children's), references resolved
};

struct XmlDocument {
    std::vector<XmlElement> elements; // in document order: elements[0] is the root
};

struct XmlParse {
    std::optional<XmlDocument> document;
    std::string error; // when not well-formed: where ("line N: ") and what
};

// A strict reader of well-formed XML 1.0 in UTF-8, for small configuration
// files: one root element; comments, processing instructions and CDATA
// sections; the five predefined entities and character references; a
// document type declaration, whose internal subset is read over. An entity
// of the document's own, a byte order mark or any text that is not valid
// UTF-8 is refused, as are unbalanced or mismatched tags, repeated
// attributes and characters XML does not allow.
XmlParse parseXml(std::string_view text);

} // namespace vexilo::swap
