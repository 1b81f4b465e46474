#pragma once

// Windows names are UTF-16 that need not be valid: a lone surrogate is a
// legal character in a name. WTF-8 writes them as UTF-8 does, and a lone
// surrogate as its own three bytes, so every Windows name becomes bytes and
// goes back unchanged, and a valid name's bytes are plain UTF-8. The window
// keeps Windows names in this form from the folder read to the system call.

#include <string>
#include <string_view>

namespace vexilo {

std::string wtf8FromUtf16(std::u16string_view text);

// The UTF-16 the bytes stand for. Bytes no UTF-16 could have given (a stray
// continuation byte, a cut sequence, an over-long form) each become U+FFFD.
std::u16string utf16FromWtf8(std::string_view bytes);

} // namespace vexilo
