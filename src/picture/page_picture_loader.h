#pragma once

#include "core/fs/file_version.h"
#include "core/preview/picture_limits.h"
#include "picture/page_picture_request.h"
#include "picture/page_picture_schedule.h"

#include <QByteArray>
#include <QObject>
#include <QSize>
#include <QThreadPool>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace vexilo {

// Decodes `source` for a view of `view` logical pixels at `devicePixelRatio`
// and the zoom settings given. A file is judged before it is opened, as
// every preview does: what is no regular file is never opened and shows the
// broken-picture mark. Safe to run on any thread.
DecodedPagePicture decodePagePicture(const PagePictureSource& source, QSize view, qreal devicePixelRatio,
                                     const PageZoom& zoom);
// The same, given up once `stop` is set: the decoder stops at its next read
// of the picture's bytes, and the picture shows the broken mark.
DecodedPagePicture decodePagePicture(const PagePictureSource& source, QSize view, qreal devicePixelRatio,
                                     const PageZoom& zoom, const std::atomic<bool>& stop);

// The part of `source`'s picture in view when its page opens, decoded alone
// and exactly as the whole picture's decode draws it there; nothing when
// decoding it first would gain little or is not done for such a picture.
// Safe to run on any thread.
std::optional<DecodedPagePicture> decodePagePicturePartInView(const PagePictureSource& source, QSize view,
                                                             qreal devicePixelRatio, const PageZoom& zoom);

// A picture decoded within this long is shown with nothing blank before it;
// the window's thread waits no longer than this (a frame) for one.
inline constexpr std::chrono::milliseconds kQuickDecode{8};

// Where a picture's file stands now.
class FileClock {
public:
    virtual ~FileClock() = default;
    // The version of the regular file the name leads to now, judged as a
    // load judges it; nothing for what is no regular file or cannot be read.
    virtual std::optional<ContentVersion> versionNow(const QByteArray& nativePath) = 0;
};

// Decodes picture pages' pictures and the bitmap view's bitmaps off the
// window's thread, as a PagePictureSchedule decides: a load's decode and a
// read ahead at once (and one stopped, still finishing aside), the part in
// view of a picture not ready within its load's wait, and on another thread
// the looks at files' versions that showing a picture read before its
// request waits for. The window's thread only books requests and waits for
// the lock, which no file system call is made under: a file system that
// stops answering holds the picture, never the window. Results arrive for
// the newest load only.
// The picture likely to be asked for next is read ahead, beside the load's
// decode. The last few files decoded are kept, each for the view and
// zoom it was decoded for and only while the file stays the same version
// (ContentVersion): a load of one of them costs an open and a read of the
// file's first bytes.
class PagePictureLoader : public QObject {
    Q_OBJECT
public:
    using Request = PagePictureRequest;

    explicit PagePictureLoader(QObject* parent = nullptr);
    // Reads files' versions from `clock` instead of the file system.
    PagePictureLoader(std::unique_ptr<FileClock> clock, QObject* parent);
    ~PagePictureLoader() override;

    // A ticket for the next load, higher than every one handed out before;
    // those who share the loader take theirs from here, so that each knows
    // its own pictures.
    quint64 newTicket() { return ++tickets_; }
    // Starts decoding; the picture when it is kept or ready within `wait` (a
    // picture decoded that fast is shown with no blank page before it), else
    // nothing: it then comes by `decoded`.
    std::optional<DecodedPagePicture> load(Request request, std::chrono::milliseconds wait);
    // Decodes the file `request` names beside a load's decode, and keeps it
    // for a load of the same. Replaces an earlier read ahead not
    // yet started. Pictures held in memory are not read ahead.
    void readAhead(Request request);
    // No load is wanted any more: its decode stops, a read ahead goes on.
    void dropLoad();
    // The program changed or removed these files: nothing read of them
    // before is shown or kept.
    void forget(std::span<const QByteArray> nativePaths);

signals:
    void decoded(quint64 ticket, const vexilo::DecodedPagePicture& picture);
    // A read ahead finished; it is kept for a load now.
    void readAheadDone();
    // The workers have put deliveries in waiting_; queued to this object's
    // thread, which hands them out.
    void deliveriesWaiting(QPrivateSignal);

private:
    // Hands out what the schedule has for a thread not yet at work.
    void startWork();
    void decodeWhilePending();
    void decodePartsWhilePending();
    void checkWhilePending();
    void deliver(std::optional<PagePictureSchedule::Delivery> delivery);
    void handOutDeliveries();

    std::unique_ptr<FileClock> clock_;
    quint64 tickets_ = 0; // handed out on the window's thread
    QThreadPool pool_;
    std::mutex mutex_;
    std::condition_variable finished_;
    PagePictureSchedule schedule_;
    int decoders_ = 0; // threads decoding: the live decode's and one stopped
    bool checking_ = false;
    bool decodingParts_ = false;
    quint64 awaited_ = 0; // the ticket the window's thread waits for, if any
    std::optional<DecodedPagePicture> ready_; // that ticket's picture, once decoded
    // Pictures for this object's thread, in the order they came. Handed over
    // under mutex_ rather than inside queued calls, so that the order is one
    // ThreadSanitizer sees too: Qt orders its queued calls' data by means it
    // cannot see (atomics and futexes of an uninstrumented Qt).
    std::vector<PagePictureSchedule::Delivery> waiting_;
};

} // namespace vexilo
