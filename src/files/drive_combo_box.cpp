/*
 * Lists the mounted volume roots and selects the one holding the current folder. Choosing an entry
 * sends its root to the linked folder list, whose directoryChanged signal is connected back to
 * refresh.
 */
#include "files/drive_combo_box.h"

#include "app/application.h"
#include "files/directory_list_box.h"
#include "files/mount_table.h"
#include "files/path_text.h"

#include <QSignalBlocker>

namespace vexilo {

DriveComboBox::DriveComboBox(QWidget* parent)
    : QComboBox(parent)
{
    refresh(absoluteCleanPath(currentDirectoryBytes()));
    connect(this, &QComboBox::activated, this, [this](int index) { runHandler([&] { chooseDrive(index); }); });
}

void DriveComboBox::setDirList(DirectoryListBox* dirList)
{
    dirList_ = dirList;
    connect(dirList, &DirectoryListBox::directoryChanged, this, &DriveComboBox::refresh);
}

void DriveComboBox::refresh(const QByteArray& directory)
{
    // Clearing and refilling move the current index; listeners must not take that for a choice.
    const QSignalBlocker blocker(this);
    clear();
    const std::vector<QByteArray> roots = mountedVolumeRoots();
    // The raw bytes travel as item data because the displayed text may not convert back.
    for (const QByteArray& root : roots)
        addItem(displayText(root), root);
    // When no root matches, findData returns -1 and nothing is selected.
    setCurrentIndex(findData(volumeRootOf(directory, roots)));
}

QByteArray DriveComboBox::root(int index) const
{
    return itemData(index).toByteArray();
}

void DriveComboBox::chooseDrive(int index)
{
    if (dirList_ && index >= 0)
        dirList_->setDirectory(root(index));
}

} // namespace vexilo
