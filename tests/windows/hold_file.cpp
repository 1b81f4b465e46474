// Holds a file open for reading, letting others read it but not write it or
// delete it, as a picture viewer or an indexer might, until its standard
// input ends. Says "held" on standard output once it holds the file.

#include <windows.h>

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2)
        return 2;
    HANDLE file = ::CreateFileW(argv[1], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 1;
    const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD written = 0;
    ::WriteFile(out, "held\n", 5, &written, nullptr);
    const HANDLE in = ::GetStdHandle(STD_INPUT_HANDLE);
    char byte;
    DWORD read = 0;
    while (::ReadFile(in, &byte, 1, &read, nullptr) && read > 0) {
    }
    ::CloseHandle(file);
    return 0;
}
