#pragma once

#include "core/listing/directory_reader.h"
#include "core/hiding/remembered_header_states.h"

#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>
#include <QSet>

#include <memory>
#include <vector>

namespace vexilo {

class FileSystemWorker;

// The names shown by the file list, and whether each file's header is
// hidden. A header is read only when its row is drawn, and only of a
// regular file; the answer is remembered by the file's identity, size and
// modification time, so drawing the row again costs a stat and opens nothing.
// Those calls run off the window's thread: while the file system keeps them
// waiting, a row shows what was last known of it, and is drawn again when
// the answer comes.
class FileListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit FileListModel(QObject* parent = nullptr);

    // A vexilo::HeaderState as int, for rows that are being drawn.
    static constexpr int HeaderStateRole = Qt::UserRole + 1;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    void setNames(const QByteArray& directory, std::vector<ListedName> names);
    const std::vector<ListedName>& names() const { return names_; }
    // Reads the headers again when their rows are next drawn: after the
    // program changed files itself, which the stat may not tell.
    void forgetHeaderStates();

private:
    int headerStateOf(int row) const;
    void headerStateCameLate(quint64 generation, int row, const QByteArray& path, HeaderState state);
    // Every header is read again; answers still on their way are dropped.
    void startAfresh();

    QByteArray directory_;
    std::vector<ListedName> names_;
    // Of the folder now shown; used on the worker's thread alone.
    std::shared_ptr<RememberedHeaderStates> headerStates_;
    FileSystemWorker* worker_;
    quint64 generation_ = 0;
    mutable QHash<QByteArray, HeaderState> lastKnown_;
    mutable QSet<QByteArray> awaited_; // paths whose answer comes late
};

} // namespace vexilo
