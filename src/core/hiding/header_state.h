#pragma once

#include <span>

namespace vexilo {

// Whether a file's first bytes look like a picture as written (Plain), like a
// picture whose header was swapped in pairs (Hidden), or like neither.
enum class HeaderState { Plain, Hidden, Unknown };

// Judges the first bytes of a file (pass all of them up to kHeaderSize: a short
// file is swapped over its whole length, so the length matters). Knows the
// formats whose row in the table of formats (core/formats) says the padlock
// knows them.
HeaderState headerState(std::span<const unsigned char> firstBytes) noexcept;

} // namespace vexilo
