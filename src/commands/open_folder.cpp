#include "commands/open_folder.h"

#include <QDesktopServices>
#include <QUrl>

namespace vexilo {

void openFolder(const QString& directory)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(directory));
}

} // namespace vexilo
