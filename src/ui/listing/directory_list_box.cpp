#include "ui/listing/directory_list_box.h"

#include "core/calls/latest_call.h"
#include "core/listing/directory_reader.h"
#include "core/listing/item_path.h"
#include "core/listing/native_path.h"
#include "core/text/path_text.h"
#include "ui/app/handler_guard.h"
#include "ui/app/io_error.h"
#include "ui/listing/file_list_box.h"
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
FileResult<std::vector<QByteArray>> subfolderNames(const QByteArray& directory)
{
    if (FileResult<void> entered = checkFolderCanBeEntered(directory); !entered)
        return entered.error();
    FileResult<std::vector<ListedName>> names = readSubfolderNames(directory);
    if (!names)
        return names.error();
    std::vector<QByteArray> native;
    native.reserve(names->size());
    for (ListedName& name : *names)
        native.push_back(std::move(name.native));
    return native;
}

using Subfolders = FileResult<std::vector<QByteArray>>;

} // namespace

DirectoryListBox::DirectoryListBox(QWidget* parent)
    : QListWidget(parent), reads_(new LatestCall(this))
{
    setUniformItemSizes(true);
    setItemDelegate(new FixedRowDelegate(this));
    const QByteArray start = absoluteCleanPath(currentDirectoryBytes());
    // An unreadable starting folder is reported by the file list's first read.
    const auto show = [this, start](const Subfolders& subfolders) {
        reading_ = false;
        fill(start, subfolders ? *subfolders : std::vector<QByteArray>());
    };
    if (const std::optional<Subfolders> subfolders
        = reads_->ask<Subfolders>([start] { return subfolderNames(start); },
                                  [show](const Subfolders& late) { runHandler([&] { show(late); }); }))
        show(*subfolders);
    else
        showReading(start);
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
    const std::optional<Subfolders> subfolders = reads_->ask<Subfolders>(
        [absolute] { return subfolderNames(absolute); },
        [this, absolute](const Subfolders& late) { runHandler([&] { enter(absolute, late); }); });
    if (subfolders) {
        enter(absolute, *subfolders);
        return;
    }
    showReading(absolute);
    emit readingStarted(absolute);
}

void DirectoryListBox::enter(const QByteArray& directory, const Subfolders& subfolders)
{
    if (!subfolders) {
        // Shown as being read: back to the folder shown before.
        if (std::exchange(reading_, false) && !shown_.isEmpty())
            setDirectory(shown_);
        throw IoError(subfolders.error());
    }
    reading_ = false;
    fill(directory, *subfolders);
    emit directoryChanged(directory);
}

// Its ancestors, and a word where its subfolders are to come.
void DirectoryListBox::showReading(const QByteArray& directory)
{
    const QByteArray before = shown_;
    fill(directory, {});
    shown_ = before;
    reading_ = true;
    auto* word = new QListWidgetItem(QString(static_cast<int>(ancestorsOf(directory).size()) * kIndentPerLevel, u' ')
                                         + FileListBox::kReadingText,
                                     this);
    word->setFlags(Qt::NoItemFlags);
}

void DirectoryListBox::openEntry(QListWidgetItem* item)
{
    if (item && item->data(PathRole).isValid())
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
    shown_ = directory;
    const std::vector<QByteArray> chain = ancestorsOf(directory);
    int depth = 0;
    for (const QByteArray& path : chain) {
        addEntry(path, depth == 0 ? displayText(path) : displayText(lastComponent(path)), depth, true);
        ++depth;
    }
    openRow_ = static_cast<int>(chain.size()) - 1;
    setCurrentRow(openRow_);
    for (const QByteArray& name : subfolders)
        addEntry(itemPath(directory, name), displayText(name), depth, false);
}

} // namespace vexilo
