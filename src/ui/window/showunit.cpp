#include "ui/window/showunit.h"

#include "ui/app/file_system_worker.h"
#include "ui/app/handler_guard.h"
#include "core/text/message_text.h"
#include "ui/controls/spin_edit.h"
#include "core/fs/delete_file.h"
#include "ui/window/open_folder.h"
#include "ui/listing/directory_list_box.h"
#include "ui/listing/drive_combo_box.h"
#include "ui/listing/file_list_box.h"
#include "ui/listing/filter_combo_box.h"
#include "core/fs/file_rules.h"
#include "ui/app/io_error.h"
#include "core/fs/native_file.h"
#include "core/fs/pseudo_file_systems.h"
#include "core/listing/item_path.h"
#include "core/listing/native_path.h"
#include "core/text/path_text.h"
#include "core/preview/page_builder.h"
#include "core/preview/page_picture.h"
#include "ui/preview/page_picture_loader.h"
#include "ui/preview/picture_box.h"
#include "ui/preview/scroll_box.h"
#include "ui/resource_names.h"
#include "core/preview/placement.h"
#include "core/preview/preview_kind.h"
#include "ui/preview/web_browser.h"
#include "core/scramble/batch.h"
#include "core/preview/unhidden_picture.h"

#include <QCheckBox>
#include <QFrame>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QScreen>
#include <QStackedWidget>
#include <QToolButton>
#include <QWindow>

#include <algorithm>
#include <utility>
#include <vector>

namespace vexilo {

namespace {

// The padlock batch's busy state, left on every way out of the batch.
class BusyState {
public:
    BusyState(QWidget* window, QWidget* panel) : window_(window), panel_(panel)
    {
        window_->setCursor(Qt::WaitCursor);
        panel_->setEnabled(false);
    }
    ~BusyState()
    {
        panel_->setEnabled(true);
        window_->setCursor(Qt::ArrowCursor);
    }
    BusyState(const BusyState&) = delete;
    BusyState& operator=(const BusyState&) = delete;

private:
    QWidget* window_;
    QWidget* panel_;
};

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

} // namespace

TForm1::TForm1(QWidget* parent)
    : QWidget(parent), fileCalls_(new FileSystemWorker(this))
{
    createControls();
    centreOnScreen();
    setTabOrder();
    // The first tab stop is the page control, whose only stop is the browser.
    wb2->setFocus(Qt::OtherFocusReason);
    wireEvents();
    createShortcuts();
    createHiddenBrowsing();
    nameControlsForScreenReaders();
    // The file list reads its folder when it is created; a folder that cannot
    // be read is reported and leaves the list empty.
    runHandler([this] { ListBox1->reread(); });
    FormCreate();
}

void TForm1::centreOnScreen()
{
    if (const QScreen* shown = screen())
        move(shown->availableGeometry().center() - rect().center());
}

// Every handler runs guarded: an error that leaves it reaches the error box.
void TForm1::wireEvents()
{
    const auto guarded = [this](void (TForm1::*handler)()) {
        return [this, handler] { runHandler([&] { (this->*handler)(); }); };
    };
    Panel3->installEventFilter(this);
    connect(SpeedButton7, &QToolButton::clicked, this, guarded(&TForm1::SpeedButton7Click));
    connect(SpeedButton8, &QToolButton::clicked, this, guarded(&TForm1::SpeedButton8Click));
    connect(SpeedButton9, &QToolButton::clicked, this, guarded(&TForm1::SpeedButton9Click));
    connect(ListBox1, &FileListBox::itemClicked, this, guarded(&TForm1::ListBox1Click));
    connect(SpeedButton1, &QToolButton::clicked, this, guarded(&TForm1::SpeedButton4Click));
    connect(SpeedButton2, &QToolButton::clicked, this, guarded(&TForm1::SpeedButton2Click));
    connect(SpeedButton3, &QToolButton::clicked, this, guarded(&TForm1::SpeedButton3Click));
    connect(SpinEdit3, &SpinEdit::changed, this, guarded(&TForm1::SpinEdit3Change));
    connect(SpinEdit4, &SpinEdit::changed, this, guarded(&TForm1::SpinEdit4Change));
    connect(CheckBox2, &QCheckBox::clicked, this, guarded(&TForm1::CheckBox2Click));
    connect(CheckBox1, &QCheckBox::clicked, this, guarded(&TForm1::CheckBox1Click));
    connect(ListBox1, &FileListBox::contextMenuAsked, this,
            [this](const QPoint& at) { runHandler([&] { ListBox1ContextPopup(at); }); });
    // The file browser: the file list owns the current folder; the folder
    // list, the drive picker and the filter picker only say what was chosen.
    connect(DirectoryListBox1, &DirectoryListBox::directoryChanged, this, [this](const QByteArray& folder) {
        DriveComboBox1->refresh(folder);
        runHandler([&] { ListBox1->setDirectory(folder); });
    });
    connect(DriveComboBox1, &DriveComboBox::driveChosen, this,
            [this](const QByteArray& root) { runHandler([&] { DirectoryListBox1->setDirectory(root); }); });
    connect(FilterComboBox1, &FilterComboBox::maskChosen, this,
            [this](const QString& mask) { runHandler([&] { ListBox1->setMask(mask); }); });
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == wb2 || (wb2->view() && watched == wb2->view())) && event->type() == QEvent::ChildPolished)
        QMetaObject::invokeMethod(this, &TForm1::setTabOrder, Qt::QueuedConnection);
    if (watched == Panel3 && event->type() == QEvent::MouseButtonPress) {
        runHandler([&] { Panel3MouseDown(static_cast<QMouseEvent*>(event)); });
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::FormCreate()
{
    wb2->navigate(QUrl(QStringLiteral("about:blank")));
}

// The window has no system frame: the title bar moves it.
void TForm1::Panel3MouseDown(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (QWidget* grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    if (QWindow* handle = windowHandle())
        handle->startSystemMove();
}

void TForm1::SpeedButton7Click()
{
    showMinimized();
}

void TForm1::SpeedButton8Click()
{
    if (isMaximized())
        showNormal();
    else
        showMaximized();
}

void TForm1::SpeedButton9Click()
{
    close();
}

// The preview refresh: shows the file list's current item. The file system
// is asked what the file is off the window's thread; while it keeps that
// waiting the page is blank, and the file shows once it answers, unless
// something else was shown meanwhile.
void TForm1::ListBox1Click()
{
    const int current = ListBox1->currentItem();
    if (current < 0 || ListBox1->count() == 0)
        return;
    const QByteArray path = ListBox1->itemPath(current);
    const quint64 request = ++previewRequest_;
    const std::optional<FileLookedAt> file = fileCalls_->ask<FileLookedAt>(
        [path] { return lookAt(path); },
        [this, request, current, path](const FileLookedAt& late) {
            if (request == previewRequest_ && late.regular)
                runHandler([&] { showLookedAt(current, path, late); });
        });
    if (!file) {
        showBlankPage();
        ListBox1->setFocus();
        return;
    }
    if (!file->regular)
        return;
    showLookedAt(current, path, *file);
    ListBox1->setFocus();
}

TForm1::FileLookedAt TForm1::lookAt(const QByteArray& path)
{
    const std::filesystem::path file = toFsPath(path);
    if (!fileExists(file))
        return {};
    // The browser opens a file by its name, so the name is judged first,
    // without opening it: what is no regular file, or lies on a kernel file
    // system, is never handed over.
    PseudoFileSystems pseudoFileSystems;
    const FileResult<struct stat> judged = judgeRegularFile(file, pseudoFileSystems);
    return {true, judged ? std::nullopt : std::optional(judged.error())};
}

void TForm1::showLookedAt(int row, const QByteArray& path, const FileLookedAt& file)
{
    if (showHiddenAsItWas(path))
        return;
    switch (previewKindFor(displayText(path))) {
    case PreviewKind::Bitmap:
        showBitmap(path);
        break;
    case PreviewKind::WebPicture:
        showWebPicture(path, file.refusal);
        break;
    case PreviewKind::Browser:
        showInBrowser(path, file.refusal);
        break;
    }
    readAheadFrom(row);
}

void TForm1::showBlankPage()
{
    PageControl1->setCurrentWidget(TabSheet1);
    wb2->navigate(QUrl(QStringLiteral("about:blank")));
}

void TForm1::showBitmap(const QByteArray& path)
{
    showBitmapPage();
    if (!Image1->loadBitmap(path))
        Image1->setPicture(QImage(resources::kNoPicture));
    placeBitmap();
}

void TForm1::showBitmapPage()
{
    PageControl1->setCurrentWidget(TabSheet2);
    Image1->setStretch(false);
    Image1->setAutoSize(true);
}

// Places the loaded picture by the zoom settings as they stand.
void TForm1::placeBitmap()
{
    const Placement place = placePicture(Image1->width(), Image1->height(), SpinEdit3->value(), SpinEdit4->value(),
                                         CheckBox1->isChecked(), PageControl1->width() - 20,
                                         PageControl1->height() - 20);
    Image1->setStretch(true);
    Image1->setAutoSize(false);
    // A size with no area has nothing to draw.
    Image1->setVisible(place.visible);
    if (!place.visible)
        return;
    const auto toInt = [](long long v) { return static_cast<int>(std::clamp<long long>(v, -QWIDGETSIZE_MAX, QWIDGETSIZE_MAX)); };
    ScrollBox1->placeChild(Image1, QRect(toInt(place.left), toInt(place.top), toInt(place.width), toInt(place.height)));
}

void TForm1::showWebPicture(const QByteArray& path, const std::optional<FileError>& refusal)
{
    PageControl1->setCurrentWidget(TabSheet1);
    if (showRefusal(refusal))
        return;
    showPicturePage(fileUrlOf(path), PagePictureSource::file(path));
}

PageZoom TForm1::pageZoom() const
{
    return {CheckBox1->isChecked(), SpinEdit3->value(), SpinEdit4->value()};
}

// The picture page around `picture`, read from `source`, scaled by the zoom
// settings as they stand.
void TForm1::showPicturePage(const QUrl& picture, const PagePictureSource& source)
{
    const PageZoom zoom = pageZoom();
    Memo1->setPlainText(buildPicturePage(picture.toString(QUrl::FullyEncoded), zoom.pageWidth,
                                         zoom.horizontalPercent, zoom.verticalPercent));
    wb2->showPicturePage(Memo1->toPlainText(), fileUrlOf(itemPath(ListBox1->directory(), {})), picture, source,
                         zoom);
}

void TForm1::showInBrowser(const QByteArray& path, const std::optional<FileError>& refusal)
{
    PageControl1->setCurrentWidget(TabSheet1);
    if (showRefusal(refusal))
        return;
    wb2->navigate(fileUrlOf(path));
}

bool TForm1::showRefusal(const std::optional<FileError>& refusal)
{
    if (!refusal)
        return false;
    wb2->loadDocumentText(buildRefusalPage(reasonText(*refusal)), QUrl(QStringLiteral("about:blank")));
    return true;
}

// The padlock: toggles the header of every selected file, in list order.
void TForm1::SpeedButton4Click()
{
    if (ListBox1->currentItem() < 0)
        return;
    std::vector<QByteArray> names;
    std::vector<std::filesystem::path> files;
    for (const int index : ListBox1->selectedItemIndexes()) {
        names.push_back(ListBox1->itemPath(index));
        files.push_back(toFsPath(names.back()));
    }

    BatchResult result;
    {
        const BusyState busy(this, Panel2);
        // Whatever the ending, the padlocks beside the files are drawn afresh,
        // and nothing the preview read of them before is shown again.
        const auto forgetWhatWasRead = qScopeGuard([&] {
            ListBox1->forgetHeaderStates();
            wb2->forgetFiles(names);
        });
        result = toggleFiles(files);
    }
    warnThumbnailsLeft(this, result.thumbnailFailures);
    if (!result.endedNormally()) {
        // A file that could not even be opened ends the batch quietly for the
        // files after it; a failed read or write is an error of its own.
        if (result.failure->step != FileStep::Open)
            throw IoError(*result.failure);
        warnBatchEndedEarly(this, result);
        return;
    }
    ListBox1Click();
}

void TForm1::SpeedButton2Click()
{
    const QByteArray folder = ListBox1->directory();
    if (!openFolder(folder))
        showErrorBox(QStringLiteral("无法打开文件夹：") + displayText(folder));
}

bool TForm1::confirmDelete(const QString& path)
{
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("提示"), QStringLiteral("确定要删除") + path + u'?',
                    QMessageBox::Ok | QMessageBox::Cancel, this);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Cancel);
    box.setWindowModality(Qt::ApplicationModal);
    return box.exec() == QMessageBox::Ok;
}

// Deletes the file list's file, then shows the file that takes its place.
void TForm1::SpeedButton3Click()
{
    const QByteArray path = ListBox1->filePath();
    if (CheckBox3->isChecked() && !confirmDelete(displayText(path)))
        return;
    const FileResult<void> deleted = deleteFile(toFsPath(path));
    wb2->forgetFiles(std::span(&path, 1));

    int index = ListBox1->currentItem();
    ListBox1->reread();
    if (index >= ListBox1->count())
        index = ListBox1->count() - 1;
    ListBox1->setCurrentItem(index);
    ListBox1Click();

    // Reported last, so the list and preview are already up to date.
    if (!deleted)
        showErrorBox(QStringLiteral("无法删除文件：%1\n%2").arg(displayText(path), reasonText(deleted.error())));
}

// While the aspect ratio is kept, each percentage follows the other. Each
// handler acts only on a difference, so the exchange ends once they agree.
void TForm1::SpinEdit3Change()
{
    if (CheckBox2->isChecked() && SpinEdit4->value() != SpinEdit3->value())
        SpinEdit4->setValue(SpinEdit3->value());
}

void TForm1::SpinEdit4Change()
{
    if (CheckBox2->isChecked() && SpinEdit3->value() != SpinEdit4->value())
        SpinEdit3->setValue(SpinEdit4->value());
}

void TForm1::CheckBox2Click()
{
    SpinEdit4->setValue(SpinEdit3->value());
}

void TForm1::CheckBox1Click()
{
    ListBox1Click();
}

// The file list's own menu, for the current item.
void TForm1::ListBox1ContextPopup(const QPoint& globalPos)
{
    QMenu menu(this);
    QAction* peek = menu.addAction(QStringLiteral("查看隐藏的图片"));
    peek->setEnabled(ListBox1->currentIsMarkedHidden());
    menu.addAction(HiddenBrowsing);
    if (menu.exec(globalPos) == peek)
        PeekHiddenPicture();
}

// Shows the current hidden picture as it reads once unhidden, swapped back in
// memory only: the file keeps its bytes and its time. The next refresh shows
// it as it is again.
void TForm1::PeekHiddenPicture()
{
    const int current = ListBox1->currentItem();
    if (current < 0)
        return;
    const QByteArray path = ListBox1->itemPath(current);
    ++previewRequest_; // no answer for an earlier refresh replaces this
    const FileResult<QByteArray> shown = readUnhidden(toFsPath(path), kLargestPagePictureFile);
    if (!shown)
        throw IoError(shown.error());
    showUnhidden(path, *shown);
    ListBox1->setFocus();
}

// A picture's bytes as they read once unhidden, shown at the zoom settings as
// they stand; nothing of them goes through a file.
void TForm1::showUnhidden(const QByteArray& path, const QByteArray& unhidden)
{
    if (previewKindFor(displayText(path)) == PreviewKind::Bitmap) {
        showBitmapPage();
        if (!Image1->loadBitmapBytes(unhidden))
            Image1->setPicture(QImage(resources::kNoPicture));
        placeBitmap();
    } else {
        PageControl1->setCurrentWidget(TabSheet1);
        showPicturePage(wb2->holdPicture(unhidden), PagePictureSource::inMemory(unhidden));
    }
}

} // namespace vexilo
