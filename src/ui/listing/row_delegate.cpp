/*
 * Draws a row in two passes: the style paints everything but the text, then the text is drawn by
 * hand on a baseline worked out from the ink of sample glyphs. sizeHint() reports the fixed
 * height, which setItemHeight() changes before it has the list laid out again.
 */
#include "ui/listing/row_delegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>
#include <QStyle>

#include <algorithm>

namespace vexilo {

void setItemHeight(QAbstractItemView& list, int height)
{
    // The cast is unchecked: the list's delegate must be a FixedRowDelegate.
    static_cast<FixedRowDelegate*>(list.itemDelegate())->setRowHeight(height);
    // The delegate does not tell the view of its new height, so the layout is asked for here.
    list.doItemsLayout();
}

FixedRowDelegate::FixedRowDelegate(QObject* parent, int rowHeight)
    : QStyledItemDelegate(parent), rowHeight_(rowHeight) {}

QSize FixedRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    if (rowHeight_ > 0)
        size.setHeight(rowHeight_);
    return size;
}

void FixedRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    const QWidget* widget = item.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    // The icon stays inside the row.
    const int iconSide = std::min(item.decorationSize.height(), item.rect.height());
    // A 16 by 16 icon in a 12-pixel row becomes 12 by 12.
    item.decorationSize = item.decorationSize.scaled(iconSide, iconSide, Qt::KeepAspectRatio);

    // Background, selection, focus and icon as the style draws them; the text
    // is ours.
    const QString text = item.text;
    // Measured before the text is cleared, because the style's layout depends on it.
    const QRect textArea = style->subElementRect(QStyle::SE_ItemViewItemText, &item, widget);
    item.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);
    if (text.isEmpty())
        return;

    // The ink of a tall ideograph and of Latin descenders, centred in the row.
    const QFontMetrics& metrics = item.fontMetrics;
    const QRect ink = metrics.tightBoundingRect(QStringLiteral("删jg|"));
    // ink.top() is negative, counted from the baseline. With top -10 and height 12 in a 12-pixel
    // row at 0, the baseline is 0 + 0 + 10 = 10. The fixed sample gives names in the same font the
    // same baseline, whatever their letters.
    const int baseline = item.rect.top() + (item.rect.height() - ink.height()) / 2 - ink.top();

    const bool enabled = item.state.testFlag(QStyle::State_Enabled);
    const QPalette::ColorGroup group = !enabled ? QPalette::Disabled
        : item.state.testFlag(QStyle::State_Active) ? QPalette::Active
                                                    : QPalette::Inactive;
    const QPalette::ColorRole role
        = item.state.testFlag(QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text;

    // The view uses one painter for its rows, so clip, font and pen must not leak into the next.
    painter->save();
    painter->setClipRect(item.rect.intersected(textArea));
    painter->setFont(item.font);
    painter->setPen(item.palette.color(group, role));
    const QString shown = metrics.elidedText(text, item.textElideMode, textArea.width());
    painter->drawText(QPoint(textArea.left(), baseline), shown);
    painter->restore();
}

} // namespace vexilo
