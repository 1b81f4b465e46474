// The picture loader's decisions, with no thread and no file: a fake disk
// whose clock the test moves, a fake decoder, and a script of what the user
// and the files do. Each row says what must be read, looked at and shown.
#include "picture/page_picture_schedule.h"

#include <QStringList>
#include <QTest>

#include <map>
#include <vector>

using namespace vexilo;

namespace {

// Files whose every rewrite the test makes by hand. A decode of one shows
// its name and how many times it was written ("a2"); its version is what a
// stat and the first bytes would say.
class FakeDisk {
public:
    void write(const QByteArray& name)
    {
        File& file = files_[name];
        ++file.content;
        ++file.version.file.modifiedNanoseconds; // a fine clock sees every write
        file.version.file.changedNanoseconds = file.version.file.modifiedNanoseconds;
        setHead(file);
    }
    // Rewritten within one tick of a coarse clock: the times and the size
    // stay, the first bytes change (as the padlock's swap changes them).
    void swapWithinTick(const QByteArray& name)
    {
        File& file = files_.at(name);
        ++file.content;
        setHead(file);
    }
    // Rewritten within one tick beyond its first bytes: nothing a version
    // holds tells.
    void rewriteBodyWithinTick(const QByteArray& name) { ++files_.at(name).content; }
    void remove(const QByteArray& name) { files_.erase(name); }

    std::optional<ContentVersion> versionNow(const QByteArray& name) const
    {
        const auto file = files_.find(name);
        if (file == files_.end())
            return std::nullopt;
        return file->second.version;
    }
    // What a decode of the file shows now, and its version.
    PagePictureSchedule::Decoded decodeNow(const QByteArray& name, const PageZoom& zoom) const
    {
        PagePictureSchedule::Decoded decoded;
        const auto file = files_.find(name);
        if (file == files_.end())
            return decoded; // the broken mark
        decoded.version = file->second.version;
        decoded.picture.kind = DecodedPagePicture::Kind::Picture;
        decoded.picture.animation = name + QByteArray::number(file->second.content)
            + (zoom.pageWidth ? QByteArray("@width") : QByteArray());
        return decoded;
    }

private:
    struct File {
        int content = 0;
        ContentVersion version;
    };
    static void setHead(File& file)
    {
        file.version.head[0] = static_cast<unsigned char>(file.content);
        file.version.headBytes = kVersionHeadBytes;
    }
    std::map<QByteArray, File> files_;
};

// Runs the schedule's jobs as the loader's threads would, one step at a
// time ("start" and "finish" a decode, the newest first; "look" and "seen"
// for a file's version; "run" all until idle, the oldest first), and
// writes down what happens ("can-start" or "must-wait": whether a decode
// may start now): "read:a1" a decode read the file,
// "look:a" the file's version was read, "2:a1" ticket 2 was shown a1,
// "ahead" a read ahead was kept, "stopped" the decode under way was told
// to stop. "late": the load was not ready within its wait ("no-part" when
// no part in view is to be decoded first); "part" and "parted" start and
// finish the part's decode ("part:a1", shown as "1:a1/part"; "part-stopped").
class Player {
public:
    Player()
    {
        disk_.write("a");
        disk_.write("b");
        disk_.write("c");
    }

    QString play(const QString& script)
    {
        for (const QString& step : script.split(u' ', Qt::SkipEmptyParts))
            act(step);
        return events_.join(u' ');
    }

private:
    void act(const QString& step)
    {
        const QString verb = step.section(u':', 0, 0);
        const QByteArray name = step.section(u':', 1).toUtf8();
        if (verb == QLatin1String("load")) {
            schedule_.load(requestFor(name, ++ticket_));
        } else if (verb == QLatin1String("width")) { // a load at page width
            schedule_.load(requestFor(name, ++ticket_, true));
        } else if (verb == QLatin1String("ahead")) {
            schedule_.readAhead(requestFor(name, 0));
        } else if (verb == QLatin1String("drop")) { // the preview shows what it decodes nothing for
            schedule_.dropLoad();
        } else if (verb == QLatin1String("forget")) {
            const QByteArray names[] = {name};
            schedule_.forget(names);
        } else if (verb == QLatin1String("write")) {
            disk_.write(name);
        } else if (verb == QLatin1String("swap")) {
            disk_.swapWithinTick(name);
        } else if (verb == QLatin1String("body")) {
            disk_.rewriteBodyWithinTick(name);
        } else if (verb == QLatin1String("remove")) {
            disk_.remove(name);
        } else if (verb == QLatin1String("start")) {
            startDecode();
        } else if (verb == QLatin1String("finish")) {
            finishDecode();
        } else if (verb == QLatin1String("look")) {
            startCheck();
        } else if (verb == QLatin1String("seen")) {
            finishCheck();
        } else if (verb == QLatin1String("next")) {
            events_ << (schedule_.hasDecode() ? QStringLiteral("can-start") : QStringLiteral("must-wait"));
        } else if (verb == QLatin1String("run")) {
            runUntilIdle();
        } else if (verb == QLatin1String("late")) {
            if (!schedule_.showPartFirst())
                events_ << QStringLiteral("no-part");
        } else if (verb == QLatin1String("part")) {
            startPart();
        } else if (verb == QLatin1String("parted")) {
            finishPart();
        } else {
            QFAIL(qPrintable(QStringLiteral("no step ") + step));
        }
        for (Decoding& decoding : decodings_) {
            if (*decoding.job.stop && !decoding.stopSeen) {
                decoding.stopSeen = true;
                events_ << QStringLiteral("stopped");
            }
        }
        if (part_ && *part_->job.stop && !part_->stopSeen) {
            part_->stopSeen = true;
            events_ << QStringLiteral("part-stopped");
        }
    }

    PagePictureSchedule::Request requestFor(const QByteArray& name, quint64 ticket, bool pageWidth = false)
    {
        if (name == "memory")
            return {ticket, PagePictureSource::inMemory("bytes"), {800, 600}, 1, {pageWidth, 100, 100}};
        return {ticket, PagePictureSource::file(name), {800, 600}, 1, {pageWidth, 100, 100}};
    }

    void startDecode()
    {
        std::optional<PagePictureSchedule::Decode> job = schedule_.nextDecode();
        QVERIFY2(job, "no decode to start");
        const QByteArray name = job->request.source.nativePath;
        decodings_.push_back(Decoding{*job, disk_.decodeNow(name, job->request.zoom)});
        const QByteArray shows = decodings_.back().read.picture.animation;
        events_ << QStringLiteral("read:") + QString::fromUtf8(shows.isEmpty() ? QByteArray("-") : shows);
    }
    // The newest decode under way, or the oldest.
    void finishDecode(bool newest = true)
    {
        QVERIFY2(!decodings_.empty(), "no decode under way");
        const auto done = newest ? decodings_.end() - 1 : decodings_.begin();
        Decoding finished = std::move(*done);
        decodings_.erase(done);
        // Told to stop, a decoder gives up and gives nothing, as the
        // program's do: the broken mark, of the version it read.
        if (*finished.job.stop)
            finished.read.picture = DecodedPagePicture{};
        record(schedule_.decodeFinished(finished.job.job, std::move(finished.read)));
    }
    void startPart()
    {
        std::optional<PagePictureSchedule::Decode> job = schedule_.nextPart();
        QVERIFY2(job, "no part to start");
        PagePictureSchedule::Decoded read = disk_.decodeNow(job->request.source.nativePath, job->request.zoom);
        read.picture.part = QRect(0, 0, 1, 1);
        read.picture.animation += "/part";
        part_ = Decoding{*job, std::move(read)};
        events_ << QStringLiteral("part:") + QString::fromUtf8(part_->read.picture.animation.chopped(5));
    }
    void finishPart()
    {
        QVERIFY2(part_, "no part under way");
        Decoding finished = std::move(*part_);
        part_.reset();
        record(schedule_.partFinished(finished.job.job, std::move(finished.read.picture)));
    }
    void startCheck()
    {
        std::optional<PagePictureSchedule::Check> job = schedule_.nextCheck();
        QVERIFY2(job, "no check to start");
        checking_ = Checking{job->job, disk_.versionNow(job->nativePath)};
        events_ << QStringLiteral("look:") + QString::fromUtf8(job->nativePath);
    }
    void finishCheck()
    {
        QVERIFY2(checking_, "no check under way");
        const Checking done = *checking_;
        checking_.reset();
        record(schedule_.checkFinished(done.job, done.now));
    }
    // As the loader's two threads would, one job after another.
    void runUntilIdle()
    {
        for (;;) {
            if (checking_)
                finishCheck();
            else if (!decodings_.empty())
                finishDecode(false);
            else if (schedule_.hasCheck())
                startCheck();
            else if (schedule_.hasDecode())
                startDecode();
            else
                return;
        }
    }
    void record(const std::optional<PagePictureSchedule::Delivery>& delivery)
    {
        if (!delivery)
            return;
        if (delivery->ticket == 0) {
            events_ << QStringLiteral("ahead");
            return;
        }
        const QByteArray shows = delivery->picture.animation;
        events_ << QStringLiteral("%1:%2").arg(delivery->ticket).arg(shows.isEmpty() ? QStringLiteral("broken")
                                                                                    : QString::fromUtf8(shows));
    }

    struct Decoding {
        PagePictureSchedule::Decode job;
        PagePictureSchedule::Decoded read;
        bool stopSeen = false;
    };
    struct Checking {
        quint64 job;
        std::optional<ContentVersion> now;
    };

    FakeDisk disk_;
    PagePictureSchedule schedule_;
    quint64 ticket_ = 0;
    std::vector<Decoding> decodings_; // oldest first
    std::optional<Checking> checking_;
    std::optional<Decoding> part_;
    QStringList events_;
};

} // namespace

class TestPagePictureSchedule : public QObject {
    Q_OBJECT

private slots:
    void decides_data();
    void decides();
};

void TestPagePictureSchedule::decides_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("events");
    const auto row = [](const char* name, const char* script, const char* events) {
        QTest::newRow(name) << QString::fromLatin1(script) << QString::fromLatin1(events);
    };
    row("a load", "load:a run", "read:a1 1:a1");
    // Kept pictures.
    row("kept, the file unchanged", "load:a run load:a run", "read:a1 1:a1 look:a 2:a1");
    row("kept, the file rewritten", "load:a run write:a load:a run", "read:a1 1:a1 look:a read:a2 2:a2");
    row("kept, the file hidden within one tick", "load:a run swap:a load:a run", "read:a1 1:a1 look:a read:a2 2:a2");
    row("kept, the file gone", "load:a run remove:a load:a run", "read:a1 1:a1 look:a read:- 2:broken");
    // What the file's version cannot see: the picture stays trusted.
    row("kept, rewritten within one tick past its first bytes", "load:a run body:a load:a run",
        "read:a1 1:a1 look:a 2:a1");
    row("kept for one zoom, not another", "load:a run width:a run", "read:a1 1:a1 read:a1@width 2:a1@width");
    row("kept, two files", "load:a run load:b run load:a run", "read:a1 1:a1 read:b1 2:b1 look:a 3:a1");
    // A load that takes over a decode under way.
    row("taken over, the file unchanged", "load:a start load:a run", "read:a1 look:a 2:a1");
    row("taken over, the file rewritten", "load:a start write:a load:a run", "read:a1 look:a read:a2 2:a2");
    row("taken over, the file hidden within one tick", "load:a start swap:a load:a run",
        "read:a1 look:a read:a2 2:a2");
    row("taken over, hidden after the load came", "load:a start load:a swap:a run", "read:a1 look:a read:a2 2:a2");
    row("read ahead, taken over, unchanged", "ahead:b start load:b run", "read:b1 look:b 1:b1");
    row("read ahead, taken over, hidden within one tick", "ahead:b start swap:b load:b run",
        "read:b1 look:b read:b2 1:b2");
    row("read ahead, kept, then loaded", "ahead:b run load:b run", "read:b1 ahead look:b 1:b1");
    row("read ahead, kept, hidden, then loaded", "ahead:b run swap:b load:b run", "read:b1 ahead look:b read:b2 1:b2");
    row("no read ahead of bytes in memory", "ahead:memory run", "");
    row("no read ahead of what is kept", "load:a run ahead:a run", "read:a1 1:a1");
    row("a kept picture is looked at while a read ahead goes on", "load:a run ahead:b start load:a look seen finish",
        "read:a1 1:a1 read:b1 look:a 2:a1 ahead");
    // A read ahead beside a load's decode.
    row("a read ahead decodes beside a load", "load:a ahead:b start start finish finish", "read:a1 read:b1 ahead 1:a1");
    row("a load takes over the read ahead beside the one before", "load:a ahead:b start start load:b run",
        "read:a1 read:b1 stopped look:b 2:b1");
    row("one read ahead at a time", "load:a ahead:b start start ahead:c next", "read:a1 read:b1 must-wait");
    row("a load elsewhere stops both", "load:a ahead:b start start load:c next run",
        "read:a1 read:b1 stopped stopped must-wait read:c1 2:c1");
    // Work nobody waits for any more.
    row("a decode nobody waits for stops", "load:a start load:b run", "read:a1 stopped read:b1 2:b1");
    row("the next decode starts while a stopped one finishes", "load:a start load:b next start finish",
        "read:a1 stopped can-start read:b1 2:b1");
    row("one stopped decode finishes aside at a time", "load:a start load:b start load:c next run",
        "read:a1 stopped read:b1 stopped must-wait read:c1 3:c1");
    row("a read ahead stops for a load", "ahead:b start load:a run", "read:b1 stopped read:a1 1:a1");
    // What a stopped decode gave up on is neither shown nor kept, also when
    // it finishes before the one stopped aside.
    row("a stopped decode is not kept", "load:a start load:b start load:c finish run load:b run",
        "read:a1 stopped read:b1 stopped read:c1 3:c1 read:b1 4:b1");
    row("a look for an earlier load is dropped", "load:a run load:a load:b run", "read:a1 1:a1 read:b1 3:b1");
    row("a look under way for an earlier load shows nothing", "load:a run load:a look load:b run",
        "read:a1 1:a1 look:a read:b1 3:b1");
    row("a look not yet made serves a later load of the same", "load:a run load:a load:a run",
        "read:a1 1:a1 look:a 3:a1");
    // The preview moved to a file it decodes nothing for.
    row("a decode for a load stops when loads are dropped", "load:a start drop run", "read:a1 stopped");
    row("a load not yet started is dropped", "load:a start load:b drop run", "read:a1 stopped");
    row("a look not yet made is dropped", "load:a run load:a drop run", "read:a1 1:a1");
    row("a read ahead goes on when loads are dropped", "ahead:b start drop run", "read:b1 ahead");
    // What the program changed itself, however coarse the clock.
    row("forgotten while decoding", "load:a start body:a forget:a run", "read:a1 stopped read:a2 1:a2");
    row("forgotten while read ahead", "ahead:b start body:b forget:b load:b run", "read:b1 stopped read:b2 1:b2");
    row("forgotten when kept", "load:a run body:a forget:a load:a run", "read:a1 1:a1 read:a2 2:a2");
    row("forgotten while looked at", "load:a run load:a look body:a forget:a run",
        "read:a1 1:a1 look:a read:a2 2:a2");
    row("forgotten while its take-over is looked at", "load:a start load:a finish look body:a forget:a run",
        "read:a1 look:a read:a2 2:a2");
    row("forgetting another file keeps this one", "load:a run forget:b load:a run", "read:a1 1:a1 look:a 2:a1");
    // The part in view first, when a load is not ready within its wait.
    row("a part shows before its whole", "load:a start late part parted finish", "read:a1 part:a1 1:a1/part 1:a1");
    row("a part after its whole stops, and shows nothing", "load:a start late part finish parted",
        "read:a1 part:a1 1:a1 part-stopped");
    row("a part while the whole waits to start", "load:a late part parted run", "part:a1 1:a1/part read:a1 1:a1");
    row("a read ahead taken over shows its part first", "ahead:b start load:b late part parted run",
        "read:b1 part:b1 1:b1/part look:b 1:b1");
    row("no part for a kept picture", "load:a run load:a late run", "read:a1 1:a1 no-part look:a 2:a1");
    row("a part is decoded once", "load:a start late late part parted run",
        "read:a1 no-part part:a1 1:a1/part 1:a1");
    row("a later load stops the part", "load:a start late part load:b parted run",
        "read:a1 part:a1 stopped part-stopped read:b1 2:b1");
    row("a later load's part waits for the stopped one", "load:a start late part load:b late parted part parted run",
        "read:a1 part:a1 stopped part-stopped part:b1 2:b1/part read:b1 2:b1");
    row("dropped loads stop their part", "load:a start late part drop parted run", "read:a1 part:a1 stopped part-stopped");
    row("a part of a file forgotten stops", "load:a start late part body:a forget:a parted run",
        "read:a1 part:a1 stopped part-stopped read:a2 1:a2");
}

void TestPagePictureSchedule::decides()
{
    QFETCH(QString, script);
    QFETCH(QString, events);
    Player player;
    QCOMPARE(player.play(script), events);
}

QTEST_APPLESS_MAIN(TestPagePictureSchedule)
#include "test_page_picture_schedule.moc"
