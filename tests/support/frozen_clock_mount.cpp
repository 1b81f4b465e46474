#include "support/frozen_clock_mount.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <sys/stat.h>

#ifndef VEXILO_FROZEN_CLOCK_FS
#error "VEXILO_FROZEN_CLOCK_FS must be defined by the build"
#endif

namespace vexilo::test {

namespace {

bool isMountPoint(const QString& path)
{
    struct stat inside {}, above {};
    return ::stat(QFile::encodeName(path).constData(), &inside) == 0
        && ::stat(QFile::encodeName(path + QStringLiteral("/..")).constData(), &above) == 0
        && inside.st_dev != above.st_dev;
}

} // namespace

FrozenClockMount::FrozenClockMount(const QString& folder, const QString& mountPoint)
    : folder_(folder), mountPoint_(mountPoint)
{
    if (!QFileInfo::exists(QStringLiteral("/dev/fuse"))) {
        whyNot_ = QStringLiteral("no /dev/fuse here");
        return;
    }
    server_.setProcessChannelMode(QProcess::MergedChannels);
    server_.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(VEXILO_FROZEN_CLOCK_FS), folder, mountPoint});
    const QDeadlineTimer deadline(10000);
    while (!isMountPoint(mountPoint) && server_.state() != QProcess::NotRunning && !deadline.hasExpired())
        QThread::msleep(20);
    if (!isMountPoint(mountPoint)) {
        server_.kill();
        server_.waitForFinished(3000);
        whyNot_ = QStringLiteral("the FUSE mount did not come: ") + QString::fromLocal8Bit(server_.readAll());
    }
}

void FrozenClockMount::delayReadsAndWrites(double seconds) const
{
    setSwitch(".io-delay", seconds);
}

void FrozenClockMount::delayLooks(double seconds) const
{
    setSwitch(".look-delay", seconds);
}

void FrozenClockMount::setSwitch(const char* name, double seconds) const
{
    const QString path = folder_ + u'/' + QLatin1String(name);
    if (seconds <= 0) {
        QFile::remove(path);
        return;
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot set %s", qPrintable(path));
    file.write(QByteArray::number(seconds));
}

FrozenClockMount::~FrozenClockMount()
{
    if (server_.state() == QProcess::NotRunning)
        return;
    QProcess::execute(QStringLiteral("fusermount"), {QStringLiteral("-u"), QStringLiteral("-z"), mountPoint_});
    if (!server_.waitForFinished(5000)) {
        server_.kill();
        server_.waitForFinished(3000);
    }
}

} // namespace vexilo::test
