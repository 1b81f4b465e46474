#pragma once

// Pictures as a painter draws them, and bytes as Qt holds them, for the
// tests that compare decoded pictures.

#include "support/file_bytes.h"

#include <QByteArray>
#include <QImage>
#include <QPainter>

namespace vexilo::test {

// The picture drawn on a clear canvas of its size, not premultiplied: what
// shows of it, whatever its format (an index past its palette included).
inline QImage drawnOnClear(const QImage& picture)
{
    QImage canvas(picture.size(), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.drawImage(0, 0, picture);
    painter.end();
    return canvas.convertToFormat(QImage::Format_ARGB32);
}

inline QByteArray arrayOf(const ByteVector& bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

} // namespace vexilo::test
