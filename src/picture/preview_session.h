#pragma once

#include "core/fs/file_error.h"
#include "core/formats/picture_formats.h"
#include "core/preview/page_picture.h"
#include "core/text/file_text.h"
#include "picture/page_picture_request.h"

#include <QByteArray>
#include <QObject>
#include <QSize>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <span>

namespace vexilo {

class FileClock;
class LatestCall;
class PagePictureLoader;

// What the window knows of the file it asks to show, read once the file has
// been looked at (a slow disk answers late, and then what the window knows
// then counts).
struct PreviewContext {
    QByteArray above, below; // the rows beside the file (native paths); empty for none
    QByteArray folder; // the list's folder: a picture page's base
    PageZoom zoom;
    bool showsHiddenAsItWas = false; // hidden browsing is on and the file is marked hidden
};

// The sizes the views draw at, which pictures are decoded for.
struct PreviewViews {
    QSize bitmapPreview; // the preview the bitmap view places a bitmap in
    QSize page; // the picture page
    qreal devicePixelRatio = 1;
};

// What a file turned out to be when the file system was asked.
struct FileLook {
    bool regular = false; // no regular file there (gone, a folder): nothing changes
    std::optional<FileError> refusal; // why the engine may not open it by its name
};

// The one value the views draw: what the preview shows now.
struct PreviewShown {
    enum class Kind {
        Blank, // the blank page
        Bitmap, // the bitmap view: `picture` (Broken: the no-picture image) placed by `zoom`
        PicturePage, // the program's picture page: `picture`, or a part of it first, by `zoom`
        EnginePage, // the engine: the page `pageText` on `url`, which may read the picture at `address`
        EngineFile, // the engine: the outside file at `url`
        Refusal, // the engine: the page `pageText`, which says `reason`: why the file is not shown
        // Without the engine:
        Text, // the text view: `text`, a text file's start
        // Qt's rich text draws the page `pageText`, an HTML file's, or one
        // that says `reason`: why the file is not shown
        PageWithoutEngine,
    };
    Kind kind = Kind::Blank;
    // A bitmap or a picture page's picture still being decoded, or a text or
    // HTML file still being read: the view stands empty until it comes.
    bool ready = true;
    DecodedPagePicture picture{};
    PageZoom zoom{};
    QString pageText{};
    QUrl url{};
    QUrl address{};
    QByteArray held{}; // the picture's bytes at `address`, held in memory; empty for a file
    QString reason{};
    QString text{};
};

// The one owner of what the preview shows. It takes what the window knows
// (the file, the rows beside it, the zoom settings, the hidden-browsing
// mode) and gives the views one value to draw, at once or once it is ready;
// it decides by the table of formats, looks at the file off the window's
// thread first, decodes through the picture loader, reads ahead the next row,
// and hands out each value only while it is the one asked for last. The
// window's thread waits no longer than a moment for the file system and a
// frame for a picture or a text file's start; what comes later comes by
// `changed`. Where the build has no engine (Windows), the picture page draws
// every picture Qt reads, text and HTML files are read for the views that
// draw them, and any other file gets the page that says why it is not shown.
class PreviewSession : public QObject {
    Q_OBJECT
public:
    // How a file is looked at, off the window's thread.
    using Look = std::function<FileLook(const QByteArray& nativePath)>;
    // How a text or HTML file's start is read, off the window's thread.
    using DocumentRead = std::function<FileResult<TextFileStart>(const QByteArray& nativePath)>;

    // `views` tells the views' sizes whenever a picture is asked for.
    explicit PreviewSession(std::function<PreviewViews()> views, QObject* parent = nullptr);
    // Reads files' versions from `clock` and looks at files with `look`,
    // waiting `patience` for each look; shows files as a build with or
    // without the engine does, reading text and HTML files with `read`.
    PreviewSession(std::function<PreviewViews()> views, std::unique_ptr<FileClock> clock, Look look,
                   std::chrono::milliseconds patience, QObject* parent, Engine engine = kBuildsEngine,
                   DocumentRead read = &PreviewSession::readDocument);
    ~PreviewSession() override;

    // A file as a click looks at it: a regular file, judged by its name
    // without opening it (what lies on a kernel file system is refused).
    static FileLook lookAt(const QByteArray& nativePath);
    // A text or HTML file's start as its view shows it (kShownTextBytes).
    static FileResult<TextFileStart> readDocument(const QByteArray& nativePath);

    // Shows the file at `path`, looked at first. False when nothing changes:
    // no regular file is there. While the file system keeps the look waiting,
    // the page is blank and the file comes later, unless something else was
    // asked for meanwhile.
    bool show(const QByteArray& path, std::function<PreviewContext()> context);
    // The peek: the hidden picture at `path` as it reads once unhidden,
    // swapped back in memory only. Why not, when it cannot be read at once;
    // a read that comes late gives peekShown or peekFailed.
    std::optional<FileError> peek(const QByteArray& path, std::function<PreviewContext()> context);
    void showBlank();
    // The program changed or removed these files: nothing read of them
    // before is shown or kept.
    void forget(std::span<const QByteArray> nativePaths);
    // No look or peek asked for before is answered any more.
    void dropPendingLooks();

    const PreviewShown& shown() const { return shown_; }
    // The text of the picture page last built; empty before the first.
    const QString& pageText() const { return pageText_; }
    // Whether the bitmap asked for last is still being decoded.
    bool waitsForBitmap() const { return wanted_ != 0 && wantedBitmap_; }
    // A picture's bytes held in memory for what is shown (a peek's), which
    // its page names by address; empty when none.
    const QByteArray& heldPicture() const { return held_; }
    bool holdsPictureInMemory() const { return !held_.isEmpty(); }
    PagePictureLoader* loader() const { return loader_; }

signals:
    // What the views show now: every value, those given at once too.
    void changed(const vexilo::PreviewShown& shown);
    // A peek read late: shown, or why not.
    void peekShown();
    void peekFailed(const vexilo::FileError& error);

private:
    void showLookedAt(const QByteArray& path, const FileLook& file, const PreviewContext& context);
    void showFile(const QByteArray& path, PreviewKind kind, const std::optional<FileError>& refusal,
                  const PreviewContext& context);
    void showHiddenAsItWas(const QByteArray& path, const PreviewContext& context);
    void showUnhidden(const QByteArray& path, const QByteArray& unhidden, const PreviewContext& context);
    void showBitmap(const PagePictureSource& source, const PageZoom& zoom);
    void showPicturePage(const QUrl& address, const PagePictureSource& source, const PreviewContext& context);
    void decode(const PagePictureSource& source, QSize PreviewViews::*view, const PageZoom& zoom,
                PreviewShown waiting);
    void showInEngine(const QUrl& file);
    void showRefusal(const FileError& refusal);
    void showRefusal(const QString& reason);
    // A text or HTML file's start, read off the window's thread.
    void showDocument(const QByteArray& path, PreviewShown::Kind kind);
    void showDocumentRead(PreviewShown::Kind kind, const FileResult<TextFileStart>& read);
    LatestCall* documentReads();
    PreviewKind kindOf(const QByteArray& path) const;
    void readAhead(const QByteArray& shown, const PreviewContext& context);
    void showDecoded(quint64 ticket, const DecodedPagePicture& picture);
    void showPicture(const DecodedPagePicture& picture);
    // A new address for a picture held in memory, so that no engine takes
    // an earlier one from its cache.
    QUrl newHeldAddress();
    // Whatever was asked for before is no longer wanted.
    void leave();
    void publish(PreviewShown shown);

    std::function<PreviewViews()> views_;
    Look look_;
    Engine engine_;
    DocumentRead read_;
    LatestCall* looks_;
    LatestCall* documentReads_ = nullptr; // made on first need
    PagePictureLoader* loader_;
    PreviewShown shown_;
    quint64 wanted_ = 0; // the ticket of the picture asked for last; 0 when none
    bool wantedBitmap_ = false;
    PageZoom zoom_; // the zoom of the picture asked for last
    QString pageText_;
    QUrl pageBase_;
    QUrl address_; // the picture page's picture
    QByteArray held_;
    quint64 heldAddresses_ = 0;
    QByteArray lastShownPath_; // the way the user goes: read ahead below or above
};

} // namespace vexilo

Q_DECLARE_METATYPE(vexilo::PreviewShown)
