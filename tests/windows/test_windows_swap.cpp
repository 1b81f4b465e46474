// vexilo-swap.exe run as a program under Windows: wide arguments, binary
// standard output, UTF-8 messages, exit codes, and the Windows cases of its
// walk and its refusals.

#include "windows/windows_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>

#include <windows.h>

namespace vexilo {
namespace {

using namespace wintest;

RunResult swap(const std::vector<std::wstring>& args)
{
    return run(programFolder() + L"\\vexilo-swap.exe", args);
}

std::string error(const std::wstring& path, std::string_view reason)
{
    return "vexilo-swap: " + utf8(path) + ": " + std::string(reason) + "\n";
}

TEST(SwapExe, VersionHelpAndUsage)
{
    const RunResult version = swap({L"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "vexilo-swap " VEXILO_EXPECTED_VERSION "\n");
    const RunResult help = swap({L"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("con.jpg"), std::string::npos);
    const RunResult wrong = swap({L"--bogus"});
    EXPECT_EQ(wrong.exitCode, 2);
    EXPECT_EQ(wrong.err, "vexilo-swap: unrecognised option '--bogus'\nTry 'vexilo-swap --help' for more information.\n");
}

TEST(SwapExe, WideNamesAreTakenWholeAndPrintedAsUtf8)
{
    TempFolder dir;
    const std::wstring name = dir / L"\u56fe\u7247-\u0434\u043e\u043c-\U0001F600.png";
    const std::wstring reserved = dir / L"con.jpg";
    writeBytes(name, pngBytes());
    writeBytes(reserved, swappedHeader(pngBytes()));
    const RunResult r = swap({L"-v", name, reserved});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "hidden: " + utf8(name) + "\nunhidden: " + utf8(reserved) + "\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(readBytes(name), swappedHeader(pngBytes()));
    EXPECT_EQ(readBytes(reserved), pngBytes());
}

// A lone surrogate is a legal character in a Windows name, which Explorer
// passes as it is: the name reaches the file whole, and is printed in WTF-8
// (its three bytes ED A0 80, not a replacement character). Wine keeps its
// files under UTF-8 names on Linux, which have no lone surrogate, so there
// no such file can be made and the name is seen whole in the reason it is
// not found.
TEST(SwapExe, ANameWithALoneSurrogateIsTakenWhole)
{
    TempFolder dir;
    const std::wstring name = dir / std::wstring{L'a', static_cast<wchar_t>(0xD800), L'.', L'p', L'n', L'g'};
    const std::string printed = utf8(dir / L"a") + "\xED\xA0\x80.png";
    const HANDLE made = ::CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (made == INVALID_HANDLE_VALUE) {
        const RunResult r = swap({L"--hide", name});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, "vexilo-swap: " + printed + ": No such file or directory\n");
        std::cout << "Wine makes no file with a lone surrogate in its name: its name was seen whole\n";
        return;
    }
    ::CloseHandle(made);
    writeBytes(name, pngBytes());
    const RunResult hidden = swap({L"-v", L"--hide", name});
    EXPECT_EQ(hidden.exitCode, 0) << hidden.err;
    EXPECT_EQ(hidden.out, "hidden: " + printed + "\n");
    EXPECT_EQ(readBytes(name), swappedHeader(pngBytes()));
    const RunResult shown = swap({L"--unhide", name});
    EXPECT_EQ(shown.exitCode, 0) << shown.err;
    EXPECT_EQ(readBytes(name), pngBytes());
}

TEST(SwapExe, CatWritesTheBytesUnchanged)
{
    TempFolder dir;
    // Line ends, a Ctrl-Z and a zero byte: what a text-mode stream would change.
    Bytes picture = pngBytes() + std::string("\r\n\n\x1a\0\r", 6) + "end";
    const std::wstring file = dir / L"nul";
    writeBytes(file, swappedHeader(picture));
    const RunResult r = swap({L"--cat", file});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, picture);
    EXPECT_EQ(readBytes(file), swappedHeader(picture));
}

TEST(SwapExe, StatusAndAPartialRunGoOnPastFailures)
{
    TempFolder dir;
    writeBytes(dir / L"a.png", pngBytes());
    writeBytes(dir / L"c.png", swappedHeader(pngBytes()));
    const RunResult status = swap({L"--status", dir / L"a.png", dir / L"missing.png", dir / L"c.png"});
    EXPECT_EQ(status.exitCode, 1);
    EXPECT_EQ(status.out, "plain     " + utf8(dir / L"a.png") + "\nscrambled " + utf8(dir / L"c.png") + "\n");
    EXPECT_EQ(status.err, error(dir / L"missing.png", "No such file or directory"));

    const RunResult both = swap({dir / L"a.png", dir / L"missing.png", dir / L"c.png"});
    EXPECT_EQ(both.exitCode, 1);
    EXPECT_EQ(readBytes(dir / L"a.png"), swappedHeader(pngBytes()));
    EXPECT_EQ(readBytes(dir / L"c.png"), pngBytes());
}

TEST(SwapExe, ReadOnlyAndHeldFilesAreNamedWithTheirReasons)
{
    TempFolder dir;
    const std::wstring readOnly = dir / L"read-only.png", held = dir / L"held.png", free = dir / L"free.png";
    for (const std::wstring& file : {readOnly, held, free})
        writeBytes(file, pngBytes());
    setReadOnly(readOnly, true);
    const HeldFile holder(held);
    ASSERT_TRUE(holder.held());

    const RunResult r = swap({L"--hide", readOnly, held, free});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, error(readOnly, "is read-only (its read-only attribute is set)")
                         + error(held, "is in use by another program"));
    EXPECT_EQ(readBytes(readOnly), pngBytes());
    EXPECT_EQ(readBytes(held), pngBytes());
    EXPECT_EQ(readBytes(free), swappedHeader(pngBytes()));

    const RunResult dryRun = swap({L"-n", readOnly});
    EXPECT_EQ(dryRun.exitCode, 1);
    EXPECT_EQ(dryRun.err, error(readOnly, "cannot be written: is read-only (its read-only attribute is set)"));
    setReadOnly(readOnly, false);
}

TEST(SwapExe, LongPathsAndReservedNamesUnderAWalk)
{
    TempFolder dir;
    const std::wstring folder = makeDeepFolder(dir.path(), 5, 70, L'k');
    const std::wstring deep = folder + L"\\aux.png", reserved = dir / L"con.jpg";
    writeBytes(deep, pngBytes());
    writeBytes(reserved, pngBytes());
    ASSERT_GT(deep.size(), 360u);
    const RunResult r = swap({L"-r", L"-v", dir.path()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "hidden: " + utf8(reserved) + "\nhidden: " + utf8(deep) + "\n");
    EXPECT_EQ(readBytes(deep), swappedHeader(pngBytes()));
    EXPECT_EQ(readBytes(reserved), swappedHeader(pngBytes()));
}

// A link to a folder met inside a walk is not followed out of the tree.
TEST(SwapExe, AWalkDoesNotFollowALinkToAFolder)
{
    TempFolder dir;
    makeFolder(dir / L"tree");
    makeFolder(dir / L"elsewhere");
    writeBytes(dir / L"tree\\a.png", pngBytes());
    writeBytes(dir / L"elsewhere\\b.png", pngBytes());
    // Wine 8 says it made the link and makes none.
    const std::wstring link = longName(dir / L"tree\\link");
    ::CreateSymbolicLinkW(link.c_str(), longName(dir / L"elsewhere").c_str(),
                          SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
    const DWORD attributes = ::GetFileAttributesW(link.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        GTEST_SKIP() << "this system makes no links to folders";
    const RunResult r = swap({L"-r", L"-v", dir / L"tree"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "hidden: " + utf8(dir / L"tree\\a.png") + "\n");
    EXPECT_EQ(readBytes(dir / L"elsewhere\\b.png"), pngBytes());
    // Named, it is followed.
    const RunResult named = swap({L"-r", dir / L"tree\\link"});
    EXPECT_EQ(named.exitCode, 0) << named.err;
    EXPECT_EQ(readBytes(dir / L"elsewhere\\b.png"), swappedHeader(pngBytes()));
}

// A folder inside the tree that is the tree itself, which the system does
// not show as a link: the walk goes round it once. Wine 8 makes no
// junctions; scripts/windows.sh makes this loop with a Unix link, which Wine
// shows as a plain folder, so that only the walk's own guard stops it.
TEST(SwapExe, AFolderLoopNotShownAsALinkIsWalkedOnce)
{
    const char* prepared = std::getenv("VEXILO_TEST_LOOP_FOLDER");
    if (!prepared || !*prepared)
        GTEST_SKIP() << "no loop was prepared (VEXILO_TEST_LOOP_FOLDER)";
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, prepared, -1, nullptr, 0);
    std::wstring top(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, prepared, -1, top.data(), n);
    top.resize(static_cast<std::size_t>(n - 1));
    writeBytes(top + L"\\a.png", pngBytes());
    const RunResult r = swap({L"-r", L"-v", top});
    ::DeleteFileW(longName(top + L"\\a.png").c_str());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "hidden: " + utf8(top + L"\\a.png") + "\n");
    EXPECT_EQ(r.err, "");
}

} // namespace
} // namespace vexilo
