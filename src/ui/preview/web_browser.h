#pragma once

#include <QUrl>
#include <QWidget>

class QLabel;

namespace vexilo {

class WebEngine;

// The embedded browser. The engine costs a good part of a second and a few
// hundred megabytes, so it is loaded when the first page needs it and kept
// from then on; until then this shows the same blank white page without it.
// Files shown by their URL are only looked at: they run no script, open no
// dialog, reach no address by any protocol and read no other file. Only the
// program's own pages run script, and each reads just the picture it shows.
// Downloads are refused and nothing is kept between runs. A picture that
// cannot be decoded shows the browser's broken-picture placeholder. When the
// engine cannot start, the page says why in Chinese and the rest of the
// window works on.
class WebBrowser : public QWidget {
    Q_OBJECT
public:
    explicit WebBrowser(QWidget* parent = nullptr);

    // Starts loading the URL, an outside file, and returns at once. The
    // blank page needs no engine while there is none.
    void navigate(const QUrl& url);
    // Replaces the document with the program's own page text; relative
    // references resolve against baseUrl, and `picture` is the one file the
    // page may read. Queued by the browser, never waited for.
    void loadDocumentText(const QString& html, const QUrl& baseUrl, const QUrl& picture = {});

    // Holds a picture's bytes for the program's own page: the address to
    // show them by, or an empty one when the engine cannot start.
    QUrl servePicture(const QByteArray& bytes);

    bool hasEngine() const { return engine_ != nullptr; }
    // Why the engine could not start, as the page shows it; empty otherwise.
    QString failure() const;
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
    // The engine, made on first need; null when it cannot start.
    WebEngine* engine();
    void showFailure(const QString& reason);

    WebEngine* engine_ = nullptr; // owned through its view, a child of this
    QLabel* failure_ = nullptr; // the explanation, once the engine failed
};

} // namespace vexilo
