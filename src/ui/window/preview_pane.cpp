#include "ui/window/preview_pane.h"

#include "core/listing/item_path.h"
#include "core/listing/native_path.h"
#include "core/preview/page_builder.h"
#include "core/preview/preview_kind.h"
#include "core/text/message_text.h"
#include "core/text/path_text.h"
#include "picture/page_picture_loader.h"
#include "picture/bitmap_place.h"
#include "picture/page_picture_request.h"
#include "ui/controls/dock_layout.h"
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
    loader_ = webBrowser_->pictureLoader();
    connect(loader_, &PagePictureLoader::decoded, this, &PreviewPane::showDecodedBitmap);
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

void PreviewPane::leaveDecodes()
{
    leaveBitmap();
    loader_->dropLoad();
}

void PreviewPane::showBlankPage()
{
    leaveDecodes();
    setCurrentWidget(browserPage_);
    webBrowser_->navigate(QUrl(QStringLiteral("about:blank")));
}

void PreviewPane::showFile(const QByteArray& path, const std::optional<FileError>& refusal,
                           const PreviewSettings& settings)
{
    switch (previewKindFor(displayText(path))) {
    case PreviewKind::Bitmap:
        showBitmap(PagePictureSource::file(path).asBitmap(), settings.zoom);
        break;
    case PreviewKind::PicturePage:
        showWebPicture(path, refusal, settings);
        break;
    case PreviewKind::Engine:
        showInBrowser(path, refusal);
        break;
    }
}

// The bitmap page with the bitmap read from `source`, or the no-picture
// image when it does not load. One not decoded within a frame leaves the
// page empty meanwhile: no earlier bitmap shows for it.
void PreviewPane::showBitmap(const PagePictureSource& source, const PageZoom& zoom)
{
    const quint64 ticket = bitmapTicket_ = loader_->newTicket();
    bitmapZoom_ = zoom;
    setCurrentWidget(bitmapPage_);
    if (const std::optional<DecodedPagePicture> ready
        = loader_->load({ticket, source, size(), devicePixelRatioF(), zoom}, kQuickDecode)) {
        showDecodedBitmap(ticket, *ready);
        return;
    }
    bitmapView_->hide();
    bitmapScroller_->fitCanvas();
}

void PreviewPane::showDecodedBitmap(quint64 ticket, const DecodedPagePicture& bitmap)
{
    if (ticket == 0 || ticket != bitmapTicket_)
        return; // a picture page's, or the user has moved on
    bitmapTicket_ = 0;
    showBitmapPage();
    if (bitmap.kind == DecodedPagePicture::Kind::Picture)
        bitmapView_->setPicture(bitmap.frame, bitmap.stretched);
    else
        bitmapView_->setPicture(QImage(resources::kNoPicture));
    placeBitmap(bitmapZoom_);
    emit bitmapShown();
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
    const std::optional<QRect> place = bitmapPlace(bitmapView_->size(), zoom, size());
    bitmapView_->setStretch(true);
    bitmapView_->setAutoSize(false);
    // A size with no area has nothing to draw.
    bitmapView_->setVisible(place.has_value());
    if (place)
        bitmapScroller_->placeChild(bitmapView_, *place);
}

void PreviewPane::showWebPicture(const QByteArray& path, const std::optional<FileError>& refusal,
                                 const PreviewSettings& settings)
{
    leaveBitmap();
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
    leaveDecodes();
    setCurrentWidget(browserPage_);
    if (showRefusal(refusal))
        return;
    webBrowser_->navigate(fileUrlOf(path));
}

bool PreviewPane::showRefusal(const std::optional<FileError>& refusal)
{
    if (!refusal)
        return false;
    loader_->dropLoad();
    webBrowser_->loadDocumentText(buildRefusalPage(reasonText(*refusal)), QUrl(QStringLiteral("about:blank")));
    return true;
}

void PreviewPane::showHiddenAsItWas(const QByteArray& path, const PreviewSettings& settings)
{
    if (previewKindFor(displayText(path)) == PreviewKind::PicturePage) {
        // Read and swapped back off the window's thread, as any picture
        // page's picture is; a file that changed since its mark was read
        // shows as it is.
        leaveBitmap();
        setCurrentWidget(browserPage_);
        showPicturePage(webBrowser_->holdPicture({}), PagePictureSource::hiddenFile(path), settings);
        return;
    }
    // So is a bitmap, on the bitmap page.
    showBitmap(PagePictureSource::hiddenFile(path).asBitmap(), settings.zoom);
}

void PreviewPane::showUnhidden(const QByteArray& path, const QByteArray& unhidden, const PreviewSettings& settings)
{
    if (previewKindFor(displayText(path)) == PreviewKind::Bitmap) {
        showBitmap(PagePictureSource::inMemory(unhidden).asBitmap(), settings.zoom);
    } else {
        leaveBitmap();
        setCurrentWidget(browserPage_);
        showPicturePage(webBrowser_->holdPicture(unhidden), PagePictureSource::inMemory(unhidden), settings);
    }
}

// A bitmap or a picture page's picture is read ahead, as picture viewers do:
// people go through a folder one row after another, and a photo takes longer
// to decode than a key takes to come. Other files are not.
void PreviewPane::readAhead(const QByteArray& shown, const QByteArray& above, const QByteArray& below,
                            const PageZoom& zoom)
{
    // Down, unless the file shown before is the one below: then up.
    const bool goingUp = !below.isEmpty() && below == lastShownPath_;
    lastShownPath_ = shown;
    const QByteArray& next = goingUp ? above : below;
    if (next.isEmpty())
        return;
    switch (previewKindFor(displayText(next))) {
    case PreviewKind::Bitmap:
        loader_->readAhead({0, PagePictureSource::file(next).asBitmap(), size(), devicePixelRatioF(), zoom});
        break;
    case PreviewKind::PicturePage:
        webBrowser_->readAhead(PagePictureSource::file(next), zoom);
        break;
    case PreviewKind::Engine:
        break;
    }
}

void PreviewPane::forgetFiles(std::span<const QByteArray> nativePaths)
{
    webBrowser_->forgetFiles(nativePaths);
}

} // namespace vexilo
