/*
 * Paints a scroll bar and tells Qt where its parts lie, working out both from the same figures so
 * that a click meets the part drawn there. Qt hands each override the bar's state in a style
 * option, and nothing is kept between calls. Painting and hit testing both take the thumb from
 * thumbRect, which reckons in whole device pixels and returns logical coordinates; painting then
 * adds the two arrows. Other controls, metrics and hints go on to the Fusion base style.
 */
#include "ui/preview/page_scroll_bar_style.h"

#include "core/preview/page_picture.h"

#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionSlider>

#include <algorithm>
#include <cmath>

namespace vexilo {

namespace {

constexpr int kExtent = kPageScrollBarExtent;
// The thumb stands this far in from the track's long sides.
constexpr int kThumbInset = 2;
// In logical pixels. It is also the shortest track that gets a thumb: on a shorter one thumbRect
// returns nothing.
constexpr int kLeastThumb = kExtent;

const QColor kTrack(0xf1, 0xf1, 0xf1);
const QColor kThumb(0xc0, 0xc0, 0xc0);
const QColor kThumbHovered(0xa8, 0xa8, 0xa8);
const QColor kThumbPressed(0x78, 0x78, 0x78);
const QColor kArrow(0x50, 0x50, 0x50);
const QColor kArrowDisabled(0xa3, 0xa3, 0xa3);

bool isHorizontal(const QStyleOptionSlider& bar)
{
    return bar.orientation == Qt::Horizontal;
}

int lengthOf(const QStyleOptionSlider& bar)
{
    return isHorizontal(bar) ? bar.rect.width() : bar.rect.height();
}

// A stretch along the bar, from `start` for `length`, across its whole width.
QRect along(const QStyleOptionSlider& bar, int start, int length)
{
    return isHorizontal(bar) ? QRect(bar.rect.left() + start, bar.rect.top(), length, bar.rect.height())
                             : QRect(bar.rect.left(), bar.rect.top() + start, bar.rect.width(), length);
}

// Like along, but in fractions of a logical pixel, which whole device pixels need at ratios such
// as 1.5; `inset` comes off both long sides.
QRectF alongF(const QStyleOptionSlider& bar, qreal start, qreal length, qreal inset)
{
    return isHorizontal(bar) ? QRectF(bar.rect.left() + start, bar.rect.top() + inset, length, bar.rect.height() - 2 * inset)
                             : QRectF(bar.rect.left() + inset, bar.rect.top() + start, bar.rect.width() - 2 * inset, length);
}

// A style may be called with no widget; a logical pixel then counts as one device pixel.
qreal ratioOf(const QWidget* widget)
{
    return widget ? widget->devicePixelRatioF() : 1.0;
}

// The thumb's place along the track, reckoned in device pixels as the
// engine does: its length in proportion to what is shown, rounded; its start
// truncated. It stands two device pixels in from the track's long sides.
QRectF thumbRect(const QStyleOptionSlider& bar, qreal ratio)
{
    // What the two arrow buttons leave. It is negative on a bar shorter than both, which the test
    // below turns away.
    const int track = static_cast<int>(std::lround((lengthOf(bar) - 2 * kExtent) * ratio));
    // Widened before subtracting: the two ends can lie further apart than an int can hold.
    const qint64 range = qint64{bar.maximum} - bar.minimum;
    const qint64 total = range + bar.pageStep;
    if (track <= 0 || range <= 0 || total <= 0)
        return {};
    // With a track of 400, a range of 300 and a page step of 100, this gives 400 * 100 / 400 =
    // 100; if the least length is no more than that, value 150 then starts the thumb at 300 * 150
    // / 300 = 150.
    int length = static_cast<int>(std::lround(double(track) * bar.pageStep / double(total)));
    length = std::max(length, static_cast<int>(std::lround(kLeastThumb * ratio)));
    if (length > track)
        return {};
    // The slider position follows a drag even when the bar's value changes only on release.
    const qint64 value = qint64{bar.sliderPosition} - bar.minimum;
    // Scaled over the room the thumb leaves free, so that at the maximum it ends exactly where the
    // track does.
    const int start = static_cast<int>(double(track - length) * double(value) / double(range));
    return alongF(bar, kExtent + start / ratio, length / ratio, kThumbInset / ratio);
}

// An arrow button's arrow, row by row in device pixels: a triangle whose
// rows widen by one pixel on each side, centred across the button; the
// arrows pointing up and left sit one pixel nearer the button's start than
// the others.
void drawArrow(QPainter& painter, const QRect& button, Qt::ArrowType towards, qreal ratio)
{
    const int extent = static_cast<int>(std::lround(kExtent * ratio));
    // Four rows at ratio 1, six at 1.5 (5.25 rounded up).
    const int rows = static_cast<int>(std::ceil(3.5 * ratio));
    // The tip is odd or even as the extent is, and rows grow by two, so `extent - width` halves
    // with no pixel left over.
    const int tipWidth = extent % 2 == 1 ? 1 : 2;
    const bool pointsBack = towards == Qt::UpArrow || towards == Qt::LeftArrow;
    const int first = static_cast<int>(std::lround(6 * ratio)) - (towards == Qt::UpArrow || towards == Qt::RightArrow ? 0 : 1);
    const bool vertical = towards == Qt::UpArrow || towards == Qt::DownArrow;
    for (int row = 0; row < rows; ++row) {
        // From the tip: the first row for arrows pointing back, the last for the others.
        const int fromTip = pointsBack ? row : rows - 1 - row;
        // With an odd extent at ratio 1 the rows are 1, 3, 5 and 7 wide, counted from the tip.
        const int width = tipWidth + 2 * fromTip;
        const int across = (extent - width) / 2;
        const QRectF cell = vertical ? QRectF(across, first + row, width, 1) : QRectF(first + row, across, 1, width);
        // The colour is the painter's brush, so the caller must set it before each arrow.
        painter.fillRect(QRectF(QPointF(button.topLeft()) + cell.topLeft() / ratio, cell.size() / ratio),
                         painter.brush());
    }
}

} // namespace

// The proxy takes ownership of the Fusion style, so whatever is not overridden does not vary with
// the desktop's own style.
PageScrollBarStyle::PageScrollBarStyle()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{
}

int PageScrollBarStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    switch (metric) {
    case PM_ScrollBarExtent: return kExtent;
    case PM_ScrollBarSliderMin: return kLeastThumb;
    case PM_ScrollView_ScrollBarSpacing: return 0;
    case PM_ScrollView_ScrollBarOverlap: return 0;
    default: return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

int PageScrollBarStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                                  QStyleHintReturn* returnData) const
{
    switch (hint) {
    // A click in the track pages towards it; the thumb follows the mouse
    // only while it is held.
    case SH_ScrollBar_LeftClickAbsolutePosition: return false;
    // A middle click brings the thumb to the pointer instead of paging.
    case SH_ScrollBar_MiddleClickAbsolutePosition: return true;
    case SH_ScrollBar_ContextMenu: return false;
    // Bars that are not transient stay in view rather than fade out when idle.
    case SH_ScrollBar_Transient: return false;
    case SH_ScrollView_FrameOnlyAroundContents: return false;
    default: return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
}

QRect PageScrollBarStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                                         SubControl subControl, const QWidget* widget) const
{
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_ScrollBar || !bar)
        return QProxyStyle::subControlRect(control, option, subControl, widget);
    const int length = lengthOf(*bar);
    // Rounded outwards, so the part that takes clicks covers the whole painted thumb at fractional
    // ratios too.
    const QRect thumb = thumbRect(*bar, ratioOf(widget)).toAlignedRect();
    // Measured from the bar's start, not the widget's. With no thumb both ends fall on the track's
    // start: the page part before it is empty and the one after it takes the whole track.
    const int thumbStart = thumb.isNull() ? kExtent : (isHorizontal(*bar) ? thumb.left() : thumb.top()) - (isHorizontal(*bar) ? bar->rect.left() : bar->rect.top());
    const int thumbEnd = thumb.isNull() ? kExtent : thumbStart + (isHorizontal(*bar) ? thumb.width() : thumb.height());
    switch (subControl) {
    case SC_ScrollBarSubLine: return along(*bar, 0, kExtent);
    case SC_ScrollBarAddLine: return along(*bar, length - kExtent, kExtent);
    case SC_ScrollBarGroove: return along(*bar, kExtent, std::max(0, length - 2 * kExtent));
    case SC_ScrollBarSlider: return thumb.isNull() ? QRect() : along(*bar, thumbStart, thumbEnd - thumbStart);
    case SC_ScrollBarSubPage: return along(*bar, kExtent, std::max(0, thumbStart - kExtent));
    case SC_ScrollBarAddPage: return along(*bar, thumbEnd, std::max(0, length - kExtent - thumbEnd));
    default: return QProxyStyle::subControlRect(control, option, subControl, widget);
    }
}

void PageScrollBarStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                            QPainter* painter, const QWidget* widget) const
{
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_ScrollBar || !bar) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    painter->save();
    painter->fillRect(bar->rect, kTrack);

    const qreal ratio = ratioOf(widget);
    const QRectF thumb = thumbRect(*bar, ratio);
    if (!thumb.isNull()) {
        // Both states can be set at once; held is tested first below and wins.
        const bool held = bar->activeSubControls.testFlag(SC_ScrollBarSlider) && bar->state.testFlag(State_Sunken);
        const bool hovered = bar->activeSubControls.testFlag(SC_ScrollBarSlider) && bar->state.testFlag(State_MouseOver);
        painter->fillRect(thumb, held ? kThumbPressed : hovered ? kThumbHovered : kThumb);
    }

    const bool horizontal = isHorizontal(*bar);
    // When minimum and maximum are equal both tests fail, and both arrows are grey.
    const bool canGoBack = bar->sliderPosition > bar->minimum;
    const bool canGoOn = bar->sliderPosition < bar->maximum;
    painter->setPen(Qt::NoPen);
    // Each arrow row must fill whole device pixels, without blended edges.
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setBrush(canGoBack ? kArrow : kArrowDisabled);
    drawArrow(*painter, along(*bar, 0, kExtent), horizontal ? Qt::LeftArrow : Qt::UpArrow, ratio);
    painter->setBrush(canGoOn ? kArrow : kArrowDisabled);
    drawArrow(*painter, along(*bar, lengthOf(*bar) - kExtent, kExtent), horizontal ? Qt::RightArrow : Qt::DownArrow,
              ratio);
    painter->restore();
}

} // namespace vexilo
