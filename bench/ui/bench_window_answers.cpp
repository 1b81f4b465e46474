// The longest time the window does not answer while the disk works: a timer
// on the window's thread ticks every 5 ms, and the longest time between two
// ticks is the longest time no key, click or move could have been answered.
//
//   batch   the padlock over 10,000 selected files of a folder on the local
//           disk (2 KiB each; every file is hidden or shown again once, then once again);
//   share   the padlock over 24 files on a FUSE share whose every open,
//           read, write and close takes 0.1 s (tests/support/frozen_clock_fs.py);
//   f5      F5 in a folder of 24 files on a share whose every look at a
//           file's status or a folder's names takes 1 s.
//
// Each runs until the window shows the outcome: the batch's busy state left,
// or the file list listing the folder again. Goal: at most 100 ms each.
//
// Usage: bench_window_answers [batch|share|f5]...   (all three by default)
// Exit status 1 when a goal is missed; a share that cannot be mounted (no
// FUSE) is said and skipped.

#include "ui_bench_support.h"
#include "support/frozen_clock_mount.h"
#include "support/longest_gap.h"
#include "support/ui_support.h"
#include "ui/app/application.h"
#include "ui/listing/file_list_box.h"
#include "ui/window/main_window.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

using vexilo::MainWindow;
using vexilo::test::FrozenClockMount;
using vexilo::test::LongestGap;

constexpr qint64 kGoalMs = 100;

struct Figure {
    qint64 longestGapMs = 0;
    qint64 wholeMs = 0;
};

// Runs `act` and the window's events until `done`, timing both.
Figure measure(const std::function<void()>& act, const std::function<bool()>& done)
{
    LongestGap gap;
    QElapsedTimer whole;
    whole.start();
    gap.start();
    act();
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return {gap.stop(), whole.elapsed()};
}

void writeFiles(const QString& folder, int count)
{
    const QByteArray bytes(2048, 'x');
    for (int i = 0; i < count; ++i) {
        QFile file(QStringLiteral("%1/IMG_%2.jpg").arg(folder).arg(i, 6, 10, QLatin1Char('0')));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(file.fileName()));
    }
}

void setSwitch(const QString& underneath, const char* name, const char* seconds)
{
    QFile file(underneath + u'/' + QLatin1String(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(seconds) < 0)
        qFatal("cannot set %s", name);
}

bool batchEnded(const MainWindow& form)
{
    return form.settings()->isEnabled();
}

Figure padlockOverEveryFile(MainWindow& form)
{
    form.browser()->fileList()->selectAll();
    return measure([&] { form.settings()->padlockButton()->click(); }, [&] { return batchEnded(form); });
}

bool report(const char* what, const Figure& figure)
{
    std::printf("%-6s longest without an answer %6lld ms   until shown %7lld ms\n", what,
                static_cast<long long>(figure.longestGapMs), static_cast<long long>(figure.wholeMs));
    std::fflush(stdout);
    return figure.longestGapMs <= kGoalMs;
}

bool runBatch()
{
    QTemporaryDir folder(QDir::currentPath() + QStringLiteral("/bench-window-answers-XXXXXX"));
    writeFiles(folder.path(), 10000);
    auto form = vexilo::test::makeForm(folder.path());
    vexilo::bench::settle();
    const bool hidden = report("batch", padlockOverEveryFile(*form));
    const bool shown = report("batch", padlockOverEveryFile(*form));
    return hidden && shown;
}

// A share mounted over a folder of 24 files; null (and said) when this
// machine cannot mount one.
std::unique_ptr<FrozenClockMount> mountShare(const QTemporaryDir& temp)
{
    const QString underneath = temp.filePath(QStringLiteral("underneath"));
    const QString share = temp.filePath(QStringLiteral("share"));
    QDir().mkpath(underneath);
    QDir().mkpath(share);
    writeFiles(underneath, 24);
    auto mount = std::make_unique<FrozenClockMount>(underneath, share);
    if (!mount->whyNot().isEmpty()) {
        std::printf("no share: %s\n", qPrintable(mount->whyNot()));
        return nullptr;
    }
    return mount;
}

bool runShare()
{
    QTemporaryDir temp;
    const auto mount = mountShare(temp);
    if (!mount)
        return true;
    auto form = vexilo::test::makeForm(temp.filePath(QStringLiteral("share")));
    vexilo::bench::settle();
    setSwitch(temp.filePath(QStringLiteral("underneath")), ".io-delay", "0.1");
    const bool ok = report("share", padlockOverEveryFile(*form));
    QFile::remove(temp.filePath(QStringLiteral("underneath/.io-delay")));
    form.reset();
    return ok;
}

bool runF5()
{
    QTemporaryDir temp;
    const auto mount = mountShare(temp);
    if (!mount)
        return true;
    auto form = vexilo::test::makeForm(temp.filePath(QStringLiteral("share")));
    vexilo::FileListBox* list = form->browser()->fileList();
    vexilo::bench::settle();
    setSwitch(temp.filePath(QStringLiteral("underneath")), ".look-delay", "1");
    QThread::msleep(1200); // the kernel's memory of the files' status runs out
    const Figure figure = measure([&] { QTest::keyClick(list, Qt::Key_F5); }, [&] { return list->count() == 24; });
    QFile::remove(temp.filePath(QStringLiteral("underneath/.look-delay")));
    form.reset();
    return report("f5", figure);
}

} // namespace

int main(int argc, char** argv)
{
    vexilo::bench::setDefaultEnvironment();
    const QTemporaryDir cache;
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
    vexilo::Application app(argc, argv);
    QStringList which = QCoreApplication::arguments().mid(1);
    if (which.isEmpty())
        which = {QStringLiteral("batch"), QStringLiteral("share"), QStringLiteral("f5")};
    bool ok = true;
    for (const QString& run : which) {
        if (run == QLatin1String("batch"))
            ok = runBatch() && ok;
        else if (run == QLatin1String("share"))
            ok = runShare() && ok;
        else if (run == QLatin1String("f5"))
            ok = runF5() && ok;
        else
            qFatal("no such run: %s", qPrintable(run));
    }
    return ok ? 0 : 1;
}
