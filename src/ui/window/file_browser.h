#pragma once

#include <QByteArray>
#include <QGroupBox>

#include <functional>

namespace vexilo {

class DirectoryListBox;
class DriveComboBox;
class FileListBox;
class FilterComboBox;

// The file browser: the folder list over the file list, the drive and
// filter pickers below. The file list owns the current folder; the folder
// list, the drive picker and the filter picker only say what was chosen,
// and the browser hands that on.
class FileBrowser : public QGroupBox {
    Q_OBJECT
public:
    explicit FileBrowser(QWidget* parent);

    DirectoryListBox* folderList() const { return folderList_; }
    FileListBox* fileList() const { return fileList_; }
    QWidget* pickers() const { return pickers_; }
    DriveComboBox* drivePicker() const { return drivePicker_; }
    FilterComboBox* filterPicker() const { return filterPicker_; }

    // Goes to the folder: the folder list says where it went and the file
    // list follows. Throws IoError when it cannot be read.
    void goToFolder(const QByteArray& folder);
    // Reads the folder again, for files that came or went meanwhile; the
    // current file stays current while it is still there. `then` runs once
    // the list is filled: at once, or when a slow folder answers.
    void rereadKeepingCurrent(std::function<void()> then = {});

    // Runs `then` once both lists show their folder: at once, or when a slow
    // folder has answered.
    void whenListed(std::function<void()> then);

    enum class Found { Current, Unlistable, Gone };
    // Makes the file of this name current and the only one selected, as a
    // click does; when the filter hides it, the first filter that lists it
    // is chosen first. Unlistable: no filter lists it (a dot file); Gone: it
    // went between the look and the read.
    Found makeCurrent(const QByteArray& fileName);

signals:
    // The current file was clicked, or moved to by keyboard.
    void currentFileChanged();
    // The current file's menu is asked for, at `globalPos`.
    void fileMenuAsked(const QPoint& globalPos);

private:
    DirectoryListBox* folderList_;
    FileListBox* fileList_;
    QWidget* pickers_;
    DriveComboBox* drivePicker_;
    FilterComboBox* filterPicker_;
};

} // namespace vexilo
