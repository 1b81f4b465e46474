#pragma once

#include "core/fs/file_version.h"
#include "core/preview/page_picture.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QThreadPool>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

namespace vexilo {

// The picture of a picture page: a file named by its native bytes, or a
// picture's bytes held in memory (nothing of it goes through a file).
struct PagePictureSource {
    QByteArray nativePath; // empty for bytes in memory
    QByteArray bytes;

    static PagePictureSource file(const QByteArray& nativePath) { return {nativePath, {}}; }
    static PagePictureSource inMemory(const QByteArray& bytes) { return {{}, bytes}; }
};

// What the picture page shows of its picture, decoded as the engine would.
struct DecodedPagePicture {
    enum class Kind {
        Picture, // drawn by the program
        Broken, // shows the broken-picture mark, as the page does
        EngineOnly, // a picture only the engine's page can show
    };
    Kind kind = Kind::Broken;
    // The first frame: turned as its EXIF data says, colours in sRGB, in
    // device pixels. Scaled down to where it is drawn when that is smaller
    // than the picture; drawn larger when painted.
    QImage frame;
    QSize natural; // as shown, turned
    QByteArray animation; // the bytes of a picture with several frames, to play it
};

// The largest picture file a picture page reads: the engine gives up on
// larger ones too. A picture read unhidden into memory is held to it as well.
inline constexpr qint64 kLargestPagePictureFile = 512ll * 1024 * 1024;

// Decodes `source` for a view of `view` logical pixels at `devicePixelRatio`
// and the zoom settings given. A file is judged before it is opened, as
// every preview does: what is no regular file is never opened and shows the
// broken-picture mark. Safe to run on any thread.
DecodedPagePicture decodePagePicture(const PagePictureSource& source, QSize view, qreal devicePixelRatio,
                                     const PageZoom& zoom);

// Decodes picture pages' pictures off the window's thread, one at a time:
// a newer request replaces one not yet started and stops one under way, so
// memory stays bounded however fast requests come. Results arrive in order of
// their tickets; one whose ticket is no longer wanted is for the receiver to
// drop.
// The picture likely to be asked for next can be read ahead when nothing else
// is asked for. The last few files decoded are kept, each for the view and
// zoom it was decoded for and only while the file stays the same version: a
// load of one of them costs a stat.
class PagePictureLoader : public QObject {
    Q_OBJECT
public:
    struct Request {
        quint64 ticket = 0;
        PagePictureSource source;
        QSize view;
        qreal devicePixelRatio = 1;
        PageZoom zoom;
    };

    explicit PagePictureLoader(QObject* parent = nullptr);
    ~PagePictureLoader() override;

    // Starts decoding; the picture when it is kept or ready within `wait` (a
    // picture decoded that fast is shown with no blank page before it), else
    // nothing: it then comes by `decoded`.
    std::optional<DecodedPagePicture> load(Request request, std::chrono::milliseconds wait);
    // Decodes the file `request` names once nothing else is asked for, and
    // keeps it for a load of the same. Replaces an earlier read ahead not
    // yet started. Pictures held in memory are not read ahead.
    void readAhead(Request request);

signals:
    void decoded(quint64 ticket, const vexilo::DecodedPagePicture& picture);
    // A read ahead finished; it is kept for a load now.
    void readAheadDone();

private:
    struct Kept {
        Request request;
        FileVersion version;
        DecodedPagePicture picture;
    };
    // A job under way: stopped when `stop` is set, and handed to `ticket`
    // (none for a read ahead nobody asked for yet).
    struct Running {
        Request request;
        std::shared_ptr<std::atomic<bool>> stop;
    };

    void decodeWhilePending();
    void startWorker();
    std::optional<DecodedPagePicture> keptFor(const Request& request);
    void keep(const Request& request, const FileVersion& version, const DecodedPagePicture& picture);

    QThreadPool pool_;
    std::mutex mutex_;
    std::condition_variable finished_;
    std::optional<Request> pending_; // the newest request not yet started
    std::optional<Request> ahead_; // the read ahead not yet started
    std::optional<Running> running_;
    bool working_ = false;
    quint64 awaited_ = 0; // the ticket the window's thread waits for, if any
    std::optional<DecodedPagePicture> ready_; // that ticket's picture, once decoded
    std::deque<Kept> kept_; // newest last
};

} // namespace vexilo

Q_DECLARE_METATYPE(vexilo::DecodedPagePicture)
