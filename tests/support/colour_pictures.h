#pragma once

#include <QByteArray>
#include <QImage>

namespace vexilo::test {

// Pictures in forms Qt does not write, made here from their parts.

// A PNG of `picture` (drawn without a colour space) with a gAMA chunk of
// `gamma` and no other colour chunk.
QByteArray pngWithGammaOnly(const QImage& picture, double gamma);

} // namespace vexilo::test
