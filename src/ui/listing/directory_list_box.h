#pragma once

#include "core/fs/file_error.h"

#include <QByteArray>
#include <QListWidget>

#include <vector>

namespace vexilo {

class LatestCall;

// The folder list: the current folder's ancestors (root first, indented) and
// its subfolders (not hidden, sorted by name). Opening an entry (double-click
// or Enter) makes it the folder shown, and says so (directoryChanged): the
// file browser hands that to the file list, which owns the current folder.
// Folders are native bytes; their names are decoded only to be shown.
// Folders are read off the window's thread: one that does not answer within
// a moment shows as being read (its ancestors, then a word) until it does,
// unless another folder was chosen meanwhile.
class DirectoryListBox : public QListWidget {
    Q_OBJECT
public:
    explicit DirectoryListBox(QWidget* parent = nullptr);

    // The folder shown: the open entry's path.
    QByteArray directory() const;
    // Shows the folder and emits directoryChanged. Throws IoError when the
    // folder cannot be entered or read; then nothing changes. A folder that
    // is slow to answer emits readingStarted first; should it then fail, the
    // error box says why and the folder shown before is shown again.
    void setDirectory(const QByteArray& directory);
    // Whether the list waits for a folder's names.
    bool isReading() const { return reading_; }

    // The full path an entry stands for (QByteArray).
    static constexpr int PathRole = Qt::UserRole + 1;

signals:
    void directoryChanged(const QByteArray& directory);
    // The folder is slow to answer: it is shown as being read.
    void readingStarted(const QByteArray& directory);

private:
    void openEntry(QListWidgetItem* item);
    void enter(const QByteArray& directory, const FileResult<std::vector<QByteArray>>& subfolders);
    void showReading(const QByteArray& directory);
    void fill(const QByteArray& directory, const std::vector<QByteArray>& subfolders);
    void addEntry(const QByteArray& path, const QString& name, int depth, bool open);

    LatestCall* reads_;
    int openRow_ = 0; // the folder shown, below its ancestors
    bool reading_ = false;
    QByteArray shown_; // the last folder read
};

} // namespace vexilo
