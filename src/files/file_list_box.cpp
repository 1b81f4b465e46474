/*
 * Lists a folder's files that match a mask, with a plain string-list model behind a list view.
 * Changing the folder or mask leads to reread, which replaces all names at once. The current row
 * and the selection are separate: rereading makes row 0 current without selecting it, so fileName
 * stays empty until a row is selected. Mouse clicks, key movement and type-ahead all report
 * through itemClicked.
 */
#include "files/file_list_box.h"

#include "files/directory_reader.h"
#include "files/filter_table.h"
#include "files/item_path.h"

#include <QDir>
#include <QKeyEvent>
#include <QMouseEvent>

namespace vexilo {

int FileListModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: rows have no children of their own.
    return parent.isValid() ? 0 : static_cast<int>(names_.size());
}

QVariant FileListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= names_.size())
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return names_.at(index.row());
    return {};
}

void FileListModel::setNames(QStringList names)
{
    beginResetModel();
    names_ = std::move(names);
    endResetModel();
}

// No folder is read here; the list stays empty until reread runs.
FileListBox::FileListBox(QWidget* parent)
    : QListView(parent), model_(new FileListModel(this)), directory_(QDir::currentPath()), mask_(defaultMask())
{
    setModel(model_);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true); // a folder of 100,000 files must not measure every row
    elapsed_.start();
    clock_ = [this] { return elapsed_.elapsed(); };
}

void FileListBox::setDirectory(const QString& directory)
{
    // Setting the same folder again does not touch the disk; reread picks up changes there.
    if (directory == directory_)
        return;
    directory_ = directory;
    reread();
}

void FileListBox::setMask(const QString& mask)
{
    if (mask == mask_)
        return;
    mask_ = mask;
    reread();
}

void FileListBox::reread()
{
    // Done while the old rows still exist, so listeners hear of the cleared selection; a model
    // reset alone drops it silently.
    selectionModel()->clear();
    QStringList names;
    try {
        names = readFileNames(directory_, mask_);
    } catch (...) {
        model_->setNames({}); // a folder that is gone lists nothing
        throw;
    }
    model_->setNames(std::move(names));
    if (count() > 0)
        setCurrentItem(0);
}

int FileListBox::count() const
{
    return model_->rowCount();
}

QString FileListBox::item(int index) const
{
    return index >= 0 && index < count() ? model_->names().at(index) : QString();
}

int FileListBox::currentItem() const
{
    // Also -1 when there are rows but none is current, as an invalid index has row -1.
    return count() > 0 ? currentIndex().row() : -1;
}

void FileListBox::setCurrentItem(int index)
{
    if (index >= 0 && index < count())
        selectionModel()->setCurrentIndex(model_->index(index), QItemSelectionModel::NoUpdate);
}

bool FileListBox::isSelected(int index) const
{
    return index >= 0 && index < count() && selectionModel()->isRowSelected(index, {});
}

QList<int> FileListBox::selectedItemIndexes() const
{
    QList<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        rows.push_back(index.row());
    // selectedRows promises no order, so the rows are sorted to run from top to bottom.
    std::sort(rows.begin(), rows.end());
    return rows;
}

QString FileListBox::fileName() const
{
    const int current = currentItem();
    return isSelected(current) ? item(current) : QString();
}

QString FileListBox::filePath() const
{
    const QString name = fileName();
    return name.isEmpty() ? QString() : itemPath(directory_, name);
}

void FileListBox::mouseReleaseEvent(QMouseEvent* event)
{
    // The base class goes first, so itemClicked handlers see the finished selection.
    QListView::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && indexAt(event->position().toPoint()).isValid())
        emit itemClicked();
}

void FileListBox::keyPressEvent(QKeyEvent* event)
{
    // Backspace is tested by key because its text is a control character. Shift is not excluded,
    // so capitals count as typing, and so does a space.
    const bool typed = !event->text().isEmpty() && (event->text().front().isPrint() || event->key() == Qt::Key_Backspace)
        && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (typed) {
        typeAhead(event);
        return;
    }
    const int before = currentItem();
    QListView::keyPressEvent(event);
    if (currentItem() != before)
        emit itemClicked();
}

void FileListBox::keyboardSearch(const QString&)
{
    // Our own type-ahead (with its own timing and Backspace) replaces Qt's.
}

void FileListBox::typeAhead(QKeyEvent* event)
{
    const qint64 now = clock_();
    // A pause of exactly kTypeAheadResetMs still extends the prefix; a longer one starts afresh.
    if (lastKeyMs_ < 0 || now - lastKeyMs_ > kTypeAheadResetMs)
        prefix_.clear();
    lastKeyMs_ = now;

    if (event->key() == Qt::Key_Backspace) {
        if (prefix_.isEmpty())
            return;
        // A character outside the basic plane takes two code units; removing one would leave half
        // a character that matches nothing.
        prefix_.chop(prefix_.back().isLowSurrogate() && prefix_.size() > 1 ? 2 : 1);
        if (prefix_.isEmpty()) {
            setCurrentItem(0);
            if (count() > 0)
                emit itemClicked();
            return;
        }
    } else {
        prefix_ += event->text();
    }

    const QStringList& names = model_->names();
    // Each key searches again from the top with the whole prefix. With "main.c" and "map.txt",
    // typing "map" selects rows 0, 0 and then 1. Without a match the selection stays and the
    // prefix keeps the new character.
    for (int i = 0; i < names.size(); ++i) {
        if (names.at(i).startsWith(prefix_, Qt::CaseInsensitive)) {
            selectOnly(i);
            emit itemClicked();
            return;
        }
    }
}

void FileListBox::selectOnly(int index)
{
    const QModelIndex target = model_->index(index);
    selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect);
    scrollTo(target);
}

} // namespace vexilo
