#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <utility>
#include <variant>

namespace vexilo {

// Reasons of our own for leaving a file alone, beside the system's errno values.
enum class FileRefusal {
    Fifo = 1,         // a named pipe: reading it could wait for ever
    Socket,
    Device,
    NotRegular,       // anything else that is not a regular file
    PseudoFileSystem, // proc, sysfs and the like: kernel settings, not pictures
    BrokenLink,
    HeaderMayBeMixed, // a header write failed part way and so did writing it back
    UnknownFormat,    // the first bytes are no picture format we recognise
    ProcNotMounted,   // files are opened through /proc/self/fd, once judged: without /proc, none is
    Folder,           // a folder where a file was expected
    FolderNotRead,    // a folder that could not be opened or read; the cause says why
    NotABitmap,       // a .bmp file that is no bitmap, or claims more pixels than it holds
};

const std::error_category& fileRefusalCategory() noexcept;

#ifndef _WIN32
// Why a file of this type (st_mode's S_IFMT bits) is no regular file.
FileRefusal refusalForType(unsigned int mode) noexcept;
#endif
std::error_code make_error_code(FileRefusal refusal) noexcept;

// A path as text for people: its native bytes on Linux, WTF-8 on Windows
// (core/fs/wtf8.h: UTF-8 for every valid name, a lone surrogate kept).
std::string pathText(const std::filesystem::path& path);
// The path a command-line or message text names: bytes on Linux, WTF-8 on
// Windows.
std::filesystem::path pathFromText(std::string_view text);

} // namespace vexilo

template <>
struct std::is_error_code_enum<vexilo::FileRefusal> : std::true_type {};

namespace vexilo {

// Where in the work on one file it failed.
enum class FileStep {
    Open,  // opened or refused: nothing was read or written
    Read,
    Write,
    Close,
};

// Why a file operation failed, and on which file. The path is kept as the
// native bytes it was given.
struct FileError {
    std::error_code code;
    std::filesystem::path path;
    FileStep step = FileStep::Open;
    // With HeaderMayBeMixed: why the first write failed; with FolderNotRead:
    // the system's reason.
    std::error_code cause = {};

    // The reason alone, in the system's words (or ours for a FileRefusal,
    // core/fs/refusal_wording.h).
    std::string reason() const;
    // "<path>: <reason>".
    std::string message() const;
};

// A value, or the error that prevented it.
template <typename T>
class [[nodiscard]] FileResult {
public:
    // Taken by reference: a value passed on through several layers (an open
    // file) is then moved once at each, not twice.
    FileResult(T&& value) : state_(std::in_place_index<0>, std::move(value)) {}
    FileResult(const T& value) : state_(std::in_place_index<0>, value) {}
    FileResult(FileError error) : state_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const noexcept { return state_.index() == 0; }
    explicit operator bool() const noexcept { return ok(); }
    T& operator*() { return std::get<0>(state_); }
    const T& operator*() const { return std::get<0>(state_); }
    T* operator->() { return &std::get<0>(state_); }
    const T* operator->() const { return &std::get<0>(state_); }
    const FileError& error() const { return std::get<1>(state_); }

private:
    std::variant<T, FileError> state_;
};

// Success, or the error.
template <>
class [[nodiscard]] FileResult<void> {
public:
    FileResult() = default;
    FileResult(FileError error) : error_(std::move(error)) {}

    bool ok() const noexcept { return !error_; }
    explicit operator bool() const noexcept { return ok(); }
    const FileError& error() const { return *error_; }

private:
    std::optional<FileError> error_;
};

// The system's reason for the errno value `error` about `path`.
FileError systemError(int error, std::filesystem::path path, FileStep step);
#ifdef _WIN32
// The system's reason for the Windows error code `error` (GetLastError())
// about `path`; core/fs/windows_error.h words it.
FileError windowsError(unsigned long error, std::filesystem::path path, FileStep step);
#endif

} // namespace vexilo
