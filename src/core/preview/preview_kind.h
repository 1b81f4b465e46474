#pragma once

#include <QString>

namespace vexilo {

enum class PreviewKind {
    Bitmap,     // drawn by the program
    WebPicture, // GIF, JPEG, PNG in a generated page
    Browser,    // anything else, opened by its file URL
};

// The extension of the last path component in lower case, with its dot;
// empty when the name has none.
QString lowerExtension(const QString& path);

PreviewKind previewKindFor(const QString& path);

} // namespace vexilo
