#pragma once

#include <QRect>
#include <QSize>

#include <optional>

namespace vexilo {

// How the picture page scales its picture (see buildPicturePage).
struct PageZoom {
    bool pageWidth = false;
    int horizontalPercent = 100;
    int verticalPercent = 100;
};

// Where the browser draws the picture page's picture, in a view of `view`
// logical pixels, for a picture of `natural` size: as the engine lays the
// page out once its zoom script has run (the body's 8-pixel margin, the
// centred paragraph, the percentages truncated as the script's arithmetic
// does). Nothing when that cannot be said beforehand: a picture without area,
// or a page that would scroll, since scroll bars take their room from it.
std::optional<QRect> pagePictureRect(QSize view, QSize natural, const PageZoom& zoom);

} // namespace vexilo
