#pragma once

#include "core/formats/picture_formats.h"

#include <QString>

namespace vexilo {

// The extension of the last path component in lower case, with its dot;
// empty when the name has none.
QString lowerExtension(const QString& path);

// How the preview shows the file at `path`, by its extension, as the table of
// formats says for a build with or without the engine.
PreviewKind previewKindFor(const QString& path, Engine engine = Engine::Present);

// Why a file shows nothing where the build has no engine, in Chinese: what
// is shown instead.
QString whyUnshownWithoutEngine();

} // namespace vexilo
