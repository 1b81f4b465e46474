// Browsing hidden pictures: with the mode on, moving through the file list
// shows every hidden picture swapped back in memory, files are only read and
// nothing is written anywhere; with it off, or in a new window, hidden
// pictures show their broken mark again.
//
// The whole binary runs with a private HOME, XDG folders and TMPDIR (set in
// main, before the application exists), so a file written anywhere the user
// can write is found.
#include "ui/app/application.h"
#include "ui/window/main_window.h"
#include "ui/controls/spin_edit.h"
#include "ui/listing/directory_list_box.h"
#include "ui/listing/file_list_box.h"
#include "ui/preview/picture_box.h"
#include "ui/preview/picture_page.h"
#include "ui/preview/browser_view.h"
#include "support/frozen_clock_mount.h"
#include "support/ui_support.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QMenu>
#include <QStackedWidget>
#include <QTest>

#include <fcntl.h>
#include <memory>
#include <sys/stat.h>

using namespace vexilo;
using namespace vexilo::test;

namespace {

constexpr int kLoadTimeoutMs = 20000;
const QString kModeEntry = QStringLiteral("浏览隐藏的图片");
const QString kPeekEntry = QStringLiteral("查看隐藏的图片");

// A picture of the folder: hidden or plain, its colour and its size.
struct Fixture {
    const char* name;
    const char* format;
    bool hidden;
    QColor colour;
    QSize size;
};

// Sorted by name, as the list shows them; every size differs, so each
// picture shown is known by its size as well as its colour.
const Fixture kFolder[] = {
    {"a_hidden.bmp", "BMP", true, QColor(0, 200, 0), {40, 30}},
    {"b_plain.png", "PNG", false, QColor(200, 0, 0), {42, 32}},
    {"c_hidden.png", "PNG", true, QColor(0, 0, 200), {44, 34}},
    {"d_hidden.jpg", "JPEG", true, QColor(220, 220, 0), {46, 36}},
    {"e_plain.bmp", "BMP", false, QColor(0, 200, 200), {48, 38}},
    {"f_hidden.gif", "GIF", true, QColor(255, 0, 255), {50, 40}},
    {"g_plain.jpg", "JPEG", false, QColor(120, 60, 0), {52, 42}},
    {"h_plain.gif", "GIF", false, QColor(0, 0, 0), {54, 44}},
};

bool isBitmap(const Fixture& fixture)
{
    return QByteArray(fixture.format) == "BMP";
}

QByteArray pictureBytes(const Fixture& fixture)
{
    QImage image(fixture.size, QImage::Format_RGB32);
    image.fill(fixture.colour);
    if (QByteArray(fixture.format) == "GIF")
        return gifOf({image});
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, fixture.format, 100);
    return bytes;
}

// A time long past, to the nanosecond, so any write shows in it.
constexpr struct timespec kOldTime {1577880000, 123456789};

void setModified(const QString& path)
{
    const struct timespec times[2] = {kOldTime, kOldTime};
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW);
}

struct timespec modifiedAt(const QString& path)
{
    struct stat status {};
    ::lstat(QFile::encodeName(path).constData(), &status);
    return status.st_mtim;
}

// Every name below `root`, hidden ones too, with its size and time.
QStringList everythingBelow(const QString& root)
{
    QStringList found;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat status {};
        ::lstat(QFile::encodeName(path).constData(), &status);
        const bool folder = S_ISDIR(status.st_mode);
        found << QStringLiteral("%1 %2 %3.%4")
                     .arg(path)
                     .arg(folder ? 0 : status.st_size)
                     .arg(folder ? 0 : status.st_mtim.tv_sec)
                     .arg(folder ? 0 : status.st_mtim.tv_nsec);
    }
    found.sort();
    return found;
}

bool near(QColor a, QColor b)
{
    return qAbs(a.red() - b.red()) <= 12 && qAbs(a.green() - b.green()) <= 12 && qAbs(a.blue() - b.blue()) <= 12;
}

QString describe(QColor colour)
{
    return QStringLiteral("rgb(%1,%2,%3)").arg(colour.red()).arg(colour.green()).arg(colour.blue());
}

// The private folders the whole binary runs with, made before the
// application; `root` is what the user can write.
struct PrivateFolders {
    QString root;
};
PrivateFolders g_private;

// Opens the file list's menu as a right click on the current row, notes its
// entries and picks the one named `pick` (or closes it when empty).
class MenuAnswer : public QObject {
public:
    explicit MenuAnswer(QString pick) : pick_(std::move(pick))
    {
        timer_.setInterval(10);
        connect(&timer_, &QTimer::timeout, this, [this] { poll(); });
        timer_.start();
    }
    bool opened = false;
    QStringList entries;
    QAction* mode = nullptr;
    bool modeCheckedAsShown = false;

private:
    void poll()
    {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || opened)
            return;
        opened = true;
        QAction* picked = nullptr;
        for (QAction* action : menu->actions()) {
            entries << action->text();
            if (action->text() == kModeEntry) {
                mode = action;
                modeCheckedAsShown = action->isCheckable() && action->isChecked();
            }
            if (action->text() == pick_)
                picked = action;
        }
        if (picked && picked->isEnabled())
            menu->setActiveAction(picked), QTest::keyClick(menu, Qt::Key_Return);
        else
            menu->close();
        timer_.stop();
    }

    QString pick_;
    QTimer timer_;
};

} // namespace

class TestHiddenBrowsing : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void menuEntryTurnsTheModeOnAndShowsIt();
    void modeShowsEveryHiddenPictureAndKeepsItsFile();
    void modeWritesNothingAnywhere();
    void modeOffBringsBackTheBrokenMark();
    void slowShareHoldsOnlyThePreview();

private:
    QString path(const QString& name) const { return folder_->filePath(name); }
    void writeFolder();
    void pressModeKey() { QTest::keyClick(form_->browser()->fileList(), Qt::Key_H, Qt::ControlModifier); }
    // Moves to the list's next row by key.
    void next() { QTest::keyClick(form_->browser()->fileList(), Qt::Key_Down); }
    void first() { QTest::keyClick(form_->browser()->fileList(), Qt::Key_Home); }
    // Whether the preview now shows this picture: its pixels, at 50 %.
    QString whatIsShown(const Fixture& fixture);
    std::unique_ptr<MenuAnswer> askMenu(const QString& pick);

    std::unique_ptr<QTemporaryDir> folder_;
    std::unique_ptr<MainWindow> form_;
};

void TestHiddenBrowsing::init()
{
    folder_ = std::make_unique<QTemporaryDir>();
    QVERIFY(folder_->isValid());
    // Inside the private folders, which the "nothing written" test watches.
    QVERIFY(folder_->path().startsWith(g_private.root));
}

void TestHiddenBrowsing::cleanup()
{
    form_.reset();
    folder_.reset();
}

void TestHiddenBrowsing::writeFolder()
{
    for (const Fixture& fixture : kFolder) {
        const QByteArray bytes = pictureBytes(fixture);
        writeFile(path(QString::fromLatin1(fixture.name)), fixture.hidden ? swappedHeader(bytes) : bytes);
        setModified(path(QString::fromLatin1(fixture.name)));
    }
}

std::unique_ptr<MenuAnswer> TestHiddenBrowsing::askMenu(const QString& pick)
{
    auto answer = std::make_unique<MenuAnswer>(pick);
    QListView* list = form_->browser()->fileList();
    const QPoint at = list->visualRect(list->currentIndex()).center();
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list->viewport(), &click);
    (void)QTest::qWaitFor([&] { return answer->opened; }, 2000);
    return answer;
}

QString TestHiddenBrowsing::whatIsShown(const Fixture& fixture)
{
    const QSize expected = fixture.size / 2;
    const QString name = QString::fromLatin1(fixture.name);
    if (isBitmap(fixture)) {
        if (!bitmapSettles(*form_))
            return name + QStringLiteral(": bitmap still decoding");
        if (form_->preview()->currentWidget() != form_->preview()->bitmapPage())
            return name + QStringLiteral(": not on the bitmap page");
        const QImage picture = form_->preview()->bitmapView()->picture();
        if (picture.size() != fixture.size)
            return name + QStringLiteral(": bitmap of %1 x %2").arg(picture.width()).arg(picture.height());
        const QColor centre = picture.pixel(picture.width() / 2, picture.height() / 2);
        if (!near(centre, fixture.colour))
            return name + QStringLiteral(": bitmap is ") + describe(centre);
        if (form_->preview()->bitmapView()->size() != expected)
            return name
                + QStringLiteral(": bitmap placed at %1 x %2")
                      .arg(form_->preview()->bitmapView()->width())
                      .arg(form_->preview()->bitmapView()->height());
        return {};
    }
    if (form_->preview()->currentWidget() != form_->preview()->browserPage())
        return name + QStringLiteral(": not on the browser page");
    const PicturePage& page = *form_->preview()->browserView()->picturePage();
    if (!QTest::qWaitFor([&] { return page.shows() != PicturePage::Shows::Blank; }, kLoadTimeoutMs))
        return name + QStringLiteral(": page stays blank");
    if (page.shows() != PicturePage::Shows::Picture)
        return name + QStringLiteral(": page shows the broken mark");
    const QRect place = page.pageLayout().picture;
    if (place.size() != expected)
        return name + QStringLiteral(": page picture of %1 x %2").arg(place.width()).arg(place.height());
    const QImage shown = page.viewport()->grab().toImage();
    const QColor centre = shown.pixel(place.center() * shown.devicePixelRatio());
    if (!near(centre, fixture.colour))
        return name + QStringLiteral(": page picture is ") + describe(centre);
    return {};
}

void TestHiddenBrowsing::menuEntryTurnsTheModeOnAndShowsIt()
{
    writeFolder();
    form_ = makeForm(folder_->path());
    form_->browser()->fileList()->setMask(QStringLiteral("*.*"));
    QVERIFY(clickItem(*form_->browser()->fileList(), QStringLiteral("c_hidden.png")));
    const QString caption = form_->windowTitle();

    // After the peek, checkable, off, with its key shown.
    std::unique_ptr<MenuAnswer> seen = askMenu(kModeEntry);
    QVERIFY(seen->opened);
    const qsizetype peekAt = seen->entries.indexOf(kPeekEntry);
    QVERIFY(peekAt >= 0);
    QCOMPARE(seen->entries.value(peekAt + 1), kModeEntry);
    QVERIFY(seen->mode);
    QVERIFY(seen->mode->isCheckable());
    QVERIFY(!seen->modeCheckedAsShown);
    QVERIFY(!seen->mode->shortcut().isEmpty());

    // Picked: on, and it says so around the preview and in the title.
    QVERIFY(seen->mode->isChecked());
    const Fixture& png = kFolder[2];
    form_->settings()->horizontalZoom()->setValue(50);
    QVERIFY(clickItem(*form_->browser()->fileList(), QStringLiteral("c_hidden.png")));
    const QString shown = whatIsShown(png);
    QVERIFY2(shown.isEmpty(), qPrintable(shown));
    QVERIFY(form_->windowTitle().contains(kModeEntry));
    const QWidget* preview = form_->preview();
    const QImage window = form_->grab().toImage();
    const qreal ratio = window.devicePixelRatio();
    // The preview's edge, outside both pages.
    const QPoint edge = preview->mapTo(form_.get(), QPoint(preview->width() / 2, 1));
    QVERIFY(!form_->preview()->browserPage()->geometry().contains(preview->mapFrom(form_.get(), edge)));
    const QColor marked = window.pixel(edge * ratio);
    QVERIFY2(marked.red() > 200 && marked.blue() < 60 && marked.green() > 60 && marked.green() < 200,
             qPrintable(describe(marked)));

    // Picked again: off, and nothing of it shows.
    seen = askMenu(kModeEntry);
    QVERIFY(seen->modeCheckedAsShown);
    QVERIFY(!seen->mode->isChecked());
    QCOMPARE(form_->windowTitle(), caption);
    const QImage after = form_->grab().toImage();
    QVERIFY2(after.pixel(edge * ratio) != marked.rgb(), qPrintable(describe(after.pixel(edge * ratio))));
}

void TestHiddenBrowsing::modeShowsEveryHiddenPictureAndKeepsItsFile()
{
    writeFolder();
    QMap<QString, QByteArray> bytesBefore;
    for (const Fixture& fixture : kFolder)
        bytesBefore[QString::fromLatin1(fixture.name)] = readFile(path(QString::fromLatin1(fixture.name)));
    form_ = makeForm(folder_->path());
    form_->browser()->fileList()->setMask(QStringLiteral("*.*"));
    QCOMPARE(form_->browser()->fileList()->count(), int(std::size(kFolder)));
    form_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    // At the zoom as it stands.
    form_->settings()->horizontalZoom()->setValue(50);
    QCOMPARE(form_->settings()->verticalZoom()->value(), 50);

    pressModeKey();
    first();
    QStringList faults;
    for (std::size_t i = 0; i < std::size(kFolder); ++i) {
        if (i > 0)
            next();
        QCOMPARE(form_->browser()->fileList()->currentItem(), int(i));
        const QString fault = whatIsShown(kFolder[i]);
        if (!fault.isEmpty())
            faults << fault;
    }
    // And back up, for the pictures shown before.
    for (std::size_t i = std::size(kFolder) - 1; i-- > 0;) {
        QTest::keyClick(form_->browser()->fileList(), Qt::Key_Up);
        const QString fault = whatIsShown(kFolder[i]);
        if (!fault.isEmpty())
            faults << QStringLiteral("back: ") + fault;
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));

    for (const Fixture& fixture : kFolder) {
        const QString name = QString::fromLatin1(fixture.name);
        QVERIFY2(readFile(path(name)) == bytesBefore[name], qPrintable(name));
        const struct timespec modified = modifiedAt(path(name));
        QVERIFY2(modified.tv_sec == kOldTime.tv_sec && modified.tv_nsec == kOldTime.tv_nsec, qPrintable(name));
    }
}

void TestHiddenBrowsing::modeWritesNothingAnywhere()
{
    writeFolder();
    const QStringList before = everythingBelow(g_private.root);
    QVERIFY(before.size() > int(std::size(kFolder)));

    form_ = makeForm(folder_->path());
    form_->browser()->fileList()->setMask(QStringLiteral("*.*"));
    form_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    form_->settings()->horizontalZoom()->setValue(50);
    pressModeKey();
    first();
    QStringList faults;
    for (std::size_t i = 0; i < std::size(kFolder); ++i) {
        if (i > 0)
            next();
        const QString fault = whatIsShown(kFolder[i]);
        if (!fault.isEmpty())
            faults << fault;
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    // A hidden picture once more as the zoom changes: page width.
    QTest::keyClick(form_->browser()->fileList(), Qt::Key_Up);
    QTest::keyClick(form_->browser()->fileList(), Qt::Key_Up);
    QCOMPARE(form_->browser()->fileList()->currentItem(), 5);
    form_->settings()->pageWidth()->click();
    const PicturePage& page = *form_->preview()->browserView()->picturePage();
    QTRY_COMPARE_WITH_TIMEOUT(page.shows(), PicturePage::Shows::Picture, kLoadTimeoutMs);
    QVERIFY(page.pageLayout().picture.width() > kFolder[5].size.width());
    form_.reset();

    const QStringList after = everythingBelow(g_private.root);
    QStringList changed;
    for (const QString& entry : after)
        if (!before.contains(entry))
            changed << QStringLiteral("new or changed: ") + entry;
    for (const QString& entry : before)
        if (!after.contains(entry))
            changed << QStringLiteral("gone or changed: ") + entry;
    QVERIFY2(changed.isEmpty(), qPrintable(changed.join(u'\n')));
}

void TestHiddenBrowsing::modeOffBringsBackTheBrokenMark()
{
    writeFolder();
    form_ = makeForm(folder_->path());
    form_->browser()->fileList()->setMask(QStringLiteral("*.*"));
    form_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    form_->settings()->horizontalZoom()->setValue(50);
    const PicturePage& page = *form_->preview()->browserView()->picturePage();
    const Fixture& bitmap = kFolder[0];
    const Fixture& png = kFolder[2];

    pressModeKey();
    QVERIFY(clickItem(*form_->browser()->fileList(), QStringLiteral("c_hidden.png")));
    QString shown = whatIsShown(png);
    QVERIFY2(shown.isEmpty(), qPrintable(shown));
    first();
    shown = whatIsShown(bitmap);
    QVERIFY2(shown.isEmpty(), qPrintable(shown));

    // Off: the picture shown goes back to its mark with the key itself.
    pressModeKey();
    QVERIFY(!form_->windowTitle().contains(kModeEntry));
    QVERIFY(bitmapSettles(*form_));
    QCOMPARE(form_->preview()->bitmapView()->picture().size(), QSize(32, 32));
    // And the next key shows the files as they are.
    next();
    next();
    QCOMPARE(form_->browser()->fileList()->currentItem(), 2);
    QTRY_COMPARE_WITH_TIMEOUT(page.shows(), PicturePage::Shows::Broken, kLoadTimeoutMs);
    first();
    QVERIFY(bitmapSettles(*form_));
    QCOMPARE(form_->preview()->bitmapView()->picture().size(), QSize(32, 32)); // the question mark

    // On again, and off again on a page's picture: its mark without a move.
    pressModeKey();
    shown = whatIsShown(bitmap);
    QVERIFY2(shown.isEmpty(), qPrintable(shown));
    QVERIFY(clickItem(*form_->browser()->fileList(), QStringLiteral("c_hidden.png")));
    shown = whatIsShown(png);
    QVERIFY2(shown.isEmpty(), qPrintable(shown));
    pressModeKey();
    QTRY_COMPARE_WITH_TIMEOUT(page.shows(), PicturePage::Shows::Broken, kLoadTimeoutMs);
    QCOMPARE(form_->browser()->fileList()->currentItem(), 2);

    // On again, then a new window: it starts with the mode off.
    pressModeKey();
    QVERIFY(form_->windowTitle().contains(kModeEntry));
    form_.reset();
    form_ = makeForm(folder_->path());
    form_->browser()->fileList()->setMask(QStringLiteral("*.*"));
    form_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    QCOMPARE(form_->windowTitle(), MainWindow::kCaption);
    QVERIFY(clickItem(*form_->browser()->fileList(), QStringLiteral("c_hidden.png")));
    QTRY_COMPARE_WITH_TIMEOUT(form_->preview()->browserView()->picturePage()->shows(), PicturePage::Shows::Broken,
                              kLoadTimeoutMs);
    QVERIFY(clickItem(*form_->browser()->fileList(), QStringLiteral("a_hidden.bmp")));
    QVERIFY(bitmapSettles(*form_));
    QCOMPARE(form_->preview()->bitmapView()->picture().size(), QSize(32, 32));
    std::unique_ptr<MenuAnswer> seen = askMenu({});
    QVERIFY(seen->opened);
    QVERIFY(seen->entries.contains(kModeEntry));
    QVERIFY(!seen->modeCheckedAsShown);
}

// On a share where every read takes half a second, hidden pictures are read
// off the window's thread: keys in the list are answered at once, the page
// stands blank meanwhile, and only the picture landed on shows.
void TestHiddenBrowsing::slowShareHoldsOnlyThePreview()
{
    const QString underneath = path(QStringLiteral("underneath")), share = path(QStringLiteral("share"));
    QVERIFY(QDir().mkpath(underneath) && QDir().mkpath(share));
    const Fixture& png = kFolder[2];
    const Fixture& jpeg = kFolder[3];
    QVERIFY(png.hidden && jpeg.hidden && !isBitmap(png) && !isBitmap(jpeg));
    for (const Fixture* fixture : {&png, &jpeg})
        writeFile(underneath + u'/' + QString::fromLatin1(fixture->name), swappedHeader(pictureBytes(*fixture)));
    const FrozenClockMount mount(underneath, share);
    if (!mount.whyNot().isEmpty())
        QSKIP(qPrintable(mount.whyNot()));
    form_ = makeForm(share);
    form_->browser()->fileList()->setMask(QStringLiteral("*.*"));
    QCOMPARE(form_->browser()->fileList()->count(), 2);
    form_->settings()->horizontalZoom()->setValue(50);
    pressModeKey();
    first();
    // Every mark read while the share still answers.
    QTRY_VERIFY(form_->browser()->fileList()->currentIsMarkedHidden());
    next();
    QTRY_VERIFY(form_->browser()->fileList()->currentIsMarkedHidden());
    first();
    QTRY_COMPARE_WITH_TIMEOUT(whatIsShown(png), QString(), kLoadTimeoutMs);

    writeFile(underneath + QStringLiteral("/.slow"), {});
    QSignalSpy shown(form_->preview()->browserView(), &BrowserView::pictureShown);
    QElapsedTimer clock;
    clock.start();
    next();
    first();
    next();
    QVERIFY2(clock.elapsed() < 300, qPrintable(QStringLiteral("three keys took %1 ms").arg(clock.elapsed())));
    QCOMPARE(form_->preview()->browserView()->picturePage()->shows(), PicturePage::Shows::Blank);
    QVERIFY(shown.wait(kLoadTimeoutMs));
    QCOMPARE(whatIsShown(jpeg), QString());
    QTest::qWait(1500); // what was asked before has had its time to arrive
    QCOMPARE(shown.count(), 1);
    QCOMPARE(whatIsShown(jpeg), QString());
    form_.reset(); // nothing left reading the share as it goes
}

int main(int argc, char** argv)
{
    // Private folders for everything the program might write, made before
    // the application reads its environment.
    QByteArray root = QDir::tempPath().toLocal8Bit() + "/vexilo-hidden-browsing-XXXXXX";
    if (!::mkdtemp(root.data()))
        return 2;
    g_private.root = QString::fromLocal8Bit(root);
    const QDir base(g_private.root);
    const auto make = [&](const char* variable, const QString& name) {
        base.mkpath(name);
        ::chmod(QFile::encodeName(base.filePath(name)).constData(), 0700);
        qputenv(variable, QFile::encodeName(base.filePath(name)));
    };
    make("HOME", QStringLiteral("home"));
    make("XDG_CONFIG_HOME", QStringLiteral("home/.config"));
    make("XDG_CACHE_HOME", QStringLiteral("home/.cache"));
    make("XDG_DATA_HOME", QStringLiteral("home/.local/share"));
    make("XDG_STATE_HOME", QStringLiteral("home/.local/state"));
    make("XDG_RUNTIME_DIR", QStringLiteral("run"));
    make("TMPDIR", QStringLiteral("tmp"));

    int status = 0;
    {
        Application app(argc, argv);
        TestHiddenBrowsing test;
        status = QTest::qExec(&test, argc, argv);
    }
    QDir(g_private.root).removeRecursively();
    return status;
}

#include "test_hidden_browsing.moc"
