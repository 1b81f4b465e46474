/*
 * Lists the mounted volumes and selects the one that holds the given folder. A volume picked by
 * the user goes out through driveChosen as its root path.
 */
#include "ui/listing/drive_combo_box.h"

#include "ui/app/handler_guard.h"
#include "core/listing/mount_table.h"
#include "core/listing/native_path.h"
#include "core/text/path_text.h"

#include <QSignalBlocker>

namespace vexilo {

DriveComboBox::DriveComboBox(QWidget* parent)
    : QComboBox(parent)
{
    refresh(absoluteCleanPath(currentDirectoryBytes()));
    // activated comes only from the user's choice, not from setCurrentIndex() in refresh().
    connect(this, &QComboBox::activated, this, [this](int index) { runHandler([&] { chooseDrive(index); }); });
}

void DriveComboBox::refresh(const QByteArray& directory)
{
    // Clearing and refilling would otherwise emit index changes.
    const QSignalBlocker blocker(this);
    clear();
    const std::vector<QByteArray> roots = mountedVolumeRoots();
    for (const QByteArray& root : roots)
        addItem(displayText(root), root);
    // Without a match findData() gives -1, which selects nothing.
    setCurrentIndex(findData(volumeRootOf(directory, roots)));
}

QByteArray DriveComboBox::root(int index) const
{
    return itemData(index).toByteArray();
}

void DriveComboBox::chooseDrive(int index)
{
    if (index >= 0)
        emit driveChosen(root(index));
}

} // namespace vexilo
