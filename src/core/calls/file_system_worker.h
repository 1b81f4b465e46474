#pragma once

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace vexilo {

// Runs file system calls on a thread of its own, one after another, so that a
// file system that stops answering (a share gone away, a card being pulled)
// never stops the window. The caller waits a moment for the answer, which a
// healthy file system gives long before; past that moment the answer comes
// later, on this object's thread, and until the stalled call returns nobody
// waits at all. A call still stuck when this object goes is left to finish
// alone: its answer is dropped.
class FileSystemWorker : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kPatience{30};

    explicit FileSystemWorker(QObject* parent = nullptr, std::chrono::milliseconds patience = kPatience);
    ~FileSystemWorker() override;

    // The answer of `call` when it comes within the patience; otherwise none,
    // and `late` gets it on this object's thread once it comes.
    template <class Result>
    std::optional<Result> ask(std::function<Result()> call, std::function<void(Result)> late)
    {
        auto answer = std::make_shared<std::optional<Result>>();
        const bool inTime = run([call = std::move(call), answer] { *answer = call(); },
                                [answer, late = std::move(late)] { late(std::move(**answer)); });
        if (!inTime)
            return std::nullopt;
        return std::move(*answer);
    }

    // Runs `call` after every call asked before it, waiting for nothing.
    void post(std::function<void()> call);

    // Whether a call has kept a caller waiting past the patience and has not
    // returned yet.
    bool stalled() const;

signals:
    // Late answers wait in Shared::answers; queued to this object's thread,
    // which runs them.
    void answersWaiting(QPrivateSignal);

private:
    struct Shared;
    // True when `call` ran within the patience; otherwise `late` runs on
    // this object's thread once it has.
    bool run(std::function<void()> call, std::function<void()> late);
    void answerLate();

    std::shared_ptr<Shared> shared_;
    std::chrono::milliseconds patience_;
};

} // namespace vexilo
