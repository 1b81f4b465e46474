/*
 * Shows one folder as a flat list of rows: the path down to it, then its subfolders one level
 * deeper. Opening a row leads through openEntry() to setDirectory(), which reads the folder first,
 * then rebuilds the rows with fill() and emits directoryChanged. The open folder is stored only as
 * a row number, and its path is read back from that row.
 */
#include "ui/listing/directory_list_box.h"

#include "ui/app/handler_guard.h"
#include "core/listing/directory_reader.h"
#include "ui/app/io_error.h"
#include "core/listing/item_path.h"
#include "core/listing/native_path.h"
#include "core/text/path_text.h"
#include "ui/listing/row_delegate.h"

#include <QStyle>

namespace vexilo {

namespace {

constexpr int kIndentPerLevel = 2; // spaces per depth, drawn in the entry's text

// "/", "/a", "/a/b" for "/a/b".
std::vector<QByteArray> ancestorsOf(const QByteArray& directory)
{
    std::vector<QByteArray> chain{QByteArray("/")};
    for (qsizetype slash = directory.indexOf('/', 1); ; slash = directory.indexOf('/', slash + 1)) {
        const QByteArray upTo = slash < 0 ? directory : directory.left(slash);
        // The root is already in the chain, and the size test keeps it from coming twice: for "/"
        // the loop adds nothing.
        if (upTo.size() > 1)
            chain.push_back(upTo);
        if (slash < 0)
            break;
    }
    return chain;
}

QByteArray lastComponent(const QByteArray& path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

// The folder must exist and be enterable; its listing must be readable.
std::vector<QByteArray> subfolderNamesOrThrow(const QByteArray& directory)
{
    throwIfFailed(checkFolderCanBeEntered(directory));
    FileResult<std::vector<ListedName>> names = readSubfolderNames(directory);
    throwIfFailed(names);
    std::vector<QByteArray> native;
    native.reserve(names->size());
    for (ListedName& name : *names)
        native.push_back(std::move(name.native));
    return native;
}

} // namespace

DirectoryListBox::DirectoryListBox(QWidget* parent)
    : QListWidget(parent)
{
    setUniformItemSizes(true);
    setItemDelegate(new FixedRowDelegate(this));
    const QByteArray start = absoluteCleanPath(currentDirectoryBytes());
    // An unreadable starting folder is reported by the file list's first read.
    try {
        fill(start, subfolderNamesOrThrow(start));
    } catch (const IoError&) {
        // The ancestors are still listed, so another folder can be opened from here.
        fill(start, {});
    }
    connect(this, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        runHandler([&] { openEntry(item); });
    });
}

QByteArray DirectoryListBox::directory() const
{
    const QListWidgetItem* open = item(openRow_);
    return open ? open->data(PathRole).toByteArray() : QByteArray();
}

void DirectoryListBox::setDirectory(const QByteArray& directory)
{
    const QByteArray absolute = absoluteCleanPath(directory);
    // Reading comes before fill() because it can throw, and fill() clears the old rows.
    const std::vector<QByteArray> subfolders = subfolderNamesOrThrow(absolute);
    fill(absolute, subfolders);
    emit directoryChanged(absolute);
}

void DirectoryListBox::openEntry(QListWidgetItem* item)
{
    // toByteArray() returns a value of its own, which outlives the item that fill() deletes.
    if (item)
        setDirectory(item->data(PathRole).toByteArray());
}

void DirectoryListBox::addEntry(const QByteArray& path, const QString& name, int depth, bool open)
{
    auto* entry = new QListWidgetItem(QString(depth * kIndentPerLevel, u' ') + name, this);
    // The path is kept beside the text, since indenting and decoding make the text unfit to serve
    // as a path.
    entry->setData(PathRole, path);
    entry->setIcon(style()->standardIcon(open ? QStyle::SP_DirOpenIcon : QStyle::SP_DirClosedIcon));
}

void DirectoryListBox::fill(const QByteArray& directory, const std::vector<QByteArray>& subfolders)
{
    clear();
    const std::vector<QByteArray> chain = ancestorsOf(directory);
    int depth = 0;
    for (const QByteArray& path : chain) {
        addEntry(path, depth == 0 ? displayText(path) : displayText(lastComponent(path)), depth, true);
        ++depth;
    }
    // For "/a/b" the chain takes rows 0 to 2, so row 2 is the open one and the subfolders get
    // depth 3, an indent of six spaces.
    openRow_ = static_cast<int>(chain.size()) - 1;
    setCurrentRow(openRow_);
    for (const QByteArray& name : subfolders)
        addEntry(itemPath(directory, name), displayText(name), depth, false);
}

} // namespace vexilo
