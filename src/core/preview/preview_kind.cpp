#include "core/preview/preview_kind.h"

namespace vexilo {

QString lowerExtension(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // A dot before the last slash belongs to a folder: "a.b/c" has no extension.
    if (dot < 0 || dot < slash)
        return {};
    return path.mid(dot).toLower();
}

PreviewKind previewKindFor(const QString& path, Engine engine)
{
    return previewKindOf(lowerExtension(path).toStdString(), engine);
}

QString whyUnshownWithoutEngine()
{
    return QStringLiteral("Windows 版暂不含浏览器组件，只预览图片（%1）、文本文件和 HTML 网页")
        .arg(QString::fromStdString(picturesDrawnWithoutEngine()));
}

} // namespace vexilo
