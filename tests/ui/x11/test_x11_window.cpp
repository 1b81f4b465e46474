// The window on a real X server, seen from outside: its titles as xprop reads
// them, and its title bar driven with real pointer events (xdotool) under a
// window manager. Started by run_under_x.sh.
#include "ui/app/application.h"
#include "ui/app/handler_guard.h"
#include "ui/window/main_window.h"
#include "ui/listing/file_list_box.h"
#include "support/ui_support.h"

#include <QElapsedTimer>
#include <QFrame>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <stdexcept>

using namespace vexilo;
using namespace vexilo::test;

namespace {

// Runs a tool to its end while this program goes on handling its own events,
// which the tool may be waiting for.
QString run(const QString& program, const QStringList& arguments, bool mayFail = false)
{
    // waitForFinished(10) returns false while the tool still runs, and also when it never started
    // or has already ended, so the state is checked as well or the loop would spin until the time
    // limit. The limit is 20 seconds.
    QProcess process;
    process.start(program, arguments);
    QElapsedTimer clock;
    clock.start();
    while (!process.waitForFinished(10)) {
        QCoreApplication::processEvents();
        if (clock.elapsed() > 20000 || process.state() == QProcess::NotRunning)
            break;
    }
    // A failure is logged, not thrown: the caller still gets what the tool printed, and its own
    // check has to notice. mayFail silences the log alone.
    if (!mayFail && (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0))
        qWarning("%s %s failed: %s", qPrintable(program), qPrintable(arguments.join(u' ')),
                 process.readAllStandardError().constData());
    return QString::fromUtf8(process.readAllStandardOutput());
}

QString windowId(WId id)
{
    // Hexadecimal with the prefix, as the X tools accept it: 26 becomes 0x1a.
    return QStringLiteral("0x%1").arg(id, 0, 16);
}

// A text property of a window as xprop prints it: NAME(TYPE) = "text".
QString textProperty(WId window, const QString& property)
{
    const QString output = run(QStringLiteral("xprop"), {QStringLiteral("-id"), windowId(window), property});
    // The group is greedy and runs to the last quote of the output, so escaped quotes inside the
    // title stay part of the match.
    static const QRegularExpression quoted(QStringLiteral("^[^=]*= \"(.*)\"\\s*$"));
    const QRegularExpressionMatch match = quoted.match(output.trimmed());
    // The marker carries the raw output into the comparison, so a failed test shows what xprop
    // said instead of an empty string.
    if (!match.hasMatch())
        return QStringLiteral("<unreadable: %1>").arg(output.trimmed());
    QString text = match.captured(1);
    // Undoes the escaping of the printed form: a\"b comes back as a"b.
    text.replace(QStringLiteral("\\\""), QStringLiteral("\"")).replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
    return text;
}

// The whole output, unparsed, for properties that are not quoted text, such as window states;
// callers search it for a word.
QString rawProperty(WId window, const QString& property)
{
    return run(QStringLiteral("xprop"), {QStringLiteral("-id"), windowId(window), property});
}

struct XWindow {
    QRect geometry;
    bool viewable = false;
};

// Where the server has the window, in root coordinates; not viewable when it
// is gone.
XWindow xWindow(WId window)
{
    // xwininfo exits with an error for a window that no longer exists, which is an expected answer
    // here and not worth a warning.
    const QString info = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), windowId(window)}, true);
    const auto field = [&](const char* name) {
        // The sign is optional because a window may lie partly beyond the left or top edge. A
        // field that is not found captures nothing and reads as 0, so a vanished window has an
        // empty geometry.
        const QRegularExpression pattern(QStringLiteral("%1:\\s*(-?\\d+)").arg(QLatin1String(name)));
        return pattern.match(info).captured(1).toInt();
    };
    XWindow x;
    x.geometry = QRect(field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height"));
    x.viewable = info.contains(QStringLiteral("IsViewable"));
    return x;
}

void xdotool(const QStringList& arguments)
{
    run(QStringLiteral("xdotool"), arguments);
}

void movePointer(QPoint to)
{
    // With --sync the tool returns after the pointer has moved, so a press that follows does not
    // land at the old place.
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(to.x()), QString::number(to.y())});
}

// Lets the window, the manager and the server catch up with each other.
void settle()
{
    // qWait handles events while it waits; a plain sleep would stop this window from answering the
    // manager.
    QTest::qWait(250);
}

// A real click at a point of the screen.
void clickAt(QPoint at)
{
    movePointer(at);
    // The pause lets the control under the pointer see it arrive before the button goes down.
    settle();
    xdotool({QStringLiteral("click"), QStringLiteral("1")});
    settle();
}

// The centre of a control, on the screen as the server has the window now.
QPoint onScreen(const MainWindow& form, const QWidget* control)
{
    // The origin is asked of the server, not of Qt, whose idea of the position may lag behind the
    // manager's. Adding Qt's logical offset to server pixels holds at a device pixel ratio of 1.
    return xWindow(form.winId()).geometry.topLeft() + control->mapTo(&form, control->rect().center());
}

// Calls `look` on each message box as it opens, then closes the box.
class BoxWatcher : public QObject {
public:
    explicit BoxWatcher(std::function<void(QMessageBox*)> look) : look_(std::move(look))
    {
        timer_.setInterval(20);
        // The timer fires inside the box's own event loop, while the code that opened the box is
        // still waiting. A box is taken up once it is exposed, so its X window exists when the
        // tools ask about it.
        connect(&timer_, &QTimer::timeout, this, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || !box->windowHandle() || !box->windowHandle()->isExposed())
                return;
            // The look may call run(), which handles events; a running timer would then enter this
            // function again for the same box.
            timer_.stop();
            look_(box);
            // Ends the box with the Cancel result, so a question is not answered with consent.
            box->done(QMessageBox::Cancel);
            timer_.start();
        });
        timer_.start();
    }

private:
    QTimer timer_;
    std::function<void(QMessageBox*)> look_;
};

} // namespace

// The picture folder is made once and shared, while each test gets a window of its own from
// init(). form_ is declared after dir_ and so is destroyed before it.
class TestX11Window : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void titlesAreExactlyAsDesigned();
    void dragOnTheTitleBar_data();
    void dragOnTheTitleBar();
    void minimiseIconifies();
    void maximiseThenRestoreGivesBackTheDesignedGeometry();
    void closeButtonEndsTheProgram();
    void closeButtonClosesTheWindow();

private:
    QTemporaryDir dir_;
    std::unique_ptr<MainWindow> form_;
};

void TestX11Window::initTestCase()
{
    // The tests pass winId() to X tools, and it is an X window number on the xcb platform alone.
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QVERIFY(dir_.isValid());
    writePicture(dir_.filePath(QStringLiteral("a.png")), 4, 4);
}

void TestX11Window::init()
{
    form_ = makeForm(dir_.path());
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    settle();
}

void TestX11Window::cleanup()
{
    form_.reset();
}

void TestX11Window::titlesAreExactlyAsDesigned()
{
    // The title is published twice, in the older WM_NAME and in the UTF-8 _NET_WM_NAME, and a
    // manager may read either, so both are compared.
    QCOMPARE(textProperty(form_->winId(), QStringLiteral("WM_NAME")), MainWindow::kCaption);
    QCOMPARE(textProperty(form_->winId(), QStringLiteral("_NET_WM_NAME")), MainWindow::kCaption);

    QStringList seen;
    // The watcher must be in place before a box opens, as nothing else here would close it. It
    // reads the titles while the box is still up.
    const BoxWatcher watcher([&](QMessageBox* box) {
        seen << textProperty(box->winId(), QStringLiteral("WM_NAME"))
             << textProperty(box->winId(), QStringLiteral("_NET_WM_NAME"));
    });
    // The delete question.
    selectRows(*form_, {0}, 0);
    // The box opens and is closed within this call, so seen is complete when it is compared.
    form_->settings()->deleteButton()->click();
    QCOMPARE(seen, QStringList({QStringLiteral("提示"), QStringLiteral("提示")}));
    // The error box.
    seen.clear();
    runHandler([] { throw std::runtime_error("failure"); });
    QCOMPARE(seen, QStringList({QStringLiteral("Vexilo"), QStringLiteral("Vexilo")}));
}

void TestX11Window::dragOnTheTitleBar_data()
{
    // Points are relative to the title bar and are mapped to the screen in the test.
    QTest::addColumn<QPoint>("grip"); // in the title bar
    QTest::addColumn<bool>("moves");
    QTest::newRow("free title bar") << QPoint(140, 17) << true;
    QTest::newRow("on the product name") << QPoint(40, 15) << true;
    QTest::newRow("on the studio name") << QPoint(300, 16) << true;
    QTest::newRow("beside the buttons") << QPoint(580, 14) << false;
}

void TestX11Window::dragOnTheTitleBar()
{
    QFETCH(QPoint, grip);
    QFETCH(bool, moves);
    const QRect before = xWindow(form_->winId()).geometry;
    // The grips are fixed points of the designed layout and mean what their rows say at this size.
    QCOMPARE(before.size(), QSize(695, 513));
    const QPoint start = before.topLeft() + form_->titleBar()->mapTo(form_.get(), grip);
    const QPoint shift(-150, 90);

    movePointer(start);
    settle();
    xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
    settle();
    // The drag goes in three steps with the button held, by (-50, 30), (-100, 60) and (-150, 90)
    // from the start, so there is motion to follow and not one jump.
    for (int step = 1; step <= 3; ++step) {
        movePointer(start + shift * step / 3);
        settle();
    }
    xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
    settle();

    const QPoint expected = moves ? before.topLeft() + shift : before.topLeft();
    // First the server's view, then Qt's: Qt learns of a move through events, so both are retried
    // until they agree.
    QTRY_COMPARE(xWindow(form_->winId()).geometry, QRect(expected, before.size()));
    QTRY_COMPARE(form_->geometry(), QRect(expected, before.size()));
}

void TestX11Window::minimiseIconifies()
{
    clickAt(onScreen(*form_, form_->titleBar()->minimiseButton()));
    QTRY_VERIFY(form_->isMinimized());
    // The window manager writes WM_STATE in its own time, hence the retry.
    QTRY_VERIFY(rawProperty(form_->winId(), QStringLiteral("WM_STATE")).contains(QStringLiteral("Iconic")));
    QVERIFY(rawProperty(form_->winId(), QStringLiteral("_NET_WM_STATE")).contains(QStringLiteral("_NET_WM_STATE_HIDDEN")));
    QTRY_VERIFY(!xWindow(form_->winId()).viewable);
}

void TestX11Window::maximiseThenRestoreGivesBackTheDesignedGeometry()
{
    // Kept to compare with after restoring, since the manager chose the position.
    const QRect normal = xWindow(form_->winId()).geometry;
    QCOMPARE(normal.size(), QSize(695, 513));

    clickAt(onScreen(*form_, form_->titleBar()->maximiseButton()));
    QTRY_VERIFY(form_->isMaximized());
    // Needs a screen of 1280 by 1024 with no panel taking space from the maximised window.
    QTRY_COMPARE(xWindow(form_->winId()).geometry, QRect(0, 0, 1280, 1024));
    const QString state = rawProperty(form_->winId(), QStringLiteral("_NET_WM_STATE"));
    QVERIFY2(state.contains(QStringLiteral("_NET_WM_STATE_MAXIMIZED_VERT"))
                 && state.contains(QStringLiteral("_NET_WM_STATE_MAXIMIZED_HORZ")),
             qPrintable(state));
    // The button moved with the right edge.
    QTRY_COMPARE(form_->width(), 1280);
    settle();

    // The same button restores the window. Its place is worked out afresh, because the window's
    // origin and the button's offset have both changed.
    clickAt(onScreen(*form_, form_->titleBar()->maximiseButton()));
    QTRY_VERIFY(!form_->isMaximized());
    QTRY_COMPARE(xWindow(form_->winId()).geometry, normal);
    QTRY_COMPARE(form_->geometry(), normal);
    QVERIFY(!rawProperty(form_->winId(), QStringLiteral("_NET_WM_STATE")).contains(QStringLiteral("MAXIMIZED")));
}

// The program itself, started as a user would: its close button ends it.
void TestX11Window::closeButtonEndsTheProgram()
{
    const QString program = qEnvironmentVariable("VEXILO_PROGRAM");
    QVERIFY2(!program.isEmpty(), "VEXILO_PROGRAM names the program to start");
    form_.reset(); // this test's own window would sit where the program's opens
    settle();
    QProcess vexilo;
    vexilo.setWorkingDirectory(dir_.path());
    vexilo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    vexilo.start(program, {});
    QVERIFY(vexilo.waitForStarted());
    // A failed check returns from the function at once; the guard then keeps the started program
    // from outliving the test.
    const auto stop = qScopeGuard([&] {
        if (vexilo.state() != QProcess::NotRunning) {
            vexilo.kill();
            vexilo.waitForFinished();
        }
    });
    // With --sync the search waits until a matching window is visible. If none comes, run() gives
    // up after its limit, the output holds no number and the check on ok fails.
    const QString found = run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--sync"),
                                                          QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                                          QStringLiteral("^Vexilo - ")});
    bool ok = false;
    // The tool prints one decimal number a line; the first match is taken.
    const WId window = found.section(u'\n', 0, 0).trimmed().toULongLong(&ok);
    QVERIFY2(ok, qPrintable(found));
    QTRY_COMPARE(xWindow(window).geometry.size(), QSize(695, 513));
    settle();
    // SpeedButton9's place in the designed window.
    const QPoint close = QPoint(563, 2) + QPoint(95, 0) + QPoint(12, 12);
    // The three offsets add up to (670, 14), near the right end of the 695-pixel-wide window.
    clickAt(xWindow(window).geometry.topLeft() + close);
    QTRY_COMPARE_WITH_TIMEOUT(vexilo.state(), QProcess::NotRunning, 20000);
    // Both are needed: a crash also stops the process, and an orderly end may still report an
    // error code.
    QCOMPARE(vexilo.exitStatus(), QProcess::NormalExit);
    QCOMPARE(vexilo.exitCode(), 0);
}

void TestX11Window::closeButtonClosesTheWindow()
{
    QList<QString> boxes;
    const BoxWatcher watcher([&](QMessageBox* box) { boxes << box->text(); });
    // Read before the click, because winId() on a closed window might create a new native window
    // instead of naming the old one.
    const WId window = form_->winId();

    clickAt(onScreen(*form_, form_->titleBar()->closeButton()));
    QTRY_VERIFY(!form_->isVisible());
    QTRY_VERIFY(!xWindow(window).viewable);
    // Closing must not ask anything; the watcher would have closed such a box and noted its text.
    QVERIFY(boxes.isEmpty());
}

int main(int argc, char** argv)
{
    Application app(argc, argv);
    TestX11Window test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_x11_window.moc"
