// The floor for vexilo-swap.exe -r over one folder under Windows: the same
// Win32 calls per file, with nothing else. Reads the folder (FindFirstFileExW),
// and for every file: open with no access, GetFileType,
// GetFileInformationByHandle, ReOpenFile for reading and writing, read 64
// bytes at 0, write them back swapped in pairs, close both handles.
//
// Usage: bare_swap_win32.exe FOLDER   (an absolute name)

#include <string>
#include <utility>

#include <windows.h>

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool swapFile(const std::wstring& name)
{
    HANDLE judged = ::CreateFileW(name.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                                  nullptr);
    if (judged == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION information;
    bool ok = ::GetFileType(judged) == FILE_TYPE_DISK && ::GetFileInformationByHandle(judged, &information)
        && !(information.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY));
    HANDLE file = ok ? ::ReOpenFile(judged, GENERIC_READ | GENERIC_WRITE, kShareAll, 0) : INVALID_HANDLE_VALUE;
    ::CloseHandle(judged);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    unsigned char header[64];
    DWORD n = 0;
    OVERLAPPED at{};
    ok = ::ReadFile(file, header, sizeof header, &n, &at);
    if (ok) {
        for (DWORD i = 0; i + 1 < n; i += 2)
            std::swap(header[i], header[i + 1]);
        OVERLAPPED atStart{};
        DWORD written = 0;
        ok = ::WriteFile(file, header, n, &written, &atStart) && written == n;
    }
    return ::CloseHandle(file) && ok;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2)
        return 2;
    const std::wstring folder = std::wstring(L"\\\\?\\") + argv[1] + L"\\";
    WIN32_FIND_DATAW found;
    HANDLE find = ::FindFirstFileExW((folder + L"*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr,
                                     FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE)
        return 1;
    int status = 0;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !swapFile(folder + found.cFileName))
            status = 1;
    } while (::FindNextFileW(find, &found));
    ::FindClose(find);
    return status;
}
