/*
 * Converts paths between Qt byte arrays and std::filesystem on POSIX systems, and cleans them as
 * plain bytes. Nothing is decoded on the way, so names that are not UTF-8 pass through unchanged.
 * Only currentDirectoryBytes asks the system anything, and absoluteCleanPath needs it just for
 * relative paths.
 */
#include "core/listing/native_path.h"

#include <QList>

#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace vexilo {

std::filesystem::path toFsPath(const QByteArray& native)
{
    return std::filesystem::path(std::string(native.constData(), static_cast<std::size_t>(native.size())));
}

QByteArray fromFsPath(const std::filesystem::path& path)
{
    const std::string& native = path.native();
    return QByteArray(native.data(), static_cast<qsizetype>(native.size()));
}

QByteArray nativeNameOf(std::string_view name)
{
    return QByteArray(name.data(), static_cast<qsizetype>(name.size()));
}

QByteArray absoluteCleanPath(const QByteArray& path)
{
    const QByteArray full = path.startsWith('/') ? path : currentDirectoryBytes() + '/' + path;
    QList<QByteArray> parts;
    for (const QByteArray& part : full.split('/')) {
        if (part.isEmpty() || part == ".")
            continue;
        if (part == "..") {
            // At the root ".." has nothing to remove and is ignored: "/../a" gives "/a", and
            // "/a/b/../c" gives "/a/c".
            if (!parts.isEmpty())
                parts.removeLast();
            continue;
        }
        parts.push_back(part);
    }
    // With no parts left this is "/".
    return '/' + parts.join('/');
}

QByteArray parentFolderOf(const QByteArray& absolute)
{
    const qsizetype slash = absolute.lastIndexOf('/');
    // A slash at 0, as in "/etc", or none at all gives the root.
    return slash <= 0 ? QByteArray("/") : absolute.left(slash);
}

QByteArray currentDirectoryBytes()
{
    // glibc sizes the buffer itself when given none.
    const std::unique_ptr<char, decltype(&::free)> cwd(::getcwd(nullptr, 0), &::free);
    // getcwd gives null on failure, and the root then stands in.
    return cwd ? QByteArray(cwd.get()) : QByteArray("/");
}

} // namespace vexilo
