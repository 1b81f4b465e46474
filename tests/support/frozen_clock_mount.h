#pragma once

#include <QString>
#include <QTemporaryFile>

#include <sys/types.h>

namespace vexilo::test {

// A folder mounted again through FUSE, written through, with a clock that
// never ticks (frozen_clock_fs.py): a change made underneath or through the
// mount keeps the size and times seen through it. Unmounted when it goes.
class FrozenClockMount {
public:
    FrozenClockMount(const QString& folder, const QString& mountPoint);
    ~FrozenClockMount();
    FrozenClockMount(const FrozenClockMount&) = delete;
    FrozenClockMount& operator=(const FrozenClockMount&) = delete;

    // Empty once mounted; else why this machine cannot mount it (no FUSE
    // device, no fusepy, not permitted), for a skip.
    QString whyNot() const { return whyNot_; }

    // From now on every open, read, write and close through the mount takes
    // this long, as on a slow share; 0 for none.
    void delayReadsAndWrites(double seconds) const;
    // The same for every look at a file's status, a folder's names or the
    // file system's size, as on a share that stalls.
    void delayLooks(double seconds) const;

private:
    void setSwitch(const char* name, double seconds) const;
    bool serverRunning();
    void stopServer();

    QString folder_;
    QString mountPoint_;
    pid_t server_ = -1; // the file system's process, until it is waited for
    QTemporaryFile output_; // what it says, for a mount that does not come
    QString whyNot_;
};

} // namespace vexilo::test
