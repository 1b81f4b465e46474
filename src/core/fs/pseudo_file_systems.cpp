#include "core/fs/pseudo_file_systems.h"

#include <algorithm>
#include <array>
#include <linux/magic.h>
#include <sys/vfs.h>

namespace vexilo {

bool isPseudoFileSystemType(long magic) noexcept
{
    constexpr std::array<unsigned long, 11> kTypes{
        PROC_SUPER_MAGIC,   SYSFS_MAGIC,        DEBUGFS_MAGIC,  TRACEFS_MAGIC,
        SECURITYFS_MAGIC,   CGROUP_SUPER_MAGIC, CGROUP2_SUPER_MAGIC, 0x62656570 /* configfs */,
        BPF_FS_MAGIC,       EFIVARFS_MAGIC,     PSTOREFS_MAGIC,
    };
    // f_type is a signed word; compare the 32 bits the magic numbers use.
    const auto type = static_cast<unsigned long>(magic) & 0xFFFFFFFFul;
    return std::find(kTypes.begin(), kTypes.end(), type) != kTypes.end();
}

bool PseudoFileSystems::contains(int fd, dev_t device)
{
    for (const auto& [known, pseudo] : known_) {
        if (known == device)
            return pseudo;
    }
    struct statfs fs {};
    // A file system that will not say what it is is taken as an ordinary one,
    // as the regular-file check already passed.
    const bool pseudo = ::fstatfs(fd, &fs) == 0 && isPseudoFileSystemType(static_cast<long>(fs.f_type));
    known_.emplace_back(device, pseudo);
    return pseudo;
}

} // namespace vexilo
