#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>

namespace vexilo::test {

// The longest time the window's thread did not answer: a timer on it ticks
// every 5 ms, and the longest time between two ticks, from start() to
// stop(), is the longest time no key, click or move could have been taken.
class LongestGap : public QObject {
public:
    LongestGap()
    {
        timer_.setInterval(5);
        connect(&timer_, &QTimer::timeout, this, [this] { longest_ = std::max(longest_, sinceTick_.restart()); });
    }
    void start()
    {
        longest_ = 0;
        sinceTick_.start();
        timer_.start();
    }
    // In milliseconds.
    qint64 stop()
    {
        timer_.stop();
        return std::max(longest_, sinceTick_.elapsed());
    }

private:
    QTimer timer_;
    QElapsedTimer sinceTick_;
    qint64 longest_ = 0;
};

} // namespace vexilo::test
