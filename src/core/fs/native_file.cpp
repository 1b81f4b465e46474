#include "core/fs/native_file.h"

#include "core/fs/pseudo_file_systems.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace vexilo {

namespace {

// A missing target behind a link is worth saying as such; the extra lstat is
// paid only on this failure path.
FileError openFailure(int error, const std::filesystem::path& path)
{
    struct stat own {};
    if (error == ENOENT && ::lstat(path.c_str(), &own) == 0 && S_ISLNK(own.st_mode))
        return {make_error_code(FileRefusal::BrokenLink), path, FileStep::Open};
    return systemError(error, path, FileStep::Open);
}

} // namespace

FileResult<struct stat> judgeRegularFile(const std::filesystem::path& path, PseudoFileSystems& pseudoFileSystems)
{
    int fd;
    do {
        fd = ::open(path.c_str(), O_PATH | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return openFailure(errno, path);
    struct stat status {};
    const int statError = ::fstat(fd, &status) == 0 ? 0 : errno;
    const bool pseudo = statError == 0 && S_ISREG(status.st_mode) && pseudoFileSystems.contains(fd, status.st_dev);
    ::close(fd);
    if (statError != 0)
        return systemError(statError, path, FileStep::Open);
    if (S_ISDIR(status.st_mode))
        return systemError(EISDIR, path, FileStep::Open);
    if (!S_ISREG(status.st_mode))
        return FileError{make_error_code(refusalForType(status.st_mode)), path, FileStep::Open};
    if (pseudo)
        return FileError{make_error_code(FileRefusal::PseudoFileSystem), path, FileStep::Open};
    return status;
}

FileResult<NativeFile> NativeFile::openExistingRegular(const std::filesystem::path& path, Mode mode)
{
    const int access = mode == Mode::ReadWrite ? O_RDWR : O_RDONLY;
    int fd;
    do {
        fd = ::open(path.c_str(), access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return openFailure(errno, path);

    NativeFile file(fd, path.native());
    if (::fstat(fd, &file.status_) != 0)
        return systemError(errno, path, FileStep::Open); // the destructor closes it
    if (S_ISDIR(file.status_.st_mode))
        return systemError(EISDIR, path, FileStep::Open);
    if (!S_ISREG(file.status_.st_mode))
        return FileError{make_error_code(refusalForType(file.status_.st_mode)), path, FileStep::Open};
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
