#pragma once

#include "core/fs/file_error.h"
#include "core/fs/file_version.h"

#include <QByteArray>
#include <QImage>

#include <atomic>
#include <optional>

namespace vexilo {

// A bitmap file as decoded, and the version of the file its bytes came from.
struct BitmapFile {
    ContentVersion version; // its status as opened, and its first bytes as read
    // The picture at its natural size; null for an empty file, which is an
    // empty picture, not an error. Nothing when the bytes are no bitmap this
    // program shows (FileRefusal::NotABitmap).
    std::optional<QImage> picture;
};

// Decodes the bitmap file named by its native bytes, on any thread. Why not
// when it is no regular file, lies on a kernel file system (/proc, /sys) or
// cannot be read. What is refused is never opened, so a FIFO or device
// swapped in meanwhile can neither block the reader nor be set off; the
// checks and the decoding use the one descriptor opened on the file judged.
// A declared size the file cannot hold is refused before any memory is
// taken for it. The decode takes the picture and one block of the file's
// bytes (core/preview/bitmap_decoder.h); once `stop` is set it gives up at
// its next block or row and gives nothing, as it does when `stop` is set
// before it starts.
FileResult<BitmapFile> decodeBitmapFile(const QByteArray& nativePath, const std::atomic<bool>& stop);

// The bitmap file's picture, decoded to its end: why not when decodeBitmapFile
// says why, or when the bytes are no bitmap this program shows
// (FileRefusal::NotABitmap); an empty file is an empty picture.
FileResult<QImage> readBitmap(const QByteArray& nativePath);

// The same for a bitmap's bytes held in memory, decoded where they lie (no
// copy of them is made): null for no bytes, nothing for what is no bitmap
// and for a decode stopped.
std::optional<QImage> decodeBitmapBytes(const QByteArray& bytes, const std::atomic<bool>& stop);

} // namespace vexilo
