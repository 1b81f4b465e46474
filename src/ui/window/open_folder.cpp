#include "ui/window/open_folder.h"

#include "core/preview/page_builder.h"

#include <QDesktopServices>

namespace vexilo {

bool openFolder(const QByteArray& directory)
{
    return QDesktopServices::openUrl(fileUrlOf(directory));
}

} // namespace vexilo
