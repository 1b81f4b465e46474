#pragma once

#include <QUrl>
#include <QWidget>

namespace vexilo {

class WebEngine;

// The embedded browser. The engine costs a good part of a second and a few
// hundred megabytes, so it is loaded when the first page needs it and kept
// from then on; until then this shows the same blank white page without it.
// Pictures and scripts are on; local pages may read file URLs but nothing
// outside this machine is fetched, and downloads that a page asks for are
// refused. Nothing is kept between runs. A picture that cannot be decoded
// shows the browser's broken-picture placeholder.
class WebBrowser : public QWidget {
    Q_OBJECT
public:
    explicit WebBrowser(QWidget* parent = nullptr);

    // Starts loading the URL and returns at once. The blank page needs no
    // engine while there is none. Throws IoError when the engine's module
    // cannot be loaded.
    void navigate(const QUrl& url);
    // Replaces the document with the page text; relative references resolve
    // against baseUrl. Queued by the browser, never waited for. Throws
    // std::runtime_error when the engine's module cannot be loaded.
    void loadDocumentText(const QString& html, const QUrl& baseUrl);

    bool hasEngine() const { return engine_ != nullptr; }
    // The engine's view (a QWebEngineView); null until the first page.
    QWidget* view() const;
    // The address shown: about:blank until the engine shows another.
    QUrl url() const;

signals:
    // A page finished loading, as the engine reports it.
    void loadFinished(bool ok);
    // The engine was made; its view now takes this widget's focus.
    void engineCreated();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    WebEngine& engine();

    WebEngine* engine_ = nullptr; // owned through its view, a child of this
};

} // namespace vexilo
