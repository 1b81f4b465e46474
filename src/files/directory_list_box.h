#pragma once

#include <QListWidget>

namespace vexilo {

class FileListBox;

// The folder list: the current folder's ancestors (root first, indented) and
// its subfolders (not hidden, sorted by name). Opening an entry (double-click
// or Enter) makes it the current folder, and the linked file list follows.
class DirectoryListBox : public QListWidget {
    Q_OBJECT
public:
    explicit DirectoryListBox(QWidget* parent = nullptr);

    // Every row this many pixels high; 0 for the style's own height.
    void setItemHeight(int height);
    int itemHeight() const;

    QString directory() const { return directory_; }
    // Throws IoError when the folder cannot be read.
    void setDirectory(const QString& directory);
    void setFileList(FileListBox* fileList) { fileList_ = fileList; }

    // The full path an entry stands for.
    static constexpr int PathRole = Qt::UserRole + 1;

signals:
    void directoryChanged(const QString& directory);

private:
    void openEntry(QListWidgetItem* item);
    void fill();

    QString directory_;
    FileListBox* fileList_ = nullptr;
};

} // namespace vexilo
