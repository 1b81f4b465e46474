#include "ui/listing/file_list_box.h"

#include "core/calls/latest_call.h"
#include "core/listing/directory_reader.h"
#include "core/listing/filter_table.h"
#include "core/listing/item_path.h"
#include "core/listing/native_path.h"
#include "core/hiding/header_state.h"
#include "ui/app/handler_guard.h"
#include "ui/app/io_error.h"
#include "ui/listing/row_delegate.h"
#include "ui/resource_names.h"

#include <algorithm>
#include <QContextMenuEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace vexilo {

namespace {

constexpr int kPadlockSize = 12; // fits the list's 12-pixel rows

// Draws a small padlock at the right end of a hidden file's row, so the
// name stays where it is.
class HiddenMarkDelegate : public FixedRowDelegate {
public:
    using FixedRowDelegate::FixedRowDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        FixedRowDelegate::paint(painter, option, index);
        if (index.data(FileListModel::HeaderStateRole).toInt() != static_cast<int>(HeaderState::Hidden))
            return;
        static const QIcon padlock(resources::kPadlockGlyph);
        const QRect& row = option.rect;
        const int size = std::min(kPadlockSize, row.height());
        const QRect mark(row.right() - size - 1, row.top() + (row.height() - size) / 2, size, size);
        padlock.paint(painter, mark);
    }
};

} // namespace

const QString FileListBox::kReadingText = QStringLiteral("正在读取…");

FileListBox::FileListBox(QWidget* parent)
    : QListView(parent), model_(new FileListModel(this)), reads_(new LatestCall(this)),
      directory_(currentDirectoryBytes()), mask_(defaultMask())
{
    setModel(model_);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true); // a folder of 100,000 files must not measure every row
    setItemDelegate(new HiddenMarkDelegate(this));
    elapsed_.start();
    clock_ = [this] { return elapsed_.elapsed(); };
}

void FileListBox::setDirectory(const QByteArray& directory)
{
    if (directory == directory_ && !emptiedForReading_)
        return;
    directory_ = directory;
    reread();
}

void FileListBox::listWithMask(const QString& mask, std::function<void()> then)
{
    if (mask == mask_) {
        if (then)
            then();
        return;
    }
    mask_ = mask;
    reread(std::move(then));
}

void FileListBox::reread(std::function<void()> then)
{
    selectionModel()->clear();
    emptiedForReading_ = false;
    std::optional<FileResult<std::vector<ListedName>>> names = reads_->ask<FileResult<std::vector<ListedName>>>(
        [folder = directory_, mask = mask_] { return readFileNames(folder, mask); },
        [this, then](FileResult<std::vector<ListedName>> late) { runHandler([&] { fill(std::move(late), then); }); });
    if (names) {
        fill(std::move(*names), then);
        return;
    }
    model_->setNames(directory_, {});
    setReading(true);
}

void FileListBox::showReading()
{
    reads_->dropPending();
    selectionModel()->clear();
    model_->setNames(directory_, {});
    emptiedForReading_ = true;
    setReading(true);
}

void FileListBox::fill(FileResult<std::vector<ListedName>> names, const std::function<void()>& then)
{
    setReading(false);
    if (!names) {
        model_->setNames(directory_, {}); // a folder that is gone lists nothing
        throw IoError(names.error());
    }
    model_->setNames(directory_, std::move(*names));
    if (count() > 0)
        setCurrentItem(0);
    emit filled();
    if (then)
        then();
}

void FileListBox::setReading(bool reading)
{
    if (reading == reading_)
        return;
    reading_ = reading;
    setAccessibleDescription(reading ? kReadingText : QString());
    viewport()->update();
}

void FileListBox::paintEvent(QPaintEvent* event)
{
    QListView::paintEvent(event);
    if (!reading_)
        return;
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::PlaceholderText));
    painter.drawText(viewport()->rect().adjusted(4, 2, -4, -2), Qt::AlignLeft | Qt::AlignTop, kReadingText);
}

int FileListBox::count() const
{
    return model_->rowCount();
}

QString FileListBox::item(int index) const
{
    // The range test must come first: cast to size_t, -1 would become a huge index.
    return index >= 0 && index < count() ? model_->names()[static_cast<std::size_t>(index)].shown : QString();
}

QByteArray FileListBox::nativeItem(int index) const
{
    return index >= 0 && index < count() ? model_->names()[static_cast<std::size_t>(index)].native : QByteArray();
}

QByteArray FileListBox::itemPath(int index) const
{
    return vexilo::itemPath(directory_, nativeItem(index));
}

int FileListBox::currentItem() const
{
    // An invalid current index has row -1 too, so -1 also means that no item has the focus.
    return count() > 0 ? currentIndex().row() : -1;
}

void FileListBox::setCurrentItem(int index)
{
    // NoUpdate leaves the selection as it is; the view's own setCurrentIndex() would select the
    // row as well.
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
    // selectedRows() gives no list order: rows picked as 7, then 2, may come in that order and
    // must leave as 2, 7.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void FileListBox::chooseItem(int index)
{
    if (index >= 0 && index < count())
        selectOnly(index);
}

int FileListBox::rowOfName(const QByteArray& name) const
{
    const std::vector<ListedName>& names = model_->names();
    for (std::size_t row = 0; row < names.size(); ++row) {
        if (names[row].native == name)
            return static_cast<int>(row);
    }
    return -1;
}

QByteArray FileListBox::fileName() const
{
    const int current = currentItem();
    // On an empty list current is -1, which isSelected() answers with false.
    return isSelected(current) ? nativeItem(current) : QByteArray();
}

QByteArray FileListBox::filePath() const
{
    const QByteArray name = fileName();
    return name.isEmpty() ? QByteArray() : vexilo::itemPath(directory_, name);
}

void FileListBox::mouseReleaseEvent(QMouseEvent* event)
{
    // The base class goes first, so the selection is settled when itemClicked goes out.
    QListView::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && indexAt(event->position().toPoint()).isValid())
        emit itemClicked();
}

bool FileListBox::currentIsMarkedHidden() const
{
    const QModelIndex current = currentIndex();
    return current.isValid()
        && current.data(FileListModel::HeaderStateRole).toInt() == static_cast<int>(HeaderState::Hidden);
}

void FileListBox::contextMenuEvent(QContextMenuEvent* event)
{
    if (currentItem() < 0)
        return;
    const bool byKey = event->reason() == QContextMenuEvent::Keyboard;
    emit contextMenuAsked(byKey ? currentRowPoint() : event->globalPos());
    event->accept();
}

QPoint FileListBox::currentRowPoint() const
{
    const QRect row = visualRect(currentIndex());
    // visualRect() is in the viewport's coordinates, so the viewport does the mapping; the list's
    // own origin lies outside its frame.
    return viewport()->mapToGlobal(QPoint(row.left() + 8, row.bottom()));
}

void FileListBox::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
        if (currentItem() >= 0)
            emit contextMenuAsked(currentRowPoint());
        return;
    }
    // Backspace is named because its text is a control character, not a printable one. Shift is
    // let through for capitals, while Ctrl+A and the like stay with QListView.
    const bool typed = !event->text().isEmpty() && (event->text().front().isPrint() || event->key() == Qt::Key_Backspace)
        && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (typed) {
        typeAhead(event);
        return;
    }
    // Only a real move is reported: Down on the last row emits nothing.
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
    // The limit itself still counts as in time: after a key at 1000, one at 1499 extends the
    // prefix and one at 1500 starts a new one.
    if (lastKeyMs_ < 0 || now - lastKeyMs_ > kTypeAheadResetMs)
        prefix_.clear();
    lastKeyMs_ = now;

    if (event->key() == Qt::Key_Backspace) {
        if (prefix_.isEmpty())
            return;
        // A character beyond the basic plane takes two UTF-16 units; removing one would leave half
        // a character that matches no name.
        prefix_.chop(prefix_.back().isLowSurrogate() && prefix_.size() > 1 ? 2 : 1);
        // Every name starts with an empty prefix, so the search below would select row 0.
        // Returning here moves only the focus there.
        if (prefix_.isEmpty()) {
            setCurrentItem(0);
            if (count() > 0)
                emit itemClicked();
            return;
        }
    } else {
        // The text is kept even when nothing matches: after "abx" finds no name, Backspace
        // searches for "ab" again.
        prefix_ += event->text();
    }

    const std::vector<ListedName>& names = model_->names();
    // The search starts at the top, not at the current row, so typing "a" twice looks for "aa" and
    // does not step to the next name with "a".
    for (int i = 0; i < count(); ++i) {
        if (names[static_cast<std::size_t>(i)].shown.startsWith(prefix_, Qt::CaseInsensitive)) {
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
