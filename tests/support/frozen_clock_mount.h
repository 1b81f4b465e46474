#pragma once

#include <QProcess>
#include <QString>

namespace vexilo::test {

// A folder mounted again through FUSE with a clock that never ticks
// (frozen_clock_fs.py): a change made underneath keeps the size and times
// seen through the mount. Unmounted when it goes.
class FrozenClockMount {
public:
    FrozenClockMount(const QString& folder, const QString& mountPoint);
    ~FrozenClockMount();
    FrozenClockMount(const FrozenClockMount&) = delete;
    FrozenClockMount& operator=(const FrozenClockMount&) = delete;

    // Empty once mounted; else why this machine cannot mount it (no FUSE
    // device, no fusepy, not permitted), for a skip.
    QString whyNot() const { return whyNot_; }

private:
    QString mountPoint_;
    QProcess server_;
    QString whyNot_;
};

} // namespace vexilo::test
