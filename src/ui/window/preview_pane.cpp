#include "ui/window/preview_pane.h"

#include "core/listing/item_path.h"
#include "core/listing/native_path.h"
#include "core/preview/page_builder.h"
#include "core/preview/picture_limits.h"
#include "core/preview/placement.h"
#include "core/preview/preview_kind.h"
#include "core/preview/unhidden_picture.h"
#include "core/text/message_text.h"
#include "core/text/path_text.h"
#include "ui/controls/dock_layout.h"
#include "ui/preview/page_picture_request.h"
#include "ui/preview/picture_box.h"
#include "ui/preview/picture_page.h"
#include "ui/preview/scroll_box.h"
#include "ui/preview/web_browser.h"
#include "ui/resource_names.h"

#include <QEvent>
#include <QScrollBar>

#include <algorithm>

namespace vexilo {

PreviewPane::PreviewPane(QWidget* window, DockLayout& windowDock)
    : QStackedWidget(window)
{
    createPages(windowDock);
    nameForScreenReaders();
}

void PreviewPane::createPages(DockLayout& windowDock)
{
    setContentsMargins(4, 6, 4, 4);
    bitmapPage_ = new QWidget(this);
    bitmapPage_->setWindowTitle(QStringLiteral("预览"));
    browserPage_ = new QWidget(this);
    browserPage_->setWindowTitle(QStringLiteral("TabSheet1"));
    addWidget(bitmapPage_);
    addWidget(browserPage_);
    setCurrentWidget(browserPage_);
    windowDock.dock(this, Dock::Client);
    // The stack sizes only its current page; the hidden page must fit too, as
    // the preview reads its size before showing it.
    auto* pageDock = new DockLayout(this, contentsMargins());
    pageDock->dock(bitmapPage_, Dock::Client);
    pageDock->dock(browserPage_, Dock::Client);

    bitmapScroller_ = new ScrollBox(bitmapPage_);
    bitmapView_ = new PictureBox(bitmapScroller_->canvas());
    bitmapView_->setGeometry(32, 24, 105, 105);
    bitmapView_->setAutoSize(true);
    (new DockLayout(bitmapPage_, {}))->dock(bitmapScroller_, Dock::Client);

    webBrowser_ = new WebBrowser(browserPage_);
    (new DockLayout(browserPage_, {}))->dock(webBrowser_, Dock::Client);
    // The engine's view, and its inner widget, come with the first page; they
    // join the tab chain then (see eventFilter).
    webBrowser_->installEventFilter(this);
    connect(webBrowser_, &WebBrowser::engineCreated, this, [this] {
        webBrowser_->view()->installEventFilter(this);
        emit tabStopsChanged();
    });
    // The picture page or the engine's view holds the browser's tab stop,
    // whichever shows.
    connect(webBrowser_, &WebBrowser::focusTargetChanged, this, &PreviewPane::tabStopsChanged);
}

void PreviewPane::nameForScreenReaders()
{
    setAccessibleName(QStringLiteral("预览"));
    bitmapScroller_->setAccessibleName(QStringLiteral("图片预览"));
    // Shown for a large bitmap; named as the picture page's are.
    bitmapScroller_->horizontalScrollBar()->setAccessibleName(QStringLiteral("水平滚动条"));
    bitmapScroller_->verticalScrollBar()->setAccessibleName(QStringLiteral("垂直滚动条"));
    bitmapView_->setAccessibleName(QStringLiteral("图片"));
    webBrowser_->setAccessibleName(QStringLiteral("网页预览"));
    webBrowser_->picturePage()->setAccessibleName(QStringLiteral("图片网页预览"));
    // The engine's view comes with the first page; it is the page's name too.
    connect(webBrowser_, &WebBrowser::engineCreated, this, [this] {
        if (QWidget* view = webBrowser_->view())
            view->setAccessibleName(QStringLiteral("网页预览"));
    });
}

bool PreviewPane::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == webBrowser_ || (webBrowser_->view() && watched == webBrowser_->view()))
        && event->type() == QEvent::ChildPolished)
        QMetaObject::invokeMethod(this, &PreviewPane::tabStopsChanged, Qt::QueuedConnection);
    return QStackedWidget::eventFilter(watched, event);
}

void PreviewPane::showBlankPage()
{
    setCurrentWidget(browserPage_);
    webBrowser_->navigate(QUrl(QStringLiteral("about:blank")));
}

void PreviewPane::showFile(const QByteArray& path, const std::optional<FileError>& refusal,
                           const PreviewSettings& settings)
{
    switch (previewKindFor(displayText(path))) {
    case PreviewKind::Bitmap:
        showBitmap([&] { return static_cast<bool>(bitmapView_->loadBitmap(path)); }, settings.zoom);
        break;
    case PreviewKind::WebPicture:
        showWebPicture(path, refusal, settings);
        break;
    case PreviewKind::Browser:
        showInBrowser(path, refusal);
        break;
    }
}

// The bitmap page with what `load` put in the bitmap view, or the no-picture
// image when it put nothing.
void PreviewPane::showBitmap(const std::function<bool()>& load, const PageZoom& zoom)
{
    showBitmapPage();
    if (!load())
        bitmapView_->setPicture(QImage(resources::kNoPicture));
    placeBitmap(zoom);
}

void PreviewPane::showBitmapPage()
{
    setCurrentWidget(bitmapPage_);
    bitmapView_->setStretch(false);
    bitmapView_->setAutoSize(true);
}

// Places the loaded picture by the zoom settings.
void PreviewPane::placeBitmap(const PageZoom& zoom)
{
    const Placement place = placePicture(bitmapView_->width(), bitmapView_->height(), zoom.horizontalPercent,
                                         zoom.verticalPercent, zoom.pageWidth, width() - 20, height() - 20);
    bitmapView_->setStretch(true);
    bitmapView_->setAutoSize(false);
    // A size with no area has nothing to draw.
    bitmapView_->setVisible(place.visible);
    if (!place.visible)
        return;
    const auto toInt = [](long long v) { return static_cast<int>(std::clamp<long long>(v, -QWIDGETSIZE_MAX, QWIDGETSIZE_MAX)); };
    bitmapScroller_->placeChild(bitmapView_,
                                QRect(toInt(place.left), toInt(place.top), toInt(place.width), toInt(place.height)));
}

void PreviewPane::showWebPicture(const QByteArray& path, const std::optional<FileError>& refusal,
                                 const PreviewSettings& settings)
{
    setCurrentWidget(browserPage_);
    if (showRefusal(refusal))
        return;
    showPicturePage(fileUrlOf(path), PagePictureSource::file(path), settings);
}

// The picture page around `picture`, read from `source`, scaled by the zoom
// settings.
void PreviewPane::showPicturePage(const QUrl& picture, const PagePictureSource& source,
                                  const PreviewSettings& settings)
{
    const PageZoom& zoom = settings.zoom;
    pageText_ = buildPicturePage(picture.toString(QUrl::FullyEncoded), zoom.pageWidth, zoom.horizontalPercent,
                                 zoom.verticalPercent);
    webBrowser_->showPicturePage(pageText_, fileUrlOf(itemPath(settings.folder, {})), picture, source, zoom);
}

void PreviewPane::showInBrowser(const QByteArray& path, const std::optional<FileError>& refusal)
{
    setCurrentWidget(browserPage_);
    if (showRefusal(refusal))
        return;
    webBrowser_->navigate(fileUrlOf(path));
}

bool PreviewPane::showRefusal(const std::optional<FileError>& refusal)
{
    if (!refusal)
        return false;
    webBrowser_->loadDocumentText(buildRefusalPage(reasonText(*refusal)), QUrl(QStringLiteral("about:blank")));
    return true;
}

bool PreviewPane::showHiddenAsItWas(const QByteArray& path, const PreviewSettings& settings)
{
    if (previewKindFor(displayText(path)) == PreviewKind::WebPicture) {
        // Read and swapped back off the window's thread, as any picture
        // page's picture is; a file that changed since its mark was read
        // shows as it is.
        setCurrentWidget(browserPage_);
        showPicturePage(webBrowser_->holdPicture({}), PagePictureSource::hiddenFile(path), settings);
        return true;
    }
    // A bitmap is read on the window's thread, as every bitmap is.
    const FileResult<QByteArray> unhidden = readUnhidden(toFsPath(path), kLargestPagePictureFile);
    if (!unhidden)
        return false;
    showUnhidden(path, *unhidden, settings);
    return true;
}

void PreviewPane::showUnhidden(const QByteArray& path, const QByteArray& unhidden, const PreviewSettings& settings)
{
    if (previewKindFor(displayText(path)) == PreviewKind::Bitmap) {
        showBitmap([&] { return bitmapView_->loadBitmapBytes(unhidden); }, settings.zoom);
    } else {
        setCurrentWidget(browserPage_);
        showPicturePage(webBrowser_->holdPicture(unhidden), PagePictureSource::inMemory(unhidden), settings);
    }
}

// A picture page's picture is read ahead, as picture viewers do: people go
// through a folder one row after another, and a photo takes longer to
// decode than a key takes to come. Bitmaps and other files are not.
void PreviewPane::readAhead(const QByteArray& shown, const QByteArray& above, const QByteArray& below,
                            const PageZoom& zoom)
{
    // Down, unless the file shown before is the one below: then up.
    const bool goingUp = !below.isEmpty() && below == lastShownPath_;
    lastShownPath_ = shown;
    const QByteArray& next = goingUp ? above : below;
    if (next.isEmpty() || previewKindFor(displayText(next)) != PreviewKind::WebPicture)
        return;
    webBrowser_->readAhead(PagePictureSource::file(next), zoom);
}

void PreviewPane::forgetFiles(std::span<const QByteArray> nativePaths)
{
    webBrowser_->forgetFiles(nativePaths);
}

} // namespace vexilo
