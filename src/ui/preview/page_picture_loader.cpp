#include "ui/preview/page_picture_loader.h"

#include "core/fs/native_file.h"
#include "core/fs/pseudo_file_systems.h"
#include "core/listing/native_path.h"
#include "core/preview/engine_formats.h"
#include "ui/preview/picture_box.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>

#include <unistd.h>

namespace vexilo {

namespace {

// Larger files are not read for a page: the engine gives up on them too.
constexpr qint64 kLargestFile = 512ll * 1024 * 1024;
// Qt's limit on a decoded picture is one for the whole process, and the
// bitmap view sets it on the window's thread while a page decodes here: both
// set the bitmap view's, so neither widens the other's. A photo of a hundred
// megapixels, decoded whole, still fits.
constexpr int kLargestPictureMb = PictureBox::kAllocationLimitMb;
// Enough of the start of a file to know its format.
constexpr qsizetype kSignatureBytes = 16;

// The whole file, read through the one descriptor opened on the file judged;
// nothing when it is no regular file, cannot be read or is too large.
std::optional<QByteArray> readPictureFile(const QByteArray& nativePath)
{
    PseudoFileSystems pseudoFileSystems;
    FileResult<NativeFile> file
        = NativeFile::openExistingRegular(toFsPath(nativePath), NativeFile::Mode::Read, pseudoFileSystems);
    if (!file || file->status().st_size > kLargestFile)
        return std::nullopt;
    QByteArray bytes(static_cast<qsizetype>(file->status().st_size), Qt::Uninitialized);
    const FileResult<std::size_t> read
        = file->readAt(0, {reinterpret_cast<unsigned char*>(bytes.data()), static_cast<std::size_t>(bytes.size())});
    if (!read)
        return std::nullopt;
    bytes.truncate(static_cast<qsizetype>(*read));
    return bytes;
}

bool turnsQuarter(const QImageReader& reader)
{
    return reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
}

// The picture's size as shown: the engine turns it as its EXIF data says.
QSize orientedSize(const QImageReader& reader)
{
    return turnsQuarter(reader) ? reader.size().transposed() : reader.size();
}

QSize drawnDeviceSize(QSize view, qreal devicePixelRatio, const PageZoom& zoom, QSize natural)
{
    return layPicturePage(view, natural, zoom).pictureInDevicePixels(devicePixelRatio).size();
}

bool shrinks(QSize drawn, QSize natural)
{
    return !drawn.isEmpty() && qint64{drawn.width()} * drawn.height() < qint64{natural.width()} * natural.height();
}

// The first frame at `drawn` device pixels when that is smaller, else at
// its own size; colours as the engine shows them (converted to sRGB).
QImage decodeFirstFrame(QImageReader& reader, QSize natural, QSize drawn)
{
    // A JPEG decodes straight at a smaller size, much faster; exact only
    // before turning.
    if (reader.format() == "jpeg" && !turnsQuarter(reader) && drawn.width() < natural.width()
        && drawn.height() < natural.height())
        reader.setScaledSize(drawn);
    QImage frame = reader.read();
    if (frame.isNull())
        return {};
    if (frame.colorSpace().isValid() && frame.colorSpace() != QColorSpace(QColorSpace::SRgb))
        frame.convertToColorSpace(QColorSpace::SRgb);
    if (shrinks(drawn, frame.size()))
        frame = frame.scaled(drawn, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return frame.convertToFormat(frame.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                         : QImage::Format_RGB32);
}

DecodedPagePicture decodeBytes(const QByteArray& bytes, QSize view, qreal devicePixelRatio, const PageZoom& zoom)
{
    DecodedPagePicture decoded;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    if (!reader.canRead()) {
        if (looksLikeEngineOnlyPicture(QByteArrayView(bytes).first(std::min(bytes.size(), kSignatureBytes))))
            decoded.kind = DecodedPagePicture::Kind::EngineOnly;
        return decoded;
    }
    if (!pageShowsFormat(reader.format()))
        return decoded;
    const QSize natural = orientedSize(reader);
    if (natural.isEmpty())
        return decoded;
    const bool animated = reader.supportsAnimation() && reader.imageCount() != 1;
    decoded.frame = decodeFirstFrame(reader, natural, drawnDeviceSize(view, devicePixelRatio, zoom, natural));
    if (decoded.frame.isNull())
        return decoded;
    decoded.kind = DecodedPagePicture::Kind::Picture;
    decoded.natural = natural;
    if (animated && reader.canRead())
        decoded.animation = bytes;
    return decoded;
}

} // namespace

DecodedPagePicture decodePagePicture(const PagePictureSource& source, QSize view, qreal devicePixelRatio,
                                     const PageZoom& zoom)
{
    QImageReader::setAllocationLimit(kLargestPictureMb);
    if (source.nativePath.isEmpty())
        return decodeBytes(source.bytes, view, devicePixelRatio, zoom);
    const std::optional<QByteArray> bytes = readPictureFile(source.nativePath);
    if (!bytes)
        return {};
    return decodeBytes(*bytes, view, devicePixelRatio, zoom);
}

PagePictureLoader::PagePictureLoader(QObject* parent)
    : QObject(parent)
{
    qRegisterMetaType<DecodedPagePicture>();
    pool_.setMaxThreadCount(1);
}

PagePictureLoader::~PagePictureLoader()
{
    {
        const std::lock_guard lock(mutex_);
        pending_.reset();
    }
    pool_.waitForDone();
}

std::optional<DecodedPagePicture> PagePictureLoader::load(Request request, std::chrono::milliseconds wait)
{
    std::unique_lock lock(mutex_);
    const quint64 ticket = request.ticket;
    pending_ = std::move(request);
    awaited_ = ticket;
    ready_.reset();
    if (!running_) {
        running_ = true;
        pool_.start([this] { decodeWhilePending(); });
    }
    finished_.wait_for(lock, wait, [this] { return ready_.has_value(); });
    awaited_ = 0;
    return std::exchange(ready_, std::nullopt);
}

void PagePictureLoader::decodeWhilePending()
{
    std::unique_lock lock(mutex_);
    while (pending_) {
        const Request request = std::move(*pending_);
        pending_.reset();
        lock.unlock();
        DecodedPagePicture picture
            = decodePagePicture(request.source, request.view, request.devicePixelRatio, request.zoom);
        lock.lock();
        if (awaited_ == request.ticket) {
            ready_ = std::move(picture);
            finished_.notify_all();
        } else {
            QMetaObject::invokeMethod(
                this, [this, ticket = request.ticket, picture = std::move(picture)] { emit decoded(ticket, picture); },
                Qt::QueuedConnection);
        }
    }
    running_ = false;
}

} // namespace vexilo
