#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <functional>
#include <vector>

namespace vexilo {

#ifndef _WIN32
// The mount points that hold files a user may browse, from the text of
// /proc/self/mountinfo, in native bytes, sorted, each once. Kernel and device
// file systems (proc, sysfs, devpts...) and mounts under /dev, /proc, /sys and
// /run are left out, and so is any mount for which `holdsData` is false
// (except "/").
std::vector<QByteArray> volumeRootsFromMountInfo(QByteArrayView mountInfo,
                                                 const std::function<bool(const QByteArray&)>& holdsData);

#endif

// The same for this process's mounts; a mount holds data when the system
// reports blocks for it. On Windows the logical drives ("C:/"), asked
// nothing of their media.
std::vector<QByteArray> mountedVolumeRoots();

// The root among `roots` that holds `path`: the longest one that is `path`
// itself or a leading run of its folders; empty when none is. A root that
// ends with "/" ("/", "C:/") holds every path that starts with it.
QByteArray volumeRootOf(const QByteArray& path, const std::vector<QByteArray>& roots);

} // namespace vexilo
