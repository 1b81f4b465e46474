// vexilo-swap.exe: the Windows side of main.cpp.

#include "cli/command_line.h"
#include "cli/swap_cli.h"
#include "core/fs/wtf8.h"

#include <cstdio>
#include <iostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace {

// Arguments, paths and messages are WTF-8 here, as the window keeps names
// (core/fs/wtf8.h): every name Explorer can pass, a lone surrogate too,
// reaches the file and is written back as it came.
std::string wtf8Of(std::wstring_view text)
{
    return vexilo::wtf8FromUtf16(std::u16string_view(reinterpret_cast<const char16_t*>(text.data()), text.size()));
}

std::wstring wideOf(std::string_view text)
{
    const std::u16string wide = vexilo::utf16FromWtf8(text);
    return std::wstring(wide.begin(), wide.end());
}

bool isConsole(HANDLE handle) noexcept
{
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode);
}

// Text for a console window, written as UTF-16 (WriteConsoleW), so every
// name shows as it is whatever the console's code page. Whole lines are
// written, so a character is never cut between two writes.
class ConsoleText : public std::streambuf {
public:
    explicit ConsoleText(HANDLE console) : console_(console) {}
    ~ConsoleText() override { flushLines(true); }

protected:
    int_type overflow(int_type c) override
    {
        if (c != traits_type::eof()) {
            pending_ += static_cast<char>(c);
            if (c == '\n')
                flushLines(false);
        }
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        pending_.append(s, static_cast<std::size_t>(n));
        if (pending_.find('\n') != std::string::npos)
            flushLines(false);
        return n;
    }
    int sync() override
    {
        flushLines(true);
        return 0;
    }

private:
    void flushLines(bool all)
    {
        const std::size_t end = all ? pending_.size() : pending_.rfind('\n') + 1;
        if (end == 0 || end == std::string::npos)
            return;
        const std::wstring text = wideOf(std::string_view(pending_).substr(0, end));
        DWORD written = 0;
        ::WriteConsoleW(console_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        pending_.erase(0, end);
    }

    HANDLE console_;
    std::string pending_;
};

// vexilo.exe beside this program.
std::wstring windowProgram()
{
    std::wstring self(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
        if (length < self.size()) {
            self.resize(length);
            break;
        }
        self.resize(self.size() * 2);
    }
    self.erase(self.find_last_of(L"\\/") + 1);
    return self + L"vexilo.exe";
}

// --notify-errors: `vexilo --swap-failures` shows the problems in a box, in
// the window's language. It is left running.
void showInABox(const std::vector<vexilo::swap::Problem>& problems)
{
    const std::wstring program = windowProgram();
    std::vector<std::wstring> arguments{L"--swap-failures"};
    for (const std::string& argument : vexilo::swap::failureArguments(problems))
        arguments.push_back(wideOf(argument));
    std::wstring commandLine = vexilo::swap::commandLineOf(program, arguments);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &started)) {
        std::cerr << "vexilo-swap: cannot show the problems in a box: " << wtf8Of(program) << ": "
                  << std::system_category().message(static_cast<int>(::GetLastError())) << '\n';
        return;
    }
    ::CloseHandle(started.hThread);
    ::CloseHandle(started.hProcess);
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    // Results go out as bytes: --cat writes pictures, and a redirected
    // message is UTF-8 with nothing added.
    ::_setmode(::_fileno(stdout), _O_BINARY);
    ::_setmode(::_fileno(stderr), _O_BINARY);
    const HANDLE outHandle = ::GetStdHandle(STD_OUTPUT_HANDLE);
    const HANDLE errHandle = ::GetStdHandle(STD_ERROR_HANDLE);
    ConsoleText consoleOut(outHandle);
    ConsoleText consoleErr(errHandle);
    std::streambuf* const fileOut = isConsole(outHandle) ? std::cout.rdbuf(&consoleOut) : nullptr;
    std::streambuf* const fileErr = isConsole(errHandle) ? std::cerr.rdbuf(&consoleErr) : nullptr;

    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.push_back(wtf8Of(argv[i]));
    const int status = vexilo::swap::runSwap(args, std::cout, std::cerr, showInABox);
    std::cout.flush();
    std::cerr.flush();
    // The console buffers go with this scope.
    if (fileOut)
        std::cout.rdbuf(fileOut);
    if (fileErr)
        std::cerr.rdbuf(fileErr);
    return status;
}
