/*
 * Builds the browser panel and passes each choice from one control to the next. A drive chosen
 * goes to the folder list, whose directoryChanged then updates the drive picker and the file list;
 * a filter chosen goes straight to the file list. Reads may finish later, so work that needs a
 * filled list is handed over as a callback, and makeCurrent expects the list to be filled already.
 */
#include "ui/window/file_browser.h"

#include "core/listing/start_path.h"
#include "ui/app/handler_guard.h"
#include "ui/controls/dock_layout.h"
#include "ui/listing/directory_list_box.h"
#include "ui/listing/drive_combo_box.h"
#include "ui/listing/file_list_box.h"
#include "ui/listing/filter_combo_box.h"
#include "ui/listing/row_delegate.h"

#include <QLabel>

namespace vexilo {

namespace {

// On this system Qt names a combo box by its shown text and takes its label
// from a label whose buddy it is; the design has no label beside the
// pickers, so an unseen one says what each picks.
void namePicker(QComboBox* picker, const QString& name)
{
    picker->setAccessibleName(name);
    auto* label = new QLabel(name, picker->parentWidget());
    label->setBuddy(picker);
    // Hidden explicitly, so showing the parent later does not bring it up.
    label->setVisible(false);
}

} // namespace

FileBrowser::FileBrowser(QWidget* parent)
    : QGroupBox(parent)
{
    setGeometry(1, 97, 229, 381);
    auto* browserDock = new DockLayout(this, {2, 14, 2, 2});
    folderList_ = new DirectoryListBox(this);
    folderList_->resize(225, 145);
    setItemHeight(*folderList_, 16);
    fileList_ = new FileListBox(this);
    setItemHeight(*fileList_, 12);
    pickers_ = new QWidget(this);
    pickers_->resize(225, 26);
    drivePicker_ = new DriveComboBox(pickers_);
    drivePicker_->setGeometry(6, 3, 59, 18);
    filterPicker_ = new FilterComboBox(pickers_);
    filterPicker_->setGeometry(69, 3, 154, 20);
    browserDock->dock(folderList_, Dock::Top);
    browserDock->dock(pickers_, Dock::Bottom);
    // Takes what the other two leave: at the design size 381 - 14 - 2 - 145 - 26 = 194 pixels
    // high.
    browserDock->dock(fileList_, Dock::Client);

    folderList_->setAccessibleName(QStringLiteral("文件夹列表"));
    fileList_->setAccessibleName(QStringLiteral("文件列表"));
    namePicker(drivePicker_, QStringLiteral("驱动器"));
    namePicker(filterPicker_, QStringLiteral("文件类型"));

    connect(fileList_, &FileListBox::itemClicked, this, &FileBrowser::currentFileChanged);
    connect(fileList_, &FileListBox::contextMenuAsked, this, &FileBrowser::fileMenuAsked);
    connect(folderList_, &DirectoryListBox::directoryChanged, this, [this](const QByteArray& folder) {
        drivePicker_->refresh(folder);
        runHandler([&] { fileList_->setDirectory(folder); });
    });
    // Another folder slow to answer: the file list waits with it.
    connect(folderList_, &DirectoryListBox::readingStarted, this, [this](const QByteArray& folder) {
        // When the folder list rereads the folder already listed, as rereadKeepingCurrent makes it
        // do, the rows stay up.
        if (folder != fileList_->directory())
            fileList_->showReading();
    });
    connect(drivePicker_, &DriveComboBox::driveChosen, this,
            [this](const QByteArray& root) { runHandler([&] { folderList_->setDirectory(root); }); });
    connect(filterPicker_, &FilterComboBox::maskChosen, this,
            [this](const QString& mask) { runHandler([&] { fileList_->setMask(mask); }); });
}

void FileBrowser::goToFolder(const QByteArray& folder)
{
    // Unguarded, unlike the same call from the drive picker: an error goes on to the caller.
    folderList_->setDirectory(folder);
}

void FileBrowser::rereadKeepingCurrent(std::function<void()> then)
{
    const int current = fileList_->currentItem();
    // Kept by name, since rows shift: with a file above it gone, row 5 becomes row 4.
    const QByteArray name = current >= 0 ? fileList_->nativeItem(current) : QByteArray();
    fileList_->reread([this, name, then] {
        const int row = fileList_->rowOfName(name);
        if (row >= 0)
            fileList_->setCurrentItem(row);
        // Runs even when the file has gone, and may be empty.
        if (then)
            then();
    });
    // Its subfolders may have changed too.
    folderList_->setDirectory(fileList_->directory());
}

void FileBrowser::whenListed(std::function<void()> then)
{
    if (!folderList_->isReading() && !fileList_->isReading()) {
        // Called without a check, so it must not be empty.
        then();
        return;
    }
    // The handle exists only after connect returns, so the lambda shares it through a pointer.
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = connect(fileList_, &FileListBox::filled, this, [this, once, then] {
        if (folderList_->isReading())
            return; // filled for the folder before
        // Disconnected first, so a fill that the callback sets off cannot run it again.
        disconnect(*once);
        then();
    });
}

FileBrowser::Found FileBrowser::makeCurrent(const QByteArray& fileName)
{
    int row = fileList_->rowOfName(fileName);
    if (row < 0) {
        const int filter = firstFilterListing(fileName);
        if (filter < 0)
            return Found::Unlistable;
        filterPicker_->setCurrentIndex(filter);
        // Set here directly, so the new filter is handed to the list before the second lookup.
        fileList_->setMask(filterPicker_->mask());
        row = fileList_->rowOfName(fileName);
    }
    if (row < 0)
        return Found::Gone;
    fileList_->chooseItem(row);
    return Found::Current;
}

} // namespace vexilo
