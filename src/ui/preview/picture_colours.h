#pragma once

#include <QImage>

namespace vexilo {

// Where Qt's readers give a picture's colours otherwise than the engine
// shows them, a picture page's frame is put right here, once, as it is
// decoded (off the window's thread).

// An indexed frame (a palette, one bit a pixel) as 32-bit pixels with its
// transparency kept: scaled while indexed, Qt dithers it to a palette again.
// Any other frame is returned as it is.
QImage withoutPalette(QImage frame);

} // namespace vexilo
