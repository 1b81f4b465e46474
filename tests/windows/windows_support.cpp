/*
 * Sets up folders and files for Windows tests, runs programs, and keeps a file open in a second
 * process, through direct Windows calls. The helpers tests use on files take plain absolute names
 * and put them through longName at the moment of the call. A failed step of the setup becomes a
 * std::runtime_error through fail, while cleanup ignores errors and carries on. run builds on
 * TempFolder and readBytes to collect a program's output. HeldFile keeps in step with its process
 * through two pipes.
 */
#include "windows/windows_support.h"

#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

#include <windows.h>

namespace vexilo::wintest {

namespace {

// Takes the calling thread's last error code, so it belongs directly after the Windows call that
// failed.
[[noreturn]] void fail(const std::string& what)
{
    throw std::runtime_error(what + ": Windows error " + std::to_string(::GetLastError()));
}

struct OwnedHandle {
    HANDLE handle;
    explicit OwnedHandle(HANDLE h) : handle(h) {}
    // Two values mean nothing to close: CreateFileW reports failure as INVALID_HANDLE_VALUE, and
    // null marks a handle already closed by hand, as HeldFile does with childOut.
    ~OwnedHandle()
    {
        if (handle != INVALID_HANDLE_VALUE && handle != nullptr)
            ::CloseHandle(handle);
    }
    // A copy would close the same handle a second time.
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;
};

// Deletes depth first, because RemoveDirectoryW takes a folder away only once it is empty. The
// name must already carry the long prefix, which the joined names below inherit. Failed deletions
// are passed over and the rest is still tried.
void removeTree(const std::wstring& longFolder)
{
    WIN32_FIND_DATAW found;
    HANDLE find = ::FindFirstFileW((longFolder + L"\\*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            // The listing includes the folder itself and its parent; going into them would leave
            // the tree being removed.
            if (name == L"." || name == L"..")
                continue;
            // DeleteFileW refuses a read-only file, so the attributes are reset first.
            const std::wstring path = longFolder + L"\\" + name;
            ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            // The attributes come from the listing, taken before the reset. A folder that is a
            // reparse point is removed as a link, since descending would delete the contents of
            // its target.
            const bool folder = found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
            if (folder && !(found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
                removeTree(path);
            else if (folder)
                ::RemoveDirectoryW(path.c_str());
            else
                ::DeleteFileW(path.c_str());
        } while (::FindNextFileW(find, &found));
        ::FindClose(find);
    }
    ::RemoveDirectoryW(longFolder.c_str());
}

// The path is used as given, without longName, because run passes NUL, which would no longer name
// the device behind the long prefix.
HANDLE inheritableFile(const std::wstring& path, DWORD access, DWORD disposition)
{
    // TRUE makes the handle inheritable; without it the child started by run could not use it.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE h = ::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, disposition,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        fail("open " + utf8(path));
    return h;
}

} // namespace

std::string utf8(std::wstring_view text)
{
    // WideCharToMultiByte treats a length of zero as an error, so empty text is answered here.
    if (text.empty())
        return {};
    // The first call measures and the second converts. As the length is passed explicitly, no
    // terminating null is counted: one U+00E9 gives n = 2.
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                        nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

std::wstring longName(const std::wstring& absolute)
{
    // C:\t becomes \\?\C:\t. Windows does not normalize such names, so the input must be absolute
    // and use backslashes.
    return L"\\\\?\\" + absolute;
}

TempFolder::TempFolder()
{
    // Shared by all objects of the process, so two folders never try the same number; the process
    // id keeps parallel test programs apart.
    static std::atomic<unsigned> counter{0};
    wchar_t temp[MAX_PATH + 1];
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, temp);
    if (length == 0)
        fail("GetTempPathW");
    std::wstring base(temp, length);
    // GetTempPathW ends its answer with a backslash, and a doubled one would not be collapsed
    // behind the long prefix.
    while (!base.empty() && base.back() == L'\\')
        base.pop_back();
    for (unsigned attempt = 0;; ++attempt) {
        path_ = base + L"\\vexilo-test-" + std::to_wstring(::GetCurrentProcessId()) + L"-"
            + std::to_wstring(counter++);
        if (::CreateDirectoryW(longName(path_).c_str(), nullptr))
            return;
        // A name left over from an earlier process with the same id moves on to the next number.
        // Any other error fails at once, and so does the 102nd taken name (attempt 101).
        if (::GetLastError() != ERROR_ALREADY_EXISTS || attempt > 100)
            fail("CreateDirectoryW");
    }
}

TempFolder::~TempFolder()
{
    removeTree(longName(path_));
}

void writeBytes(const std::wstring& absolute, const Bytes& bytes)
{
    OwnedHandle file(::CreateFileW(longName(absolute).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.handle == INVALID_HANDLE_VALUE)
        fail("create " + utf8(absolute));
    // Compared with the full size below, so a short write counts as a failure too.
    DWORD written = 0;
    if (!::WriteFile(file.handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)
        || written != bytes.size())
        fail("write " + utf8(absolute));
}

Bytes readBytes(const std::wstring& absolute)
{
    OwnedHandle file(::CreateFileW(longName(absolute).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.handle == INVALID_HANDLE_VALUE)
        fail("open " + utf8(absolute));
    Bytes bytes;
    char chunk[65536];
    DWORD n = 0;
    // End of file is a successful read of 0 bytes: a file of 70000 bytes arrives as 65536, then
    // 4464, then 0.
    while (::ReadFile(file.handle, chunk, sizeof chunk, &n, nullptr) && n > 0)
        bytes.append(chunk, n);
    return bytes;
}

void makeFolder(const std::wstring& absolute)
{
    if (!::CreateDirectoryW(longName(absolute).c_str(), nullptr))
        fail("mkdir " + utf8(absolute));
}

// With base C:\t, levels 3, width 2 and first 'a' the result is C:\t\aa\bb\cc; with levels 0 it is
// base itself.
std::wstring makeDeepFolder(const std::wstring& base, int levels, std::size_t width, wchar_t first)
{
    std::wstring folder = base;
    for (int level = 0; level < levels; ++level) {
        folder += L"\\" + std::wstring(width, static_cast<wchar_t>(first + level));
        makeFolder(folder);
    }
    return folder;
}

void setReadOnly(const std::wstring& absolute, bool readOnly)
{
    // This replaces the whole attribute set, so other attributes such as hidden are cleared as
    // well.
    if (!::SetFileAttributesW(longName(absolute).c_str(), readOnly ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL))
        fail("attributes of " + utf8(absolute));
}

Bytes swappedHeader(Bytes bytes)
{
    // Rounds down to an even count so that i + 1 stays inside: 7 bytes give 6 and the last one
    // stays put, 100 bytes give 64.
    const std::size_t end = std::min<std::size_t>(bytes.size(), 64) & ~std::size_t{1};
    for (std::size_t i = 0; i < end; i += 2)
        std::swap(bytes[i], bytes[i + 1]);
    return bytes;
}

Bytes pngBytes()
{
    Bytes bytes("\x89PNG\r\n\x1a\n", 8);
    // Makes 208 bytes in all, well past a 64-byte header. Neighbouring letters differ, so a
    // swapped pair can be told from an unswapped one.
    for (int i = 0; i < 200; ++i)
        bytes += static_cast<char>('a' + i % 26);
    return bytes;
}

Bytes textBytes()
{
    return "just some text, which is no picture at all, long enough to have a whole header of 64 bytes\n";
}

std::wstring programFolder()
{
    wchar_t self[32768];
    const DWORD length = ::GetModuleFileNameW(nullptr, self, 32768);
    std::wstring folder(self, length);
    return folder.substr(0, folder.find_last_of(L"\\/"));
}

RunResult run(const std::wstring& program, const std::vector<std::wstring>& args)
{
    // Declared outside the block below, so the handles on both files are closed before the folder
    // is deleted.
    const TempFolder outputs;
    const std::wstring outName = outputs / L"out", errName = outputs / L"err";
    RunResult result;
    {
        // Files take any amount of output without a reader, whereas a full pipe would block the
        // child.
        OwnedHandle out(inheritableFile(outName, GENERIC_WRITE, CREATE_ALWAYS));
        OwnedHandle err(inheritableFile(errName, GENERIC_WRITE, CREATE_ALWAYS));
        OwnedHandle in(inheritableFile(L"NUL", GENERIC_READ, OPEN_EXISTING));
        // Not const, because CreateProcessW may write into this buffer.
        std::wstring commandLine = swap::commandLineOf(program, args);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = in.handle;
        startup.hStdOutput = out.handle;
        startup.hStdError = err.handle;
        PROCESS_INFORMATION started{};
        if (!::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                              &startup, &started))
            fail("start " + utf8(program));
        OwnedHandle thread(started.hThread), process(started.hProcess);
        ::WaitForSingleObject(process.handle, 120000);
        DWORD code = 0;
        ::GetExitCodeProcess(process.handle, &code);
        // Large codes turn negative: 0xC0000005 becomes -1073741819.
        result.exitCode = static_cast<int>(code);
    }
    result.out = readBytes(outName);
    result.err = readBytes(errName);
    return result;
}

HeldFile::HeldFile(const std::wstring& absolute)
{
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    // One pipe feeds the child's input and the other brings back its output. Our two ends are made
    // non-inheritable below; if the child had a copy of inWrite, closing ours would never end its
    // input.
    HANDLE inRead = nullptr, inWrite = nullptr, outRead = nullptr, outWrite = nullptr;
    if (!::CreatePipe(&inRead, &inWrite, &inherit, 0) || !::CreatePipe(&outRead, &outWrite, &inherit, 0))
        fail("CreatePipe");
    ::SetHandleInformation(inWrite, HANDLE_FLAG_INHERIT, 0);
    ::SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
    OwnedHandle childIn(inRead), childOut(outWrite), ourOut(outRead);
    input_ = inWrite;
    const std::wstring program = programFolder() + L"\\hold_file.exe";
    std::wstring commandLine = swap::commandLineOf(program, {longName(absolute)});
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inRead;
    startup.hStdOutput = outWrite;
    startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION started{};
    if (!::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                          &started))
        fail("start hold_file.exe");
    ::CloseHandle(started.hThread);
    process_ = started.hProcess;
    ::CloseHandle(childOut.handle); // so that reading ends if it exits without a word
    // Keeps the destructor of childOut from closing the handle again.
    childOut.handle = nullptr;
    char said[8] = {};
    DWORD n = 0;
    // Blocks until the child writes or its end of the pipe closes. An early exit leaves held_
    // false instead of throwing, so tests must ask held(). The fifth byte must be the newline
    // itself, not a carriage return.
    held_ = ::ReadFile(ourOut.handle, said, 5, &n, nullptr) && n == 5 && std::string_view(said, 5) == "held\n";
}

// Input is closed before the wait, as that is the child's signal to end; the other order would sit
// out the 30 seconds. Waiting lets the child release the file before the caller goes on.
HeldFile::~HeldFile()
{
    ::CloseHandle(input_);
    ::WaitForSingleObject(process_, 30000);
    ::CloseHandle(process_);
}

} // namespace vexilo::wintest
