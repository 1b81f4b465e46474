/*
 * Finds the roots of the mounted volumes and tells which of them holds a path. On Windows the
 * roots are the logical drives; elsewhere they come from the text of the kernel's mount list,
 * filtered by file system type, by place and by the holdsData test. The parser gets both the text
 * and that test from its caller, so it opens nothing itself. volumeRootOf works on bytes alone and
 * expects "/" as the separator.
 */
#include "core/listing/mount_table.h"

#ifdef _WIN32
#include "core/fs/drives_win32.h"
#include "core/listing/native_path.h"
#else
#include "core/fs/pseudo_file_systems.h"

#include <QFile>

#include <sys/statvfs.h>
#endif

#include <algorithm>
#include <string_view>

namespace vexilo {

#ifndef _WIN32
namespace {

// Mount points write a space, tab, newline or backslash as \ooo.
QByteArray unescapeMountPoint(QByteArrayView field)
{
    const auto isOctal = [](char c) { return c >= '0' && c <= '7'; };
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        // The bound leaves room for all three digits. "\040" gives 0 * 64 + 4 * 8 + 0 = 32, a
        // space; a backslash without three octal digits is kept as it is.
        if (field[i] == '\\' && i + 3 < field.size() && isOctal(field[i + 1]) && isOctal(field[i + 2])
            && isOctal(field[i + 3])) {
            out.append(static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0')));
            i += 3;
        } else {
            out.append(field[i]);
        }
    }
    return out;
}

bool isUnder(const QByteArray& path, std::string_view folder)
{
    const QByteArrayView f(folder.data(), static_cast<qsizetype>(folder.size()));
    // The check for "/" keeps "/device" from counting as under "/dev".
    return path == f || (path.startsWith(f) && path.size() > f.size() && path[f.size()] == '/');
}

} // namespace

std::vector<QByteArray> volumeRootsFromMountInfo(QByteArrayView mountInfo,
                                                 const std::function<bool(const QByteArray&)>& holdsData)
{
    std::vector<QByteArray> roots;
    for (const QByteArray& line : QByteArray(mountInfo.data(), mountInfo.size()).split('\n')) {
        // Splitting at spaces works because a space inside a mount point is escaped; unescaping
        // has to wait until the fields are apart.
        const QList<QByteArray> fields = line.split(' ');
        // id parent major:minor root mount-point options [optional...] - type source super-options
        const qsizetype dash = fields.indexOf(QByteArray("-"));
        if (fields.size() < 5 || dash < 6 || dash + 1 >= fields.size())
            continue;
        const QByteArray mountPoint = unescapeMountPoint(fields[4]);
        const QByteArray& type = fields[dash + 1];
        if (!mountPoint.startsWith('/')
            || isKernelFileSystemName(std::string_view(type.constData(), static_cast<std::size_t>(type.size()))))
            continue;
        if (isUnder(mountPoint, "/dev") || isUnder(mountPoint, "/proc") || isUnder(mountPoint, "/sys")
            || isUnder(mountPoint, "/run") || isUnder(mountPoint, "/var/run") || isUnder(mountPoint, "/var/lock"))
            continue;
        // Asked last, so only mounts that passed the other tests cost a call; mountedVolumeRoots
        // makes a statvfs call here.
        if (mountPoint != "/" && !holdsData(mountPoint))
            continue;
        roots.push_back(mountPoint);
    }
    // unique drops only neighbouring duplicates, so the sort must come first. A mount point
    // appears twice when something is mounted over it.
    std::sort(roots.begin(), roots.end());
    roots.erase(std::unique(roots.begin(), roots.end()), roots.end());
    return roots;
}

#endif

#ifdef _WIN32
std::vector<QByteArray> mountedVolumeRoots()
{
    std::vector<QByteArray> roots;
    for (const Drive& drive : logicalDrives()) {
        QByteArray root = nativeNameOf(drive.root);
        // "C:\" becomes "C:/", the form volumeRootOf compares.
        root.replace('\\', '/');
        roots.push_back(root);
    }
    return roots;
}
#else
std::vector<QByteArray> mountedVolumeRoots()
{
    QFile file(QStringLiteral("/proc/self/mountinfo"));
    // Without the mount list the root folder alone is still offered.
    if (!file.open(QIODevice::ReadOnly))
        return {QByteArray("/")};
    const QByteArray text = file.readAll();
    std::vector<QByteArray> roots = volumeRootsFromMountInfo(text, [](const QByteArray& mountPoint) {
        struct statvfs fs {};
        // A failed call counts as holding no data, like a file system of zero blocks.
        return ::statvfs(mountPoint.constData(), &fs) == 0 && fs.f_blocks > 0;
    });
    if (roots.empty())
        roots.push_back("/");
    return roots;
}
#endif

QByteArray volumeRootOf(const QByteArray& path, const std::vector<QByteArray>& roots)
{
    QByteArray best;
    for (const QByteArray& root : roots) {
        // A root that ends with its separator ("/", "C:/") holds every path
        // that starts with it.
        const bool holds = root.endsWith('/')
            ? path.startsWith(root)
            : path == root || (path.startsWith(root) && path.at(root.size()) == '/');
        if (holds && root.size() > best.size())
            best = root;
    }
    return best;
}

} // namespace vexilo
