#pragma once

#include "ui/preview/early_page.h"

#include <QDeadlineTimer>
#include <QUrl>
#include <QWidget>

class QLabel;
class QTimer;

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
// A page may be shown early: a frame drawn at once by the program, which
// stays over the browser until the page underneath looks the same, so the
// picture is there before the engine has started or loaded it.
class WebBrowser : public QWidget {
    Q_OBJECT
public:
    explicit WebBrowser(QWidget* parent = nullptr);

    // Starts loading the URL, an outside file, and returns at once. The
    // blank page needs no engine while there is none.
    void navigate(const QUrl& url);
    // Replaces the document with the program's own page text; relative
    // references resolve against baseUrl, and `picture` is the one file the
    // page may read. Queued by the browser, never waited for. `early`, when
    // it holds a picture, is drawn where the page will draw it: it is on
    // screen before this returns, and stays until the page looks the same
    // (or has had its time).
    void loadDocumentText(const QString& html, const QUrl& baseUrl, const QUrl& picture = {},
                          const EarlyPicture& early = {});
    // Starts the engine now, showing the blank page, so the first page
    // shown does not wait for it. Starting takes the window's thread for a
    // moment; nothing happens when it has started already.
    void startEngine();

    // Holds a picture's bytes for the program's own page: the address to
    // show them by, or an empty one when the engine cannot start.
    QUrl servePicture(const QByteArray& bytes);

    bool hasEngine() const { return engine_ != nullptr; }
    // Whether an early frame is still shown over the page.
    bool showsEarlyFrame() const;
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
    void showEarly(const EarlyPicture& picture);
    void dropEarly();
    // Hands over to the page once it looks like the early frame, or once its
    // loads have ended a while ago.
    void handOverWhenDrawn();
    void pageLoadEnded();

    WebEngine* engine_ = nullptr; // owned through its view, a child of this
    QLabel* failure_ = nullptr; // the explanation, once the engine failed
    EarlyPage* early_ = nullptr;
    QTimer* earlyCheck_ = nullptr;
    QDeadlineTimer earlyEnds_; // forever while the page has not loaded
};

} // namespace vexilo
