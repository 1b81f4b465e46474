#include "core/fs/drives_win32.h"

#include <optional>

#include <windows.h>

namespace vexilo {

namespace {

// The kind of drive GetDriveTypeW names; none for a letter without a root.
std::optional<Drive::Kind> kindOfDrive(const std::wstring& root)
{
    switch (::GetDriveTypeW(root.c_str())) {
    case DRIVE_FIXED: return Drive::Kind::Fixed;
    case DRIVE_REMOVABLE: return Drive::Kind::Removable;
    case DRIVE_REMOTE: return Drive::Kind::Network;
    case DRIVE_CDROM: return Drive::Kind::Optical;
    case DRIVE_RAMDISK: return Drive::Kind::RamDisk;
    case DRIVE_NO_ROOT_DIR: return std::nullopt;
    default: return Drive::Kind::Unknown;
    }
}

} // namespace

std::vector<Drive> logicalDrives()
{
    return drivesOfMask(::GetLogicalDrives(), kindOfDrive);
}

} // namespace vexilo
