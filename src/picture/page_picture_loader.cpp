#include "picture/page_picture_loader.h"

#include "core/formats/picture_formats.h"
#include "core/fs/native_file.h"
#include "core/listing/native_path.h"
#include "core/preview/engine_formats.h"
#include "core/preview/unhidden_picture.h"
#include "picture/bitmap_picture.h"
#include "picture/bitmap_place.h"
#include "picture/gif_canvas.h"
#include "picture/picture_allocation_limit.h"
#include "picture/picture_colours.h"
#include "picture/picture_memory.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>

#include <algorithm>
#include <array>

namespace vexilo {

namespace {

// A load's decode, a read ahead's beside it, and a stopped decode still
// finishing.
constexpr int kDecoders = 3;
// Enough of the start of a file to know its format.
constexpr qsizetype kSignatureBytes = 32;

struct PictureFile {
    QByteArray bytes;
    ContentVersion version; // its status as it was opened, and its first bytes as read
};

// Whether the file starts as a picture of `format` does (null: any file does).
bool startsAs(NativeFile& file, const PictureFormat* format)
{
    if (!format)
        return true;
    std::array<unsigned char, kSignatureBytes> head{};
    const FileResult<std::size_t> count = file.readAt(0, head);
    return count && format->signature && format->signature(std::span(head).first(*count));
}

// The whole file, read through the one descriptor opened on the file judged;
// nothing when it is no regular file, cannot be read, is too large or does
// not start as a picture of `format` (read first, alone).
std::optional<PictureFile> readPictureFile(const QByteArray& nativePath, const PictureFormat* format = nullptr)
{
    FileResult<NativeFile> file = openRegularForReading(toFsPath(nativePath));
    if (!file || file->size() > static_cast<std::uint64_t>(kLargestPagePictureFile) || !startsAs(*file, format))
        return std::nullopt;
    const std::optional<FileVersion> version = fileVersionOf(*file);
    if (!version)
        return std::nullopt;
    QByteArray bytes(static_cast<qsizetype>(file->size()), Qt::Uninitialized);
    const std::span<unsigned char> buffer(reinterpret_cast<unsigned char*>(bytes.data()),
                                          static_cast<std::size_t>(bytes.size()));
    const FileResult<std::size_t> count = file->readAt(0, buffer);
    if (!count)
        return std::nullopt;
    bytes.truncate(static_cast<qsizetype>(*count));
    return PictureFile{bytes, ContentVersion::of(*version, buffer.first(*count))};
}

// The file system's own clock: the file opened as a load opens it, and its
// first bytes read.
class SystemFileClock final : public FileClock {
public:
    std::optional<ContentVersion> versionNow(const QByteArray& nativePath) override
    {
        FileResult<NativeFile> file = openRegularForReading(toFsPath(nativePath));
        if (!file)
            return std::nullopt;
        return contentVersionOf(*file);
    }
};

// A picture's bytes as a device that stops giving them once told to: the
// decoder then gives up at its next read, so a picture nobody waits for any
// more stops costing time.
class StoppableBuffer final : public QBuffer {
public:
    explicit StoppableBuffer(const std::atomic<bool>& stop)
        : stop_(stop)
    {
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        if (stop_.load(std::memory_order_relaxed))
            return -1;
        return QBuffer::readData(data, maxSize);
    }

private:
    const std::atomic<bool>& stop_;
};

// A reader of a picture's bytes that gives up once told to stop; it turns
// the picture as its EXIF data says.
struct StoppableReading {
    StoppableBuffer buffer;
    QImageReader reader;

    StoppableReading(const QByteArray& bytes, const std::atomic<bool>& stop)
        : buffer(stop)
    {
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        reader.setDevice(&buffer);
        reader.setDecideFormatFromContent(true);
        reader.setAutoTransform(true);
    }
};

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

// Colours as the engine shows them, pixel by pixel: so the same for a part
// of a picture as for the whole.
QImage inSrgbWithoutPalette(QImage frame, const QByteArray& bytes)
{
    takeGammaAsTheEngineDoes(frame, bytes);
    if (frame.colorSpace().isValid() && frame.colorSpace() != QColorSpace(QColorSpace::SRgb))
        frame.convertToColorSpace(QColorSpace::SRgb);
    return withoutPalette(std::move(frame));
}

QImage asDrawn(QImage frame)
{
    return frame.convertToFormat(frame.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                         : QImage::Format_RGB32);
}

// A fresh picture for `reader` to decode a JPEG or PNG into at its own
// size: in huge pages when it is large (Qt's readers decode into a picture
// given them of their size and format). Null, for the reader to make its
// own, for any other picture and beyond Qt's limit on pictures.
bool withinAllocationLimit(QSize size)
{
    return qint64{size.width()} * size.height() * 4 <= qint64{kPictureAllocationLimitMb} * 1024 * 1024;
}

QImage pictureToDecodeInto(const QImageReader& reader)
{
    const QSize size = reader.size();
    const QImage::Format format = reader.imageFormat();
    if ((reader.format() != "png" && reader.format() != "jpeg") || size.isEmpty()
        || format == QImage::Format_Invalid || !withinAllocationLimit(size))
        return {};
    return uninitialisedPicture(size, format);
}

// The first frame at `drawn` device pixels when that is smaller, else at
// its own size; colours as the engine shows them (converted to sRGB). A
// reader of a PNG's keyless bytes gives its frame with the `key` made
// transparent.
QImage decodeFirstFrame(QImageReader& reader, const QByteArray& bytes, QSize natural, QSize drawn,
                        const PngColourKey* key = nullptr)
{
    std::optional<QImage> throughProfile
        = reader.format() == "jpeg" ? cmykJpegThroughProfile(bytes, reader.transformation()) : std::nullopt;
    // Asked before reading: once its only frame is read, the reader no longer tells.
    const bool gif = reader.format() == "gif";
    // A JPEG decodes straight at a smaller size, much faster; exact only
    // before turning.
    if (reader.format() == "jpeg" && !turnsQuarter(reader) && drawn.width() < natural.width()
        && drawn.height() < natural.height())
        reader.setScaledSize(drawn);
    // A drawing is drawn at the size it is shown, larger too, so that it
    // stays sharp.
    if (reader.format() == "svg" && !drawn.isEmpty() && withinAllocationLimit(drawn))
        reader.setScaledSize(drawn);
    QImage frame;
    if (throughProfile) {
        frame = std::move(*throughProfile);
    } else {
        if (!reader.scaledSize().isValid())
            frame = pictureToDecodeInto(reader);
        if (!reader.read(&frame))
            return {};
    }
    if (frame.isNull())
        return {};
    if (key)
        frame = withKeyTransparent(frame, *key);
    if (const std::optional<GifCanvasFill> fill = gif ? GifCanvasFill::of(bytes) : std::nullopt)
        frame = fill->cleared(frame, 0);
    frame = withDeepSamplesCut(inSrgbWithoutPalette(std::move(frame), bytes));
    if (shrinks(drawn, frame.size()))
        frame = frame.scaled(drawn, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return asDrawn(std::move(frame));
}

DecodedPagePicture decodeBytes(const QByteArray& bytes, QSize view, qreal devicePixelRatio, const PageZoom& zoom,
                               Engine engine, const std::atomic<bool>& stop)
{
    DecodedPagePicture decoded;
    StoppableReading reading(bytes, stop);
    QImageReader& reader = reading.reader;
    if (!reader.canRead()) {
        if (looksLikeEngineOnlyPicture(QByteArrayView(bytes).first(std::min(bytes.size(), kSignatureBytes)), engine))
            decoded.kind = DecodedPagePicture::Kind::EngineOnly;
        return decoded;
    }
    if (!pageShowsFormat(reader.format(), engine))
        return decoded;
    const QSize natural = orientedSize(reader);
    if (natural.isEmpty())
        return decoded;
    const bool animated = reader.supportsAnimation() && reader.imageCount() != 1;
    const QSize drawn = drawnDeviceSize(view, devicePixelRatio, zoom, natural);
    if (const std::optional<PngColourKey> key = reader.format() == "png" ? deepRgbColourKeyOf(bytes) : std::nullopt) {
        StoppableReading keyless(key->keyless, stop);
        decoded.frame = decodeFirstFrame(keyless.reader, key->keyless, natural, drawn, &*key);
    } else {
        decoded.frame = decodeFirstFrame(reader, bytes, natural, drawn);
    }
    if (decoded.frame.isNull() || stop)
        return decoded;
    decoded.kind = DecodedPagePicture::Kind::Picture;
    decoded.natural = natural;
    if (animated && reader.canRead())
        decoded.animation = bytes;
    return decoded;
}

// The device pixels of a picture drawn at its own size that its page shows
// when it opens, at its top left.
QRect inViewOnOpening(QSize view, qreal devicePixelRatio, const PageZoom& zoom, QSize natural)
{
    const PicturePageLayout layout = layPicturePage(view, natural, zoom);
    const QRect picture = layout.pictureInDevicePixels(devicePixelRatio);
    const QRect viewport = QRectF(QPointF(0, 0), QSizeF(layout.viewport) * devicePixelRatio).toAlignedRect();
    return picture.intersected(viewport).translated(-picture.topLeft());
}

// Only a JPEG drawn at its own size is decoded in part: Qt's reader then
// stops after the last row in view, and gives every row as the whole decode
// does. Worth it only when most of the rows lie below the view.
std::optional<DecodedPagePicture> decodePartInView(const QByteArray& bytes, QSize view, qreal devicePixelRatio,
                                                   const PageZoom& zoom, const std::atomic<bool>& stop)
{
    StoppableReading reading(bytes, stop);
    QImageReader& reader = reading.reader;
    if (!reader.canRead() || reader.format() != "jpeg" || reader.transformation() != QImageIOHandler::TransformationNone
        || goesThroughProfile(bytes))
        return std::nullopt;
    const QSize natural = reader.size();
    if (natural.isEmpty() || drawnDeviceSize(view, devicePixelRatio, zoom, natural) != natural)
        return std::nullopt;
    const QRect inView = inViewOnOpening(view, devicePixelRatio, zoom, natural);
    if (inView.isEmpty() || qint64{inView.bottom() + 1} * 2 > natural.height())
        return std::nullopt;
    reader.setClipRect(inView);
    QImage part = reader.read();
    if (part.size() != inView.size() || stop)
        return std::nullopt;
    DecodedPagePicture decoded;
    decoded.kind = DecodedPagePicture::Kind::Picture;
    decoded.frame = asDrawn(inSrgbWithoutPalette(std::move(part), bytes));
    decoded.natural = natural;
    decoded.part = inView;
    return decoded;
}

// The bytes a picture page's decode reads: a file as it is, a hidden one as
// it read before it was hidden (as it is when it is not hidden), or bytes
// held in memory. A file as it is is read only when it is a JPEG.
std::optional<QByteArray> jpegBytesOf(const PagePictureSource& source)
{
    if (!source.isFile())
        return source.bytes;
    if (source.unhide)
        if (FileResult<QByteArray> unhidden = readUnhidden(toFsPath(source.nativePath), kLargestPagePictureFile))
            return std::move(*unhidden);
    if (std::optional<PictureFile> file = readPictureFile(source.nativePath, formatOfQtName("jpeg")))
        return std::move(file->bytes);
    return std::nullopt;
}

std::optional<DecodedPagePicture> decodePartInView(const PagePictureRequest& request, const std::atomic<bool>& stop)
{
    if (request.source.bitmap)
        return std::nullopt;
    limitPictureAllocations();
    const std::optional<QByteArray> bytes = jpegBytesOf(request.source);
    if (!bytes)
        return std::nullopt;
    return decodePartInView(*bytes, request.view, request.devicePixelRatio, request.zoom, stop);
}

using Decoded = PagePictureSchedule::Decoded;

Decoded decode(const PagePictureLoader::Request& request, const std::atomic<bool>& stop);

// The copy the bitmap view draws of `picture` where the request places it,
// made here so that showing it costs the window no scaling; null when the
// view draws from the picture itself.
QImage stretchedFor(const QImage& picture, const PagePictureLoader::Request& request)
{
    const std::optional<QRect> place = bitmapPlace(picture.size(), request.zoom, request.view);
    if (!place)
        return {};
    const QSize device = (QSizeF(place->size()) * request.devicePixelRatio).toSize();
    return cachesStretch(device) ? stretchedCopy(picture, device, request.devicePixelRatio) : QImage();
}

// A bitmap as the bitmap view shows it: the whole picture, or the broken
// kind for what is no bitmap.
DecodedPagePicture bitmapShown(std::optional<QImage> picture, const PagePictureLoader::Request& request,
                               const std::atomic<bool>& stop)
{
    DecodedPagePicture decoded;
    if (!picture || stop)
        return decoded;
    decoded.kind = DecodedPagePicture::Kind::Picture;
    decoded.frame = std::move(*picture);
    decoded.natural = decoded.frame.size();
    if (!decoded.frame.isNull())
        decoded.stretched = stretchedFor(decoded.frame, request);
    return decoded;
}

// A bitmap file, a hidden one as it read before it was hidden (as it is when
// it is not hidden), or a bitmap's bytes. Only a file read as it is is kept.
Decoded decodeBitmap(const PagePictureLoader::Request& request, const std::atomic<bool>& stop)
{
    const PagePictureSource& source = request.source;
    if (!source.isFile())
        return {bitmapShown(decodeBitmapBytes(source.bytes, stop), request, stop), {}};
    if (source.unhide) {
        if (const FileResult<QByteArray> unhidden = readUnhidden(toFsPath(source.nativePath), kLargestPagePictureFile))
            return {bitmapShown(decodeBitmapBytes(*unhidden, stop), request, stop), {}};
        PagePictureLoader::Request asItIs = request;
        asItIs.source.unhide = false;
        return {decodeBitmap(asItIs, stop).picture, {}};
    }
    const FileResult<BitmapFile> file = decodeBitmapFile(source.nativePath, stop);
    if (!file)
        return {};
    return {bitmapShown(file->picture, request, stop), file->version};
}

// A hidden file as it read before it was hidden; one that is not hidden (any
// more) shows as it is. Never kept: no version.
Decoded decodeUnhidden(const PagePictureLoader::Request& request, const std::atomic<bool>& stop)
{
    const FileResult<QByteArray> unhidden = readUnhidden(toFsPath(request.source.nativePath), kLargestPagePictureFile);
    if (!unhidden) {
        PagePictureLoader::Request asItIs = request;
        asItIs.source = PagePictureSource::file(request.source.nativePath);
        return {decode(asItIs, stop).picture, {}};
    }
    Decoded decoded{decodeBytes(*unhidden, request.view, request.devicePixelRatio, request.zoom, request.engine, stop),
                    {}};
    if (decoded.picture.kind == DecodedPagePicture::Kind::EngineOnly)
        decoded.picture.unhidden = *unhidden;
    return decoded;
}

Decoded decode(const PagePictureLoader::Request& request, const std::atomic<bool>& stop)
{
    limitPictureAllocations();
    const PagePictureSource& source = request.source;
    if (source.bitmap)
        return decodeBitmap(request, stop);
    if (source.nativePath.isEmpty())
        return {decodeBytes(source.bytes, request.view, request.devicePixelRatio, request.zoom, request.engine, stop),
                {}};
    if (source.unhide)
        return decodeUnhidden(request, stop);
    const std::optional<PictureFile> file = readPictureFile(source.nativePath);
    if (!file)
        return {};
    return {decodeBytes(file->bytes, request.view, request.devicePixelRatio, request.zoom, request.engine, stop),
            file->version};
}

} // namespace

DecodedPagePicture decodePagePicture(const PagePictureSource& source, QSize view, qreal devicePixelRatio,
                                     const PageZoom& zoom)
{
    const std::atomic<bool> never{false};
    return decodePagePicture(source, view, devicePixelRatio, zoom, never);
}

DecodedPagePicture decodePagePicture(const PagePictureSource& source, QSize view, qreal devicePixelRatio,
                                     const PageZoom& zoom, const std::atomic<bool>& stop)
{
    return decode({0, source, view, devicePixelRatio, zoom}, stop).picture;
}

std::optional<DecodedPagePicture> decodePagePicturePartInView(const PagePictureSource& source, QSize view,
                                                             qreal devicePixelRatio, const PageZoom& zoom)
{
    const std::atomic<bool> never{false};
    return decodePartInView({0, source, view, devicePixelRatio, zoom}, never);
}

PagePictureLoader::PagePictureLoader(QObject* parent)
    : PagePictureLoader(std::make_unique<SystemFileClock>(), parent)
{
}

PagePictureLoader::PagePictureLoader(std::unique_ptr<FileClock> clock, QObject* parent)
    : QObject(parent)
    , clock_(std::move(clock))
{
    qRegisterMetaType<DecodedPagePicture>();
    // Decoders, one thread that reads files' versions, so a kept picture is
    // checked while a read ahead of the next file goes on, and one that
    // decodes the part in view of a picture still decoding, on the other core.
    pool_.setMaxThreadCount(kDecoders + 2);
    connect(this, &PagePictureLoader::deliveriesWaiting, this, &PagePictureLoader::handOutDeliveries,
            Qt::QueuedConnection);
}

PagePictureLoader::~PagePictureLoader()
{
    {
        const std::lock_guard lock(mutex_);
        schedule_.stopAll();
    }
    pool_.waitForDone();
    // Every worker has let go of the mutex by now. Taking it once more puts
    // that in an order ThreadSanitizer sees: the pool's own (Qt's futexes)
    // it does not, and would take the members' end for a race with them.
    const std::lock_guard lock(mutex_);
}

std::optional<DecodedPagePicture> PagePictureLoader::load(Request request, std::chrono::milliseconds wait)
{
    std::unique_lock lock(mutex_);
    const quint64 ticket = request.ticket;
    // Only a picture page's picture has a part shown first.
    const bool mayShowPart = !request.source.bitmap;
    awaited_ = ticket;
    ready_.reset();
    schedule_.load(std::move(request));
    startWork();
    finished_.wait_for(lock, wait, [this] { return ready_.has_value(); });
    awaited_ = 0;
    if (!ready_ && mayShowPart && schedule_.showPartFirst())
        startWork();
    return std::exchange(ready_, std::nullopt);
}

void PagePictureLoader::readAhead(Request request)
{
    const std::lock_guard lock(mutex_);
    if (schedule_.readAhead(std::move(request)))
        startWork();
}

void PagePictureLoader::dropLoad()
{
    const std::lock_guard lock(mutex_);
    schedule_.dropLoad();
    startWork();
}

void PagePictureLoader::forget(std::span<const QByteArray> nativePaths)
{
    const std::lock_guard lock(mutex_);
    schedule_.forget(nativePaths);
    startWork();
}

void PagePictureLoader::startWork()
{
    if (decoders_ < kDecoders && schedule_.hasDecode()) {
        ++decoders_;
        pool_.start([this] { decodeWhilePending(); });
    }
    if (!checking_ && schedule_.hasCheck()) {
        checking_ = true;
        pool_.start([this] { checkWhilePending(); });
    }
    if (!decodingParts_ && schedule_.hasPart()) {
        decodingParts_ = true;
        pool_.start([this] { decodePartsWhilePending(); });
    }
}

void PagePictureLoader::decodeWhilePending()
{
    std::unique_lock lock(mutex_);
    while (std::optional<PagePictureSchedule::Decode> job = schedule_.nextDecode()) {
        lock.unlock();
        Decoded result = decode(job->request, *job->stop);
        lock.lock();
        deliver(schedule_.decodeFinished(job->job, std::move(result)));
        startWork();
    }
    --decoders_;
}

void PagePictureLoader::decodePartsWhilePending()
{
    std::unique_lock lock(mutex_);
    while (std::optional<PagePictureSchedule::Decode> job = schedule_.nextPart()) {
        lock.unlock();
        std::optional<DecodedPagePicture> part = decodePartInView(job->request, *job->stop);
        lock.lock();
        deliver(schedule_.partFinished(job->job, std::move(part)));
    }
    decodingParts_ = false;
}

void PagePictureLoader::checkWhilePending()
{
    std::unique_lock lock(mutex_);
    while (std::optional<PagePictureSchedule::Check> job = schedule_.nextCheck()) {
        lock.unlock();
        const std::optional<ContentVersion> now = clock_->versionNow(job->nativePath);
        lock.lock();
        deliver(schedule_.checkFinished(job->job, now));
        startWork();
    }
    checking_ = false;
}

void PagePictureLoader::deliver(std::optional<PagePictureSchedule::Delivery> delivery)
{
    if (!delivery)
        return;
    if (delivery->ticket != 0 && awaited_ == delivery->ticket) {
        ready_ = std::move(delivery->picture);
        finished_.notify_all();
        return;
    }
    // One call queued hands out all that come before it runs.
    const bool first = waiting_.empty();
    waiting_.push_back(std::move(*delivery));
    if (first)
        emit deliveriesWaiting(QPrivateSignal());
}

void PagePictureLoader::handOutDeliveries()
{
    std::vector<PagePictureSchedule::Delivery> taken;
    {
        const std::lock_guard lock(mutex_);
        taken.swap(waiting_);
    }
    for (const PagePictureSchedule::Delivery& delivery : taken) {
        if (delivery.ticket == 0)
            emit readAheadDone();
        else
            emit decoded(delivery.ticket, delivery.picture);
    }
}

} // namespace vexilo
