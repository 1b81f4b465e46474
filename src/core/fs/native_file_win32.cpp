// The Windows side of native_file.h.

#include "core/fs/native_file.h"

#include "core/fs/file_version.h"
#include "core/fs/long_path.h"
#include "core/fs/windows_error.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include <windows.h>

namespace vexilo {

namespace {

// Others may go on reading, writing, renaming or deleting the file while we
// hold it, as on Linux.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A handle closed with its owner.
class Handle {
public:
    explicit Handle(HANDLE handle) noexcept : handle_(handle) {}
    Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)) {}
    Handle& operator=(Handle&&) = delete;
    ~Handle()
    {
        if (valid())
            ::CloseHandle(handle_);
    }
    bool valid() const noexcept { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
    HANDLE get() const noexcept { return handle_; }
    HANDLE release() noexcept { return std::exchange(handle_, INVALID_HANDLE_VALUE); }

private:
    HANDLE handle_;
};

struct JudgedFile {
    Handle handle;
    std::wstring longPath;
    BY_HANDLE_FILE_INFORMATION information;
};

bool isReparsePoint(const std::wstring& longPath) noexcept
{
    const DWORD attributes = ::GetFileAttributesW(longPath.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// A missing target behind a link is worth saying as such; the extra look at
// the name itself is paid only on this failure path.
FileError openFailure(DWORD error, const std::wstring& longPath, const std::filesystem::path& path)
{
    if ((error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) && isReparsePoint(longPath))
        return {make_error_code(FileRefusal::BrokenLink), path, FileStep::Open};
    return windowsError(error, path, FileStep::Open);
}

FileRefusal refusalForFileType(DWORD type) noexcept
{
    switch (type) {
    case FILE_TYPE_PIPE: return FileRefusal::Fifo;
    case FILE_TYPE_CHAR: return FileRefusal::Device;
    default: return FileRefusal::NotRegular;
    }
}

// The name opened with no access at all, which reads and writes nothing and
// takes no share of the file; folders too.
Handle openWithoutAccess(const std::wstring& longPath) noexcept
{
    return Handle(::CreateFileW(longPath.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                                nullptr));
}

FileIdentity identityIn(const BY_HANDLE_FILE_INFORMATION& information) noexcept
{
    return {information.dwVolumeSerialNumber,
            (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow};
}

// The one place that decides what may be opened for reading or writing: only
// a file on a disk passes.
FileResult<JudgedFile> judge(const std::filesystem::path& path)
{
    FileResult<std::wstring> longPath = longPathOf(path);
    if (!longPath)
        return longPath.error();
    Handle handle = openWithoutAccess(*longPath);
    if (!handle.valid())
        return openFailure(::GetLastError(), *longPath, path);
    const DWORD type = ::GetFileType(handle.get());
    if (type != FILE_TYPE_DISK)
        return FileError{make_error_code(refusalForFileType(type)), path, FileStep::Open};
    JudgedFile judged{std::move(handle), std::move(*longPath), {}};
    if (!::GetFileInformationByHandle(judged.handle.get(), &judged.information))
        return windowsError(::GetLastError(), path, FileStep::Open);
    if (judged.information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return systemError(EISDIR, path, FileStep::Open);
    if (judged.information.dwFileAttributes & FILE_ATTRIBUTE_DEVICE)
        return FileError{make_error_code(FileRefusal::Device), path, FileStep::Open};
    return judged;
}

// A file whose read-only attribute is set is never opened for writing on
// Windows, not even by an administrator; it is refused here by that
// attribute, which Windows would report only as "access denied" (and Wine,
// run as root, not at all).
bool isReadOnly(const BY_HANDLE_FILE_INFORMATION& information) noexcept
{
    return (information.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
}

} // namespace

FileResult<void> checkRegularFile(const std::filesystem::path& path)
{
    FileResult<JudgedFile> judged = judge(path);
    if (!judged)
        return judged.error();
    return {};
}

std::optional<FileIdentity> identityOf(const std::filesystem::path& path)
{
    const FileResult<std::wstring> longPath = longPathOf(path);
    if (!longPath)
        return std::nullopt;
    const Handle handle = openWithoutAccess(*longPath);
    BY_HANDLE_FILE_INFORMATION information;
    if (!handle.valid() || !::GetFileInformationByHandle(handle.get(), &information))
        return std::nullopt;
    return identityIn(information);
}

FileResult<void> checkWritable(const std::filesystem::path& path)
{
    FileResult<JudgedFile> judged = judge(path);
    if (!judged)
        return judged.error();
    if (isReadOnly(judged->information))
        return windowsError(kReadOnlyAttributeError, path, FileStep::Open);
    // Reopening for writing and closing at once writes nothing; it is the
    // only way to ask with every rule Windows applies (the access list,
    // other programs' sharing).
    Handle writable(::ReOpenFile(judged->handle.get(), GENERIC_READ | GENERIC_WRITE, kShareAll, 0));
    if (!writable.valid())
        return windowsError(::GetLastError(), path, FileStep::Open);
    return {};
}

FileResult<NativeFile> NativeFile::openExistingRegular(const std::filesystem::path& path, Mode mode,
                                                       PseudoFileSystems&)
{
    FileResult<JudgedFile> judged = judge(path);
    if (!judged)
        return judged.error();
    if (mode == Mode::ReadWrite && isReadOnly(judged->information))
        return windowsError(kReadOnlyAttributeError, path, FileStep::Open);
    const DWORD access = mode == Mode::ReadWrite ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
    Handle opened(::ReOpenFile(judged->handle.get(), access, kShareAll, 0));
    if (!opened.valid())
        return windowsError(::GetLastError(), path, FileStep::Open);
    NativeFile file(opened.release(), path.native());
    const BY_HANDLE_FILE_INFORMATION& information = judged->information;
    file.size_ = (std::uint64_t{information.nFileSizeHigh} << 32) | information.nFileSizeLow;
    file.identity_ = identityIn(information);
    return file;
}

// Here, as the name must be judged as an open judges it before its handle
// is asked anything (file_version.h).
std::optional<FileVersion> regularFileVersion(const std::filesystem::path& path)
{
    const FileResult<JudgedFile> judged = judge(path);
    if (!judged)
        return std::nullopt;
    return fileVersionOfHandle(judged->handle.get());
}

NativeFile::NativeFile(NativeFile&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), size_(other.size_), identity_(other.identity_),
      path_(std::move(other.path_)) {}

NativeFile& NativeFile::operator=(NativeFile&& other) noexcept
{
    if (this != &other) {
        if (handle_)
            ::CloseHandle(handle_);
        handle_ = std::exchange(other.handle_, nullptr);
        size_ = other.size_;
        identity_ = other.identity_;
        path_ = std::move(other.path_);
    }
    return *this;
}

NativeFile::~NativeFile()
{
    if (handle_)
        ::CloseHandle(handle_);
}

namespace {

OVERLAPPED at(std::uint64_t offset) noexcept
{
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(offset);
    where.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return where;
}

// One call moves at most this much: ReadFile and WriteFile count in DWORDs.
constexpr std::size_t kLargestCall = std::size_t{1} << 30;

} // namespace

FileResult<std::size_t> NativeFile::readAt(std::uint64_t offset, std::span<unsigned char> buffer)
{
    std::size_t done = 0;
    while (done < buffer.size()) {
        OVERLAPPED where = at(offset + done);
        DWORD n = 0;
        const auto wanted = static_cast<DWORD>(std::min(buffer.size() - done, kLargestCall));
        if (!::ReadFile(handle_, buffer.data() + done, wanted, &n, &where)) {
            const DWORD error = ::GetLastError();
            if (error == ERROR_HANDLE_EOF)
                break;
            return windowsError(error, path_, FileStep::Read);
        }
        if (n == 0)
            break; // end of file
        done += n;
    }
    return done;
}

FileResult<void> NativeFile::writeAllAt(std::uint64_t offset, std::span<const unsigned char> bytes,
                                        std::size_t* written)
{
    std::size_t done = 0;
    const auto fail = [&](DWORD error) {
        if (written)
            *written = done;
        return windowsError(error, path_, FileStep::Write);
    };
    while (done < bytes.size()) {
        OVERLAPPED where = at(offset + done);
        DWORD n = 0;
        const auto wanted = static_cast<DWORD>(std::min(bytes.size() - done, kLargestCall));
        if (!::WriteFile(handle_, bytes.data() + done, wanted, &n, &where))
            return fail(::GetLastError());
        if (n == 0) // no progress: the bytes would be left half written
            return fail(ERROR_WRITE_FAULT);
        done += n;
    }
    if (written)
        *written = done;
    return {};
}

FileResult<void> NativeFile::close()
{
    HANDLE handle = std::exchange(handle_, nullptr);
    if (handle && !::CloseHandle(handle))
        return windowsError(::GetLastError(), path_, FileStep::Close);
    return {};
}

} // namespace vexilo
