#include "core/calls/file_system_worker.h"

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
    // The late answers for the owner's thread, in the order they came. Handed
    // over under the mutex rather than inside queued calls, so that the order
    // is one ThreadSanitizer sees too: Qt orders its queued calls' data by
    // means it cannot see (atomics and futexes of an uninstrumented Qt).
    std::deque<std::function<void()>> answers;
    // Null once the worker object is gone: late answers are dropped.
    FileSystemWorker* owner = nullptr;
    bool stalled = false;

    void serve()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            queued.wait(lock, [this] { return !queue.empty() || owner == nullptr; });
            if (queue.empty())
                return;
            const std::shared_ptr<Call> call = std::move(queue.front());
            queue.pop_front();
            lock.unlock();
            call->run();
            lock.lock();
            call->done = true;
            stalled = false;
            if (call->abandoned && call->late && owner != nullptr)
                queueAnswer(std::move(call->late));
            returned.notify_all();
        }
    }

    // Under the mutex, while the owner is there: one call queued runs all
    // the answers that come before it runs.
    void queueAnswer(std::function<void()> answer)
    {
        const bool first = answers.empty();
        answers.push_back(std::move(answer));
        if (first)
            emit owner->answersWaiting(QPrivateSignal());
    }
};

FileSystemWorker::FileSystemWorker(QObject* parent, std::chrono::milliseconds patience)
    : QObject(parent), shared_(std::make_shared<Shared>()), patience_(patience)
{
    shared_->owner = this;
    connect(this, &FileSystemWorker::answersWaiting, this, &FileSystemWorker::answerLate, Qt::QueuedConnection);
    // Detached: a call stuck in the kernel must not hold up the window's end.
    std::thread([shared = shared_] { shared->serve(); }).detach();
}

FileSystemWorker::~FileSystemWorker()
{
    const std::lock_guard lock(shared_->mutex);
    shared_->owner = nullptr;
    shared_->queue.clear();
    shared_->answers.clear();
    shared_->queued.notify_all();
}

void FileSystemWorker::answerLate()
{
    std::deque<std::function<void()>> answers;
    {
        const std::lock_guard lock(shared_->mutex);
        answers.swap(shared_->answers);
    }
    for (const std::function<void()>& answer : answers)
        answer();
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
    queued->abandoned = true;
    shared_->stalled = true;
    return false;
}

} // namespace vexilo
