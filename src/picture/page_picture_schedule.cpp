/*
 * Decides which picture is decoded, checked, kept or delivered next, without reading a file or
 * taking a lock itself. Workers take jobs from nextDecode, nextCheck and nextPart and report them
 * by job number to decodeFinished, checkFinished and partFinished, which answer with a delivery or
 * nothing. A load sets wanted_, and a picture with another ticket is not shown. Pictures read
 * before their load, whether kept or from a decode taken over, go through checks_ to have their
 * file's version compared first. Stopping only sets a flag: a stopped decode holds its place until
 * its worker reports it.
 */
#include "picture/page_picture_schedule.h"

#include <algorithm>

namespace vexilo {

namespace {

// The last few pictures decoded are kept for another load of the same.
constexpr std::size_t kKeptPictures = 2;
// A load's decode and a read ahead beside it.
constexpr std::size_t kLiveDecodes = 2;

bool isStopped(const auto& running)
{
    return *running.stop;
}

// Without a version there is nothing to compare a later look with, so such a picture can be
// delivered but not kept.
bool isPictureToKeep(const std::optional<ContentVersion>& version, const DecodedPagePicture& picture)
{
    // What the engine alone decodes is never drawn here: not kept.
    return version && picture.kind != DecodedPagePicture::Kind::EngineOnly;
}

} // namespace

// Hidden files and bytes in memory match nothing, not even themselves, so they are never served
// from kept_, a waiting check or a running decode.
bool sameAsk(const PagePictureRequest& a, const PagePictureRequest& b)
{
    return a.source.isPlainFile() && b.source.isPlainFile() && a.source.nativePath == b.source.nativePath
        && a.source.bitmap == b.source.bitmap && a.view == b.view
        && qFuzzyCompare(a.devicePixelRatio, b.devicePixelRatio) && a.zoom == b.zoom && a.engine == b.engine;
}

// Tries a check not yet started, then a kept picture, then a live decode of the same ask, and
// books a new decode only when none fits. wanted_ is set first because stopEarlierLoad compares
// tickets with it.
void PagePictureSchedule::load(Request request)
{
    wanted_ = request.ticket;
    pending_.reset();
    dropPart();
    if (retargetCheck(request)) {
        stopEarlierLoad();
        return;
    }
    if (const Kept* kept = keptFor(request)) {
        // The check holds its own copy, so it can still deliver after newer pictures have pushed
        // this one out of kept_.
        checks_.push_back({++jobs_, std::move(request), kept->version, kept->picture});
        stopEarlierLoad();
        return;
    }
    if (ahead_ && sameAsk(*ahead_, request))
        ahead_.reset(); // asked for now
    if (Running* own = liveFor(request)) {
        // It read the file before this load: checked again once decoded.
        own->request.ticket = request.ticket;
        own->takenOver = true;
        // Comes after the ticket is changed: a decode still under an earlier load's ticket would
        // be stopped here.
        stopEarlierLoad();
        return;
    }
    // A read ahead of another file is stopped too, since hasDecode starts nothing while a stopped
    // decode is left in running_.
    stopRunning();
    pending_ = std::move(request);
}

PagePictureSchedule::Running* PagePictureSchedule::liveFor(const Request& request)
{
    const auto live = std::find_if(running_.begin(), running_.end(), [&](const Running& running) {
        return !isStopped(running) && sameAsk(running.request, request);
    });
    return live == running_.end() ? nullptr : &*live;
}

// A check already started does not serve, as its look at the file may be older than this load. It
// still finishes, and its picture may be kept though its ticket is no longer wanted.
bool PagePictureSchedule::retargetCheck(const Request& request)
{
    const auto serving = std::find_if(checks_.begin(), checks_.end(), [&](const Pending& check) {
        return !check.started && sameAsk(check.request, request);
    });
    const bool served = serving != checks_.end();
    if (served)
        serving->request.ticket = request.ticket;
    // Those of earlier loads not yet started are no longer wanted.
    std::erase_if(checks_, [&](const Pending& check) { return !check.started && check.request.ticket != request.ticket; });
    return served;
}

void PagePictureSchedule::stopEarlierLoad()
{
    // A read ahead goes on: it is for the next file.
    for (Running& running : running_)
        if (running.request.ticket != 0 && running.request.ticket != wanted_)
            *running.stop = true;
    setStoppedAside();
}

void PagePictureSchedule::stopRunning()
{
    for (Running& running : running_)
        *running.stop = true;
    setStoppedAside();
}

// Takes one stopped decode out of running_ so that its slot is free at once. There is room for
// one: if two are stopped together, the second stays in running_ and blocks new decodes until
// either finishes.
void PagePictureSchedule::setStoppedAside()
{
    if (stoppedAside_)
        return;
    const auto stopped = std::find_if(running_.begin(), running_.end(), isStopped<Running>);
    if (stopped != running_.end()) {
        stoppedAside_ = stopped->job;
        running_.erase(stopped);
    }
}

// Returns whether a read ahead was booked; nothing is booked when the same ask is already kept,
// being decoded or pending.
bool PagePictureSchedule::readAhead(Request request)
{
    if (!request.source.isPlainFile())
        return false;
    request.ticket = 0;
    if (keptFor(request) || liveFor(request) || (pending_ && sameAsk(*pending_, request)))
        return false;
    ahead_ = std::move(request);
    return true;
}

// pending_ and ahead_ are left alone, as they have not read the file yet. Checks are marked, not
// removed, so that a load waiting for one is decoded again when it finishes.
void PagePictureSchedule::forget(std::span<const QByteArray> nativePaths)
{
    const auto named = [&](const Request& request) {
        return request.source.isFile()
            && std::find(nativePaths.begin(), nativePaths.end(), request.source.nativePath) != nativePaths.end();
    };
    std::erase_if(kept_, [&](const Kept& kept) { return named(kept.request); });
    for (Pending& check : checks_)
        check.forgotten = check.forgotten || named(check.request);
    if ((partPending_ && named(*partPending_)) || (partRunning_ && named(partRunning_->request)))
        dropPart();
    // Copies are collected first, because setStoppedAside and decodeAgain change running_ and
    // would upset the loop.
    std::vector<Request> again;
    for (Running& running : running_) {
        if (!isStopped(running) && named(running.request)) {
            *running.stop = true;
            again.push_back(running.request);
        }
    }
    setStoppedAside();
    for (const Request& request : again)
        decodeAgain(request);
}

void PagePictureSchedule::dropLoad()
{
    wanted_ = 0;
    pending_.reset();
    dropPart();
    std::erase_if(checks_, [](const Pending& check) { return !check.started && check.request.ticket != 0; });
    stopEarlierLoad();
}

void PagePictureSchedule::stopAll()
{
    wanted_ = 0;
    pending_.reset();
    dropPart();
    ahead_.reset();
    std::erase_if(checks_, [](const Pending& check) { return !check.started; });
    // Not moved aside, so hasDecode stays false while one of them is still in running_.
    for (Running& running : running_)
        *running.stop = true;
}

void PagePictureSchedule::dropPart()
{
    partPending_.reset();
    if (partRunning_)
        *partRunning_->stop = true;
}

// Books the part from the wanted load's own request, whether its decode is pending or running. A
// load waiting only for a check has neither and gets no part.
bool PagePictureSchedule::showPartFirst()
{
    if (wanted_ == 0 || partPending_ || (partRunning_ && partRunning_->request.ticket == wanted_))
        return false;
    const auto own = std::find_if(running_.begin(), running_.end(), [&](const Running& running) {
        return !isStopped(running) && running.request.ticket == wanted_;
    });
    if (pending_ && pending_->ticket == wanted_)
        partPending_ = *pending_;
    else if (own != running_.end())
        partPending_ = own->request;
    return partPending_.has_value();
}

std::optional<PagePictureSchedule::Decode> PagePictureSchedule::nextPart()
{
    if (!hasPart())
        return std::nullopt;
    partRunning_ = Running{++jobs_, std::move(*partPending_), std::make_shared<std::atomic<bool>>(false)};
    partPending_.reset();
    return Decode{partRunning_->job, partRunning_->request, partRunning_->stop};
}

std::optional<PagePictureSchedule::Delivery> PagePictureSchedule::partFinished(quint64 job,
                                                                                std::optional<DecodedPagePicture> part)
{
    if (!partRunning_ || partRunning_->job != job)
        return std::nullopt;
    const Running done = std::move(*partRunning_);
    partRunning_.reset();
    // A part that comes after the whole picture would replace it with less, so givenWhole_ is
    // compared as well.
    if (*done.stop || !part || done.request.ticket != wanted_ || givenWhole_ == wanted_)
        return std::nullopt;
    return Delivery{done.request.ticket, std::move(*part)};
}

bool PagePictureSchedule::hasDecode() const
{
    if (running_.size() >= kLiveDecodes || std::any_of(running_.begin(), running_.end(), isStopped<Running>))
        return false;
    // A read ahead taken over by a load has that load's ticket, no longer 0, so another read ahead
    // may start beside it.
    const bool aheadRuns = std::any_of(running_.begin(), running_.end(),
                                       [](const Running& running) { return running.request.ticket == 0; });
    return pending_ || (ahead_ && !aheadRuns);
}

std::optional<PagePictureSchedule::Decode> PagePictureSchedule::nextDecode()
{
    if (!hasDecode())
        return std::nullopt;
    // The load's decode goes before the read ahead.
    std::optional<Request>& next = pending_ ? pending_ : ahead_;
    Running& started = running_.emplace_back(Running{++jobs_, std::move(*next), std::make_shared<std::atomic<bool>>(false)});
    next.reset();
    return Decode{started.job, started.request, started.stop};
}

bool PagePictureSchedule::hasCheck() const
{
    return std::any_of(checks_.begin(), checks_.end(), [](const Pending& check) { return !check.started; });
}

std::optional<PagePictureSchedule::Check> PagePictureSchedule::nextCheck()
{
    const auto next = std::find_if(checks_.begin(), checks_.end(), [](const Pending& check) { return !check.started; });
    if (next == checks_.end())
        return std::nullopt;
    next->started = true;
    return Check{next->job, next->request.source.nativePath};
}

std::optional<PagePictureSchedule::Delivery> PagePictureSchedule::decodeFinished(quint64 job, Decoded result)
{
    // The job set aside is no longer in running_. Its end makes room for a second stopped decode,
    // which may have been blocking new ones.
    if (stoppedAside_ == job) {
        stoppedAside_.reset();
        setStoppedAside();
        return std::nullopt;
    }
    const auto finished
        = std::find_if(running_.begin(), running_.end(), [&](const Running& running) { return running.job == job; });
    if (finished == running_.end())
        return std::nullopt;
    Running done = std::move(*finished);
    running_.erase(finished);
    if (*done.stop)
        return std::nullopt;
    // The file was read before the load asked for it, so the result is neither kept nor delivered
    // until a check confirms its version.
    if (done.takenOver) {
        checks_.push_back({++jobs_, std::move(done.request), std::move(result.version), std::move(result.picture)});
        return std::nullopt;
    }
    if (isPictureToKeep(result.version, result.picture))
        keep(done.request, *result.version, result.picture);
    return deliver(done.request.ticket, std::move(result.picture));
}

std::optional<PagePictureSchedule::Delivery>
PagePictureSchedule::checkFinished(quint64 job, const std::optional<ContentVersion>& now)
{
    const auto found = std::find_if(checks_.begin(), checks_.end(), [&](const Pending& check) { return check.job == job; });
    if (found == checks_.end())
        return std::nullopt;
    Pending check = std::move(*found);
    checks_.erase(found);
    // Two missing versions are equal too: a file that could be read neither then nor now has its
    // picture delivered, but not kept.
    if (!check.forgotten && now == check.version) {
        if (isPictureToKeep(check.version, check.picture))
            keep(check.request, *check.version, check.picture);
        return deliver(check.request.ticket, std::move(check.picture));
    }
    // Only the outdated version goes; a newer one kept while the check ran stays.
    std::erase_if(kept_, [&](const Kept& kept) { return sameAsk(kept.request, check.request) && kept.version == check.version; });
    decodeAgain(check.request);
    return std::nullopt;
}

// Acts only for the load still wanted. A decode already pending is enough, since it will read the
// file afresh, and a read ahead is not repeated.
void PagePictureSchedule::decodeAgain(const Request& request)
{
    if (request.ticket == 0 || request.ticket != wanted_ || pending_)
        return;
    if (Running* own = liveFor(request)) {
        own->request.ticket = request.ticket;
        own->takenOver = true;
        return;
    }
    stopRunning();
    pending_ = request;
}

std::optional<PagePictureSchedule::Delivery> PagePictureSchedule::deliver(quint64 ticket, DecodedPagePicture picture)
{
    // A finished read ahead gives an empty delivery, not nothing, so that the caller can tell it
    // is done.
    if (ticket == 0)
        return Delivery{};
    if (ticket != wanted_)
        return std::nullopt; // the user has moved on
    givenWhole_ = ticket;
    dropPart();
    return Delivery{ticket, std::move(picture)};
}

const PagePictureSchedule::Kept* PagePictureSchedule::keptFor(const Request& request) const
{
    const auto kept = std::find_if(kept_.begin(), kept_.end(), [&](const Kept& candidate) { return sameAsk(candidate.request, request); });
    return kept == kept_.end() ? nullptr : &*kept;
}

// Keeping a picture again makes it the newest. With A and B kept, keeping A gives B, A; keeping C
// then drops B and leaves A, C.
void PagePictureSchedule::keep(const Request& request, const ContentVersion& version, const DecodedPagePicture& picture)
{
    std::erase_if(kept_, [&](const Kept& kept) { return sameAsk(kept.request, request); });
    kept_.push_back({request, version, picture});
    while (kept_.size() > kKeptPictures)
        kept_.pop_front();
}

} // namespace vexilo
