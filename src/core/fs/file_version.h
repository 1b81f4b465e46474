#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#ifndef _WIN32
#include <ctime>
#include <sys/stat.h>
#include <sys/types.h>
#endif

namespace vexilo {

class NativeFile;

#ifdef _WIN32
// What the system says of which contents a file has: the same file (volume
// serial and file index) with the same size and the same last-write and
// change times (FILE_BASIC_INFO, in 100-nanosecond ticks). A write moves the
// last-write time, and setting that time back moves the change time; the
// last access is left out, as reading moves it. A second write within one
// tick of the file system's clock, after a look that saw the first, goes
// unseen.
struct FileVersion {
    std::uint32_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modified = 0;
    std::int64_t changed = 0;

    bool operator==(const FileVersion&) const = default;
};

// The version of the file the handle (a HANDLE, of any access) is open on;
// nothing when the system will not say.
std::optional<FileVersion> fileVersionOfHandle(void* handle) noexcept;
#else
// What a stat says of which contents a file has: the same inode with the same
// size and the same modification and change times, to the nanosecond. Any
// write, truncation, rename over the name or change of times moves one of
// them; a second write within one tick of the file system's clock, after a
// stat that saw the first, goes unseen.
struct FileVersion {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::time_t modifiedSeconds = 0;
    long modifiedNanoseconds = 0;
    std::time_t changedSeconds = 0;
    long changedNanoseconds = 0;

    static FileVersion of(const struct stat& status) noexcept
    {
        return {status.st_dev,          status.st_ino,          status.st_size,          status.st_mtim.tv_sec,
                status.st_mtim.tv_nsec, status.st_ctim.tv_sec, status.st_ctim.tv_nsec};
    }
    bool operator==(const FileVersion&) const = default;
};
#endif

struct FileVersionHash {
    std::size_t operator()(const FileVersion& version) const noexcept;
};

// The version of the regular file the name leads to now (links followed),
// asked without opening it for reading or writing, so that a FIFO or device
// under the name is never opened for it (a stat on Linux; on Windows the
// name is judged as NativeFile judges it, through a handle with no access).
// Nothing for what is missing, no regular file, or cannot be asked about.
std::optional<FileVersion> regularFileVersion(const std::filesystem::path& path);

// The version of the open file: on Linux the status it was opened with, on
// Windows asked of its handle now. Nothing when the system will not say.
std::optional<FileVersion> fileVersionOf(const NativeFile& file);

// How many leading bytes a ContentVersion holds: the part of a file that
// hiding it always rewrites.
inline constexpr std::size_t kVersionHeadBytes = 64;

// A FileVersion and the file's first bytes, read through one descriptor. On
// a file system whose clock ticks once a second or two (FAT, exFAT, many
// network shares) a rewrite within one tick keeps every time and the size;
// one that touches the first bytes, as hiding and unhiding do, is still seen.
// A rewrite within one tick that keeps the first bytes goes unseen.
struct ContentVersion {
    FileVersion file;
    std::array<unsigned char, kVersionHeadBytes> head{};
    std::size_t headBytes = 0;

    // `version` and the file's bytes from its start (only the first few count).
    static ContentVersion of(const FileVersion& version, std::span<const unsigned char> fromStart) noexcept;
#ifndef _WIN32
    static ContentVersion of(const struct stat& status, std::span<const unsigned char> fromStart) noexcept
    {
        return of(FileVersion::of(status), fromStart);
    }
#endif
    bool operator==(const ContentVersion&) const = default;
};

// The version of the open file (fileVersionOf) and one small read through
// the same descriptor. Nothing when either fails.
std::optional<ContentVersion> contentVersionOf(NativeFile& file);

} // namespace vexilo
