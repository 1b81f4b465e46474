#include "ui/listing/drive_combo_box.h"

#include "ui/app/handler_guard.h"
#include "ui/listing/directory_list_box.h"
#include "core/listing/mount_table.h"
#include "core/text/path_text.h"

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
    const QSignalBlocker blocker(this);
    clear();
    const std::vector<QByteArray> roots = mountedVolumeRoots();
    for (const QByteArray& root : roots)
        addItem(displayText(root), root);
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
