#include "picture/bitmap_place.h"

#include "core/preview/placement.h"

#include <algorithm>

namespace vexilo {

namespace {

// Scaled copies up to this many pixels are cached; a larger stretch is drawn
// from the original, only where it is exposed.
constexpr qint64 kMaxCachedPixels = 32LL * 1024 * 1024;
// Qt's smooth scaler (6.4) crashes for some sides from about 260,000 pixels
// (a bitmap thousands of times taller than wide); a side longer than this is
// scaled plainly.
constexpr int kLongestSmoothSide = 1 << 17;
// The largest size a widget takes.
constexpr long long kLargestSide = (1 << 24) - 1;

} // namespace

std::optional<QRect> bitmapPlace(QSize natural, const PageZoom& zoom, QSize preview)
{
    // The preview's frame and scroll bars take 20 pixels each way.
    const Placement place = placePicture(natural.width(), natural.height(), zoom.horizontalPercent,
                                         zoom.verticalPercent, zoom.pageWidth, preview.width() - 20,
                                         preview.height() - 20);
    if (!place.visible)
        return std::nullopt;
    const auto toInt = [](long long v) { return static_cast<int>(std::clamp<long long>(v, -kLargestSide, kLargestSide)); };
    return QRect(toInt(place.left), toInt(place.top), toInt(place.width), toInt(place.height));
}

bool cachesStretch(QSize deviceSize)
{
    return static_cast<qint64>(deviceSize.width()) * deviceSize.height() <= kMaxCachedPixels;
}

QImage stretchedCopy(const QImage& picture, QSize deviceSize, qreal devicePixelRatio)
{
    const bool shrinking = deviceSize.width() < picture.width() || deviceSize.height() < picture.height();
    const bool smooth = shrinking && std::max(deviceSize.width(), deviceSize.height()) < kLongestSmoothSide;
    QImage copy = picture.scaled(deviceSize, Qt::IgnoreAspectRatio,
                                 smooth ? Qt::SmoothTransformation : Qt::FastTransformation);
    copy.setDevicePixelRatio(devicePixelRatio);
    return copy;
}

} // namespace vexilo
