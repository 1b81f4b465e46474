#pragma once

#include "core/formats/picture_formats.h"

#include <QString>

namespace vexilo {

// The extension of the last path component in lower case, with its dot;
// empty when the name has none.
QString lowerExtension(const QString& path);

// How the preview shows the file at `path`, by its extension, as the table of
// formats says.
PreviewKind previewKindFor(const QString& path);

} // namespace vexilo
