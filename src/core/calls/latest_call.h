#pragma once

#include "core/calls/file_system_worker.h"

#include <QObject>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

namespace vexilo {

// Asks the file system for one control where only the latest question
// counts: a folder's names, the drives, the file the preview is to show.
// The caller waits a moment for the answer, as FileSystemWorker does; a late
// answer is handed over only while no later question was asked. A question
// asked while an earlier one hangs goes to a fresh thread, so a folder on a
// share that stopped answering never holds up the next folder chosen; the
// hanging call is left to finish alone and its answer is dropped.
class LatestCall : public QObject {
    Q_OBJECT
public:
    explicit LatestCall(QObject* parent = nullptr,
                        std::chrono::milliseconds patience = FileSystemWorker::kPatience)
        : QObject(parent), patience_(patience), worker_(new FileSystemWorker(this, patience))
    {
    }

    // The answer of `call`, run off the window's thread, when it comes
    // within the patience; otherwise none, and `late` gets it once it comes,
    // unless another question was asked or dropPending() called meanwhile.
    // `late` runs on this object's thread, as an event handler of its own: a
    // window's guards its errors itself.
    template <class Result>
    std::optional<Result> ask(std::function<Result()> call, std::function<void(Result)> late)
    {
        const quint64 question = ++latest_;
        if (worker_->stalled()) {
            delete worker_;
            worker_ = new FileSystemWorker(this, patience_);
        }
        std::optional<Result> answer = worker_->ask<Result>(std::move(call), [this, question, late](Result result) {
            if (question != latest_)
                return;
            waiting_ = false;
            late(std::move(result));
        });
        waiting_ = !answer;
        return answer;
    }

    // No answer still to come is handed over.
    void dropPending()
    {
        ++latest_;
        waiting_ = false;
    }
    // Whether the latest question's answer is still to come.
    bool waiting() const { return waiting_; }

private:
    std::chrono::milliseconds patience_;
    FileSystemWorker* worker_;
    quint64 latest_ = 0;
    bool waiting_ = false;
};

} // namespace vexilo
