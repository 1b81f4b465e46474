#include "ui/listing/file_list_model.h"

#include "core/listing/item_path.h"
#include "core/listing/native_path.h"

namespace vexilo {

int FileListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(names_.size());
}

QVariant FileListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return names_[static_cast<std::size_t>(index.row())].shown;
    if (role == HeaderStateRole)
        return headerStateOf(index.row());
    return {};
}

int FileListModel::headerStateOf(int row) const
{
    const QByteArray path = itemPath(directory_, names_.at(static_cast<std::size_t>(row)).native);
    return static_cast<int>(headerStates_.stateOf(toFsPath(path)));
}

void FileListModel::setNames(const QByteArray& directory, std::vector<ListedName> names)
{
    beginResetModel();
    directory_ = directory;
    names_ = std::move(names);
    headerStates_.forget();
    endResetModel();
}

void FileListModel::forgetHeaderStates()
{
    headerStates_.forget();
    if (!names_.empty())
        emit dataChanged(index(0), index(rowCount() - 1), {HeaderStateRole});
}

} // namespace vexilo
