#include "core/fs/pseudo_file_systems.h"

#include <algorithm>
#include <array>
#include <linux/magic.h>
#include <sys/vfs.h>

namespace vexilo {

namespace {

constexpr std::array<KernelFileSystem, 22> kKernelFileSystems{{
    {"proc", PROC_SUPER_MAGIC},
    {"sysfs", SYSFS_MAGIC},
    {"debugfs", DEBUGFS_MAGIC},
    {"tracefs", TRACEFS_MAGIC},
    {"securityfs", SECURITYFS_MAGIC},
    {"cgroup", CGROUP_SUPER_MAGIC},
    {"cgroup2", CGROUP2_SUPER_MAGIC},
    {"configfs", 0x62656570},
    {"bpf", BPF_FS_MAGIC},
    {"efivarfs", EFIVARFS_MAGIC},
    {"pstore", PSTOREFS_MAGIC},
    {"devtmpfs", 0},
    {"devpts", 0},
    {"mqueue", 0},
    {"hugetlbfs", 0},
    {"fusectl", 0},
    {"binfmt_misc", 0},
    {"autofs", 0},
    {"rpc_pipefs", 0},
    {"nsfs", 0},
    {"rootfs", 0},
    {"selinuxfs", 0},
}};

} // namespace

std::span<const KernelFileSystem> kernelFileSystems() noexcept
{
    return kKernelFileSystems;
}

bool isKernelFileSystemName(std::string_view type) noexcept
{
    return std::any_of(kKernelFileSystems.begin(), kKernelFileSystems.end(),
                       [&](const KernelFileSystem& fs) { return fs.type == type; });
}

bool isPseudoFileSystemType(long magic) noexcept
{
    // f_type is a signed word; compare the 32 bits the magic numbers use.
    const auto type = static_cast<unsigned long>(magic) & 0xFFFFFFFFul;
    return type != 0 && std::any_of(kKernelFileSystems.begin(), kKernelFileSystems.end(),
                                    [&](const KernelFileSystem& fs) { return fs.magic == type; });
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
