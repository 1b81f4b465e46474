/*
 * Owns one POSIX descriptor, with fd_ at -1 when there is none. Files are opened first and checked
 * through the descriptor, then read and written at explicit offsets, so no shared file position is
 * involved. Call close to learn of a failed close; the destructor ignores it.
 */
#include "files/native_file.h"

#include "files/io_error.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace vexilo {

std::optional<NativeFile> NativeFile::openExistingRegular(const std::filesystem::path& path, Mode mode)
{
    const int access = mode == Mode::ReadWrite ? O_RDWR : O_RDONLY;
    int fd;
    do {
        // O_NONBLOCK keeps a FIFO from waiting for its other end, O_NOCTTY keeps a terminal from
        // becoming the controlling one, and O_CLOEXEC keeps the descriptor out of executed
        // programs.
        fd = ::open(path.c_str(), access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return std::nullopt;

    NativeFile file(fd, path);
    struct stat st {};
    // fstat asks about the file already open, so renaming the path meanwhile cannot change the
    // answer.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt; // the destructor closes it
    return file;
}

NativeFile::NativeFile(NativeFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

NativeFile& NativeFile::operator=(NativeFile&& other) noexcept
{
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        // The source is left with -1, so its destructor closes nothing.
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
    }
    return *this;
}

NativeFile::~NativeFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

std::size_t NativeFile::readAt(std::uint64_t offset, std::span<unsigned char> buffer)
{
    std::size_t done = 0;
    while (done < buffer.size()) {
        // After a short read of 60 out of 100 bytes, the next call asks for 40 at offset + 60.
        const ssize_t n = ::pread(fd_, buffer.data() + done, buffer.size() - done,
                                  static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw IoError(errno, path_.string());
        }
        if (n == 0)
            break; // end of file
        done += static_cast<std::size_t>(n);
    }
    return done;
}

void NativeFile::writeAllAt(std::uint64_t offset, std::span<const unsigned char> bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done,
                                   static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw IoError(errno, path_.string());
        }
        if (n == 0) // no progress: the header would be left half written
            throw IoError(EIO, path_.string());
        done += static_cast<std::size_t>(n);
    }
}

void NativeFile::close()
{
    // Cleared before closing, so neither a second call nor the destructor closes the number again,
    // even after a throw.
    const int fd = std::exchange(fd_, -1);
    if (fd >= 0 && ::close(fd) != 0 && errno != EINTR)
        throw IoError(errno, path_.string());
}

} // namespace vexilo
