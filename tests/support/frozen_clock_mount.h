#pragma once

#include <QString>
#include <QTemporaryFile>

#include <sys/types.h>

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
    bool serverRunning();
    void stopServer();

    QString mountPoint_;
    pid_t server_ = -1; // the file system's process, until it is waited for
    QTemporaryFile output_; // what it says, for a mount that does not come
    QString whyNot_;
};

} // namespace vexilo::test
