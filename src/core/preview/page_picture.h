#pragma once

#include <QRect>
#include <QRectF>
#include <QSize>

namespace vexilo {

// How the picture page scales its picture (see buildPicturePage).
struct PageZoom {
    bool pageWidth = false;
    int horizontalPercent = 100;
    int verticalPercent = 100;
    bool operator==(const PageZoom&) const = default;
};

// The picture page as the browser engine lays it out once its zoom script has
// run, in logical pixels: the body's 8-pixel margin, the centred paragraph,
// the percentages truncated as the script's arithmetic does, and scroll bars
// where the page overflows its view, which take their room from it.
struct PicturePageLayout {
    QRect picture; // in page coordinates, on whole pixels; empty when the picture has no area
    QRectF exact; // the same before snapping: centring may leave half a pixel
    QSize page; // what can be scrolled over, at least the viewport
    QSize viewport; // the view less its scroll bars
    bool horizontalBar = false;
    bool verticalBar = false;

    // Where the picture is drawn on a screen of `devicePixelRatio` device
    // pixels a pixel, in device pixels of the page.
    QRect pictureInDevicePixels(qreal devicePixelRatio) const;
    QPoint largestScroll() const { return {page.width() - viewport.width(), page.height() - viewport.height()}; }
    friend bool operator==(const PicturePageLayout&, const PicturePageLayout&) = default;
};

// The engine's scroll bars are this thick, in logical pixels.
inline constexpr int kPageScrollBarExtent = 15;

// The layout of the picture page in a view of `view` logical pixels for a
// picture of `natural` size (as shown: turned as its EXIF data says).
PicturePageLayout layPicturePage(QSize view, QSize natural, const PageZoom& zoom,
                                 int scrollBarExtent = kPageScrollBarExtent);

// A picture that does not decode shows a placeholder of at least this size
// on a side, outlined, wherever the page gives it no size of its own.
inline constexpr int kBrokenPictureSize = 32;

// Whether the placeholder of a picture that does not decode shows its
// border and mark inside the outline: not where the zoom script has made it
// smaller than the mark (its size is then only the least size).
bool brokenPictureShowsItsMark(const PageZoom& zoom);

// The layout of the picture page whose picture does not decode: the
// placeholder takes the picture's place.
PicturePageLayout layBrokenPicturePage(QSize view, const PageZoom& zoom, int scrollBarExtent = kPageScrollBarExtent);

} // namespace vexilo
