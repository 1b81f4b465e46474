#pragma once

#include "core/preview/page_picture.h"

#include <QImage>
#include <QRect>

#include <optional>

namespace vexilo {

// Where the bitmap view puts a picture of `natural` pixels in a preview of
// `preview` logical pixels, by the zoom settings, within the sizes a widget
// can take; nothing when the scaled size has no area.
std::optional<QRect> bitmapPlace(QSize natural, const PageZoom& zoom, QSize preview);

// Whether a stretch to `deviceSize` is drawn from a copy scaled once: a
// larger one is drawn from the picture, only where it is exposed.
bool cachesStretch(QSize deviceSize);
// The copy the bitmap view draws when `picture` is stretched to `deviceSize`
// device pixels: smooth when it shrinks the picture. Safe on any thread, so
// that it can be made before the picture is shown.
QImage stretchedCopy(const QImage& picture, QSize deviceSize, qreal devicePixelRatio);

} // namespace vexilo
