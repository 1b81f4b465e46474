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

int clampedToInt(std::int64_t value)
{
    return static_cast<int>(std::clamp<std::int64_t>(value, 0, INT32_MAX / 2));
}

PicturePageLayout blankPage(QSize view)
{
    PicturePageLayout layout;
    layout.page = layout.viewport = view.expandedTo(QSize(0, 0));
    return layout;
}

// The picture's height at `width`, in layout units, as `width="100%"` gives it.
std::int64_t heightAtWidth(int width, QSize natural)
{
    return std::int64_t{width} * kLayoutUnit * natural.height() / natural.width();
}

// Fitted to the body's width. Only a vertical scroll bar can appear, which
// narrows the body and so the picture: the engine shows it only when the
// picture overflows even at that narrower width. Otherwise a picture a few
// pixels too tall for the view is cut off at its bottom, with no bar.
PicturePageLayout fittedToPageWidth(QSize view, QSize natural, int bar)
{
    PicturePageLayout layout;
    layout.verticalBar = 2 * kBodyMargin * kLayoutUnit + heightAtWidth(view.width() - bar - 2 * kBodyMargin, natural)
        > std::int64_t{view.height()} * kLayoutUnit;
    layout.viewport = QSize(view.width() - (layout.verticalBar ? bar : 0), view.height());
    const int width = layout.viewport.width() - 2 * kBodyMargin;
    const std::int64_t height = width < 1 ? 0 : heightAtWidth(width, natural);
    if (width < 1 || height < kLayoutUnit / 2)
        return blankPage(view);
    const int drawnHeight = clampedToInt((height + kLayoutUnit / 2) / kLayoutUnit);
    layout.picture = QRect(kBodyMargin, kBodyMargin, width, drawnHeight);
    layout.exact = QRectF(kBodyMargin, kBodyMargin, width, static_cast<double>(height) / kLayoutUnit);
    layout.page = layout.viewport;
    if (layout.verticalBar)
        layout.page.setHeight(std::max(layout.viewport.height(), clampedToInt(std::int64_t{drawnHeight} + 2 * kBodyMargin)));
    return layout;
}

// Centred in the body; a picture wider than
// the body starts at its left edge. A half pixel of centring is drawn on the
// right of it.
PicturePageLayout centred(QSize view, int width, int height, int bar)
{
    const std::int64_t pageWidth = std::int64_t{kBodyMargin} + width;
    const std::int64_t pageHeight = std::int64_t{kBodyMargin} + height + kBelowParagraph;

    PicturePageLayout layout;
    layout.verticalBar = pageHeight > view.height();
    layout.horizontalBar = pageWidth > view.width() - (layout.verticalBar ? bar : 0);
    if (layout.horizontalBar && !layout.verticalBar)
        layout.verticalBar = pageHeight > view.height() - bar;
    layout.viewport = QSize(view.width() - (layout.verticalBar ? bar : 0),
                            view.height() - (layout.horizontalBar ? bar : 0));

    const int room = layout.viewport.width() - 2 * kBodyMargin - width;
    layout.picture = QRect(kBodyMargin + std::max(0, (room + 1) / 2), kBodyMargin, width, height);
    layout.exact = QRectF(kBodyMargin + std::max(0, room) / 2.0, kBodyMargin, width, height);
    layout.page = QSize(std::max(layout.viewport.width(), clampedToInt(pageWidth)),
                        std::max(layout.viewport.height(), clampedToInt(pageHeight)));
    return layout;
}

} // namespace

PicturePageLayout layPicturePage(QSize view, QSize natural, const PageZoom& zoom, int scrollBarExtent)
{
    if (natural.width() < 1 || natural.height() < 1 || view.width() < 1 || view.height() < 1)
        return blankPage(view);
    if (zoom.pageWidth)
        return fittedToPageWidth(view, natural, scrollBarExtent);
    const int width = scaledByScript(natural.width(), zoom.horizontalPercent);
    const int height = scaledByScript(natural.height(), zoom.verticalPercent);
    if (width == 0 || height == 0)
        return blankPage(view);
    return centred(view, width, height, scrollBarExtent);
}

QRect PicturePageLayout::pictureInDevicePixels(qreal devicePixelRatio) const
{
    // Each edge on the device pixel nearest to it, a half one going right
    // and down, as the engine snaps them.
    const auto snapped = [devicePixelRatio](double edge) {
        return static_cast<int>(std::floor(edge * devicePixelRatio + 0.5));
    };
    const int left = snapped(exact.left());
    const int top = snapped(exact.top());
    return QRect(left, top, snapped(exact.right()) - left, snapped(exact.bottom()) - top);
}

bool brokenPictureShowsItsMark(const PageZoom& zoom)
{
    // The mark is 16 pixels and stands 2 in from the placeholder's edge.
    constexpr int kRoomForTheMark = 18;
    return zoom.pageWidth
        || (scaledByScript(kBrokenPictureSize, zoom.horizontalPercent) >= kRoomForTheMark
            && scaledByScript(kBrokenPictureSize, zoom.verticalPercent) >= kRoomForTheMark);
}

PicturePageLayout layBrokenPicturePage(QSize view, const PageZoom& zoom, int scrollBarExtent)
{
    if (view.width() < 1 || view.height() < 1)
        return blankPage(view);
    if (zoom.pageWidth) {
        // With a width of its own and no picture to take a height from, the
        // placeholder fills the body.
        PicturePageLayout layout = blankPage(view);
        const QSize filled(view.width() - 2 * kBodyMargin, view.height() - 2 * kBodyMargin);
        if (!filled.isEmpty())
            layout.picture = QRect(QPoint(kBodyMargin, kBodyMargin), filled);
        layout.exact = layout.picture;
        return layout;
    }
    // The script scales the placeholder's own size, which never shrinks
    // below its least size.
    const int width = std::max(kBrokenPictureSize, scaledByScript(kBrokenPictureSize, zoom.horizontalPercent));
    const int height = std::max(kBrokenPictureSize, scaledByScript(kBrokenPictureSize, zoom.verticalPercent));
    return centred(view, width, height, scrollBarExtent);
}

} // namespace vexilo
