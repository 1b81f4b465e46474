#include "core/fs/native_file.h"

#include "core/fs/pseudo_file_systems.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <string_view>
#include <unistd.h>
#include <utility>

namespace vexilo {

namespace {

int openRetrying(const char* path, int flags) noexcept
{
    int fd;
    do {
        fd = ::open(path, flags);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// A missing target behind a link is worth saying as such; the extra lstat is
// paid only on this failure path.
FileError openFailure(int error, const std::filesystem::path& path)
{
    struct stat own {};
    if (error == ENOENT && ::lstat(path.c_str(), &own) == 0 && S_ISLNK(own.st_mode))
        return {make_error_code(FileRefusal::BrokenLink), path, FileStep::Open};
    return systemError(error, path, FileStep::Open);
}

// An O_PATH descriptor, closed with its owner: it names an inode without
// opening it.
class PathHandle {
public:
    explicit PathHandle(int fd) noexcept : fd_(fd) {}
    PathHandle(PathHandle&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    PathHandle& operator=(PathHandle&&) = delete;
    ~PathHandle()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int descriptor() const noexcept { return fd_; }

private:
    int fd_;
};

struct JudgedFile {
    PathHandle handle;
    struct stat status;
};

// The one place that decides what may be opened: everything but a regular
// file on an ordinary file system is refused here, before any open.
FileResult<JudgedFile> judge(const std::filesystem::path& path, PseudoFileSystems& pseudoFileSystems)
{
    const int fd = openRetrying(path.c_str(), O_PATH | O_CLOEXEC);
    if (fd < 0)
        return openFailure(errno, path);
    JudgedFile judged{PathHandle(fd), {}};
    if (::fstat(fd, &judged.status) != 0)
        return systemError(errno, path, FileStep::Open);
    const mode_t mode = judged.status.st_mode;
    if (S_ISDIR(mode))
        return systemError(EISDIR, path, FileStep::Open);
    if (!S_ISREG(mode))
        return FileError{make_error_code(refusalForType(mode)), path, FileStep::Open};
    if (pseudoFileSystems.contains(fd, judged.status.st_dev))
        return FileError{make_error_code(FileRefusal::PseudoFileSystem), path, FileStep::Open};
    return judged;
}

// "/proc/self/fd/N" built in place: a batch makes one per file.
class DescriptorLink {
public:
    explicit DescriptorLink(int fd) noexcept
    {
        std::copy(kPrefix.begin(), kPrefix.end(), text_.begin());
        char* const end = std::to_chars(text_.data() + kPrefix.size(), text_.data() + text_.size() - 1, fd).ptr;
        *end = '\0';
    }
    const char* c_str() const noexcept { return text_.data(); }

private:
    static constexpr std::string_view kPrefix = "/proc/self/fd/";
    // The prefix, the digits of any int and the terminating zero.
    std::array<char, kPrefix.size() + 12> text_;
};

} // namespace

FileResult<struct stat> judgeRegularFile(const std::filesystem::path& path, PseudoFileSystems& pseudoFileSystems)
{
    FileResult<JudgedFile> judged = judge(path, pseudoFileSystems);
    if (!judged)
        return judged.error();
    return judged->status;
}

FileResult<void> checkRegularFile(const std::filesystem::path& path)
{
    PseudoFileSystems pseudoFileSystems;
    const FileResult<struct stat> judged = judgeRegularFile(path, pseudoFileSystems);
    if (!judged)
        return judged.error();
    return {};
}

FileResult<void> checkWritable(const std::filesystem::path& path)
{
    // Asked with our effective ids, as open() would.
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
        return systemError(errno, path, FileStep::Open);
    return {};
}

FileResult<NativeFile> NativeFile::openExistingRegular(const std::filesystem::path& path, Mode mode,
                                                       PseudoFileSystems& pseudoFileSystems)
{
    FileResult<JudgedFile> judged = judge(path, pseudoFileSystems);
    if (!judged)
        return judged.error();
    // O_NONBLOCK still matters for a regular file: an open that must break
    // another program's lease fails at once instead of waiting for it.
    const int access = mode == Mode::ReadWrite ? O_RDWR : O_RDONLY;
    const int fd = openRetrying(DescriptorLink(judged->handle.descriptor()).c_str(),
                                access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // The link cannot be missing while the descriptor is open, so /proc
        // is: opening the name instead would open what was never judged.
        if (errno == ENOENT)
            return FileError{make_error_code(FileRefusal::ProcNotMounted), path, FileStep::Open};
        return systemError(errno, path, FileStep::Open);
    }
    NativeFile file(fd, path.native());
    file.status_ = judged->status;
    return file;
}

NativeFile::NativeFile(NativeFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), status_(other.status_), path_(std::move(other.path_)) {}

NativeFile& NativeFile::operator=(NativeFile&& other) noexcept
{
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        status_ = other.status_;
        path_ = std::move(other.path_);
    }
    return *this;
}

NativeFile::~NativeFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

FileResult<std::size_t> NativeFile::readAt(std::uint64_t offset, std::span<unsigned char> buffer)
{
    std::size_t done = 0;
    while (done < buffer.size()) {
        const ssize_t n = ::pread(fd_, buffer.data() + done, buffer.size() - done,
                                  static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return systemError(errno, path_, FileStep::Read);
        }
        if (n == 0)
            break; // end of file
        done += static_cast<std::size_t>(n);
    }
    return done;
}

FileResult<void> NativeFile::writeAllAt(std::uint64_t offset, std::span<const unsigned char> bytes,
                                        std::size_t* written)
{
    std::size_t done = 0;
    const auto fail = [&](int error) {
        if (written)
            *written = done;
        return systemError(error, path_, FileStep::Write);
    };
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done,
                                   static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno);
        }
        if (n == 0) // no progress: the bytes would be left half written
            return fail(EIO);
        done += static_cast<std::size_t>(n);
    }
    if (written)
        *written = done;
    return {};
}

FileResult<void> NativeFile::close()
{
    const int fd = std::exchange(fd_, -1);
    // Linux frees the descriptor even when close reports EINTR; retrying
    // could close a descriptor another thread has just been given.
    if (fd >= 0 && ::close(fd) != 0 && errno != EINTR)
        return systemError(errno, path_, FileStep::Close);
    return {};
}

} // namespace vexilo
