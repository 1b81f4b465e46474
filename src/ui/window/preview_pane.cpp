#include "ui/window/preview_pane.h"

#include "picture/bitmap_place.h"
#include "ui/controls/dock_layout.h"
#include "ui/preview/browser_view.h"
#include "ui/preview/picture_box.h"
#include "ui/preview/picture_page.h"
#include "ui/preview/scroll_box.h"
#include "ui/resource_names.h"

#include <QEvent>
#include <QScrollBar>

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

    browserView_ = new BrowserView(browserPage_);
    (new DockLayout(browserPage_, {}))->dock(browserView_, Dock::Client);
    // The engine's view, and its inner widget, come with the first page; they
    // join the tab chain then (see eventFilter).
    browserView_->engineHost()->installEventFilter(this);
    connect(browserView_, &BrowserView::engineCreated, this, [this] {
        browserView_->view()->installEventFilter(this);
        emit tabStopsChanged();
    });
    // The picture page or the engine's view holds the browser's tab stop,
    // whichever shows.
    connect(browserView_, &BrowserView::focusTargetChanged, this, &PreviewPane::tabStopsChanged);
}

void PreviewPane::nameForScreenReaders()
{
    setAccessibleName(QStringLiteral("预览"));
    bitmapScroller_->setAccessibleName(QStringLiteral("图片预览"));
    // Shown for a large bitmap; named as the picture page's are.
    bitmapScroller_->horizontalScrollBar()->setAccessibleName(QStringLiteral("水平滚动条"));
    bitmapScroller_->verticalScrollBar()->setAccessibleName(QStringLiteral("垂直滚动条"));
    bitmapView_->setAccessibleName(QStringLiteral("图片"));
    browserView_->setAccessibleName(QStringLiteral("网页预览"));
    browserView_->picturePage()->setAccessibleName(QStringLiteral("图片网页预览"));
    // The engine's view comes with the first page; it is the page's name too.
    connect(browserView_, &BrowserView::engineCreated, this, [this] {
        if (QWidget* view = browserView_->view())
            view->setAccessibleName(QStringLiteral("网页预览"));
    });
}

bool PreviewPane::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == browserView_->engineHost() || (browserView_->view() && watched == browserView_->view()))
        && event->type() == QEvent::ChildPolished)
        QMetaObject::invokeMethod(this, &PreviewPane::tabStopsChanged, Qt::QueuedConnection);
    return QStackedWidget::eventFilter(watched, event);
}

PreviewViews PreviewPane::views() const
{
    return {size(), browserView_->size(), devicePixelRatioF()};
}

void PreviewPane::draw(const PreviewShown& shown)
{
    switch (shown.kind) {
    case PreviewShown::Kind::Bitmap:
        if (shown.ready)
            showBitmap(shown);
        else
            showBitmapComing();
        return;
    case PreviewShown::Kind::Blank:
    case PreviewShown::Kind::PicturePage:
    case PreviewShown::Kind::EnginePage:
    case PreviewShown::Kind::EngineFile:
    case PreviewShown::Kind::Refusal:
    case PreviewShown::Kind::Text:
    case PreviewShown::Kind::PageWithoutEngine:
        showInBrowser(shown);
        return;
    }
}

// A bitmap not decoded yet leaves the page empty meanwhile: no earlier
// bitmap shows for it.
void PreviewPane::showBitmapComing()
{
    setCurrentWidget(bitmapPage_);
    bitmapView_->hide();
    bitmapScroller_->fitCanvas();
}

void PreviewPane::showBitmap(const PreviewShown& shown)
{
    setCurrentWidget(bitmapPage_);
    bitmapView_->setStretch(false);
    bitmapView_->setAutoSize(true);
    if (shown.picture.kind == DecodedPagePicture::Kind::Picture)
        bitmapView_->setPicture(shown.picture.frame, shown.picture.stretched);
    else
        bitmapView_->setPicture(QImage(resources::kNoPicture));
    placeBitmap(shown.zoom);
    emit bitmapShown();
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

void PreviewPane::showInBrowser(const PreviewShown& shown)
{
    setCurrentWidget(browserPage_);
    if (shown.kind == PreviewShown::Kind::PicturePage || shown.kind == PreviewShown::Kind::EnginePage)
        pageText_ = shown.pageText;
    browserView_->draw(shown);
}

} // namespace vexilo
