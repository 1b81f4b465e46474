#include "core/preview/page_picture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vexilo {

namespace {

// The body's margin on every side; the page has no doctype, so the centred
// paragraph's own top margin collapses into it.
constexpr int kBodyMargin = 8;
// Below the paragraph its bottom margin, wider than the body's, takes its place.
constexpr int kBelowParagraph = 16;
// The engine lays out in 1/64 of a pixel and rounds the drawn edges.
constexpr std::int64_t kLayoutUnit = 64;

// The zoom script's `x*p/100`, set as a whole number of pixels: the product
// in double precision, truncated.
int scaledByScript(int size, int percent)
{
    const double scaled = std::trunc(static_cast<double>(size) * percent / 100);
    return scaled >= 1 && scaled <= INT32_MAX ? static_cast<int>(scaled) : 0;
}

std::optional<QRect> fittedToPageWidth(QSize view, QSize natural)
{
    const int width = view.width() - 2 * kBodyMargin;
    const std::int64_t height = std::int64_t{width} * kLayoutUnit * natural.height() / natural.width();
    if (width < 1 || height < kLayoutUnit / 2)
        return std::nullopt;
    if (2 * kBodyMargin * kLayoutUnit + height > std::int64_t{view.height()} * kLayoutUnit)
        return std::nullopt; // a vertical scroll bar would narrow the page
    return QRect(kBodyMargin, kBodyMargin, width, static_cast<int>((height + kLayoutUnit / 2) / kLayoutUnit));
}

std::optional<QRect> scaledAndCentred(QSize view, QSize natural, int horizontalPercent, int verticalPercent)
{
    const int width = scaledByScript(natural.width(), horizontalPercent);
    const int height = scaledByScript(natural.height(), verticalPercent);
    if (width == 0 || height == 0)
        return std::nullopt;
    if (std::int64_t{kBodyMargin} + width > view.width()
        || std::int64_t{kBodyMargin} + height + kBelowParagraph > view.height())
        return std::nullopt;
    // Centred in the body; a picture wider than the body starts at its left
    // edge. A half pixel of centring is drawn on the right of it.
    const int room = view.width() - 2 * kBodyMargin - width;
    return QRect(kBodyMargin + std::max(0, (room + 1) / 2), kBodyMargin, width, height);
}

} // namespace

std::optional<QRect> pagePictureRect(QSize view, QSize natural, const PageZoom& zoom)
{
    if (natural.width() < 1 || natural.height() < 1)
        return std::nullopt;
    return zoom.pageWidth ? fittedToPageWidth(view, natural)
                          : scaledAndCentred(view, natural, zoom.horizontalPercent, zoom.verticalPercent);
}

} // namespace vexilo
