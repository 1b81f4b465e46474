#pragma once

#include "core/listing/directory_reader.h"
#include "core/scramble/remembered_header_states.h"

#include <QAbstractListModel>
#include <QByteArray>

#include <vector>

namespace vexilo {

// The names shown by the file list, and whether each file's header is
// scrambled. A header is read only when its row is drawn, and only of a
// regular file; the answer is remembered by the file's identity, size and
// modification time, so drawing the row again costs a stat and opens nothing.
class FileListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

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

    QByteArray directory_;
    std::vector<ListedName> names_;
    mutable RememberedHeaderStates headerStates_; // of the folder now shown
};

} // namespace vexilo
