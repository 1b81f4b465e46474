#pragma once

#include "core/fs/pseudo_file_systems.h"
#include "core/scramble/header_state.h"

#include <ctime>
#include <filesystem>
#include <sys/stat.h>
#include <sys/types.h>
#include <unordered_map>

namespace vexilo {

// The header states of the files a list shows, each remembered by what a stat
// says of the file: device, inode, size and modification time (to the
// nanosecond). Asking again costs a stat of the name and nothing more while
// the file stays as it was, so a repaint opens nothing; a header is read only
// for a regular file that is new here or has changed, and never for a FIFO,
// device or socket. A change that keeps the size within one tick of the file
// system's clock goes unseen: whoever changes files itself calls forget().
class RememberedHeaderStates {
public:
    // The state of the file the name leads to now (links followed); Unknown
    // for what is missing, no regular file, unreadable or on a kernel file
    // system.
    HeaderState stateOf(const std::filesystem::path& path) noexcept;
    // Reads every header again when next asked.
    void forget() noexcept;

private:
    struct Shape {
        dev_t device;
        ino_t inode;
        off_t size;
        std::time_t seconds;
        long nanoseconds;
        bool operator==(const Shape&) const = default;
    };
    struct ShapeHash {
        std::size_t operator()(const Shape& shape) const noexcept;
    };
    static Shape shapeOf(const struct stat& status) noexcept;
    HeaderState read(const std::filesystem::path& path, const Shape& shape);

    std::unordered_map<Shape, HeaderState, ShapeHash> known_;
    // Device numbers of unmounted file systems may be reused: forgotten too.
    PseudoFileSystems pseudoFileSystems_;
};

} // namespace vexilo
