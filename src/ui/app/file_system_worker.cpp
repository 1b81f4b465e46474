/*
 * Runs calls in order on one detached thread, so that a caller of run() waits no longer than
 * patience_. When the time is up, run() marks its call abandoned, and serve() later sends the late
 * function to the owner's thread. post() queues without waiting. The mutex in Shared guards the
 * queue, the flags and owner; the shared pointer keeps all of it alive for a thread that outlasts
 * the worker object.
 */
#include "ui/app/file_system_worker.h"

#include <QMetaObject>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace vexilo {

namespace {

struct Call {
    std::function<void()> run;
    // Set under the lock: the call has returned / its caller stopped waiting.
    bool done = false;
    bool abandoned = false;
    std::function<void()> late;
};

} // namespace

struct FileSystemWorker::Shared {
    std::mutex mutex;
    std::condition_variable queued;
    std::condition_variable returned;
    std::deque<std::shared_ptr<Call>> queue;
    // Null once the worker object is gone: late answers are dropped.
    QObject* owner = nullptr;
    // Set when a caller gives up, cleared by the next call that returns. Until then run() queues
    // without waiting.
    bool stalled = false;

    void serve()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            queued.wait(lock, [this] { return !queue.empty() || owner == nullptr; });
            // The wait ended with nothing queued, so owner is null and the thread finishes.
            if (queue.empty())
                return;
            const std::shared_ptr<Call> call = std::move(queue.front());
            queue.pop_front();
            // Unlocked during the call, so others can queue and a waiting caller can time out.
            lock.unlock();
            call->run();
            lock.lock();
            call->done = true;
            stalled = false;
            // Tested under the lock the destructor also takes, so owner cannot vanish before the
            // event is posted.
            if (call->abandoned && call->late && owner != nullptr)
                QMetaObject::invokeMethod(owner, std::move(call->late), Qt::QueuedConnection);
            returned.notify_all();
        }
    }
};

FileSystemWorker::FileSystemWorker(QObject* parent, std::chrono::milliseconds patience)
    : QObject(parent), shared_(std::make_shared<Shared>()), patience_(patience)
{
    shared_->owner = this;
    // Detached: a call stuck in the kernel must not hold up the window's end.
    std::thread([shared = shared_] { shared->serve(); }).detach();
}

FileSystemWorker::~FileSystemWorker()
{
    // Calls not yet begun are dropped; one already running goes on without this object.
    const std::lock_guard lock(shared_->mutex);
    shared_->owner = nullptr;
    shared_->queue.clear();
    shared_->queued.notify_all();
}

void FileSystemWorker::post(std::function<void()> call)
{
    auto queued = std::make_shared<Call>();
    queued->run = std::move(call);
    queued->abandoned = true;
    const std::lock_guard lock(shared_->mutex);
    shared_->queue.push_back(std::move(queued));
    shared_->queued.notify_all();
}

bool FileSystemWorker::stalled() const
{
    const std::lock_guard lock(shared_->mutex);
    return shared_->stalled;
}

// After false the call may still run, so it must not refer to the caller's locals.
bool FileSystemWorker::run(std::function<void()> call, std::function<void()> late)
{
    auto queued = std::make_shared<Call>();
    queued->run = std::move(call);
    queued->late = std::move(late);
    std::unique_lock lock(shared_->mutex);
    shared_->queue.push_back(queued);
    shared_->queued.notify_all();
    if (!shared_->stalled && shared_->returned.wait_for(lock, patience_, [&] { return queued->done; }))
        return true;
    // The lock is held since the wait gave up, so serve() cannot set done in between: a call that
    // gets true here never has its late function sent.
    queued->abandoned = true;
    shared_->stalled = true;
    return false;
}

} // namespace vexilo
