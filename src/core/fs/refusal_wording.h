#pragma once

#include "core/fs/file_error.h"

#include <string>
#include <string_view>

namespace vexilo {

// How each FileRefusal is said: in English for vexilo-swap, in Chinese
// (UTF-8) for the window. The one place either wording is written.
struct RefusalWording {
    FileRefusal refusal;
    std::string_view english;
    std::string_view chinese;
    // For a refusal that carries a cause (FileError::cause): the whole
    // reason, "{}" standing for the cause's own words. Empty when the
    // refusal never has one.
    std::string_view englishWithCause = {};
    std::string_view chineseWithCause = {};
};

// The wording of a refusal; never null for a FileRefusal value.
const RefusalWording* refusalWording(FileRefusal refusal) noexcept;

// `pattern` with its "{}" replaced by `cause`.
std::string withCause(std::string_view pattern, std::string_view cause);

} // namespace vexilo
