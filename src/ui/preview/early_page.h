#pragma once

#include "core/preview/page_picture.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QWidget>

namespace vexilo {

// The picture of a picture page, ready to be drawn before the browser has:
// decoded and scaled to its place on the page, in device pixels.
struct EarlyPicture {
    QImage picture; // null when there is none
    QRect place; // where the page draws it, in logical pixels
};

// The picture page's picture for a view of `view` logical pixels at
// `devicePixelRatio`, placed as the page will place it (pagePictureRect).
// None when that cannot be said beforehand or the picture is not quickly
// read: a page that would scroll, a file that is no regular file or no GIF,
// JPEG or PNG that decodes, or one too large to decode in a moment. The file
// is judged before it is opened, as every preview does.
EarlyPicture readPicturePageEarly(const QByteArray& nativePath, QSize view, qreal devicePixelRatio,
                                  const PageZoom& zoom);

// The picture page drawn over the browser, white with the picture, until the
// page underneath looks the same. Clicks and wheel turns pass through to the
// page.
class EarlyPage : public QWidget {
public:
    explicit EarlyPage(QWidget* parent);

    void setPicture(const EarlyPicture& picture);
    // Whether the page, as the browser's view shows it, looks like this.
    bool looksLike(const QImage& page);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    const QImage& frame();

    EarlyPicture picture_;
    QImage frame_; // made on first need
};

} // namespace vexilo
