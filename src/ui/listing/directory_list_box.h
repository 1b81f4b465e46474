#pragma once

#include <QByteArray>
#include <QListWidget>

namespace vexilo {

class FileListBox;

// The folder list: the current folder's ancestors (root first, indented) and
// its subfolders (not hidden, sorted by name). Opening an entry (double-click
// or Enter) makes it the current folder, and the linked file list follows.
// Folders are native bytes; their names are decoded only to be shown.
class DirectoryListBox : public QListWidget {
    Q_OBJECT
public:
    explicit DirectoryListBox(QWidget* parent = nullptr);

    // Every row this many pixels high; 0 for the style's own height.
    void setItemHeight(int height);
    int itemHeight() const;

    QByteArray directory() const { return directory_; }
    // Throws IoError when the folder cannot be read.
    void setDirectory(const QByteArray& directory);
    void setFileList(FileListBox* fileList) { fileList_ = fileList; }

    // The full path an entry stands for (QByteArray).
    static constexpr int PathRole = Qt::UserRole + 1;

signals:
    void directoryChanged(const QByteArray& directory);

private:
    void openEntry(QListWidgetItem* item);
    void fill(const std::vector<QByteArray>& subfolders);
    void addEntry(const QByteArray& path, const QString& name, int depth, bool open);

    QByteArray directory_;
    FileListBox* fileList_ = nullptr;
};

} // namespace vexilo
