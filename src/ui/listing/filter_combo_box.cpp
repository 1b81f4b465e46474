/*
 * Fills a combo box from fileFilters(), each row's mask kept as item data for mask() to read back.
 */
#include "ui/listing/filter_combo_box.h"

#include "core/listing/filter_table.h"

namespace vexilo {

FilterComboBox::FilterComboBox(QWidget* parent)
    : QComboBox(parent)
{
    for (const FileFilter& filter : fileFilters())
        addItem(filter.description, filter.mask);
    setCurrentIndex(0);
    // activated comes only from the user, even on re-choosing the same row; setCurrentIndex()
    // emits no maskChosen.
    connect(this, &QComboBox::activated, this, [this] { emit maskChosen(mask()); });
}

QString FilterComboBox::mask() const
{
    return currentData().toString();
}

} // namespace vexilo
