#include "core/preview/preview_kind.h"

namespace vexilo {

QString lowerExtension(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || dot < slash)
        return {};
    return path.mid(dot).toLower();
}

PreviewKind previewKindFor(const QString& path)
{
    return previewKindOf(lowerExtension(path).toStdString());
}

} // namespace vexilo
