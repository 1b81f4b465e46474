// The program's own pages run script (a picture in a format only the engine
// decodes is shown by it, in a page the program builds). Should such a page
// ever open dialogs, even without end, they answer at once without showing:
// the window is never held, and the next picture still shows.
#include "core/preview/page_builder.h"
#include "picture/preview_session.h"
#include "ui/app/application.h"
#include "ui/preview/browser_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <memory>

using namespace vexilo;

namespace {

constexpr int kStartTimeoutMs = 30000;
constexpr int kNextPictureMs = 2000;

// Closes every box that opens, and counts them: a box left open would hold
// the test in its own event loop for ever.
class BoxCloser : public QObject {
public:
    BoxCloser()
    {
        timer_.setInterval(20);
        connect(&timer_, &QTimer::timeout, this, [this] {
            if (QWidget* box = QApplication::activeModalWidget()) {
                ++boxes;
                box->close();
            }
        });
        timer_.start();
    }
    int boxes = 0;

private:
    QTimer timer_;
};

} // namespace

class TestPageDialogs : public QObject {
    Q_OBJECT

private slots:
    // A browser of its own for each row: a row's page may still be asking
    // when the row ends.
    void init();
    void cleanup()
    {
        session_.reset();
        browser_.reset();
    }

    void dialogsInALoopHoldNothingUp_data();
    void dialogsInALoopHoldNothingUp();

private:
    void showPicture(QColor colour);
    // Whether a good part of the browser shows this colour within the time.
    [[nodiscard]] bool colourShows(QColor colour, int withinMs) const;

    QTemporaryDir folder_;
    std::unique_ptr<BrowserView> browser_;
    std::unique_ptr<PreviewSession> session_; // decides what the browser shows
};

void TestPageDialogs::init()
{
    browser_ = std::make_unique<BrowserView>();
    session_ = std::make_unique<PreviewSession>([this] {
        return PreviewViews{browser_->size(), browser_->size(), browser_->devicePixelRatioF()};
    });
    connect(session_.get(), &PreviewSession::changed, browser_.get(), &BrowserView::draw);
    browser_->resize(400, 300);
    browser_->show();
    QVERIFY(QTest::qWaitForWindowExposed(browser_.get()));
    // The engine starts before the row's clock runs.
    QSignalSpy started(browser_.get(), &BrowserView::loadFinished);
    browser_->showOwnPage(QStringLiteral("<p></p>"), QUrl::fromLocalFile(folder_.path() + u'/'));
    QVERIFY2(browser_->hasEngine(), qPrintable(browser_->failure()));
    QVERIFY(started.wait(kStartTimeoutMs));
    // And has shown a picture once, which costs more the first time.
    showPicture(Qt::black);
    QVERIFY(colourShows(Qt::black, kStartTimeoutMs));
}

// As the window shows a picture: its page, with the folder as its base.
void TestPageDialogs::showPicture(QColor colour)
{
    QImage image(300, 200, QImage::Format_RGB32);
    image.fill(colour);
    const QString file = folder_.filePath(QStringLiteral("%1.png").arg(colour.name().mid(1)));
    QVERIFY(image.save(file, "PNG"));
    const QByteArray nativePath = QFile::encodeName(file);
    QVERIFY(session_->show(nativePath, [this] {
        PreviewContext context;
        context.folder = QFile::encodeName(folder_.path());
        return context;
    }));
}

bool TestPageDialogs::colourShows(QColor colour, int withinMs) const
{
    const auto near = [&](QColor c) {
        return qAbs(c.red() - colour.red()) < 40 && qAbs(c.green() - colour.green()) < 40
            && qAbs(c.blue() - colour.blue()) < 40;
    };
    return QTest::qWaitFor(
        [&] {
            const QImage shown = browser_->grab().toImage();
            int matching = 0;
            for (int y = 0; y < shown.height(); y += 4)
                for (int x = 0; x < shown.width(); x += 4)
                    matching += near(shown.pixelColor(x, y)) ? 1 : 0;
            return matching > 1000;
        },
        withinMs);
}

void TestPageDialogs::dialogsInALoopHoldNothingUp_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QColor>("next");
    QTest::newRow("no dialog") << QStringLiteral("document.body.style.background='#eee';") << QColor(Qt::yellow);
    QTest::newRow("one of each") << QStringLiteral("alert('a');confirm('b?');prompt('c','d');") << QColor(Qt::red);
    QTest::newRow("ten of each") << QStringLiteral("for(var i=0;i<10;i++){alert(i);confirm(i+'?');prompt(i,'x');}")
                                 << QColor(Qt::green);
    // The page never gives its renderer back; the picture is drawn without it.
    QTest::newRow("without end") << QStringLiteral("for(;;){alert('a');confirm('b?');prompt('c','d');}")
                                 << QColor(Qt::blue);
    QTest::newRow("without end, on a timer")
        << QStringLiteral("var n=0;setInterval(function(){window[['alert','confirm','prompt'][n++%3]]('again');},0);")
        << QColor(Qt::magenta);
}

// The page asks after it has loaded, as a page's own script would; the next
// page, a picture, is on screen within 2 s of being given.
void TestPageDialogs::dialogsInALoopHoldNothingUp()
{
    QFETCH(QString, script);
    QFETCH(QColor, next);
    BoxCloser closer;
    QSignalSpy loaded(browser_.get(), &BrowserView::loadFinished);
    browser_->showOwnPage(
        QStringLiteral("<body><p>asking</p><script>window.onload=function(){setTimeout(function(){%1},0);};</script></body>")
            .arg(script),
        QUrl::fromLocalFile(folder_.path() + u'/')); // as the window's pages have
    QVERIFY(loaded.wait(kStartTimeoutMs));
    QTest::qWait(300); // the page is asking by now

    QElapsedTimer clock;
    clock.start();
    showPicture(next);
    const int left = std::max(0, kNextPictureMs - static_cast<int>(clock.elapsed()));
    QVERIFY2(colourShows(next, left), qPrintable(QStringLiteral("the next picture did not show within %1 ms (took %2 ms)")
                                                     .arg(kNextPictureMs)
                                                     .arg(clock.elapsed())));
    QCOMPARE(closer.boxes, 0);
}

int main(int argc, char** argv)
{
    Application app(argc, argv);
    TestPageDialogs test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_page_dialogs.moc"
