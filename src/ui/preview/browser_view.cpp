#include "ui/preview/browser_view.h"

#include "ui/preview/document_view.h"
#include "ui/preview/picture_page.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace vexilo {

BrowserView::BrowserView(QWidget* parent)
    : QWidget(parent)
{
    // The blank page, without the engine.
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);

    host_ = new EngineHost(this);
    page_ = new PicturePage(this);
    page_->hide();
    connect(host_, &EngineHost::loadFinished, this, &BrowserView::loadFinished);
    connect(host_, &EngineHost::documentStarted, this, &BrowserView::coverFor);
    connect(host_, &EngineHost::documentShown, this, [this] {
        if (std::exchange(covering_, false))
            page_->hide();
    });
    connect(host_, &EngineHost::engineCreated, this, [this] {
        page_->raise();
        setFocusTarget(host_->view());
        emit engineCreated();
    });
}

BrowserView::~BrowserView() = default;

void BrowserView::draw(const PreviewShown& shown)
{
    if (shown.kind != PreviewShown::Kind::Text && shown.kind != PreviewShown::Kind::PageWithoutEngine)
        leaveDocument();
    switch (shown.kind) {
    case PreviewShown::Kind::Blank:
        showBlank();
        return;
    case PreviewShown::Kind::PicturePage:
        if (shown.ready)
            showPicture(shown.picture, shown.zoom);
        else
            showPictureComing();
        return;
    case PreviewShown::Kind::EnginePage:
        showOwnPage(shown.pageText, shown.url, shown.address, shown.held);
        return;
    case PreviewShown::Kind::EngineFile:
        showFile(shown.url);
        return;
    case PreviewShown::Kind::Refusal:
        showOwnPage(shown.pageText, shown.url);
        return;
    case PreviewShown::Kind::Text:
    case PreviewShown::Kind::PageWithoutEngine:
        showDocument(shown);
        return;
    case PreviewShown::Kind::Bitmap:
        return; // drawn by the bitmap view
    }
}

void BrowserView::showBlank()
{
    if (host_->hasEngine()) {
        showFile(QUrl(QStringLiteral("about:blank")));
        return;
    }
    // Already showing it.
    host_->dropWaiting();
    covering_ = false;
    page_->hide();
}

void BrowserView::bringPicturePage()
{
    host_->leaveDocuments();
    covering_ = false;
    page_->show();
    page_->raise();
    setFocusTarget(page_);
}

void BrowserView::showDocument(const PreviewShown& shown)
{
    host_->leaveDocuments();
    covering_ = false;
    page_->hide();
    if (!document_) {
        document_ = new DocumentView(this);
        document_->setGeometry(rect());
        document_->textView()->setAccessibleName(QStringLiteral("文本预览"));
        document_->pageView()->setAccessibleName(QStringLiteral("网页预览"));
    }
    if (!shown.ready)
        document_->clear();
    else if (shown.kind == PreviewShown::Kind::Text)
        document_->showText(shown.text);
    else
        document_->showPage(shown.pageText);
    document_->show();
    document_->raise();
    setFocusTarget(document_);
}

// What it showed goes with it: a text file's start is a few megabytes.
void BrowserView::leaveDocument()
{
    if (!document_ || document_->isHidden())
        return;
    document_->hide();
    document_->clear();
}

void BrowserView::showPictureComing()
{
    bringPicturePage();
    page_->showBlank();
}

void BrowserView::showPicture(const DecodedPagePicture& picture, const PageZoom& zoom)
{
    bringPicturePage();
    page_->showPicture(picture, zoom);
    if (picture.part.isEmpty())
        emit pictureShown();
}

void BrowserView::showFile(const QUrl& url)
{
    coverFor(host_->showFile(url));
}

void BrowserView::showOwnPage(const QString& html, const QUrl& baseUrl, const QUrl& picture, const QByteArray& held)
{
    coverFor(host_->showOwnPage(html, baseUrl, picture, held));
}

// Blank over the engine until the new document has loaded: its view would
// show the last one meanwhile. The engine's explanation shows uncovered.
void BrowserView::coverFor(EngineHost::Document document)
{
    if (document == EngineHost::Document::Failed) {
        covering_ = false;
        page_->hide();
        return;
    }
    page_->showBlank();
    page_->show();
    page_->raise();
    if (document == EngineHost::Document::Loading) {
        covering_ = true;
        setFocusTarget(host_->view());
    }
}

// Who holds this widget's focus for it. The focus moves along when it was
// inside.
void BrowserView::setFocusTarget(QWidget* target)
{
    QWidget* const current = focusProxy() ? focusProxy() : this;
    if (target == current)
        return;
    const QWidget* focused = QApplication::focusWidget();
    const bool hadFocus = focused && (focused == this || isAncestorOf(focused));
    // A proxy takes this widget's policy as well: set it with none in place.
    setFocusProxy(nullptr);
    setFocusPolicy(Qt::NoFocus);
    setFocusProxy(target);
    // The picture page and the document view are tab stops of their own;
    // the engine's view only passes focus on to its inner widget.
    target->setFocusPolicy(target == host_->view() ? Qt::NoFocus : Qt::StrongFocus);
    if (hadFocus)
        target->setFocus(Qt::OtherFocusReason);
    emit focusTargetChanged();
}

bool BrowserView::showsPicturePage() const
{
    return !page_->isHidden();
}

void BrowserView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    host_->setGeometry(rect());
    page_->setGeometry(rect());
    if (document_)
        document_->setGeometry(rect());
}

} // namespace vexilo
