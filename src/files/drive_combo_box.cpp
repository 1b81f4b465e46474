#include "files/drive_combo_box.h"

#include "app/application.h"
#include "files/directory_list_box.h"

#include <QDir>
#include <QSignalBlocker>
#include <QStorageInfo>

namespace vexilo {

DriveComboBox::DriveComboBox(QWidget* parent)
    : QComboBox(parent)
{
    refresh(QDir::currentPath());
    connect(this, &QComboBox::activated, this, [this](int index) { runHandler([&] { chooseDrive(index); }); });
}

void DriveComboBox::setDirList(DirectoryListBox* dirList)
{
    dirList_ = dirList;
    connect(dirList, &DirectoryListBox::directoryChanged, this, &DriveComboBox::refresh);
}

void DriveComboBox::refresh(const QString& directory)
{
    const QSignalBlocker blocker(this);
    clear();
    QStringList roots;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (volume.isValid() && volume.isReady() && !roots.contains(volume.rootPath()))
            roots << volume.rootPath();
    }
    roots.sort();
    addItems(roots);
    setCurrentIndex(findText(QStorageInfo(directory).rootPath()));
}

void DriveComboBox::chooseDrive(int index)
{
    if (dirList_ && index >= 0)
        dirList_->setDirectory(itemText(index));
}

} // namespace vexilo
