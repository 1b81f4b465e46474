// The Windows command line vexilo-swap.exe writes to start vexilo.exe, read
// back by the documented rules of Microsoft's C runtime (and, under Wine, by
// CommandLineToArgvW itself), which must give every argument back whole.

#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#ifdef _WIN32
#include <memory>
#include <windows.h>
#include <shellapi.h>
#endif

namespace vexilo::swap {
namespace {

using Arguments = std::vector<std::wstring>;

// The arguments after the program's name, split as "Parsing C++ command-line
// arguments" (Microsoft's C runtime) says: space and tab part arguments
// outside quotes; a quote begins or ends a quoted part; 2n backslashes
// before a quote give n backslashes and the quote is a delimiter, 2n + 1
// give n and a literal quote; other backslashes are literal; a doubled quote
// inside quotes is one literal quote.
Arguments splitAsTheCRuntimeDoes(std::wstring_view line)
{
    Arguments arguments;
    std::size_t at = 0;
    while (true) {
        while (at < line.size() && (line[at] == L' ' || line[at] == L'\t'))
            ++at;
        if (at == line.size())
            return arguments;
        std::wstring argument;
        bool inQuotes = false;
        while (at < line.size() && (inQuotes || (line[at] != L' ' && line[at] != L'\t'))) {
            std::size_t backslashes = 0;
            while (at < line.size() && line[at] == L'\\') {
                ++backslashes;
                ++at;
            }
            if (at < line.size() && line[at] == L'"') {
                argument.append(backslashes / 2, L'\\');
                if (backslashes % 2 == 1) {
                    argument += L'"';
                } else if (inQuotes && at + 1 < line.size() && line[at + 1] == L'"') {
                    argument += L'"';
                    ++at;
                } else {
                    inQuotes = !inQuotes;
                }
                ++at;
            } else {
                argument.append(backslashes, L'\\');
                if (at < line.size() && backslashes == 0)
                    argument += line[at++];
            }
        }
        arguments.push_back(argument);
    }
}

// The reader itself against the examples Microsoft's page gives.
TEST(WindowsCommandLine, TheRuntimesRulesReadTheDocumentedExamples)
{
    const struct {
        std::wstring line;
        Arguments arguments;
    } examples[] = {
        {LR"("abc" d e)", {L"abc", L"d", L"e"}},
        {LR"(a\\\b d"e f"g h)", {LR"(a\\\b)", L"de fg", L"h"}},
        {LR"(a\\\"b c d)", {LR"(a\"b)", L"c", L"d"}},
        {LR"(a\\\\"b c" d e)", {LR"(a\\b c)", L"d", L"e"}},
        {LR"(a"b"" c d)", {LR"(ab" c d)"}},
    };
    for (const auto& example : examples)
        EXPECT_EQ(splitAsTheCRuntimeDoes(example.line), example.arguments);
}

// What a command line must carry whole: empty arguments, spaces, tabs,
// quotes, backslashes before a quote and at the end, a folder with spaces
// and a trailing backslash, Chinese, and a lone surrogate (a name Windows
// allows).
const Arguments kHardArguments{
    L"",
    L"plain",
    L"two words",
    L"tab\there",
    L"  leading and trailing  ",
    LR"(quote"inside)",
    LR"(")",
    LR"("quoted")",
    LR"(back\slash)",
    LR"(trailing\)",
    LR"(trailing\\)",
    LR"(C:\Program Files\Vexilo\)",
    LR"(\")",
    LR"(\\")",
    LR"(a\\\"b)",
    LR"(a\\\\"b c" d)",
    L"\u56fe\u7247 1.jpg",
    std::wstring{L'x', static_cast<wchar_t>(0xD800), L'.', L'j', L'p', L'g'},
};

TEST(WindowsCommandLine, EachArgumentComesBackWhole)
{
    for (const std::wstring& argument : kHardArguments) {
        const std::wstring line = commandLineOf(L"vexilo.exe", {argument});
        const std::wstring prefix = L"vexilo.exe ";
        ASSERT_EQ(line.substr(0, prefix.size()), prefix);
        EXPECT_EQ(splitAsTheCRuntimeDoes(line.substr(prefix.size())), Arguments{argument})
            << "argument of " << argument.size() << " characters";
    }
}

TEST(WindowsCommandLine, AllTogetherStayApart)
{
    const std::wstring line = commandLineOf(L"vexilo.exe", kHardArguments);
    EXPECT_EQ(splitAsTheCRuntimeDoes(line.substr(line.find(L' ') + 1)), kHardArguments);
}

TEST(WindowsCommandLine, PlainArgumentsAreNotQuoted)
{
    EXPECT_EQ(commandLineOf(LR"(C:\Vexilo\vexilo.exe)", {L"--swap-failures", L"E2", LR"(C:\a\b.jpg)"}),
              LR"(C:\Vexilo\vexilo.exe --swap-failures E2 C:\a\b.jpg)");
    EXPECT_EQ(quotedArgument(LR"(C:\Program Files\Vexilo\vexilo.exe)"), LR"("C:\Program Files\Vexilo\vexilo.exe")");
}

#ifdef _WIN32
struct LocalFreer {
    void operator()(wchar_t** arguments) const { ::LocalFree(arguments); }
};

// Windows' own reader, with the program's name first as a started program
// sees its command line.
TEST(WindowsCommandLine, WindowsReadsItBackWhole)
{
    const std::wstring program = LR"(C:\Program Files\Vexilo\vexilo.exe)";
    const std::wstring line = commandLineOf(program, kHardArguments);
    int count = 0;
    const std::unique_ptr<wchar_t*, LocalFreer> read(::CommandLineToArgvW(line.c_str(), &count));
    ASSERT_TRUE(read);
    ASSERT_EQ(count, static_cast<int>(kHardArguments.size()) + 1);
    EXPECT_EQ(std::wstring(read.get()[0]), program);
    for (int i = 1; i < count; ++i)
        EXPECT_EQ(std::wstring(read.get()[i]), kHardArguments[static_cast<std::size_t>(i - 1)]) << "argument " << i;
}
#endif

} // namespace
} // namespace vexilo::swap
