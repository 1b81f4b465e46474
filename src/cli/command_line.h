#pragma once

// A Windows command line from its arguments, written so that the C runtime
// of the program started, and CommandLineToArgvW, split it into exactly
// those arguments again. Plain C++, so it is tested on both systems.

#include <string>
#include <string_view>
#include <vector>

namespace vexilo::swap {

// One argument: as it is when it is not empty and has no space, tab or
// quote; otherwise in quotes, each quote in it escaped by a backslash and
// the backslashes before a quote, or before the closing one, doubled.
std::wstring quotedArgument(std::wstring_view argument);

// The program and its arguments, each quoted so, one space apart.
std::wstring commandLineOf(std::wstring_view program, const std::vector<std::wstring>& arguments);

} // namespace vexilo::swap
