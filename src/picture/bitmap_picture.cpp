/*
 * Turns bitmap files or bytes in memory into a QImage. Both routes meet in the local decodeBitmap,
 * which checks the header against the size, works out the layout and lets the core decoder ask for
 * its picture through a callback. The file route does all its reading through one open descriptor,
 * so version, header and pixels come from the same file. Results have three shapes: a null QImage
 * for empty input, no value when decoding gave nothing, and a FileError when the file could not be
 * opened or read.
 */
#include "picture/bitmap_picture.h"

#include "core/fs/native_file.h"
#include "core/listing/native_path.h"
#include "core/preview/bitmap_decoder.h"
#include "core/preview/bitmap_guard.h"
#include "picture/picture_allocation_limit.h"
#include "picture/picture_memory.h"

#include <QImageReader>

#include <algorithm>
#include <array>
#include <cerrno>
#include <span>

namespace vexilo {

namespace {

QImage::Format formatOf(BitmapPixels pixels)
{
    switch (pixels) {
    case BitmapPixels::Mono: return QImage::Format_Mono;
    case BitmapPixels::Indexed8: return QImage::Format_Indexed8;
    case BitmapPixels::Rgb32: return QImage::Format_RGB32;
    case BitmapPixels::Argb32: return QImage::Format_ARGB32;
    case BitmapPixels::Argb32Premultiplied: return QImage::Format_ARGB32_Premultiplied;
    }
    return QImage::Format_Invalid;
}

// Whether Qt's limit on a decoded picture, which the program sets, lets a
// picture of this size and format be.
bool allowedBySize(QSize size, QImage::Format format)
{
    const int limitMb = QImageReader::allocationLimit();
    // Rows are padded to whole 32-bit words: 33 pixels at 1 bit give (33 + 31) / 32 * 4 = 8 bytes.
    // The 64-bit arithmetic keeps a large width from overflowing an int.
    const std::uint64_t bytesPerLine = (std::uint64_t(size.width()) * QImage::toPixelFormat(format).bitsPerPixel() + 31) / 32 * 4;
    // A limit of 0 or less means no limit; otherwise it is in megabytes, hence the shift by 20.
    return limitMb <= 0 || bytesPerLine * std::uint64_t(size.height()) <= (std::uint64_t(limitMb) << 20);
}

// The picture the decode writes into, held in `picture`: a second one
// replaces the first, which goes before the second is made.
PictureFor pictureIn(QImage& picture, const BitmapLayout& layout)
{
    // Both captures are references, so the picture and the layout must outlive the returned
    // callback.
    return [&picture, &layout](BitmapPixels pixels, bool cleared) -> std::optional<PictureLines> {
        const QSize size(layout.width, layout.height);
        const QImage::Format format = formatOf(pixels);
        // Dropping the old picture first keeps two from being in memory at once, and leaves
        // `picture` null if the size is refused.
        picture = QImage();
        if (!allowedBySize(size, format))
            return std::nullopt;
        picture = cleared ? clearedPicture(size, format) : uninitialisedPicture(size, format);
        if (picture.isNull())
            return std::nullopt;
        // These formats store palette indices, so the pixels have no colours of their own without
        // the table.
        if (pixels == BitmapPixels::Mono || pixels == BitmapPixels::Indexed8)
            picture.setColorTable(QList<QRgb>(layout.palette.begin(), layout.palette.end()));
        return PictureLines{picture.bits(), static_cast<std::size_t>(picture.bytesPerLine())};
    };
}

// Decodes a bitmap once its header and size pass the guard. `header` is the
// file's first bytes.
std::optional<QImage> decodeBitmap(const BytesAt& bytes, std::span<const unsigned char> header, std::uint64_t size,
                                   const std::atomic<bool>& stop)
{
    if (stop || !bitmapFitsInFile(header, size))
        return std::nullopt;
    const std::optional<BitmapLayout> layout = bitmapLayoutOf(header, size);
    if (!layout)
        return std::nullopt;
    // Must come before the decode, whose callback reads the limit in allowedBySize.
    limitPictureAllocations();
    QImage picture;
    // A decode that ends any other way may have filled some rows; that partial picture is
    // discarded.
    if (decodeBitmap(*layout, bytes, pictureIn(picture, *layout), stop) != BitmapDecode::Decoded)
        return std::nullopt;
    return picture;
}

} // namespace

FileResult<BitmapFile> decodeBitmapFile(const QByteArray& nativePath, const std::atomic<bool>& stop)
{
    const std::filesystem::path path = toFsPath(nativePath);
    FileResult<NativeFile> file = openRegularForReading(path);
    if (!file)
        return file.error(); // refused unopened: a FIFO would block the reader, /proc/self/mem is no picture
    const std::optional<FileVersion> version = fileVersionOf(*file);
    if (!version)
        return systemError(EIO, path, FileStep::Read);
    const std::uint64_t size = file->size();
    std::array<unsigned char, kBitmapHeaderSize> header{};
    const FileResult<std::size_t> read = size == 0 ? FileResult<std::size_t>(std::size_t{0}) : file->readAt(0, header);
    if (!read)
        return read.error();
    // A file shorter than the header gives a shorter span, so the zeros left in the array are
    // never taken for file content.
    const std::span<const unsigned char> start = std::span(header).first(*read);
    BitmapFile decoded{ContentVersion::of(*version, start), QImage()};
    if (size == 0)
        return decoded; // an empty bitmap file is an empty picture, not an error
    // A short read counts as a failure, since the file may have shrunk after its size was taken.
    const ReadAt readAt = [&file](std::uint64_t offset, std::span<unsigned char> into) {
        const FileResult<std::size_t> got = file->readAt(offset, into);
        return got && *got == into.size();
    };
    // Bytes that do not decode still return a BitmapFile with its version, only without a picture;
    // readBitmap turns that into an error.
    decoded.picture = decodeBitmap(bytesReadBy(readAt, size), start, size, stop);
    return decoded;
}

FileResult<QImage> readBitmap(const QByteArray& nativePath)
{
    // Never set, so a missing picture below cannot mean a stopped decode.
    const std::atomic<bool> never{false};
    const FileResult<BitmapFile> file = decodeBitmapFile(nativePath, never);
    if (!file)
        return file.error();
    if (!file->picture)
        return FileError{make_error_code(FileRefusal::NotABitmap), toFsPath(nativePath), FileStep::Read};
    return *file->picture;
}

std::optional<QImage> decodeBitmapBytes(const QByteArray& bytes, const std::atomic<bool>& stop)
{
    if (bytes.isEmpty())
        return QImage();
    const auto whole = std::span(reinterpret_cast<const unsigned char*>(bytes.constData()), bytes.size());
    return decodeBitmap(bytesIn(whole), whole.first(std::min(whole.size(), kBitmapHeaderSize)),
                        static_cast<std::uint64_t>(bytes.size()), stop);
}

} // namespace vexilo
