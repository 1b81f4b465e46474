#include "ui/listing/file_list_model.h"

#include "core/calls/file_system_worker.h"
#include "core/listing/item_path.h"
#include "core/listing/native_path.h"

namespace vexilo {

FileListModel::FileListModel(QObject* parent)
    : QAbstractListModel(parent),
      headerStates_(std::make_shared<RememberedHeaderStates>()),
      worker_(new FileSystemWorker(this))
{
}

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
    // One question per path at a time: repaints during the wait do not queue more work.
    if (awaited_.contains(path))
        return static_cast<int>(lastKnown_.value(path, HeaderState::Unknown));
    auto* self = const_cast<FileListModel*>(this); // drawn afresh when the answer comes
    // The job holds its own share of the states and a copy of the path, so it touches no member
    // from the worker's thread.
    const std::optional<HeaderState> now = worker_->ask<HeaderState>(
        [states = headerStates_, file = toFsPath(path)] { return states->stateOf(file); },
        [self, generation = generation_, row, path](HeaderState state) {
            self->headerStateCameLate(generation, row, path, state);
        });
    if (!now) {
        awaited_.insert(path);
        return static_cast<int>(lastKnown_.value(path, HeaderState::Unknown));
    }
    lastKnown_.insert(path, *now);
    return static_cast<int>(*now);
}

void FileListModel::headerStateCameLate(quint64 generation, int row, const QByteArray& path, HeaderState state)
{
    // Asked in generation 4 and answered in 5, the row number may belong to another file.
    if (generation != generation_)
        return;
    awaited_.remove(path);
    const HeaderState shown = lastKnown_.value(path, HeaderState::Unknown);
    lastKnown_.insert(path, state);
    // The redraw asks again; staying silent on an unchanged state keeps late answers from causing
    // redraws without end.
    if (state != shown)
        emit dataChanged(index(row), index(row), {HeaderStateRole});
}

void FileListModel::startAfresh()
{
    ++generation_;
    lastKnown_.clear();
    awaited_.clear();
    worker_->post([states = headerStates_] { states->forget(); });
}

void FileListModel::setNames(const QByteArray& directory, std::vector<ListedName> names)
{
    beginResetModel();
    directory_ = directory;
    names_ = std::move(names);
    // Done inside the reset, so no row is drawn with a state from the old folder.
    startAfresh();
    endResetModel();
}

void FileListModel::forgetHeaderStates()
{
    startAfresh();
    if (!names_.empty())
        emit dataChanged(index(0), index(rowCount() - 1), {HeaderStateRole});
}

} // namespace vexilo
