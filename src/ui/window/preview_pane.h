#pragma once

#include "core/fs/file_error.h"
#include "core/preview/page_picture.h"

#include <QByteArray>
#include <QStackedWidget>
#include <QString>

#include <optional>
#include <span>

class QUrl;

namespace vexilo {

class DockLayout;
class PagePictureLoader;
class PictureBox;
class ScrollBox;
class WebBrowser;
struct DecodedPagePicture;
struct PagePictureSource;

// How a file is to be shown: the zoom settings as they stand, and the folder
// a picture page is read beside.
struct PreviewSettings {
    PageZoom zoom;
    QByteArray folder;
};

// The preview: the bitmap page, where the bitmap view scrolls, and the
// browser page, where picture pages and every other file show; tabs
// hidden. Bitmaps and picture pages' pictures are decoded off the window's
// thread by one loader, so that going to either drops the other; a bitmap
// not ready within a frame leaves the bitmap page empty until it is. It
// reads ahead the bitmap or picture the user is likely to ask for next.
class PreviewPane : public QStackedWidget {
    Q_OBJECT
public:
    // Docked in the window's client area as soon as it exists, before its
    // pages are docked in it: hidden pages get their sizes only from a
    // docked parent.
    PreviewPane(QWidget* window, DockLayout& windowDock);

    QWidget* bitmapPage() const { return bitmapPage_; }
    QWidget* browserPage() const { return browserPage_; }
    ScrollBox* bitmapScroller() const { return bitmapScroller_; }
    PictureBox* bitmapView() const { return bitmapView_; }
    WebBrowser* webBrowser() const { return webBrowser_; }
    // The text of the picture page last built; empty before the first.
    const QString& pageText() const { return pageText_; }

    // The browser page, blank.
    void showBlankPage();
    // Shows the file: a bitmap on the bitmap page, a picture on a picture
    // page, anything else in the browser. The browser opens a file by its
    // name, so a file it may not open (`refusal`) is explained instead.
    void showFile(const QByteArray& path, const std::optional<FileError>& refusal, const PreviewSettings& settings);
    // A hidden picture as it reads once unhidden, swapped back in memory
    // only; one that is not hidden (any more) shows as it is. Not for what
    // the browser shows.
    void showHiddenAsItWas(const QByteArray& path, const PreviewSettings& settings);
    // A picture's bytes as they read once unhidden; nothing of them goes
    // through a file.
    void showUnhidden(const QByteArray& path, const QByteArray& unhidden, const PreviewSettings& settings);
    // After `shown` was shown: reads ahead the picture in the way the user is
    // going, the file below (`below`) unless the one shown before is that
    // one, then the file above. Empty paths: no file there.
    void readAhead(const QByteArray& shown, const QByteArray& above, const QByteArray& below, const PageZoom& zoom);
    // Nothing read of these files before is shown again.
    void forgetFiles(std::span<const QByteArray> nativePaths);
    // Whether the bitmap page waits for the bitmap asked for last.
    bool waitsForBitmap() const { return bitmapTicket_ != 0; }

signals:
    // The bitmap page shows the bitmap asked for last (or the no-picture
    // image), at once or once it is decoded.
    void bitmapShown();
    // The browser's tab stop moved to another widget, or the engine's view
    // took a child that can hold focus: the window's tab order is to be set
    // again.
    void tabStopsChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createPages(DockLayout& windowDock);
    void nameForScreenReaders();
    void showBitmap(const PagePictureSource& source, const PageZoom& zoom);
    void showDecodedBitmap(quint64 ticket, const DecodedPagePicture& bitmap);
    void showBitmapPage();
    // The bitmap asked for last is no longer wanted: another page shows.
    void leaveBitmap() { bitmapTicket_ = 0; }
    // Nothing decoded is wanted: the browser shows a file or page of its own.
    void leaveDecodes();
    void placeBitmap(const PageZoom& zoom);
    void showWebPicture(const QByteArray& path, const std::optional<FileError>& refusal,
                        const PreviewSettings& settings);
    void showPicturePage(const QUrl& picture, const PagePictureSource& source, const PreviewSettings& settings);
    void showInBrowser(const QByteArray& path, const std::optional<FileError>& refusal);
    bool showRefusal(const std::optional<FileError>& refusal);

    QWidget* bitmapPage_;
    QWidget* browserPage_;
    ScrollBox* bitmapScroller_;
    PictureBox* bitmapView_;
    WebBrowser* webBrowser_;
    PagePictureLoader* loader_;
    QString pageText_;
    QByteArray lastShownPath_;
    quint64 bitmapTicket_ = 0; // the bitmap waited for; 0 when none
    PageZoom bitmapZoom_; // the zoom it is to be placed by
};

} // namespace vexilo
