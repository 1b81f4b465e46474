#pragma once

#include <QByteArray>
#include <QListWidget>

namespace vexilo {

// The folder list: the current folder's ancestors (root first, indented) and
// its subfolders (not hidden, sorted by name). Opening an entry (double-click
// or Enter) makes it the folder shown, and says so (directoryChanged): the
// file browser hands that to the file list, which owns the current folder.
// Folders are native bytes; their names are decoded only to be shown.
class DirectoryListBox : public QListWidget {
    Q_OBJECT
public:
    explicit DirectoryListBox(QWidget* parent = nullptr);

    // The folder shown: the open entry's path.
    QByteArray directory() const;
    // Shows the folder and emits directoryChanged. Throws IoError when the
    // folder cannot be entered or read; then nothing changes.
    void setDirectory(const QByteArray& directory);

    // The full path an entry stands for (QByteArray).
    static constexpr int PathRole = Qt::UserRole + 1;

signals:
    void directoryChanged(const QByteArray& directory);

private:
    void openEntry(QListWidgetItem* item);
    void fill(const QByteArray& directory, const std::vector<QByteArray>& subfolders);
    void addEntry(const QByteArray& path, const QString& name, int depth, bool open);

    int openRow_ = 0; // the folder shown, below its ancestors
};

} // namespace vexilo
