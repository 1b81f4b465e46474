#include "files/item_path.h"

#include <QDir>

namespace vexilo {

QString itemPath(const QString& directory, const QString& name)
{
    // Compared as whole characters, so a folder ending in a CJK character is
    // never mistaken for one ending in a separator.
    const QChar separator = QDir::separator();
    if (directory.endsWith(separator) || directory.endsWith(QLatin1Char('/')))
        return directory + name;
    return directory + separator + name;
}

} // namespace vexilo
