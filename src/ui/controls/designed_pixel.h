#pragma once

#include <QtGlobal>

#include <algorithm>
#include <cmath>

namespace vexilo {

// One pixel of the design, in logical pixels, on a screen of the given device
// pixel ratio: a whole number of device pixels (at least one), so a line or an
// offset of one designed pixel keeps sharp edges at 150 % too.
inline qreal designedPixel(qreal devicePixelRatio)
{
    return std::max(1.0, std::round(devicePixelRatio)) / devicePixelRatio;
}

} // namespace vexilo
