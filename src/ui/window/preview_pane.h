#pragma once

#include "core/preview/page_picture.h"
#include "picture/preview_session.h"

#include <QStackedWidget>
#include <QString>

namespace vexilo {

class BrowserView;
class DockLayout;
class PictureBox;
class ScrollBox;

// The preview: the bitmap page, where the bitmap view scrolls, and the
// browser page, where the picture page and the engine show; tabs hidden. It
// draws the value the preview's session gives it (PreviewSession), and says
// what it draws in: its views' sizes.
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
    BrowserView* browserView() const { return browserView_; }
    // The text of the picture page last drawn; empty before the first.
    const QString& pageText() const { return pageText_; }
    // The sizes pictures are decoded for.
    PreviewViews views() const;

    // Draws what the preview shows now.
    void draw(const PreviewShown& shown);

signals:
    // The bitmap page shows the bitmap asked for last (or the no-picture
    // image).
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
    void showBitmap(const PreviewShown& shown);
    void showBitmapComing();
    void placeBitmap(const PageZoom& zoom);
    void showInBrowser(const PreviewShown& shown);

    QWidget* bitmapPage_;
    QWidget* browserPage_;
    ScrollBox* bitmapScroller_;
    PictureBox* bitmapView_;
    BrowserView* browserView_;
    QString pageText_;
};

} // namespace vexilo
