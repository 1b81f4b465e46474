#pragma once

#include "core/fs/file_error.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#ifdef _WIN32
#include <cstdint>
#else
#include <sys/stat.h>
#endif

namespace vexilo {

// Which file an open descriptor reaches, whatever name led to it. On Windows
// the volume's serial number and the file's index on it.
struct FileIdentity {
#ifdef _WIN32
    std::uint32_t device = 0;
    std::uint64_t inode = 0;
#else
    dev_t device = 0;
    ino_t inode = 0;
#endif
    bool operator==(const FileIdentity&) const = default;
};

struct FileIdentityHash {
    std::size_t operator()(const FileIdentity& id) const noexcept
    {
        return std::hash<std::uint64_t>()(static_cast<std::uint64_t>(id.inode) * 0x9E3779B97F4A7C15ull
                                          ^ static_cast<std::uint64_t>(id.device));
    }
};

class PseudoFileSystems;

#ifndef _WIN32
// What a name leads to, judged without opening it: an O_PATH descriptor
// reaches the inode without calling on its driver, so no FIFO, device or
// kernel file is ever opened for this. The file's status when it is a
// regular file on an ordinary file system; otherwise the same reasons
// openExistingRegular gives (missing, EISDIR, a FileRefusal). Symbolic links
// are followed, as an open would.
FileResult<struct stat> judgeRegularFile(const std::filesystem::path& path, PseudoFileSystems& pseudoFileSystems);
#endif

// The same judging for a caller that needs the verdict alone, on both
// systems (on Windows, as every open judges: a handle without access that
// reads nothing, and only a file on a disk passes).
FileResult<void> checkRegularFile(const std::filesystem::path& path);

#ifdef _WIN32
// Which file or folder the name leads to (links followed), asked without
// opening it for reading; none when it cannot be reached.
std::optional<FileIdentity> identityOf(const std::filesystem::path& path);
#endif

// Whether we may write the file the name leads to, asked without opening it
// for writing (a dry run); the system's reason when not.
FileResult<void> checkWritable(const std::filesystem::path& path);

// An open descriptor on a regular file, which closes itself. Opening never
// creates a file, never blocks and never takes a controlling terminal.
class NativeFile {
public:
    enum class Mode { Read, ReadWrite };

    // The file, or why not: the system's reason (missing, not permitted, a
    // folder is EISDIR) or a FileRefusal (FIFO, socket, device, broken link,
    // kernel file system). The file is judged as judgeRegularFile does, and
    // only a regular file on an ordinary file system is then opened, through
    // /proc/self/fd: that link reaches the very inode judged, whatever the
    // name leads to by then. So nothing else is ever opened, not even
    // without blocking (opening a device can act by itself, as a watchdog
    // does). Without /proc nothing is opened (FileRefusal::ProcNotMounted).
    // Costs two opens, an fstat and a close (and an fstatfs for a device the
    // batch has not met before).
    //
    // On Windows the name is first made a "\\?\" path, so that long paths
    // work and reserved names (con.jpg, nul, names ending in a dot) are
    // files like any other; names in the device namespace are refused
    // unopened. It is opened with no access at all, the handle asked what it
    // is (GetFileType, then its information), and only a file on a disk is
    // reopened (ReOpenFile) for reading or writing. Links and junctions are
    // followed to the file they lead to.
    static FileResult<NativeFile> openExistingRegular(const std::filesystem::path& path, Mode mode,
                                                      PseudoFileSystems& pseudoFileSystems);

    NativeFile(NativeFile&& other) noexcept;
    NativeFile& operator=(NativeFile&& other) noexcept;
    NativeFile(const NativeFile&) = delete;
    NativeFile& operator=(const NativeFile&) = delete;
    ~NativeFile();

#ifdef _WIN32
    std::uint64_t size() const noexcept { return size_; }
    FileIdentity identity() const noexcept { return identity_; }
    // The HANDLE, for asking the system about the file it is open on.
    void* handle() const noexcept { return handle_; }
#else
    // What the judging fstat saw.
    const struct stat& status() const noexcept { return status_; }
    std::uint64_t size() const noexcept { return static_cast<std::uint64_t>(status_.st_size); }
    FileIdentity identity() const noexcept { return {status_.st_dev, status_.st_ino}; }
    int descriptor() const noexcept { return fd_; }
#endif
    // The path it was opened by, for error messages.
    std::filesystem::path path() const { return path_; }

    // Reads from offset until the buffer is full or the file ends; the count read.
    FileResult<std::size_t> readAt(std::uint64_t offset, std::span<unsigned char> buffer);
    // Writes the whole buffer at offset, looping over short writes. On failure
    // `written` (when given) holds how many leading bytes did reach the file.
    FileResult<void> writeAllAt(std::uint64_t offset, std::span<const unsigned char> bytes,
                                std::size_t* written = nullptr);
    // Closes now and reports a failed close (data not written).
    FileResult<void> close();

private:
#ifdef _WIN32
    NativeFile(void* handle, std::wstring path) noexcept : handle_(handle), path_(std::move(path)) {}
    void* handle_ = nullptr; // a HANDLE; null when closed
    std::uint64_t size_ = 0;
    FileIdentity identity_;
    std::wstring path_;
#else
    NativeFile(int fd, std::string path) noexcept : fd_(fd), path_(std::move(path)) {}
    int fd_ = -1;
    struct stat status_ {};
    // Kept as its bytes: copying a std::filesystem::path splits it into
    // components, which costs more than a header swap's own work.
    std::string path_;
#endif
};

// An existing regular file opened for reading, judged first as
// openExistingRegular judges it, for a caller that reads one file alone: what
// is no regular file on an ordinary file system is never opened.
FileResult<NativeFile> openRegularForReading(const std::filesystem::path& path);

} // namespace vexilo
