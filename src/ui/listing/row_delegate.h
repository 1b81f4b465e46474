#pragma once

#include <QStyledItemDelegate>

class QAbstractItemView;

namespace vexilo {

// Draws list rows of one fixed height. The text is placed by the height of its
// ink rather than of the font's line, so a 12-pixel face fits a 12-pixel row
// without being cut.
class FixedRowDelegate : public QStyledItemDelegate {
public:
    // A height of 0 keeps the style's own row height.
    explicit FixedRowDelegate(QObject* parent = nullptr, int rowHeight = 0);

    int rowHeight() const { return rowHeight_; }
    void setRowHeight(int height) { rowHeight_ = height; }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    int rowHeight_;
};

// Every row of a list drawn by a FixedRowDelegate (the folder and file
// lists) this many pixels high; 0 for the style's own height.
void setItemHeight(QAbstractItemView& list, int height);

} // namespace vexilo
