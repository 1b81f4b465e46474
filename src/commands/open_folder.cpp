#include "commands/open_folder.h"

#include "preview/page_builder.h"

#include <QDesktopServices>

namespace vexilo {

void openFolder(const QByteArray& directory)
{
    QDesktopServices::openUrl(fileUrlOf(directory));
}

} // namespace vexilo
