#pragma once

#include "core/preview/page_builder.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

class QWidget;

namespace vexilo {

// The browser engine as the window uses it. The engine and everything it
// pulls in (a Chromium, Qt Quick, a GL driver) live in a module of their own,
// loaded when the first page needs them, so a start that shows no page costs
// none of it. This header is all the window knows of the module.
class WebEngine {
public:
    virtual ~WebEngine() = default;

    // The engine's view: a child of the parent it was made for, which owns
    // it (deleting the view ends the engine object too). It signals
    // loadFinished(bool) when a page has finished loading.
    virtual QWidget* widget() = 0;
    // Shows a file by its URL as an outside file: no page script runs, no
    // dialog opens, and the page reaches no address and no file but itself.
    virtual void showFile(const QUrl& file) = 0;
    // Shows a page of the program's own, whose script runs. The only file it
    // may read is `picture` (none when empty).
    virtual void showOwnPage(const QString& html, const QUrl& baseUrl, const QUrl& picture) = 0;
    virtual QUrl url() const = 0;
    // Whether the view holds the page asked for last: false while it still
    // shows the other page, whose own late loads it reports meanwhile.
    virtual bool showsPageAskedFor() const = 0;
    // Keeps a picture's bytes in memory under `address` (of kMemoryScheme),
    // where the program's own pages can show them, until the next call:
    // nothing goes through a file, and no size limit of page text applies.
    // An empty address lets the bytes go.
    virtual void holdPicture(const QUrl& address, const QByteArray& bytes) = 0;

protected:
    WebEngine() = default;
    WebEngine(const WebEngine&) = delete;
    WebEngine& operator=(const WebEngine&) = delete;
};

// The module's entry point: makes the engine's view inside `parent`.
using CreateWebEngine = WebEngine* (*)(QWidget* parent);
inline constexpr const char* kCreateWebEngineSymbol = "vexilo_create_web_engine";
// The module's file name; it is looked for beside the installed program's
// library folder, then as the build tree's linker search path says.
inline constexpr const char* kWebEngineModuleName = "libvexilo_web_engine.so";

} // namespace vexilo
