#pragma once

// Windows only: the drives a user may browse, for the drive picker.

#include <string>
#include <vector>

namespace vexilo {

struct Drive {
    enum class Kind { Fixed, Removable, Network, Optical, RamDisk, Unknown };
    std::wstring root; // "C:\"
    Kind kind = Kind::Unknown;
    bool operator==(const Drive&) const = default;
};

// The system's logical drives in letter order, each with its kind; drives
// that exist but hold no root folder (GetDriveTypeW says "no root") are left
// out. Asks nothing of a drive's medium, so an empty card reader or a
// sleeping network share costs no wait.
std::vector<Drive> logicalDrives();

// The drives of the letters set in `mask` (bit 0 is A:), the kind of each
// asked of `kindOf` with its root; the rule logicalDrives() applies.
template <typename KindOf>
std::vector<Drive> drivesOfMask(unsigned long mask, KindOf kindOf)
{
    std::vector<Drive> drives;
    for (int letter = 0; letter < 26; ++letter) {
        if (!(mask & (1ul << letter)))
            continue;
        std::wstring root{static_cast<wchar_t>(L'A' + letter), L':', L'\\'};
        if (const auto kind = kindOf(root))
            drives.push_back({std::move(root), *kind});
    }
    return drives;
}

} // namespace vexilo
