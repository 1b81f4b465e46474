/*
 * Decodes native name bytes as UTF-8 text, for display only.
 */
#include "core/text/path_text.h"

namespace vexilo {

QString displayText(QByteArrayView native)
{
    return QString::fromUtf8(native);
}

} // namespace vexilo
