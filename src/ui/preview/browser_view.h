#pragma once

#include "core/preview/page_picture.h"
#include "picture/page_picture_request.h"
#include "picture/preview_session.h"
#include "ui/preview/engine_host.h"

#include <QUrl>
#include <QWidget>

namespace vexilo {

class DocumentView;
class PicturePage;

// The embedded browser of the design: one view with two renderers behind it.
// The program's own picture page shows a picture page's picture, drawn
// exactly as the engine would draw that page; the engine's host shows every
// other file and page. It draws what it is given: no earlier document shows
// after a new one is asked for, as the picture page stands blank over the
// engine until the new document has loaded. Without an engine it is the
// same blank white page. Where the build has no engine, text and HTML files
// show in a view of Qt's own (DocumentView), made when the first comes.
class BrowserView : public QWidget {
    Q_OBJECT
public:
    explicit BrowserView(QWidget* parent = nullptr);
    ~BrowserView() override;

    // Draws what the preview shows, but a bitmap.
    void draw(const PreviewShown& shown);

    void showBlank();
    // The picture page, blank until its picture comes.
    void showPictureComing();
    // The picture page with a decoded picture (a Picture or a Broken one),
    // or a part of it first, by the zoom settings.
    void showPicture(const DecodedPagePicture& picture, const PageZoom& zoom);
    // The engine's page of the outside file at `url`.
    void showFile(const QUrl& url);
    // The engine's page of the program's own text (EngineHost::showOwnPage).
    void showOwnPage(const QString& html, const QUrl& baseUrl, const QUrl& picture = {},
                     const QByteArray& held = {});

    EngineHost* engineHost() const { return host_; }
    bool hasEngine() const { return host_->hasEngine(); }
    QString failure() const { return host_->failure(); }
    QWidget* view() const { return host_->view(); }
    QUrl url() const { return host_->url(); }
    // The program's own picture page.
    PicturePage* picturePage() const { return page_; }
    // The view of text and HTML files without the engine; null until the
    // first is shown.
    DocumentView* documentView() const { return document_; }
    // Whether the program's picture page is what is in sight (also while it
    // stands blank before an engine page that is still loading).
    bool showsPicturePage() const;

signals:
    // An engine page finished loading, as the engine reports it.
    void loadFinished(bool ok);
    // The picture page shows its whole picture (or its broken mark), not a
    // part shown first.
    void pictureShown();
    // The engine was made; its view now takes this widget's focus.
    void engineCreated();
    // Another widget now takes this widget's focus (the picture page or the
    // engine's view): the window's tab order follows it.
    void focusTargetChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void bringPicturePage();
    // A text file or a page drawn without the engine: blank until it is read.
    void showDocument(const PreviewShown& shown);
    void leaveDocument();
    void coverFor(EngineHost::Document document);
    void setFocusTarget(QWidget* target);

    EngineHost* host_;
    PicturePage* page_;
    DocumentView* document_ = nullptr;
    bool covering_ = false; // the picture page stands blank over a loading engine page
};

} // namespace vexilo
