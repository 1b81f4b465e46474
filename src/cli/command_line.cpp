/*
 * Passes the program and each argument through quotedArgument, which does all the escaping, and
 * joins the results.
 */
#include "cli/command_line.h"

namespace vexilo::swap {

std::wstring quotedArgument(std::wstring_view argument)
{
    // An empty argument must come out as "", or it would vanish from the line.
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring_view::npos)
        return std::wstring(argument);
    std::wstring quoted = L"\"";
    // Held back until the next character decides: one before a quote becomes 1 * 2 + 1 = 3.
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are taken as they are unless a quote follows them.
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    // A single trailing backslash would otherwise escape the closing quote.
    quoted.append(backslashes * 2, L'\\');
    return quoted + L'"';
}

std::wstring commandLineOf(std::wstring_view program, const std::vector<std::wstring>& arguments)
{
    std::wstring line = quotedArgument(program);
    for (const std::wstring& argument : arguments)
        line += L' ' + quotedArgument(argument);
    return line;
}

} // namespace vexilo::swap
