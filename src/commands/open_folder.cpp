/*
 * Hands the folder to the desktop as a URL and returns its answer.
 */
#include "commands/open_folder.h"

#include "preview/page_builder.h"

#include <QDesktopServices>

namespace vexilo {

bool openFolder(const QByteArray& directory)
{
    return QDesktopServices::openUrl(fileUrlOf(directory));
}

} // namespace vexilo
