#pragma once

#include "core/fs/file_error.h"
#include "core/preview/bitmap_decoder.h"

#include <QImage>
#include <QIODevice>
#include <QWidget>

#include <cstdint>
#include <span>

namespace vexilo {

// The picture box: draws its picture at natural size, or scaled to its bounds
// when stretch is on. With auto-size on, loading a picture that has an area
// gives the box the picture's natural size.
class PictureBox : public QWidget {
    Q_OBJECT
public:
    explicit PictureBox(QWidget* parent = nullptr);

    // Loads a bitmap file named by its native bytes. Why not (picture
    // unchanged) when it is not a regular file, lies on a kernel file system
    // (/proc, /sys), cannot be read, or is no valid bitmap or declares more
    // pixels than it can hold (FileRefusal::NotABitmap); an empty file loads
    // as an empty picture. What is refused is never opened, so a FIFO or
    // device swapped in meanwhile can neither freeze the window nor be set
    // off; the checks and the decoding use the one descriptor opened on the
    // file judged.
    FileResult<void> loadBitmap(const QByteArray& nativePath);
    // The same for a bitmap's bytes held in memory.
    bool loadBitmapBytes(const QByteArray& bytes);
    void setPicture(const QImage& picture);
    const QImage& picture() const { return picture_; }
    // The stretched copy painted last; kept until the size or picture changes,
    // so a repaint does not scale the whole picture again.
    const QImage& cachedScaledCopy() const { return scaled_; }

    void setStretch(bool on);
    bool stretch() const { return stretch_; }
    void setAutoSize(bool on);
    bool autoSize() const { return autoSize_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Decodes a bitmap once its header and size pass the guard: the common
    // forms straight from `readAt`, every other through Qt's reader from
    // `device`. `header` is the file's first bytes.
    bool decodeBitmap(QIODevice& device, const ReadAt& readAt, std::span<const unsigned char> header,
                      std::uint64_t size);
    bool decodeCommonForm(const CommonBitmap& bitmap, const ReadAt& readAt);

private:
    QSize deviceSize() const;
    const QImage& scaledCopy();

    QImage picture_;
    QImage scaled_;
    bool stretch_ = false;
    bool autoSize_ = false;
};

} // namespace vexilo
