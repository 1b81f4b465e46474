#pragma once

#include "core/preview/page_picture.h"
#include "picture/gif_canvas.h"
#include "picture/page_picture_loader.h"

#include <QAbstractScrollArea>
#include <QImage>

class QBuffer;
class QMovie;

namespace vexilo {

class PageScrollBarStyle;

// The picture page, drawn by the program exactly where and as the browser
// engine draws it: white, the picture placed by the page's layout and zoom
// script, the page's scroll bars where it overflows, the broken-picture mark
// for a picture that does not decode, pictures with several frames playing.
// Scrolls by wheel, by its bars and by keys. Blank until given a picture.
class PicturePage : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit PicturePage(QWidget* parent = nullptr);
    ~PicturePage() override;

    void showBlank();
    // Shows a decoded picture (a Picture or a Broken one) by the zoom given.
    // A part of a picture shows in its place, the rest blank; the whole
    // picture after it stays where the user has scrolled meanwhile.
    void showPicture(const DecodedPagePicture& picture, const PageZoom& zoom);

    // What is shown, for the window and its tests.
    enum class Shows { Blank, Picture, Broken };
    Shows shows() const { return shows_; }
    const PicturePageLayout& pageLayout() const { return layout_; }
    QPoint scrolled() const;
    bool plays() const;
    bool showsPart() const { return !part_.isEmpty(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void layOut();
    void play(const QByteArray& bytes);
    void stopPlaying();
    void paintPicture(QPainter& painter, const QRect& exposed);
    void paintBrokenMark(QPainter& painter) const;

    PageScrollBarStyle* barStyle_; // owned by this widget
    QWidget* corner_; // between the two bars, when both show
    Shows shows_ = Shows::Blank;
    PageZoom zoom_;
    QImage frame_;
    QSize natural_;
    QRect part_; // of the picture in device pixels, when the frame is only that
    PicturePageLayout layout_;
    QBuffer* animationBytes_ = nullptr;
    QMovie* movie_ = nullptr;
    std::optional<GifCanvasFill> canvasFill_; // of the picture playing
};

} // namespace vexilo
