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

// A PNG's gamma alone, with no primaries nor profile, the engine takes as
// a power curve from the file to a display of gamma 2.2, which it shows as
// sRGB: each sample to the power 1 / (gamma x 2.2). Qt's reader takes the
// curve from the file to light, converted on to sRGB's own curve. Such a
// frame (decoded from `bytes`) is converted the engine's way and marked
// sRGB; a display's 1/2.2 is then left as it is.
void takeGammaAsTheEngineDoes(QImage& frame, QByteArrayView bytes);

// A 16-bit RGB PNG's transparent colour (its tRNS chunk): Qt's reader (6.4)
// writes such a picture's three channels into a picture of four and so
// loses most of it. Decoded from `keyless`, the same PNG without the chunk,
// the picture is whole; then the key's pixels are made transparent, as the
// engine draws them.
struct PngColourKey {
    QByteArray keyless;
    quint16 red = 0, green = 0, blue = 0;
};
// Nothing for any other picture.
std::optional<PngColourKey> deepRgbColourKeyOf(const QByteArray& bytes);
// The frame decoded from the keyless PNG, with alpha: transparent where its
// samples are the key's.
QImage withKeyTransparent(const QImage& frame, const PngColourKey& key);

// A frame of 16 bits a sample as the engine takes it, 8 bits a sample: the
// high byte of each (Qt rounds instead). Any other frame as it is.
QImage withDeepSamplesCut(const QImage& frame);

// A CMYK JPEG that carries a CMYK profile: its inks converted to sRGB through
// that profile, as the engine converts them, by Little CMS; turned as
// `turn` says. Nothing for any other picture or one that does not decode:
// Qt's reader, which takes CMYK as plain ink, decodes those.
std::optional<QImage> cmykJpegThroughProfile(const QByteArray& bytes, QImageIOHandler::Transformations turn);
// Whether the above takes `bytes` (a CMYK JPEG with a CMYK profile, in a
// build that converts through profiles), judged from the header alone.
bool goesThroughProfile(const QByteArray& bytes);

} // namespace vexilo
