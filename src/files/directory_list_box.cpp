/*
 * Shows one folder as a flat list in which leading spaces draw the tree. setDirectory is the path
 * for every later change of folder: it checks the folder, stores it, refills the rows, emits
 * directoryChanged and then updates the linked file list. Each row carries its full path in
 * PathRole, so the indented text is never parsed back.
 */
#include "files/directory_list_box.h"

#include "app/application.h"
#include "files/directory_reader.h"
#include "files/file_list_box.h"
#include "files/io_error.h"
#include "files/row_delegate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStyle>

#include <cerrno>

namespace vexilo {

namespace {

constexpr int kIndentPerLevel = 2; // spaces per depth, drawn in the entry's text

QStringList ancestorsOf(const QString& directory)
{
    QStringList chain;
    QDir dir(directory);
    chain.prepend(dir.absolutePath());
    // cdUp fails at the root, which ends the walk with the root first in the chain.
    while (dir.cdUp())
        chain.prepend(dir.absolutePath());
    return chain;
}

QStringList subfoldersOf(const QString& directory)
{
    // Qt's own sorting is off because sortFileNames gives the folders the same order as the file
    // list.
    QStringList names = QDir(directory).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::NoSort);
    sortFileNames(names);
    return names;
}

} // namespace

DirectoryListBox::DirectoryListBox(QWidget* parent)
    : QListWidget(parent), directory_(QDir::currentPath())
{
    setUniformItemSizes(true);
    setItemDelegate(new FixedRowDelegate(this));
    fill();
    connect(this, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        runHandler([&] { openEntry(item); });
    });
}

void DirectoryListBox::setItemHeight(int height)
{
    // The cast relies on the delegate set in the constructor; installing another type would break
    // it.
    static_cast<FixedRowDelegate*>(itemDelegate())->setRowHeight(height);
    doItemsLayout();
}

int DirectoryListBox::itemHeight() const
{
    return static_cast<const FixedRowDelegate*>(itemDelegate())->rowHeight();
}

void DirectoryListBox::setDirectory(const QString& directory)
{
    const QString absolute = QDir(directory).absolutePath();
    const QFileInfo info(absolute);
    // Both checks come before any change, so a refused folder leaves the current one and its rows
    // in place.
    if (!info.isDir())
        throw IoError(ENOENT, QFile::encodeName(absolute).toStdString());
    if (!info.isExecutable())
        throw IoError(EACCES, QFile::encodeName(absolute).toStdString());
    directory_ = absolute;
    fill();
    emit directoryChanged(directory_);
    // An IoError from the file list reaches the caller after this list has already moved to the
    // new folder.
    if (fileList_)
        fileList_->setDirectory(directory_);
}

void DirectoryListBox::openEntry(QListWidgetItem* item)
{
    // toString copies the path out first, since setDirectory refills the list and so deletes this
    // item.
    if (item)
        setDirectory(item->data(PathRole).toString());
}

void DirectoryListBox::fill()
{
    clear();
    const QStringList chain = ancestorsOf(directory_);
    int depth = 0;
    for (const QString& path : chain) {
        const QString name = depth == 0 ? path : QFileInfo(path).fileName();
        auto* entry = new QListWidgetItem(QString(depth * kIndentPerLevel, u' ') + name, this);
        entry->setData(PathRole, path);
        entry->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
        ++depth;
    }
    // For "/usr/lib" the chain fills rows 0 to 2, so row 2 becomes current; subfolders follow at
    // depth 3, behind six spaces.
    setCurrentRow(static_cast<int>(chain.size()) - 1);
    for (const QString& name : subfoldersOf(directory_)) {
        auto* entry = new QListWidgetItem(QString(depth * kIndentPerLevel, u' ') + name, this);
        entry->setData(PathRole, QDir(directory_).absoluteFilePath(name));
        entry->setIcon(style()->standardIcon(QStyle::SP_DirClosedIcon));
    }
}

} // namespace vexilo
