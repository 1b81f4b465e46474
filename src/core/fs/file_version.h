#pragma once

#include <array>
#include <cstddef>
#include <ctime>
#include <optional>
#include <span>
#include <sys/stat.h>
#include <sys/types.h>

namespace vexilo {

class NativeFile;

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

struct FileVersionHash {
    std::size_t operator()(const FileVersion& version) const noexcept;
};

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

    // `status` and the file's bytes from its start (only the first few count).
    static ContentVersion of(const struct stat& status, std::span<const unsigned char> fromStart) noexcept;
    bool operator==(const ContentVersion&) const = default;
};

// The version of the open file: the status it was opened with and one small
// read through its descriptor. Nothing when the read fails.
std::optional<ContentVersion> contentVersionOf(NativeFile& file);

} // namespace vexilo
