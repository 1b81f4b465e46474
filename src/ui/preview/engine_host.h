#pragma once

#include <QByteArray>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace vexilo {

class FileSystemWorker;
class WebEngine;

// The browser engine's host: it loads the engine when the first document
// needs it and keeps it from then on, as the engine costs a good part of a
// second and a few hundred megabytes; it looks for the engine's parts off
// the window's thread first. Files shown by their URL are only looked at:
// they run no script, open no dialog, reach no address by any protocol and
// read no other file. Only the program's own pages run script, and each
// reads just the picture it shows. Downloads are refused and nothing is kept
// between runs. When the engine cannot start, an explanation in Chinese
// stands in its place and the rest of the window works on.
class EngineHost : public QWidget {
    Q_OBJECT
public:
    explicit EngineHost(QWidget* parent = nullptr);
    ~EngineHost() override;

    // Where a document asked for stands.
    enum class Document {
        Loading, // the engine's view loads it: documentShown says when it is there
        Waiting, // the engine's parts are still looked for: documentStarted says when it loads
        Failed, // the engine cannot start: its explanation shows
    };
    // Starts loading the URL, an outside file, and returns at once.
    Document showFile(const QUrl& url);
    // Replaces the document with the program's own page text; relative
    // references resolve against baseUrl, and `picture` is the one file the
    // page may read: `held`, its bytes in memory, when not empty.
    Document showOwnPage(const QString& html, const QUrl& baseUrl, const QUrl& picture, const QByteArray& held = {});
    // The program's own picture page shows instead: no document waits for
    // the engine any more, and nothing of the engine shows.
    void leaveDocuments();
    // No document waits for the engine's parts any more, nor keeps a picture
    // held; what the engine shows stays.
    void dropWaiting();

    bool hasEngine() const { return engine_ != nullptr; }
    // Whether the engine holds a picture's bytes in memory for its page.
    bool holdsPicture() const { return !heldBytes_.isEmpty(); }
    // Why the engine could not start, as the explanation says; empty otherwise.
    QString failure() const;
    // The engine's view (a QWebEngineView); null until the engine is made.
    QWidget* view() const;
    // The address shown by the engine: about:blank until it shows another.
    QUrl url() const;

signals:
    // An engine page finished loading, as the engine reports it.
    void loadFinished(bool ok);
    // The document asked for last has loaded: what covers the view meanwhile
    // may go. A late load of the document before does not count.
    void documentShown();
    // A document that waited for the engine's parts to be found now loads,
    // or the engine cannot start.
    void documentStarted(vexilo::EngineHost::Document document);
    // The engine was made; its view now shows documents.
    void engineCreated();

protected:
    void resizeEvent(QResizeEvent* event) override;

private slots:
    void engineLoadFinished(bool ok);

private:
    // Whether the engine's parts were looked for on disk (off the window's
    // thread, on first need); false while a slow disk keeps that waiting.
    bool lookedForEngine();
    // Hands the engine's view to `show` for a new document: at once, or
    // once the engine's parts are found, unless another document was asked
    // for meanwhile.
    Document showInEngine(const QUrl& expected, const std::function<void(WebEngine*)>& show);
    Document startDocument(const QUrl& expected, const std::function<void(WebEngine*)>& show);
    // The engine, made on first need; null when it cannot start.
    WebEngine* engine();
    void showFailure(const QString& reason);
    void hold(const QUrl& address, const QByteArray& bytes);

    WebEngine* engine_ = nullptr; // owned through its view, a child of this
    FileSystemWorker* engineLook_ = nullptr;
    bool engineLooked_ = false;
    bool lookingForEngine_ = false;
    std::optional<QString> missingPart_; // what the look found missing
    std::function<void()> documentWaiting_; // started once the look is done
    QLabel* failure_ = nullptr; // the explanation, once the engine failed
    bool awaiting_ = false; // a document asked for has not loaded yet
    QUrl expected_; // the file that document shows; empty for page text
    QUrl heldAddress_;
    QByteArray heldBytes_;
};

} // namespace vexilo

Q_DECLARE_METATYPE(vexilo::EngineHost::Document)
