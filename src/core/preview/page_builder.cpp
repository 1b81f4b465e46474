/*
 * Builds the short HTML pages of the preview and the file URLs they name. The URL and the reason
 * pass through escapeHtmlAttribute on their way into a page, so they cannot end the attribute or
 * add tags.
 */
#include "core/preview/page_builder.h"

namespace vexilo {

QUrl fileUrlOf(const QByteArray& nativePath)
{
    // A Windows path ("C:/x") needs the slash that starts a URL's path.
    const QByteArray path = nativePath.startsWith('/') ? nativePath : '/' + nativePath;
    return QUrl::fromEncoded("file://" + path.toPercentEncoding("/"), QUrl::StrictMode);
}

QString fileUrlText(const QByteArray& nativePath)
{
    return fileUrlOf(nativePath).toString(QUrl::FullyEncoded);
}

QString escapeHtmlAttribute(const QString& text)
{
    QString out;
    out.reserve(text.size() + 16);
    // One pass over the characters, so the "&" of an entity just written is not escaped again.
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': out += u"&amp;"; break;
        case '<': out += u"&lt;"; break;
        case '>': out += u"&gt;"; break;
        case '"': out += u"&quot;"; break;
        case '\'': out += u"&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

QString buildPicturePage(const QString& fileUrl, bool pageWidth, int horizontalPercent, int verticalPercent)
{
    const QString src = escapeHtmlAttribute(fileUrl);
    // The "%" of the width is followed by a quote, not a digit, so arg() leaves it alone.
    if (pageWidth)
        return QStringLiteral("<body><img name=\"a1\" src=\"%1\" width=\"100%\"></body>").arg(src);

    // The script waits for the page to load, when the picture's own size is known: at 50 percent a
    // width of 300 becomes 150.
    return QStringLiteral("<body onload=\"resize()\"><p align=\"center\"><img name=\"a1\" src=\"%1\"></p>"
                          "<script>function resize(){var x=document.a1.width;var y=document.a1.height;"
                          "document.a1.width=x*%2/100;document.a1.height=y*%3/100;}</script></body>")
        // One pass: a percent-encoded URL must not be read as a placeholder.
        .arg(src, QString::number(horizontalPercent), QString::number(verticalPercent));
}

QString buildRefusalPage(const QString& reason)
{
    // The empty data URL holds no picture, so the browser draws its mark without loading any file.
    return QStringLiteral("<body><p align=\"center\"><img width=\"32\" height=\"32\" src=\"data:,\"></p>"
                          "<p align=\"center\">无法预览：%1</p></body>")
        .arg(escapeHtmlAttribute(reason));
}

} // namespace vexilo
