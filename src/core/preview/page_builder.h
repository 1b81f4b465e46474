#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace vexilo {

// The file URL of a path given as native bytes: every byte but the unreserved
// ASCII ones and "/" percent-encoded, so the URL names exactly that file even
// when its name is not UTF-8.
QUrl fileUrlOf(const QByteArray& nativePath);
// The same URL as text, fully encoded.
QString fileUrlText(const QByteArray& nativePath);

// Escapes &, <, >, " and ' for use inside a double-quoted HTML attribute.
QString escapeHtmlAttribute(const QString& text);

// The one-line page that shows a picture in the browser: fitted to the page
// width, or scaled by the two percentages through a small script. The
// percentages are whole numbers, so nothing typed in a field reaches the page.
QString buildPicturePage(const QString& fileUrl, bool pageWidth, int horizontalPercent, int verticalPercent);

// Pictures the program holds in memory are named by addresses of this
// scheme in its own pages.
inline constexpr const char* kMemoryScheme = "vexilo-memory";

// The page shown instead of a file the browser may not be given: the
// broken-picture mark and, below it, why (plain text, escaped).
QString buildRefusalPage(const QString& reason);

} // namespace vexilo
