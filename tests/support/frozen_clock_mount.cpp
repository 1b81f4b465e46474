/*
 * Runs a Python FUSE server as a child process and waits for its mount to appear. The constructor
 * polls until the mount point lies on another device, the server ends or ten seconds pass; failure
 * throws nothing and leaves its reason in whyNot_. The delays are switch files in the folder
 * underneath, not calls to the server. The destructor unmounts first and kills the server if it
 * does not end after that. server_ holds a process not yet reaped, else -1.
 */
#include "support/frozen_clock_mount.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <csignal>
#include <vector>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#ifndef VEXILO_FROZEN_CLOCK_FS
#error "VEXILO_FROZEN_CLOCK_FS must be defined by the build"
#endif

extern char** environ;

namespace vexilo::test {

namespace {

// Compares the device numbers of the folder and its parent, which differ where another file system
// is mounted. A path that cannot be looked at counts as not mounted.
bool isMountPoint(const QString& path)
{
    struct stat inside {}, above {};
    return ::stat(QFile::encodeName(path).constData(), &inside) == 0
        && ::stat(QFile::encodeName(path + QStringLiteral("/..")).constData(), &above) == 0
        && inside.st_dev != above.st_dev;
}

// Starts a program, found on PATH, with its standard output and error on
// `output` (none: left as they are); -1 when it cannot start. Through
// posix_spawn, not QProcess, whose clone() ThreadSanitizer (clang 14) cannot
// follow once the process has threads: its run-time stops on a failed check.
pid_t spawn(std::vector<QByteArray> arguments, int output = -1)
{
    std::vector<char*> argv;
    for (QByteArray& argument : arguments)
        argv.push_back(argument.data());
    // posix_spawnp needs a null at the end. The other pointers lead into `arguments`, taken by
    // value, so they hold until the call returns.
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    if (output >= 0) {
        ::posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
        ::posix_spawn_file_actions_adddup2(&actions, output, STDERR_FILENO);
    }
    pid_t pid = -1;
    const int failed = ::posix_spawnp(&pid, argv.front(), &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    return failed ? -1 : pid;
}

// Whether the process ended within the time, reaping it then.
bool ended(pid_t pid, int milliseconds)
{
    const QDeadlineTimer deadline(milliseconds);
    for (;;) {
        int status = 0;
        // waitpid gives 0 while the child still runs; its pid, or an error such as a child already
        // reaped, counts as ended. With 0 milliseconds the loop looks once and returns.
        if (::waitpid(pid, &status, WNOHANG) != 0)
            return true;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
}

} // namespace

FrozenClockMount::FrozenClockMount(const QString& folder, const QString& mountPoint)
    : folder_(folder), mountPoint_(mountPoint)
{
    if (!QFileInfo::exists(QStringLiteral("/dev/fuse"))) {
        whyNot_ = QStringLiteral("no /dev/fuse here");
        return;
    }
    if (!output_.open()) {
        whyNot_ = QStringLiteral("no file for the FUSE server's output");
        return;
    }
    server_ = spawn(
        {"/usr/bin/python3", VEXILO_FROZEN_CLOCK_FS, QFile::encodeName(folder), QFile::encodeName(mountPoint)},
        output_.handle());
    const QDeadlineTimer deadline(10000);
    while (!isMountPoint(mountPoint) && serverRunning() && !deadline.hasExpired())
        QThread::msleep(20);
    if (!isMountPoint(mountPoint)) {
        stopServer();
        // The server wrote through a duplicate of this descriptor, which shares its file offset,
        // so reading must first go back to the start.
        output_.seek(0);
        whyNot_ = QStringLiteral("the FUSE mount did not come: ") + QString::fromLocal8Bit(output_.readAll());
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
    if (!serverRunning())
        return;
    // The lazy unmount (-z) detaches the folder even while something still holds a file open in
    // it.
    const pid_t unmount = spawn({"fusermount", "-u", "-z", QFile::encodeName(mountPoint_)});
    if (unmount > 0 && !ended(unmount, 5000)) {
        ::kill(unmount, SIGKILL);
        ended(unmount, 3000);
    }
    if (!ended(server_, 5000))
        stopServer();
}

bool FrozenClockMount::serverRunning()
{
    // Once reaped, the pid may be given to another process, so it is forgotten here before a later
    // kill could use it.
    if (server_ > 0 && ended(server_, 0))
        server_ = -1;
    return server_ > 0;
}

void FrozenClockMount::stopServer()
{
    if (server_ <= 0)
        return;
    ::kill(server_, SIGKILL);
    ended(server_, 3000);
    server_ = -1;
}

} // namespace vexilo::test
