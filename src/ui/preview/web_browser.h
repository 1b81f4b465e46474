#pragma once

#include "core/preview/page_picture.h"
#include "picture/page_picture_loader.h"

#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>
#include <span>

class QLabel;

namespace vexilo {

class FileSystemWorker;
class PicturePage;
class WebEngine;

// The embedded browser: one preview with two renderers behind it. The
// program's own picture page (a GIF, JPEG or PNG, or a hidden picture seen in
// memory) is drawn by the program exactly as the engine would draw that page
// text, with no engine at all. Every other file is shown by the browser
// engine, which costs a good part of a second and a few hundred megabytes, so
// it is loaded when the first such file needs it and kept from then on; until
// then this shows the same blank white page without it.
// Files shown by their URL are only looked at: they run no script, open no
// dialog, reach no address by any protocol and read no other file. Only the
// program's own pages run script, and each reads just the picture it shows.
// Downloads are refused and nothing is kept between runs. When the engine
// cannot start, its pages say why in Chinese and the rest of the window
// works on.
// No earlier document shows after a new one is asked for: until the new one
// is there, the page is blank.
class WebBrowser : public QWidget {
    Q_OBJECT
public:
    explicit WebBrowser(QWidget* parent = nullptr);
    ~WebBrowser() override;

    // Starts loading the URL, an outside file, and returns at once. The
    // blank page needs no engine while there is none.
    void navigate(const QUrl& url);
    // Replaces the document with the program's own page text, shown by the
    // engine; relative references resolve against baseUrl, and `picture` is
    // the one file the page may read. Queued by the browser, never waited for.
    void loadDocumentText(const QString& html, const QUrl& baseUrl, const QUrl& picture = {});
    // The picture page whose text is `html` around the picture at
    // `pictureUrl`, read from `source`. The program draws it itself as the
    // zoom settings say; a picture in a format only the engine decodes is
    // left to the engine's page. Decoding that takes long runs off the
    // window's thread: the page is blank meanwhile, and a picture decoded
    // after another page was asked for is dropped.
    void showPicturePage(const QString& html, const QUrl& baseUrl, const QUrl& pictureUrl,
                         const PagePictureSource& source, const PageZoom& zoom);

    // Decodes the picture page's picture at `source` beside the picture
    // shown, for this view and `zoom`, so that showing it next costs no
    // decoding while the file stays as it is.
    void readAhead(const PagePictureSource& source, const PageZoom& zoom);

    // The program changed or removed these files (native names): no picture
    // read of them before is shown or kept.
    void forgetFiles(std::span<const QByteArray> nativePaths);

    // Holds a picture's bytes in memory for a picture page: the address to
    // name them by in its text. Let go once another page is shown. A hidden
    // file's page (PagePictureSource::hiddenFile) holds nothing at first: its
    // bytes come with its picture, when only the engine shows it.
    QUrl holdPicture(const QByteArray& bytes);
    // Whether a picture's bytes are held in memory for the page shown.
    bool holdsPictureInMemory() const { return !heldBytes_.isEmpty(); }

    bool hasEngine() const { return engine_ != nullptr; }
    // Why the engine could not start, as the page shows it; empty otherwise.
    QString failure() const;
    // The engine's view (a QWebEngineView); null until the engine is made.
    QWidget* view() const;
    // The program's own picture page.
    PicturePage* picturePage() const { return page_; }
    // Decodes its pictures; the preview's bitmaps go through it too, so that
    // a load of either drops what the user has moved past.
    PagePictureLoader* pictureLoader() const { return loader_; }
    // Whether the program's picture page is what is in sight (also while it
    // stands blank before an engine page that is still loading).
    bool showsPicturePage() const;
    // The address shown by the engine: about:blank until it shows another.
    QUrl url() const;

signals:
    // An engine page finished loading, as the engine reports it.
    void loadFinished(bool ok);
    // The program's picture page shows its whole picture (or its broken
    // mark), not a part shown first.
    void pictureShown();
    // The engine was made; its view now takes this widget's focus.
    void engineCreated();
    // Another widget now takes this widget's focus (the picture page or the
    // engine's view): the window's tab order follows it.
    void focusTargetChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;

private slots:
    void engineLoadFinished(bool ok);

private:
    // Whether the engine's parts were looked for on disk (off the window's
    // thread, on first need); false while a slow disk keeps that waiting.
    bool lookedForEngine();
    // Hands the engine's page, brought forward, to `show`: at once, or once
    // the engine's parts are found, unless another page was asked for
    // meanwhile. Nothing when the engine cannot start (its explanation shows).
    void showInEngine(const QUrl& expected, const std::function<void(WebEngine*)>& show);
    // The engine, made on first need; null when it cannot start.
    WebEngine* engine();
    void showFailure(const QString& reason);
    // Brings the engine's page forward for a new document, blank until that
    // has loaded; null when the engine cannot start (its explanation shows).
    WebEngine* engineForNewDocument(const QUrl& expected);
    void showDecoded(quint64 ticket, const DecodedPagePicture& picture);
    void setFocusTarget(QWidget* target);
    void letHeldPictureGo(const QUrl& unless);
    void holdAt(const QUrl& address, const QByteArray& bytes);

    WebEngine* engine_ = nullptr; // owned through its view, a child of this
    FileSystemWorker* engineLook_ = nullptr;
    bool engineLooked_ = false;
    bool lookingForEngine_ = false;
    std::optional<QString> missingPart_; // what the look found missing
    std::function<void()> documentWaiting_; // shown once the look is done
    QLabel* failure_ = nullptr; // the explanation, once the engine failed
    PicturePage* page_ = nullptr;
    PagePictureLoader* loader_ = nullptr;
    quint64 ticket_ = 0; // the picture page asked for last
    PageZoom zoom_;
    struct EnginePage {
        QString html;
        QUrl baseUrl;
        QUrl picture;
    } fallback_; // the picture page's text, should the engine have to show it
    bool covering_ = false; // the picture page stands blank over a loading engine page
    QUrl expected_; // the file that engine page shows; empty for page text
    QUrl heldAddress_;
    QByteArray heldBytes_;
    quint64 held_ = 0;
};

} // namespace vexilo
