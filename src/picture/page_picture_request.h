#pragma once

#include "core/formats/picture_formats.h"
#include "core/preview/page_picture.h"

#include <QByteArray>
#include <QImage>
#include <QMetaType>
#include <QRect>
#include <QSize>

namespace vexilo {

// The picture of a picture page, or a bitmap for the bitmap view: a file
// named by its native bytes, a hidden file read and swapped back in memory,
// or a picture's bytes held in memory (nothing of it goes through a file).
struct PagePictureSource {
    QByteArray nativePath; // empty for bytes in memory
    QByteArray bytes;
    bool unhide = false; // the file is read as it was before it was hidden
    // Decoded as a bitmap, whatever its bytes hold, at its natural size.
    bool bitmap = false;

    static PagePictureSource file(const QByteArray& nativePath) { return {nativePath, {}}; }
    static PagePictureSource hiddenFile(const QByteArray& nativePath) { return {nativePath, {}, true}; }
    static PagePictureSource inMemory(const QByteArray& bytes) { return {{}, bytes}; }
    PagePictureSource asBitmap() const
    {
        PagePictureSource source = *this;
        source.bitmap = true;
        return source;
    }
    bool isFile() const { return !nativePath.isEmpty(); }
    // A file read as it is: the one kind kept, read ahead and taken over.
    bool isPlainFile() const { return isFile() && !unhide; }
};

// What the picture page shows of its picture, decoded as the engine would;
// or a bitmap as the bitmap view shows it.
struct DecodedPagePicture {
    enum class Kind {
        Picture, // drawn by the program
        Broken, // shows the broken-picture mark, as the page does
        EngineOnly, // a picture only the engine's page can show
    };
    Kind kind = Kind::Broken;
    // A bitmap's frame is the whole picture at its natural size, null for an
    // empty file. Otherwise the first frame: turned as its EXIF data says, colours in sRGB, in
    // device pixels. Scaled down to where it is drawn when that is smaller
    // than the picture; drawn larger when painted.
    QImage frame;
    QSize natural; // as shown, turned
    // When not empty, the frame is only this part of the picture as drawn
    // (device pixels from the picture's top left): the part in view when its
    // page opens, shown while the rest decodes.
    QRect part;
    // A bitmap's copy as the bitmap view draws it where the request's view
    // and zoom place it, made with the picture; null when it is drawn from
    // the picture itself.
    QImage stretched;
    QByteArray animation; // the bytes of a picture with several frames, to play it
    // A hidden file's bytes swapped back, when only the engine's page shows
    // them: it finds them in memory.
    QByteArray unhidden;
};

// One ask for a picture page's picture: for the view of `view` logical
// pixels at `devicePixelRatio` and the zoom given (for a bitmap, the view is
// the preview it is placed in). Ticket 0 is a read ahead nobody asked for
// yet.
struct PagePictureRequest {
    quint64 ticket = 0;
    PagePictureSource source;
    QSize view;
    qreal devicePixelRatio = 1;
    PageZoom zoom;
    // Without the engine, every picture of the table that Qt reads is drawn.
    Engine engine = Engine::Present;
};

// Whether one decode serves both: the same file, drawn the same way.
bool sameAsk(const PagePictureRequest& a, const PagePictureRequest& b);

} // namespace vexilo

Q_DECLARE_METATYPE(vexilo::DecodedPagePicture)
