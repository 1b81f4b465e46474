#include "ui/preview/page_picture_loader.h"

#include "core/fs/native_file.h"
#include "core/fs/pseudo_file_systems.h"
#include "core/listing/native_path.h"
#include "core/preview/engine_formats.h"
#include "ui/preview/gif_canvas.h"
#include "ui/preview/picture_box.h"
#include "ui/preview/picture_colours.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>

#include <algorithm>
#include <unistd.h>

namespace vexilo {

namespace {

// Qt's limit on a decoded picture is one for the whole process, and the
// bitmap view sets it on the window's thread while a page decodes here: both
// set the bitmap view's, so neither widens the other's. A photo of a hundred
// megapixels, decoded whole, still fits.
constexpr int kLargestPictureMb = PictureBox::kAllocationLimitMb;
// Enough of the start of a file to know its format.
constexpr qsizetype kSignatureBytes = 16;

// The last few pictures decoded are kept for another load of the same.
constexpr std::size_t kKeptPictures = 2;

struct PictureFile {
    QByteArray bytes;
    FileVersion version; // as it was before the bytes were read
};

// The whole file, read through the one descriptor opened on the file judged;
// nothing when it is no regular file, cannot be read or is too large.
std::optional<PictureFile> readPictureFile(const QByteArray& nativePath)
{
    PseudoFileSystems pseudoFileSystems;
    FileResult<NativeFile> file
        = NativeFile::openExistingRegular(toFsPath(nativePath), NativeFile::Mode::Read, pseudoFileSystems);
    if (!file || file->status().st_size > kLargestPagePictureFile)
        return std::nullopt;
    PictureFile read{QByteArray(static_cast<qsizetype>(file->status().st_size), Qt::Uninitialized),
                     FileVersion::of(file->status())};
    const FileResult<std::size_t> count = file->readAt(
        0, {reinterpret_cast<unsigned char*>(read.bytes.data()), static_cast<std::size_t>(read.bytes.size())});
    if (!count)
        return std::nullopt;
    read.bytes.truncate(static_cast<qsizetype>(*count));
    return read;
}

// The version of the file the name leads to now, judged as a load judges
// it; nothing for what is no regular file.
std::optional<FileVersion> versionNow(const QByteArray& nativePath)
{
    PseudoFileSystems pseudoFileSystems;
    const FileResult<struct stat> status = judgeRegularFile(toFsPath(nativePath), pseudoFileSystems);
    if (!status)
        return std::nullopt;
    return FileVersion::of(*status);
}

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

bool sameAsk(const PagePictureLoader::Request& a, const PagePictureLoader::Request& b)
{
    return !a.source.nativePath.isEmpty() && a.source.nativePath == b.source.nativePath && a.view == b.view
        && qFuzzyCompare(a.devicePixelRatio, b.devicePixelRatio) && a.zoom == b.zoom;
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
QImage decodeFirstFrame(QImageReader& reader, const QByteArray& bytes, QSize natural, QSize drawn)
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
    QImage frame = throughProfile ? std::move(*throughProfile) : reader.read();
    if (frame.isNull())
        return {};
    if (const std::optional<GifCanvasFill> fill = gif ? GifCanvasFill::of(bytes) : std::nullopt)
        frame = fill->cleared(frame, 0);
    takeDisplayGammaAsSrgb(frame, bytes);
    if (frame.colorSpace().isValid() && frame.colorSpace() != QColorSpace(QColorSpace::SRgb))
        frame.convertToColorSpace(QColorSpace::SRgb);
    frame = withoutPalette(std::move(frame));
    if (shrinks(drawn, frame.size()))
        frame = frame.scaled(drawn, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return frame.convertToFormat(frame.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                         : QImage::Format_RGB32);
}

DecodedPagePicture decodeBytes(const QByteArray& bytes, QSize view, qreal devicePixelRatio, const PageZoom& zoom,
                               const std::atomic<bool>& stop)
{
    DecodedPagePicture decoded;
    StoppableBuffer buffer(stop);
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
    decoded.frame = decodeFirstFrame(reader, bytes, natural, drawnDeviceSize(view, devicePixelRatio, zoom, natural));
    if (decoded.frame.isNull() || stop)
        return decoded;
    decoded.kind = DecodedPagePicture::Kind::Picture;
    decoded.natural = natural;
    if (animated && reader.canRead())
        decoded.animation = bytes;
    return decoded;
}

struct Decoded {
    DecodedPagePicture picture;
    std::optional<FileVersion> version; // of the file decoded, when it was one
};

Decoded decode(const PagePictureLoader::Request& request, const std::atomic<bool>& stop)
{
    QImageReader::setAllocationLimit(kLargestPictureMb);
    const PagePictureSource& source = request.source;
    if (source.nativePath.isEmpty())
        return {decodeBytes(source.bytes, request.view, request.devicePixelRatio, request.zoom, stop), {}};
    const std::optional<PictureFile> file = readPictureFile(source.nativePath);
    if (!file)
        return {};
    return {decodeBytes(file->bytes, request.view, request.devicePixelRatio, request.zoom, stop), file->version};
}

} // namespace

DecodedPagePicture decodePagePicture(const PagePictureSource& source, QSize view, qreal devicePixelRatio,
                                     const PageZoom& zoom)
{
    const std::atomic<bool> never{false};
    return decode({0, source, view, devicePixelRatio, zoom}, never).picture;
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
        ahead_.reset();
        if (running_)
            *running_->stop = true;
    }
    pool_.waitForDone();
}

std::optional<DecodedPagePicture> PagePictureLoader::load(Request request, std::chrono::milliseconds wait)
{
    std::unique_lock lock(mutex_);
    const quint64 ticket = request.ticket;
    awaited_ = ticket;
    ready_.reset();
    if (std::optional<DecodedPagePicture> kept = keptFor(request)) {
        pending_.reset(); // whatever was asked before is no longer wanted
        if (running_ && running_->request.ticket != 0)
            *running_->stop = true;
        awaited_ = 0;
        return kept;
    }
    if (ahead_ && sameAsk(*ahead_, request))
        ahead_.reset(); // asked for now
    if (running_ && sameAsk(running_->request, request)) {
        // Under way already (read ahead): it is this load's once done.
        running_->request.ticket = ticket;
        pending_.reset();
    } else {
        if (running_)
            *running_->stop = true;
        pending_ = std::move(request);
        startWorker();
    }
    finished_.wait_for(lock, wait, [this] { return ready_.has_value(); });
    awaited_ = 0;
    return std::exchange(ready_, std::nullopt);
}

void PagePictureLoader::readAhead(Request request)
{
    if (request.source.nativePath.isEmpty())
        return;
    request.ticket = 0;
    const std::lock_guard lock(mutex_);
    if (keptFor(request) || (running_ && sameAsk(running_->request, request))
        || (pending_ && sameAsk(*pending_, request)))
        return;
    ahead_ = std::move(request);
    startWorker();
}

void PagePictureLoader::startWorker()
{
    if (working_)
        return;
    working_ = true;
    pool_.start([this] { decodeWhilePending(); });
}

std::optional<DecodedPagePicture> PagePictureLoader::keptFor(const Request& request)
{
    const auto kept = std::find_if(kept_.begin(), kept_.end(),
                                   [&](const Kept& candidate) { return sameAsk(candidate.request, request); });
    if (kept == kept_.end())
        return std::nullopt;
    if (versionNow(request.source.nativePath) != kept->version) {
        kept_.erase(kept);
        return std::nullopt;
    }
    return kept->picture;
}

void PagePictureLoader::keep(const Request& request, const FileVersion& version, const DecodedPagePicture& picture)
{
    std::erase_if(kept_, [&](const Kept& kept) { return sameAsk(kept.request, request); });
    kept_.push_back({request, version, picture});
    while (kept_.size() > kKeptPictures)
        kept_.pop_front();
}

void PagePictureLoader::decodeWhilePending()
{
    std::unique_lock lock(mutex_);
    while (pending_ || ahead_) {
        std::optional<Request>& next = pending_ ? pending_ : ahead_;
        running_ = Running{std::move(*next), std::make_shared<std::atomic<bool>>(false)};
        next.reset();
        const Request request = running_->request;
        const std::shared_ptr<std::atomic<bool>> stop = running_->stop;
        lock.unlock();
        Decoded result = decode(request, *stop);
        lock.lock();
        const quint64 ticket = running_->request.ticket;
        running_.reset();
        if (*stop)
            continue;
        // A read ahead that a load took over may have read the file before
        // the user changed it: it is read again for that load.
        if (request.ticket == 0 && ticket != 0 && result.version
            && versionNow(request.source.nativePath) != result.version) {
            if (!pending_) {
                pending_ = request;
                pending_->ticket = ticket;
            }
            continue;
        }
        // What the engine alone decodes is never drawn here: not kept.
        if (result.version && result.picture.kind != DecodedPagePicture::Kind::EngineOnly)
            keep(request, *result.version, result.picture);
        if (ticket == 0) {
            QMetaObject::invokeMethod(this, &PagePictureLoader::readAheadDone, Qt::QueuedConnection);
        } else if (awaited_ == ticket) {
            ready_ = std::move(result.picture);
            finished_.notify_all();
        } else {
            QMetaObject::invokeMethod(
                this,
                [this, ticket, picture = std::move(result.picture)] { emit decoded(ticket, picture); },
                Qt::QueuedConnection);
        }
    }
    working_ = false;
}

} // namespace vexilo
