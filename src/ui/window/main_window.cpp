#include "ui/window/main_window.h"

#include "core/calls/file_system_worker.h"
#include "core/calls/latest_call.h"
#include "core/fs/delete_file.h"
#include "core/fs/file_rules.h"
#include "core/fs/native_file.h"
#include "core/listing/native_path.h"
#include "core/listing/start_path.h"
#include "core/preview/picture_limits.h"
#include "core/preview/preview_kind.h"
#include "core/preview/unhidden_picture.h"
#include "core/hiding/batch.h"
#include "core/text/message_text.h"
#include "core/text/path_text.h"
#include "ui/app/handler_guard.h"
#include "ui/app/io_error.h"
#include "ui/listing/file_list_box.h"
#include "picture/preview_session.h"
#include "ui/preview/browser_view.h"
#include "ui/window/accessible_roles.h"
#include "ui/window/commands.h"
#include "ui/window/open_folder.h"
#include "ui/window/padlock_batch.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QShortcut>
#include <QToolButton>

#include <algorithm>
#include <vector>

namespace vexilo {

// The padlock batch's busy state, left on every way out of the batch.
class BatchBusyState {
public:
    BatchBusyState(QWidget* window, QWidget* panel) : window_(window), panel_(panel)
    {
        window_->setCursor(Qt::WaitCursor);
        panel_->setEnabled(false);
    }
    ~BatchBusyState()
    {
        panel_->setEnabled(true);
        window_->setCursor(Qt::ArrowCursor);
    }
    BatchBusyState(const BatchBusyState&) = delete;
    BatchBusyState& operator=(const BatchBusyState&) = delete;

private:
    QWidget* window_;
    QWidget* panel_;
};

namespace {

void warnBatchStopped(QWidget* owner, const BatchResult& result, std::size_t total)
{
    showWarningBox(owner, QStringLiteral("已按要求停止。\n已处理 %1 个文件；其后选中的 %2 个文件未改动。")
                              .arg(result.handled)
                              .arg(total - result.handled));
}

void warnBatchEndedEarly(QWidget* owner, const BatchResult& result)
{
    showWarningBox(owner, QStringLiteral("无法处理文件：%1\n原因：%2\n已处理 %3 个文件；该文件及其后选中的文件未改动。")
                              .arg(displayText(fromFsPath(result.failure->path)), reasonText(*result.failure),
                                   QString::number(result.handled)));
}

// Thumbnails left in the shared cache would still show the pictures just
// hidden, so one box names every one with the reason.
void warnThumbnailsLeft(QWidget* owner, const std::vector<ThumbnailFailure>& failures)
{
    if (failures.empty())
        return;
    constexpr std::size_t kShown = 20;
    QStringList lines;
    for (std::size_t i = 0; i < std::min(failures.size(), kShown); ++i) {
        const ThumbnailFailure& failure = failures[i];
        const QString where = displayText(fromFsPath(failure.path));
        const QString reason = reasonText(failure.error);
        lines << (failure.step == ThumbnailFailure::Step::ReadFolder ? QStringLiteral("无法读取缩略图文件夹 %1：%2")
                                                                      : QStringLiteral("%1：%2"))
                     .arg(where, reason);
    }
    if (failures.size() > kShown)
        lines << QStringLiteral("……另有 %1 项").arg(failures.size() - kShown);
    showWarningBox(owner, QStringLiteral("以下缩略图未能删除，其他人仍可能从中看到这些图片：\n") + lines.join(u'\n'));
}

// F5 reads the folder again everywhere.
const QKeySequence kRereadKey(Qt::Key_F5);

} // namespace

MainWindow::MainWindow(QWidget* parent)
    : QWidget(parent), startCalls_(new LatestCall(this)), deleteCalls_(new FileSystemWorker(this))
{
    // Before any control is named: a name given asks for the control's
    // interface, which then keeps the role it was made with.
    installAccessibleRoles(staticMetaObject);
    createParts();
    centreOnScreen();
    setTabOrder();
    // The first tab stop is the preview, whose only stop is the browser.
    preview_->browserView()->setFocus(Qt::OtherFocusReason);
    wireParts();
    createShortcuts();
    setAccessibleName(QStringLiteral("Vexilo 图片浏览器"));
    // The file list reads its folder when it is created; a folder that cannot
    // be read is reported and leaves the list empty.
    runHandler([this] { browser_->fileList()->reread(); });
    session_->showBlank();
}

MainWindow::~MainWindow() = default;

void MainWindow::centreOnScreen()
{
    if (const QScreen* shown = screen())
        move(shown->availableGeometry().center() - rect().center());
}

// Every handler runs guarded: an error that leaves it reaches the error box.
void MainWindow::wireParts()
{
    const auto guarded = [this](void (MainWindow::*handler)()) {
        return [this, handler] { runHandler([&] { (this->*handler)(); }); };
    };
    connect(browser_, &FileBrowser::currentFileChanged, this, guarded(&MainWindow::showCurrentFile));
    connect(settings_->padlockButton(), &QToolButton::clicked, this, guarded(&MainWindow::hideOrShowSelected));
    connect(settings_->openFolderButton(), &QToolButton::clicked, this, guarded(&MainWindow::openCurrentFolder));
    connect(settings_->deleteButton(), &QToolButton::clicked, this, guarded(&MainWindow::deleteCurrentFile));
    connect(settings_->pageWidth(), &QCheckBox::clicked, this, guarded(&MainWindow::showCurrentFile));
    connect(browser_, &FileBrowser::fileMenuAsked, this,
            [this](const QPoint& at) { runHandler([&] { showFileMenu(at); }); });
    connect(hiddenBrowsing_, &HiddenBrowsing::modeChanged, this, guarded(&MainWindow::showCurrentFile));
    connect(preview_, &PreviewPane::tabStopsChanged, this, &MainWindow::setTabOrder);
    connect(session_, &PreviewSession::changed, preview_, &PreviewPane::draw);
    connect(session_, &PreviewSession::peekShown, this, [this] { browser_->fileList()->setFocus(); });
    connect(session_, &PreviewSession::peekFailed, this,
            [](const FileError& failed) { runHandler([&] { throw IoError(failed); }); });
}

// Every command by keyboard: a button's key clicks it, so a disabled button
// ignores its key too.
void MainWindow::createShortcuts()
{
    const auto clickOn = [](Command command, QWidget* where, Qt::ShortcutContext context, QToolButton* button) {
        auto* shortcut = new QShortcut(lookOf(command).key, where);
        shortcut->setContext(context);
        connect(shortcut, &QShortcut::activated, button, &QToolButton::click);
    };
    // The padlock's key reaches its button disabled by a batch: it says so.
    auto* padlock = new QShortcut(lookOf(Command::Padlock).key, this);
    connect(padlock, &QShortcut::activated, this, &MainWindow::pressPadlock);
    settings_->padlockButton()->installEventFilter(this);
    clickOn(Command::OpenFolder, this, Qt::WindowShortcut, settings_->openFolderButton());
    // Only in the file list: elsewhere Delete edits text.
    clickOn(Command::Delete, browser_->fileList(), Qt::WidgetShortcut, settings_->deleteButton());
    auto* reread = new QShortcut(kRereadKey, this);
    connect(reread, &QShortcut::activated, this, [this] { runHandler([this] { rereadFolder(); }); });
}

PreviewContext MainWindow::previewContextOf(int row) const
{
    const FileListBox* list = browser_->fileList();
    return {row > 0 ? list->itemPath(row - 1) : QByteArray(),
            row + 1 < list->count() ? list->itemPath(row + 1) : QByteArray(), list->directory(), settings_->zoom(),
            hiddenBrowsing_->isOn() && list->currentIsMarkedHidden()};
}

// The file is looked at off the window's thread; while the file system
// keeps that waiting, the page is blank and the list keeps the focus.
void MainWindow::showCurrentFile()
{
    FileListBox* list = browser_->fileList();
    const int current = list->currentItem();
    if (current < 0 || list->count() == 0)
        return;
    startCalls_->dropPending();
    if (session_->show(list->itemPath(current), [this, current] { return previewContextOf(current); }))
        list->setFocus();
}

void MainWindow::hideOrShowSelected()
{
    if (padlockBatch_->isRunning()) {
        padlockBatch_->sayAlreadyRunning();
        return;
    }
    FileListBox* list = browser_->fileList();
    if (list->currentItem() < 0)
        return;
    std::vector<QByteArray> names;
    std::vector<std::filesystem::path> files;
    for (const int index : list->selectedItemIndexes()) {
        names.push_back(list->itemPath(index));
        files.push_back(toFsPath(names.back()));
    }
    batchBusy_ = std::make_unique<BatchBusyState>(this, settings_);
    const std::optional<BatchResult> result
        = padlockBatch_->start(std::move(files), [this, names](const BatchResult& late) {
              runHandler([&] { finishBatch(names, late); });
          });
    if (result)
        finishBatch(names, *result);
}

// Whatever the ending, the padlocks beside the files are drawn afresh,
// nothing the preview read of them before is shown again, and the current
// file shows as it now is; then what went wrong is said.
void MainWindow::finishBatch(const std::vector<QByteArray>& names, const BatchResult& result)
{
    batchBusy_.reset();
    browser_->fileList()->forgetHeaderStates();
    session_->forget(names);
    if (closeAfterBatch_) {
        close();
        return;
    }
    showCurrentFile();
    warnThumbnailsLeft(this, result.thumbnailFailures);
    if (result.stopped) {
        warnBatchStopped(this, result, names.size());
    } else if (result.failure) {
        // A file that could not even be opened ends the batch quietly for the
        // files after it; a failed read or write is an error of its own.
        if (result.failure->step != FileStep::Open)
            throw IoError(*result.failure);
        warnBatchEndedEarly(this, result);
    }
}

void MainWindow::pressPadlock()
{
    if (padlockBatch_->isRunning())
        padlockBatch_->sayAlreadyRunning();
    else
        settings_->padlockButton()->click();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (!padlockBatch_->isRunning()) {
        QWidget::closeEvent(event);
        return;
    }
    event->ignore();
    closeAfterBatch_ = true;
    padlockBatch_->stop(QStringLiteral("正在停止：当前文件处理完后关闭窗口"));
}

// A click on the padlock disabled by a batch says so, as its key does.
bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == settings_->padlockButton() && event->type() == QEvent::MouseButtonRelease
        && padlockBatch_->isRunning())
        padlockBatch_->sayAlreadyRunning();
    return QWidget::eventFilter(watched, event);
}

void MainWindow::openCurrentFolder()
{
    const QByteArray folder = browser_->fileList()->directory();
    if (!openFolder(folder))
        showErrorBox(QStringLiteral("无法打开文件夹：") + displayText(folder));
}

bool MainWindow::confirmDelete(const QString& path)
{
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("提示"), QStringLiteral("确定要删除") + path + u'?',
                    QMessageBox::Ok | QMessageBox::Cancel, this);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Cancel);
    box.setWindowModality(Qt::ApplicationModal);
    return box.exec() == QMessageBox::Ok;
}

void MainWindow::deleteCurrentFile()
{
    const QByteArray path = browser_->fileList()->filePath();
    if (settings_->confirmDeletion()->isChecked() && !confirmDelete(displayText(path)))
        return;
    const QByteArray folder = browser_->fileList()->directory();
    const std::optional<FileResult<void>> deleted = deleteCalls_->ask<FileResult<void>>(
        [path] { return deleteFile(toFsPath(path)); },
        [this, folder, path](const FileResult<void>& late) {
            runHandler([&] { showAfterDelete(folder, path, late); });
        });
    if (deleted)
        showAfterDelete(folder, path, *deleted);
}

// The list read again, with the file in the deleted one's place current and
// shown; a delete that failed is reported last, so the list and preview are
// already up to date. A delete whose answer came after the user went to
// another folder leaves that folder as it is.
void MainWindow::showAfterDelete(const QByteArray& folder, const QByteArray& path, const FileResult<void>& deleted)
{
    session_->forget(std::span(&path, 1));
    const auto reportFailure = [path, deleted] {
        if (!deleted)
            showErrorBox(QStringLiteral("无法删除文件：%1\n%2").arg(displayText(path), reasonText(deleted.error())));
    };
    FileListBox* list = browser_->fileList();
    if (list->directory() != folder) {
        reportFailure();
        return;
    }
    const int index = list->currentItem();
    list->reread([this, index, reportFailure] {
        FileListBox* reread = browser_->fileList();
        reread->setCurrentItem(std::min(index, reread->count() - 1));
        showCurrentFile();
        reportFailure();
    });
}

// The file list's own menu, for the current file.
void MainWindow::showFileMenu(const QPoint& globalPos)
{
    QMenu menu(this);
    QAction* peek = menu.addAction(QStringLiteral("查看隐藏的图片"));
    peek->setEnabled(browser_->fileList()->currentIsMarkedHidden());
    menu.addAction(hiddenBrowsing_->action());
    if (menu.exec(globalPos) == peek)
        peekCurrentFile();
}

// Read off the window's thread: the page is blank until the picture is
// there, and dropped if the user moved on.
void MainWindow::peekCurrentFile()
{
    FileListBox* list = browser_->fileList();
    const int current = list->currentItem();
    if (current < 0)
        return;
    startCalls_->dropPending();
    if (const std::optional<FileError> failed
        = session_->peek(list->itemPath(current), [this, current] { return previewContextOf(current); }))
        throw IoError(*failed);
    list->setFocus();
}

void MainWindow::rereadFolder()
{
    browser_->rereadKeepingCurrent([this] { showCurrentFile(); });
}

bool MainWindow::openStartPath(const QByteArray& path)
{
    return openStartPathThen(path, {});
}

void MainWindow::peekAtStart(const QByteArray& path)
{
    openStartPathThen(path, [this] { peekCurrentFile(); });
}

// A folder slow to answer lists the file once it answers, unless the user
// went elsewhere meanwhile.
bool MainWindow::openStartPathThen(const QByteArray& path, const std::function<void()>& afterShown)
{
    session_->dropPendingLooks();
    const std::optional<FileResult<StartPlace>> place = startCalls_->ask<FileResult<StartPlace>>(
        [path] { return startPlaceFor(path); },
        [this, path, afterShown](const FileResult<StartPlace>& late) {
            runHandler([&] { goToStartPlace(path, late, afterShown); });
        });
    return place && goToStartPlace(path, *place, afterShown);
}

bool MainWindow::goToStartPlace(const QByteArray& path, const FileResult<StartPlace>& place,
                                const std::function<void()>& afterShown)
{
    if (!place) {
        showWarningBox(this, QStringLiteral("无法打开“%1”：%2\n从当前文件夹开始。")
                                 .arg(displayText(path), reasonText(place.error())));
        return false;
    }
    browser_->goToFolder(place->folder);
    if (place->fileName.isEmpty())
        return false;
    bool madeCurrent = false;
    const auto atOnce = std::make_shared<bool>(true); // madeCurrent is there to set
    browser_->whenListed([this, &madeCurrent, atOnce, folder = absoluteCleanPath(place->folder),
                          name = place->fileName, afterShown] {
        if (browser_->fileList()->directory() != folder)
            return;
        const bool current = makeStartFileCurrent(name);
        if (*atOnce)
            madeCurrent = current;
        if (current && afterShown)
            afterShown();
    });
    *atOnce = false;
    return madeCurrent;
}

bool MainWindow::makeStartFileCurrent(const QByteArray& fileName)
{
    switch (browser_->makeCurrent(fileName)) {
    case FileBrowser::Found::Unlistable:
        showWarningBox(this, QStringLiteral("文件列表不显示名称以“.”开头的文件：%1").arg(displayText(fileName)));
        return false;
    case FileBrowser::Found::Gone:
        return false;
    case FileBrowser::Found::Current:
        break;
    }
    showCurrentFile();
    return true;
}

} // namespace vexilo
