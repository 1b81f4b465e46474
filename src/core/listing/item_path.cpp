/*
 * Joins a folder and a name, reserving the exact length so that the path is built in one
 * allocation.
 */
#include "core/listing/item_path.h"

namespace vexilo {

QByteArray itemPath(const QByteArray& directory, const QByteArray& name)
{
    if (directory.endsWith('/'))
        return directory + name;
    QByteArray path;
    path.reserve(directory.size() + 1 + name.size());
    path.append(directory).append('/').append(name);
    return path;
}

} // namespace vexilo
