#pragma once

#include "core/fs/pseudo_file_systems.h"
#include "core/listing/directory_reader.h"

#include <QAbstractListModel>
#include <QByteArray>

#include <vector>

namespace vexilo {

// The names shown by the file list, and whether each file's header is
// scrambled. A header is read only when its row is drawn, then remembered.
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
    // Reads the headers again when their rows are next drawn.
    void forgetHeaderStates();

private:
    int headerStateOf(int row) const;

    QByteArray directory_;
    std::vector<ListedName> names_;
    mutable std::vector<signed char> states_; // -1: not read yet
    mutable PseudoFileSystems pseudoFileSystems_; // for the folder now shown
};

} // namespace vexilo
