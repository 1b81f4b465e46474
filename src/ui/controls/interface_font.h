#pragma once

#include <QFont>

namespace vexilo {

// The window's Song face ("宋体") at a character height in pixels, falling
// back to the free faces that stand in for it, in order of preference.
QFont songFont(int pixelHeight);

// The title's Hei face ("黑体"), with its stand-ins.
QFont heiFont(int pixelHeight);

} // namespace vexilo
