#pragma once

#include "core/fs/file_version.h"
#include "picture/page_picture_request.h"

#include <atomic>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace vexilo {

// What the picture loader decides, with no thread and no file of its own:
// which request is decoded next, which decode a load takes over, which
// pictures are kept, which work is dropped, and when a file's version is
// read again before a picture is shown. The loader runs the jobs it hands
// out (a decode, or a look at a file's version now) and reports each back.
//
// A picture read before a request was made is shown for it only once the
// file is known to be the same version still: a kept picture, and a decode
// that a later load took over, are each checked against the file first.
// A load's decode and a read ahead run at once, one on each core: the next
// picture is decoded while this one is, so a key that comes as soon as this
// one shows finds the next nearly done. A newer load replaces one not yet
// started and stops the decodes no longer wanted. A decoder may take long to
// notice (a JPEG decodes to its end), so one stopped decode may finish
// meanwhile while the next runs; while a second stopped one waits for that,
// nothing new starts: memory stays bounded, and the picture landed on is
// not held up by one the user has moved past.
class PagePictureSchedule {
public:
    using Request = PagePictureRequest;

    struct Decode {
        quint64 job = 0;
        Request request;
        std::shared_ptr<std::atomic<bool>> stop; // set when the decode is no longer wanted
    };
    // Read the version of the file now, to compare with the picture's.
    struct Check {
        quint64 job = 0;
        QByteArray nativePath;
    };
    struct Decoded {
        DecodedPagePicture picture;
        std::optional<ContentVersion> version; // of the bytes decoded, when they came from a file
    };
    // A picture for a load's ticket; ticket 0 says a read ahead is now kept.
    struct Delivery {
        quint64 ticket = 0;
        DecodedPagePicture picture;
    };

    // The newest load: whatever was asked before is no longer wanted.
    void load(Request request);
    // Decodes the file beside a load's decode, to keep it. False when
    // there is nothing to do: bytes held in memory are never read ahead, nor
    // what is kept or asked for already.
    bool readAhead(Request request);
    // These files were changed or removed by the program: their kept
    // pictures and decodes under way are dropped; a load still waiting for
    // one is decoded afresh.
    void forget(std::span<const QByteArray> nativePaths);
    // No load is wanted any more (the preview shows something it decodes
    // nothing for): the load not yet started and looks not yet made are
    // dropped, a decode for a load is stopped. A read ahead goes on.
    void dropLoad();
    // Drops everything not yet started and stops what runs.
    void stopAll();

    // The newest load's picture was not ready within its wait: the part of
    // it in view is decoded aside, while its whole decode goes on, to show
    // first. False when there is nothing to do: the load is served by a
    // picture decoded before, or its part is asked for already.
    bool showPartFirst();

    // The next decode to run, when none runs now.
    std::optional<Decode> nextDecode();
    // The next part in view to decode, when none is decoded now.
    std::optional<Decode> nextPart();
    bool hasPart() const { return partPending_ && !partRunning_; }
    std::optional<Check> nextCheck();
    bool hasDecode() const;
    bool hasCheck() const;

    std::optional<Delivery> decodeFinished(quint64 job, Decoded result);
    std::optional<Delivery> checkFinished(quint64 job, const std::optional<ContentVersion>& now);
    // Nothing for a picture not decoded in part. Its part is shown only while
    // its load is the newest and its whole picture has not been given yet.
    std::optional<Delivery> partFinished(quint64 job, std::optional<DecodedPagePicture> part);

    // The ticket of the newest load.
    quint64 wanted() const { return wanted_; }

private:
    struct Kept {
        Request request;
        ContentVersion version;
        DecodedPagePicture picture;
    };
    struct Running {
        quint64 job = 0;
        Request request; // its ticket is whoever takes the picture now
        std::shared_ptr<std::atomic<bool>> stop;
        bool takenOver = false; // a load came after the file was read
    };
    // A picture that may be shown once its file is still `version`.
    struct Pending {
        quint64 job = 0;
        Request request;
        std::optional<ContentVersion> version;
        DecodedPagePicture picture;
        bool started = false;
        bool forgotten = false; // the program changed the file meanwhile
    };

    const Kept* keptFor(const Request& request) const;
    void keep(const Request& request, const ContentVersion& version, const DecodedPagePicture& picture);
    void dropKept(const Request& request);
    // The live decode that serves `request`, if any.
    Running* liveFor(const Request& request);
    // Stops the live decodes that serve earlier loads; read aheads go on.
    void stopEarlierLoad();
    // Stops every live decode; each finishes aside when there is room.
    void stopRunning();
    void setStoppedAside();
    // Whether a check not yet started serves `request`: it then reads the
    // file after this request, so it serves this load too.
    bool retargetCheck(const Request& request);
    // Decodes `request` afresh unless a newer load has come.
    void decodeAgain(const Request& request);
    std::optional<Delivery> deliver(quint64 ticket, DecodedPagePicture picture);
    // The part being decoded, or waiting to be, is no longer wanted.
    void dropPart();

    quint64 wanted_ = 0;
    quint64 jobs_ = 0;
    std::optional<Request> pending_; // the newest load not yet started
    std::optional<Request> ahead_; // the read ahead not yet started
    // Live decodes (a load's, a read ahead beside it), and one stopped with
    // no room aside yet.
    std::vector<Running> running_;
    std::optional<quint64> stoppedAside_; // a stopped decode still finishing: dropped
    std::deque<Pending> checks_;
    std::deque<Kept> kept_; // newest last
    std::optional<Request> partPending_; // a load's part in view, not yet started
    std::optional<Running> partRunning_;
    quint64 givenWhole_ = 0; // the newest ticket whose whole picture was given
};

} // namespace vexilo
