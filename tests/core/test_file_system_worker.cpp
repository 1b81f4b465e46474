// The thread that asks the file system on the window's behalf: a call that
// hangs keeps the window waiting only once, and only for a moment; its answer
// and those queued behind it come later, in order, and not at all once the
// worker is gone.
#include "core/calls/file_system_worker.h"
#include "core/calls/latest_call.h"

#include <QElapsedTimer>
#include <QTest>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

using namespace vexilo;
using namespace std::chrono_literals;

namespace {

// Stands for a file system that stops answering until it is let go.
class Gate {
public:
    void pass()
    {
        std::unique_lock lock(mutex_);
        opened_.wait(lock, [this] { return open_; });
    }
    void open()
    {
        const std::lock_guard lock(mutex_);
        open_ = true;
        opened_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
};

} // namespace

class TestFileSystemWorker : public QObject {
    Q_OBJECT

private slots:
    void answersInTimeComeAtOnce();
    void aHangingCallHoldsTheCallerOnlyOnce();
    void answersForAGoneWorkerAreDropped();
    void onlyTheLatestQuestionsLateAnswerComes();
};

void TestFileSystemWorker::answersInTimeComeAtOnce()
{
    FileSystemWorker worker(nullptr, 2s);
    bool cameLate = false;
    const std::optional<int> answer = worker.ask<int>([] { return 42; }, [&](int) { cameLate = true; });
    QCOMPARE(answer, std::optional(42));
    QTest::qWait(50);
    QVERIFY(!cameLate);
    QVERIFY(!worker.stalled());
}

void TestFileSystemWorker::aHangingCallHoldsTheCallerOnlyOnce()
{
    constexpr auto kPatience = 200ms;
    Gate gate;
    std::atomic<bool> posted = false;
    std::vector<int> late;
    FileSystemWorker worker(nullptr, kPatience);
    const auto record = [&](int answer) { late.push_back(answer); };

    QElapsedTimer clock;
    clock.start();
    QCOMPARE(worker.ask<int>([&] { gate.pass(); return 1; }, record), std::nullopt);
    QVERIFY(clock.elapsed() >= 190);
    QVERIFY(worker.stalled());
    // While it hangs, nobody waits for the calls queued behind it.
    clock.restart();
    QCOMPARE(worker.ask<int>([] { return 2; }, record), std::nullopt);
    worker.post([&] { posted = true; });
    QCOMPARE(worker.ask<int>([] { return 3; }, record), std::nullopt);
    QVERIFY2(clock.elapsed() < 100, qPrintable(QStringLiteral("%1 ms waited while stalled").arg(clock.elapsed())));
    QVERIFY(late.empty() && !posted);

    gate.open();
    QTRY_COMPARE(late.size(), std::size_t(3));
    QCOMPARE(late, (std::vector<int>{1, 2, 3}));
    QVERIFY(posted);
    QVERIFY(!worker.stalled());
    // Answering again: waited for again.
    QCOMPARE(worker.ask<int>([] { return 4; }, record), std::optional(4));
}

void TestFileSystemWorker::answersForAGoneWorkerAreDropped()
{
    auto gate = std::make_shared<Gate>();
    bool cameLate = false;
    auto worker = std::make_unique<FileSystemWorker>(nullptr, 50ms);
    QCOMPARE(worker->ask<int>([gate] { gate->pass(); return 1; }, [&](int) { cameLate = true; }), std::nullopt);
    QElapsedTimer clock;
    clock.start();
    worker.reset();
    QVERIFY2(clock.elapsed() < 100, "the worker's end waited for a hanging call");
    gate->open();
    QTest::qWait(200);
    QVERIFY(!cameLate);
}

// The click's look at a file: an answer that comes after a newer question
// (a newer click, or a question dropped) is not handed over; the newer one's
// is, also when the older one still hangs.
void TestFileSystemWorker::onlyTheLatestQuestionsLateAnswerComes()
{
    auto gate = std::make_shared<Gate>();
    std::vector<int> late;
    LatestCall calls(nullptr, 50ms);
    const auto record = [&](int answer) { late.push_back(answer); };
    QCOMPARE(calls.ask<int>([gate] { gate->pass(); return 1; }, record), std::nullopt);
    auto second = std::make_shared<Gate>();
    QCOMPARE(calls.ask<int>([second] { second->pass(); return 2; }, record), std::nullopt);
    QVERIFY(calls.waiting());
    gate->open();
    QTest::qWait(100);
    QVERIFY(late.empty());
    second->open();
    QTRY_COMPARE(late, std::vector<int>{2});
    QVERIFY(!calls.waiting());

    auto third = std::make_shared<Gate>();
    QCOMPARE(calls.ask<int>([third] { third->pass(); return 3; }, record), std::nullopt);
    calls.dropPending();
    third->open();
    QTest::qWait(100);
    QCOMPARE(late, std::vector<int>{2});
}

QTEST_GUILESS_MAIN(TestFileSystemWorker)
#include "test_file_system_worker.moc"
