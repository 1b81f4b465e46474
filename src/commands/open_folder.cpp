#include "commands/open_folder.h"

#include <QDesktopServices>
#include <QUrl>

namespace vexilo {

bool openFolder(const QString& directory)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(directory));
}

} // namespace vexilo
