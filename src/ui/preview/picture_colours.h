#pragma once

#include <QByteArray>
#include <QImage>
#include <QImageIOHandler>

#include <optional>

namespace vexilo {

// Where Qt's readers give a picture's colours otherwise than the engine
// shows them, a picture page's frame is put right here, once, as it is
// decoded (off the window's thread).

// An indexed frame (a palette, one bit a pixel) as 32-bit pixels with its
// transparency kept: scaled while indexed, Qt dithers it to a palette again.
// Any other frame is returned as it is.
QImage withoutPalette(QImage frame);

// A PNG's gamma alone, when it is a display's 1/2.2 with no primaries nor
// profile, means sRGB to the engine, not a pure power curve as to Qt: such a
// frame (decoded from `bytes`) is marked sRGB, so it is not converted.
void takeDisplayGammaAsSrgb(QImage& frame, QByteArrayView bytes);

// A CMYK JPEG that carries a CMYK profile: its inks converted to sRGB through
// that profile, as the engine converts them, by Little CMS; turned as
// `turn` says. Nothing for any other picture or one that does not decode:
// Qt's reader, which takes CMYK as plain ink, decodes those.
std::optional<QImage> cmykJpegThroughProfile(const QByteArray& bytes, QImageIOHandler::Transformations turn);
// Whether the above takes `bytes` (a CMYK JPEG with a CMYK profile, in a
// build that converts through profiles), judged from the header alone.
bool goesThroughProfile(const QByteArray& bytes);

} // namespace vexilo
