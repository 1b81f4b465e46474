#pragma once

#include <QString>

namespace vexilo {

// "file:///..." for a local path, fully percent-encoded.
QString fileUrlFor(const QString& path);

// Escapes &, <, >, " and ' for use inside a double-quoted HTML attribute.
QString escapeHtmlAttribute(const QString& text);

// The one-line page that shows a picture in the browser: fitted to the page
// width, or scaled by the two percentages through a small script. The
// percentages are whole numbers, so nothing typed in a field reaches the page.
QString buildPicturePage(const QString& fileUrl, bool pageWidth, int horizontalPercent, int verticalPercent);

} // namespace vexilo
