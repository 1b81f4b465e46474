#pragma once

#include <cstddef>
#include <ctime>
#include <sys/stat.h>
#include <sys/types.h>

namespace vexilo {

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

} // namespace vexilo
