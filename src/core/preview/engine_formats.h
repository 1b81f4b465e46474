#pragma once

#include "core/formats/picture_formats.h"

#include <QByteArrayView>

namespace vexilo {

// Whether the browser engine shows pictures stored as `qtFormat` (a format
// name as Qt's image readers give it) in a picture page: those the program
// draws itself, as the page would. Any other picture, even one Qt reads,
// shows the page's broken-picture mark. The table of formats says which.
// Without the engine there is no page to draw as: every picture of the
// table that Qt reads is shown.
bool pageShowsFormat(QByteArrayView qtFormat, Engine engine = Engine::Present);

// Whether a file's first bytes start a picture the engine decodes in a page
// but that this build may have no reader for (WebP, AVIF): such a picture is
// left to the engine's page. Never without the engine: such a picture shows
// the broken-picture mark.
bool looksLikeEngineOnlyPicture(QByteArrayView firstBytes, Engine engine = Engine::Present);

} // namespace vexilo
