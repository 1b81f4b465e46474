#include "core/preview/placement.h"

#include <cmath>

namespace vexilo {

namespace {

long long scaleByPercent(long long size, long long percent)
{
    return static_cast<long long>(std::trunc(static_cast<double>(size * percent) / 100.0));
}

// Extended precision on purpose: the ratio and the product are each rounded to
// a 64-bit significand, then to the nearest integer with halves to even. With
// doubles some sizes come out one pixel wider.
long long fitSide(long long side, long double ratio)
{
    const long double product = static_cast<long double>(side) * ratio;
    return std::llrint(product); // current rounding mode: to nearest, ties to even
}

long long centredStart(long long size, long long area)
{
    return size < area ? (area - size) / 2 : 2;
}

} // namespace

Placement placePicture(long long w0, long long h0, long long p, long long q, bool pageWidth,
                       long long areaWidth, long long areaHeight)
{
    long long w = scaleByPercent(w0, p);
    long long h = scaleByPercent(h0, q);
    if (w <= 0 || h <= 0)
        return {};

    if (pageWidth) {
        if (areaWidth <= 0 || areaHeight <= 0)
            return {};
        const long double rW = static_cast<long double>(areaWidth) / static_cast<long double>(w);
        const long double rH = static_cast<long double>(areaHeight) / static_cast<long double>(h);
        const long double r = rH >= rW ? rW : rH;
        w = fitSide(w, r);
        h = fitSide(h, r);
        if (w <= 0 || h <= 0)
            return {};
    }

    return {centredStart(w, areaWidth), centredStart(h, areaHeight), w, h, true};
}

} // namespace vexilo
