#pragma once

#include <span>
#include <string_view>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace vexilo {

// A file system of the kernel's own, which stores no data of a user's.
struct KernelFileSystem {
    std::string_view type; // as the mount table names it
    // For those whose files are kernel settings and counters, the statfs
    // type number by which a file on them is refused (isPseudoFileSystemType);
    // 0 for the rest (devices, pipes, name spaces...), which are only kept
    // out of the drive picker.
    unsigned long magic;
};

// The one table of them, for the refusal and for the drive picker.
std::span<const KernelFileSystem> kernelFileSystems() noexcept;

// True when the mount table's type names one of them.
bool isKernelFileSystemName(std::string_view type) noexcept;

// True for the file system types whose files are kernel settings and
// counters, not stored data: proc, sysfs, debugfs, tracefs, securityfs,
// cgroup (v1 and v2), configfs, bpf, efivarfs and pstore. Writing there can
// rename the host or change how the kernel runs, so no file on them is
// ever changed, and a folder walk does not enter them.
bool isPseudoFileSystemType(long magic) noexcept;

// Remembers, per device, whether it holds such a file system, so a batch asks
// the kernel (fstatfs) only once for every device it meets; files on one
// device cost nothing more. One object per batch: device numbers of
// unmounted file systems may be reused later.
class PseudoFileSystems {
public:
    // `fd` is a descriptor (an O_PATH one will do) on a file or folder of
    // `device`.
    bool contains(int fd, dev_t device);

private:
    std::vector<std::pair<dev_t, bool>> known_;
};

} // namespace vexilo
