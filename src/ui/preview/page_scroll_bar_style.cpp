#include "ui/preview/page_scroll_bar_style.h"

#include "core/preview/page_picture.h"

#include <QPainter>
#include <QPolygonF>
#include <QStyleFactory>
#include <QStyleOptionSlider>

#include <algorithm>
#include <cmath>

namespace vexilo {

namespace {

constexpr int kExtent = kPageScrollBarExtent;
// The thumb stands this far in from the track's long sides.
constexpr int kThumbInset = 2;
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

// The thumb's place along the track: its length in proportion to what is
// shown, rounded; its start truncated, as the engine's arithmetic does.
QRect thumbRect(const QStyleOptionSlider& bar)
{
    const int track = lengthOf(bar) - 2 * kExtent;
    const qint64 range = qint64{bar.maximum} - bar.minimum;
    const qint64 total = range + bar.pageStep;
    if (track <= 0 || range <= 0 || total <= 0)
        return {};
    int length = static_cast<int>(std::lround(double(track) * bar.pageStep / double(total)));
    length = std::max(length, kLeastThumb);
    if (length > track)
        return {};
    const qint64 value = qint64{bar.sliderPosition} - bar.minimum;
    const int start = static_cast<int>(double(track - length) * double(value) / double(range));
    QRect thumb = along(bar, kExtent + start, length);
    return isHorizontal(bar) ? thumb.adjusted(0, kThumbInset, 0, -kThumbInset)
                             : thumb.adjusted(kThumbInset, 0, -kThumbInset, 0);
}

// The arrow of a 15-pixel button: a triangle four rows deep and seven wide,
// its tip a pixel from the button's middle towards where it points.
QPolygonF arrow(const QRectF& button, Qt::ArrowType towards)
{
    const qreal unit = button.width() / kExtent;
    const QPointF centre = button.topLeft() + QPointF(7.5, 7.5) * unit;
    QPolygonF shape;
    switch (towards) {
    case Qt::UpArrow: shape << QPointF(0, -1.5) << QPointF(3.5, 2.5) << QPointF(-3.5, 2.5); break;
    case Qt::DownArrow: shape << QPointF(0, 1.5) << QPointF(3.5, -2.5) << QPointF(-3.5, -2.5); break;
    case Qt::LeftArrow: shape << QPointF(-2.5, 0) << QPointF(1.5, 3.5) << QPointF(1.5, -3.5); break;
    default: shape << QPointF(2.5, 0) << QPointF(-1.5, 3.5) << QPointF(-1.5, -3.5); break;
    }
    for (QPointF& point : shape)
        point = centre + point * unit;
    return shape;
}

} // namespace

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
    case SH_ScrollBar_MiddleClickAbsolutePosition: return true;
    case SH_ScrollBar_ContextMenu: return false;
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
    const QRect thumb = thumbRect(*bar);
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

    const QRect thumb = thumbRect(*bar);
    if (!thumb.isNull()) {
        const bool held = bar->activeSubControls.testFlag(SC_ScrollBarSlider) && bar->state.testFlag(State_Sunken);
        const bool hovered = bar->activeSubControls.testFlag(SC_ScrollBarSlider) && bar->state.testFlag(State_MouseOver);
        painter->fillRect(thumb, held ? kThumbPressed : hovered ? kThumbHovered : kThumb);
    }

    const bool horizontal = isHorizontal(*bar);
    const bool canGoBack = bar->sliderPosition > bar->minimum;
    const bool canGoOn = bar->sliderPosition < bar->maximum;
    painter->setPen(Qt::NoPen);
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setBrush(canGoBack ? kArrow : kArrowDisabled);
    painter->drawPolygon(arrow(along(*bar, 0, kExtent), horizontal ? Qt::LeftArrow : Qt::UpArrow));
    painter->setBrush(canGoOn ? kArrow : kArrowDisabled);
    painter->drawPolygon(arrow(along(*bar, lengthOf(*bar) - kExtent, kExtent), horizontal ? Qt::RightArrow : Qt::DownArrow));
    painter->restore();
}

} // namespace vexilo
