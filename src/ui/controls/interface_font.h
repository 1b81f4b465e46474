#pragma once

#include <QFont>

namespace vexilo {

// The window's Song face ("宋体") at a character height in pixels, falling
// back to the free faces that stand in for it, in order of preference. The
// bitmap face is drawn for one device pixel per pixel only: on a screen of any
// other device pixel ratio an outline face takes its place.
QFont songFont(int pixelHeight, qreal devicePixelRatio = 1.0);

// Whether `font` is one of songFont's choices, for one ratio or another.
bool isSongFont(const QFont& font);

// The title's Hei face ("黑体"), with its stand-ins.
QFont heiFont(int pixelHeight);

} // namespace vexilo
