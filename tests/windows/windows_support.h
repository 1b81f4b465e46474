#pragma once

// Helpers of the Windows tests, written with the Windows API alone so that a
// fault in the program's own file layer cannot hide here.

#include <string>
#include <string_view>
#include <vector>

namespace vexilo::wintest {

using Bytes = std::string;

// "\\?\" and the absolute name: how the helpers reach any name, long or
// reserved, without the program's help.
std::wstring longName(const std::wstring& absolute);

// A fresh folder under the temporary folder, removed with everything in it
// (read-only files and long names too; links are removed, not followed).
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // Absolute, without the "\\?\" prefix.
    const std::wstring& path() const noexcept { return path_; }
    std::wstring operator/(std::wstring_view name) const { return path_ + L"\\" + std::wstring(name); }

private:
    std::wstring path_;
};

// Whole files by absolute name.
void writeBytes(const std::wstring& absolute, const Bytes& bytes);
Bytes readBytes(const std::wstring& absolute);
void makeFolder(const std::wstring& absolute);
// Folders inside each other under `base`, `levels` deep, each named by
// `width` times one letter (from `first` on); the deepest one.
std::wstring makeDeepFolder(const std::wstring& base, int levels, std::size_t width, wchar_t first);
void setReadOnly(const std::wstring& absolute, bool readOnly);

// The same bytes with the first 64 swapped in pairs, written out by hand.
Bytes swappedHeader(Bytes bytes);
// A PNG signature followed by filler, and text that is no picture.
Bytes pngBytes();
Bytes textBytes();

std::string utf8(std::wstring_view text);

// The folder this test program is in, where every program of the build is.
std::wstring programFolder();

struct RunResult {
    int exitCode = -1;
    Bytes out;
    Bytes err;
};
// Runs the program with the arguments (each quoted as the C runtime splits
// them, by vexilo-swap's own command line: test_command_line holds it to
// the runtime's rules) and no input, catching both outputs whole.
RunResult run(const std::wstring& program, const std::vector<std::wstring>& args);

// Another program (hold_file.exe) holding the file open for reading and
// letting others only read it, until the object goes.
class HeldFile {
public:
    explicit HeldFile(const std::wstring& absolute);
    ~HeldFile();
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    // True once the other program said it holds the file.
    bool held() const noexcept { return held_; }

private:
    void* process_ = nullptr;
    void* input_ = nullptr; // our end of its standard input; closing it lets go
    bool held_ = false;
};

} // namespace vexilo::wintest
