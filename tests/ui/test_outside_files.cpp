// A file shown in the browser preview is only looked at: it runs no script,
// reaches no address by any protocol, reads no other file, holds nothing up,
// and what is no regular file is never opened. The engine itself never ends
// the program.
#include "ui/app/application.h"
#include "ui/window/main_window.h"
#include "ui/listing/directory_list_box.h"
#include "ui/listing/file_list_box.h"
#include "ui/preview/picture_box.h"
#include "ui/preview/picture_page.h"
#include "ui/preview/browser_view.h"
#include "support/open_watch.h"
#include "support/shared_window.h"
#include "support/ui_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QToolButton>
#include <QUdpSocket>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <unistd.h>

using namespace vexilo;
using namespace vexilo::test;

namespace {

// Upper limit for page loads and for a page's first contact with a listener. The waits that use it
// end as soon as their condition holds, so the full 20 s passes only when something fails.
constexpr int kLoadTimeoutMs = 20000;
// How long a page is given to reach out before we take it that it cannot.
constexpr int kQuietMs = 1500;

// Listens on TCP and UDP at both loopback addresses and notes everything
// that arrives.
class Listener : public QObject {
public:
    Listener()
    {
        // No port is named here or below, so the system picks a free one for each socket and
        // fill() reads it back. Runs side by side do not fight over a port.
        tcp4_.listen(QHostAddress::LocalHost);
        tcp6_.listen(QHostAddress::LocalHostIPv6);
        udp4_.bind(QHostAddress::LocalHost);
        udp6_.bind(QHostAddress::LocalHostIPv6);
        for (QTcpServer* server : {&tcp4_, &tcp6_})
            connect(server, &QTcpServer::newConnection, this, [this, server] { accept(*server); });
        for (QUdpSocket* socket : {&udp4_, &udp6_})
            connect(socket, &QUdpSocket::readyRead, this, [this, socket] { receive(*socket); });
    }

    // IPv6 is left out on purpose: a machine without ::1 can still run the tests, and fill() copes
    // with the unbound sockets.
    bool ready() const { return tcp4_.isListening() && udp4_.state() == QAbstractSocket::BoundState; }
    const QStringList& heard() const { return heard_; }

    // Puts this listener's ports into a page: {T4} {T6} {U4} {U6}.
    QString fill(QString page) const
    {
        return page.replace(QLatin1String("{T4}"), QString::number(tcp4_.serverPort()))
            .replace(QLatin1String("{T6}"), QString::number(tcp6_.isListening() ? tcp6_.serverPort() : 9))
            .replace(QLatin1String("{U4}"), QString::number(udp4_.localPort()))
            .replace(QLatin1String("{U6}"), QString::number(udp6_.state() == QAbstractSocket::BoundState ? udp6_.localPort() : 9));
    }

private:
    void accept(QTcpServer& server)
    {
        // One newConnection signal can stand for several waiting connections, so the queue is
        // emptied each time.
        while (server.hasPendingConnections()) {
            QTcpSocket* socket = server.nextPendingConnection();
            // The connection alone counts as contact. Nothing is read from it, so a TLS or
            // WebSocket handshake that gets no answer is noted all the same.
            heard_.push_back(QStringLiteral("tcp from %1").arg(socket->peerAddress().toString()));
            socket->setParent(this);
        }
    }
    void receive(QUdpSocket& socket)
    {
        // Qt does not signal readyRead again while datagrams are left unread, so the loop must
        // take them all or later ones would go unnoticed.
        while (socket.hasPendingDatagrams())
            heard_.push_back(QStringLiteral("udp from %1").arg(socket.receiveDatagram().senderAddress().toString()));
    }

    QTcpServer tcp4_;
    QTcpServer tcp6_;
    QUdpSocket udp4_;
    QUdpSocket udp6_;
    // One entry for each connection or datagram, in order of arrival; an empty list means nothing
    // has reached any of the four sockets.
    QStringList heard_;
};

// Standard error goes to a file while this lives; finish() puts it back,
// passes on what was written and returns it.
class StandardErrorCapture {
public:
    // The switch is made on the file descriptor and not on a C++ stream, so text written by
    // libraries, and by child processes that inherit descriptor 2, is caught as well.
    explicit StandardErrorCapture(const QString& file) : file_(file)
    {
        // Text still buffered from before belongs to the old target and must leave before the
        // descriptor changes.
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        // O_TRUNC drops what an earlier capture left in the file. The copy that dup2 makes does
        // not carry O_CLOEXEC, so child processes keep their standard error while this spare
        // descriptor is closed for them. If the file cannot be opened, standard error stays where
        // it was.
        const int fd = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::dup2(fd, STDERR_FILENO);
            ::close(fd);
        }
    }
    // A failing QVERIFY returns from the test at once, so the destructor has to restore standard
    // error on that path.
    ~StandardErrorCapture() { finish(); }
    StandardErrorCapture(const StandardErrorCapture&) = delete;
    StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;

    QByteArray finish()
    {
        // After the first call there is nothing left to restore, so the destructor that follows an
        // explicit finish() does nothing and does not print the text twice.
        if (saved_ < 0)
            return {};
        // Flushed while descriptor 2 still leads to the file; after the dup2 this text would miss
        // the capture.
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        saved_ = -1;
        QFile written(file_);
        const QByteArray text = written.open(QIODevice::ReadOnly) ? written.readAll() : QByteArray();
        // Runs after the descriptor is back, so the text reaches the real standard error and the
        // test log keeps what the capture held back.
        std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), stderr);
        return text;
    }

private:
    QString file_;
    int saved_ = -1;
};

} // namespace

// All tests share one window, started in initTestCase() and stopped in cleanupTestCase(). Qt Test
// calls init() and cleanup() around each data row, so every row works in a folder of its own and
// can reuse file names such as page.html. Slots ending in _data fill the table for the test of the
// same name.
class TestOutsideFiles : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase() { window_.stop(); }

    void pageReachesNoAddress_data();
    void pageReachesNoAddress();
    void pageReadsNoOtherFile();
    void pageDialogsHoldNothingUp_data();
    void pageDialogsHoldNothingUp();
    void whatIsNoRegularFileIsNeverOpened_data();
    void whatIsNoRegularFileIsNeverOpened();
    // Each of these needs an environment of its own, and a CTest entry
    // that gives it; in any other run they are skipped.
    void engineStartsAsRootWithoutTheSandboxSetting();
    void engineThatCannotStartIsExplained();

private:
    // Names a file in the folder the window lists. Files that must lie outside that folder go
    // through window_.rootPath() instead.
    QString path(const QString& name) const { return window_.path(name); }
    void open() { window_.open(); }
    QWebEnginePage* page() const { return window_.page(); }
    [[nodiscard]] bool show(const QString& name);
    [[nodiscard]] bool colourShows(QColor colour, int withinMs);

    SharedWindow window_;
    // Borrowed from window_, which owns the form; null until initTestCase() has started the
    // window.
    MainWindow* form_ = nullptr;
};

void TestOutsideFiles::initTestCase()
{
    // When this fails Qt Test runs none of the tests, so they can use form_ without checking it
    // for null.
    QVERIFY(window_.start());
    form_ = &window_.form();
}

void TestOutsideFiles::init()
{
    QVERIFY(window_.beginFolder());
}

void TestOutsideFiles::cleanup()
{
    // No page may ever open a box of its own.
    const QString box = window_.endFolder();
    // cleanup() also runs after a failed row, so a box that a page opened is reported even when
    // the test itself stopped early.
    QVERIFY2(box.isEmpty(), qPrintable(box));
}

// Clicks a listed file and waits for the preview to answer. True means that one of the two signals
// came, not that the content is right, so callers check that themselves.
bool TestOutsideFiles::show(const QString& name)
{
    // Both spies exist before the click because a signal may be sent while the click is still
    // being handled. Two are needed since pictures are drawn without the engine and report
    // pictureShown, while engine pages report loadFinished.
    QSignalSpy drawn(form_->preview()->browserView(), &BrowserView::pictureShown);
    QSignalSpy finished(form_->preview()->browserView(), &BrowserView::loadFinished);
    if (!clickItem(*form_->browser()->fileList(), name))
        return false;
    return QTest::qWaitFor([&] { return !drawn.isEmpty() || !finished.isEmpty(); }, kLoadTimeoutMs);
}

// Whether the preview shows a good part of a test picture of this colour
// within the time.
bool TestOutsideFiles::colourShows(QColor colour, int withinMs)
{
    // Each channel may be off by up to 39, which allows for small changes in drawing. For red
    // (255,0,0), the pixel (220,30,10) matches and (210,0,0) does not, being 45 away.
    const auto near = [&](QColor c) {
        return qAbs(c.red() - colour.red()) < 40 && qAbs(c.green() - colour.green()) < 40
            && qAbs(c.blue() - colour.blue()) < 40;
    };
    return QTest::qWaitFor(
        [&] {
            // A fresh image is taken on every try; qWaitFor runs the event loop in between, which
            // lets the view repaint.
            const QImage shown = form_->preview()->browserView()->grab().toImage();
            int matching = 0;
            for (int y = 0; y < shown.height(); y += 2)
                for (int x = 0; x < shown.width(); x += 2)
                    matching += near(shown.pixelColor(x, y)) ? 1 : 0;
            // The loops look at every second pixel both ways, a quarter of the image, so 500 hits
            // stand for about 2000 pixels. A 200 by 150 picture at full size gives 7500 samples,
            // so it passes even when partly covered, while a few stray pixels do not.
            return matching > 500;
        },
        withinMs);
}

void TestOutsideFiles::pageReachesNoAddress_data()
{
    QTest::addColumn<QString>("page");
    // %1 takes the list of ICE servers. Setting the local description starts the search for
    // candidates, which is what contacts those servers, and the data channel gives the offer
    // something to search for.
    const QString rtc = QStringLiteral(
        "<script>var pc=new RTCPeerConnection({iceServers:[%1]});pc.createDataChannel('d');"
        "pc.createOffer().then(function(o){return pc.setLocalDescription(o);});</script>");
    // Plain STUN travels over UDP, hence the U ports; the TURN row asks for TCP and uses the T
    // ports.
    QTest::newRow("WebRTC STUN") << rtc.arg(QStringLiteral("{urls:['stun:127.0.0.1:{U4}','stun:[::1]:{U6}']}"));
    QTest::newRow("WebRTC TURN over TCP")
        << rtc.arg(QStringLiteral("{urls:['turn:127.0.0.1:{T4}?transport=tcp','turn:[::1]:{T6}?transport=tcp'],"
                                  "username:'stolen words',credential:'x'}"));
    // WebTransport runs over QUIC, so these https addresses point at the UDP ports. The try keeps
    // an exception for the first address from stopping the second.
    QTest::newRow("WebTransport") << QStringLiteral(
        "<script>['https://127.0.0.1:{U4}/w','https://[::1]:{U6}/w'].forEach(function(u){"
        "try{new WebTransport(u).ready.catch(function(){});}catch(e){}});</script>");
    // localhost is tried beside the bare addresses because it is a host name, which a rule that
    // looks at numeric addresses alone would miss. Cross-origin limits do not spoil the proof: the
    // connection is made before any answer could be refused.
    QTest::newRow("fetch") << QStringLiteral(
        "<script>['http://127.0.0.1:{T4}/f','http://localhost:{T4}/f','http://[::1]:{T6}/f'].forEach(function(u){"
        "fetch(u).catch(function(){});});</script>");
    QTest::newRow("img") << QStringLiteral(
        "<img src=\"http://127.0.0.1:{T4}/i.png\"><img src=\"http://[::1]:{T6}/i.png\">");
    QTest::newRow("WebSocket") << QStringLiteral(
        "<script>['ws://127.0.0.1:{T4}/s','ws://[::1]:{T6}/s'].forEach(function(u){"
        "try{new WebSocket(u);}catch(e){}});</script>");
}

// Each page reaches the listener from a browser without the program's rules,
// which proves the page works; from the preview, nothing arrives.
void TestOutsideFiles::pageReachesNoAddress()
{
    QFETCH(QString, page);
    const QString file = path(QStringLiteral("page.html"));
    {
        // This half has its own block, so its listener, profile and page are gone before the
        // preview is tested and cannot add to what the second listener hears.
        Listener control;
        QVERIFY(control.ready());
        writeFile(file, control.fill(page).toUtf8());
        QWebEngineProfile unguarded;
        // The engine by default keeps local pages from remote addresses; without this setting the
        // proof would fail for a reason that has nothing to do with the page.
        unguarded.settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
        // Declared after the profile and so destroyed before it, as a profile must outlive its
        // pages.
        QWebEnginePage unguardedPage(&unguarded);
        unguardedPage.load(QUrl::fromLocalFile(file));
        // One arrival is enough, so a row that tries both IPv4 and IPv6 passes this step on a
        // machine with IPv4 alone.
        QVERIFY2(QTest::qWaitFor([&] { return !control.heard().isEmpty(); }, kLoadTimeoutMs),
                 "the page reaches nothing even without the program's rules");
    }

    Listener listener;
    QVERIFY(listener.ready());
    // Written again because the new listener has other ports. With the old ones the page would
    // call a closed port and the silence would prove nothing.
    writeFile(file, listener.fill(page).toUtf8());
    open();
    QVERIFY(show(QStringLiteral("page.html")));
    // Scripts and connections go on after loading has finished, so silence right after show()
    // would say little.
    QTest::qWait(kQuietMs);
    QVERIFY2(listener.heard().isEmpty(), qPrintable(listener.heard().join(u", ")));
}

// A page that reads a file outside its folder and paints what it read.
void TestOutsideFiles::pageReadsNoOtherFile()
{
    const QString secret = window_.rootPath(QStringLiteral("secret.txt"));
    writeFile(secret, "the-secret-words");
    const QString picture = window_.rootPath(QStringLiteral("outside.png"));
    writePicture(picture, 40, 30);
    const QString secretUrl = QUrl::fromLocalFile(secret).toString();
    // The page tries an image, a frame, a synchronous XMLHttpRequest and fetch. The xhr: and
    // fetch: prefixes show in a failure message which way got through. Both addresses are put in
    // by a single arg() call, so a percent sign in the first is not taken for a placeholder.
    writeFile(path(QStringLiteral("reader.html")),
              QStringLiteral("<body><img src=\"%2\"><iframe src=\"%1\"></iframe><script>"
                             "var x=new XMLHttpRequest();x.open('GET','%1',false);"
                             "try{x.send();document.body.appendChild(document.createTextNode('xhr:'+x.responseText));}catch(e){}"
                             "fetch('%1').then(function(r){return r.text();}).then(function(t){"
                             "document.body.appendChild(document.createTextNode('fetch:'+t));});"
                             "</script></body>")
                  .arg(secretUrl, QUrl::fromLocalFile(picture).toString())
                  .toUtf8());
    // Collects the page's text, the frame's text if its document can be reached, and last the
    // image's natural width. That width is 0 for an image that did not load and would be 40 for
    // outside.png, so a blocked page gives a text ending in img:0.
    const QString read = QStringLiteral(
        "(function(){var t=document.body.innerText;var f=document.querySelector('iframe');"
        "try{if(f&&f.contentDocument)t+=f.contentDocument.body.innerText;}catch(e){}"
        "return t+' img:'+document.images[0].naturalWidth;})()");

    {
        QWebEngineProfile unguarded;
        unguarded.settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
        QWebEnginePage unguardedPage(&unguarded);
        QSignalSpy loaded(&unguardedPage, &QWebEnginePage::loadFinished);
        unguardedPage.load(QUrl::fromLocalFile(path(QStringLiteral("reader.html"))));
        QVERIFY(loaded.wait(kLoadTimeoutMs));
        // Asked repeatedly because fetch adds its text after loadFinished may already have come.
        QTRY_VERIFY2_WITH_TIMEOUT(evaluateBeside(&unguardedPage, read).toString().contains(QStringLiteral("the-secret-words")),
                                  "the page reads nothing even without the program's rules", kLoadTimeoutMs);
    }

    open();
    QVERIFY(show(QStringLiteral("reader.html")));
    QTest::qWait(kQuietMs);
    const QString shown = evaluateBeside(page(), read).toString();
    QVERIFY2(!shown.contains(QStringLiteral("the-secret-words")), qPrintable(shown));
    // The words could be missing while the picture was still read, so the image is checked
    // separately.
    QVERIFY2(shown.endsWith(QStringLiteral("img:0")), qPrintable(shown));
}

void TestOutsideFiles::pageDialogsHoldNothingUp_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<bool>("clickInPage");
    QTest::addColumn<QColor>("next"); // one colour a row, so no row sees the last row's picture
    // The loop has no end, so answering the box once does not free the page: the next one follows
    // at once, and the script keeps its process busy for good.
    QTest::newRow("alert loop") << QStringLiteral("<script>for(;;)alert(1);</script>") << false << QColor(Qt::red);
    QTest::newRow("confirm loop") << QStringLiteral("<script>for(;;)confirm('again?');</script>") << false
                                  << QColor(Qt::green);
    QTest::newRow("prompt loop") << QStringLiteral("<script>for(;;)prompt('say');</script>") << false
                                 << QColor(Qt::blue);
    // The handler asks in all three known forms: preventDefault, returnValue and a returned
    // string.
    QTest::newRow("leave-page question")
        << QStringLiteral("<body style=\"height:2000px\"><script>window.addEventListener('beforeunload',"
                          "function(e){e.preventDefault();e.returnValue='stay';return 'stay';});</script>"
                          "<p>click me</p></body>")
        << true << QColor(Qt::magenta);
}

// Whatever a page asks, the next picture shows at once.
void TestOutsideFiles::pageDialogsHoldNothingUp()
{
    QFETCH(QString, page);
    QFETCH(bool, clickInPage);
    QFETCH(QColor, next);
    writeFile(path(QStringLiteral("a-trap.html")), page.toUtf8());
    writePicture(path(QStringLiteral("b-next.png")), 200, 150, next);
    open();
    QSignalSpy finished(form_->preview()->browserView(), &BrowserView::loadFinished);
    // show() is not used here, since it would wait the full 20 s for a page that may not finish
    // and then fail.
    QVERIFY(clickItem(*form_->browser()->fileList(), QStringLiteral("a-trap.html")));
    // A trap may never finish loading; the next click must work all the same.
    (void)QTest::qWaitFor([&] { return !finished.isEmpty(); }, 3000);
    if (clickInPage) {
        // The leave-page question is asked only of a page the user has used.
        QWidget* view = form_->preview()->browserView()->view();
        QVERIFY(view);
        // A web view hands its input to an inner widget, which it names as its focus proxy; a
        // click sent to the outer view might not reach the page.
        QWidget* input = view->focusProxy() ? view->focusProxy() : view;
        QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(40, 40));
        // The click is handled in another process, which needs a moment to count the page as used
        // before it is left.
        QTest::qWait(200);
    }
    // Started before the click so that a click that blocks is counted too. If it takes 1500 ms,
    // 500 ms remain for the picture; if it takes 2600 ms, the rest is held at 0 and colourShows()
    // still looks once.
    QElapsedTimer clock;
    clock.start();
    QVERIFY(clickItem(*form_->browser()->fileList(), QStringLiteral("b-next.png")));
    const int left = std::max(0, 2000 - static_cast<int>(clock.elapsed()));
    QVERIFY2(colourShows(next, left), "the next picture did not show within 2 s");
}

void TestOutsideFiles::whatIsNoRegularFileIsNeverOpened_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("target"); // an UnopenableTarget::Kind
    using Kind = UnopenableTarget::Kind;
    // The ending decides which viewer gets the file: .png leads to the picture page, .html and
    // .txt to the browser. The content plays no part, as the name is a link by the time it is
    // clicked.
    QTest::newRow("picture page, FIFO") << "p.png" << int(Kind::Fifo);
    QTest::newRow("picture page, device") << "p.png" << int(Kind::Device);
    QTest::newRow("picture page, kernel file") << "p.png" << int(Kind::KernelFile);
    QTest::newRow("browser, FIFO") << "t.html" << int(Kind::Fifo);
    QTest::newRow("browser, device") << "t.txt" << int(Kind::Device);
    QTest::newRow("browser, kernel file") << "t.txt" << int(Kind::KernelFile);
}

// The listed name is replaced by a link after listing; the preview must not
// open what it leads to, and says why it shows nothing when it is a file.
void TestOutsideFiles::whatIsNoRegularFileIsNeverOpened()
{
    QFETCH(QString, name);
    QFETCH(int, target);
    writePicture(path(QStringLiteral("a.png")), 20, 20, Qt::blue);
    writeFile(path(name), "listed as a file");
    open();
    // Waiting for another file here makes sure the folder is listed, and the preview settled,
    // while the name is still a regular file.
    QVERIFY(show(QStringLiteral("a.png")));

    // The folder number keeps each row's targets apart, and they lie outside the listed folder so
    // that they do not appear in the list.
    const QString targets = window_.rootPath(QStringLiteral("targets-%1").arg(window_.folderNumber()));
    QVERIFY(QDir().mkpath(targets));
    const std::vector<UnopenableTarget> made = unopenableTargets(targets.toStdString());
    const auto chosen = std::find_if(made.begin(), made.end(),
                                     [&](const UnopenableTarget& t) { return int(t.kind) == target; });
    QVERIFY(chosen != made.end());
    // QFile::link does not replace an existing file, so the name has to be freed first.
    QVERIFY(QFile::remove(path(name)));
    QVERIFY(QFile::link(QString::fromStdString(chosen->path.string()), path(name)));
    // The watch begins after the target and the link are made, so that work is not counted, and
    // before the click that might open it.
    OpenWatch watch;
    watch.watch(chosen->path);

    QSignalSpy finished(form_->preview()->browserView(), &BrowserView::loadFinished);
    // No general wait follows, as only the kernel file row is expected to report a finished load.
    QVERIFY(clickItem(*form_->browser()->fileList(), name));
    if (chosen->kind == UnopenableTarget::Kind::KernelFile) {
        // A kernel file counts as existing: the browser page says why it is not shown.
        QVERIFY(finished.wait(kLoadTimeoutMs));
        QTRY_VERIFY_WITH_TIMEOUT(evaluateBeside(page(), QStringLiteral("document.body.innerText")).toString().contains(QStringLiteral("无法预览")),
                                 kLoadTimeoutMs);
    }
    // Gives a late or background open time to happen before the watch is asked.
    QTest::qWait(500);
    QVERIFY2(!watch.opened(), "the link's target was opened");
}

// Chromium will not start its sandbox as root and would end the program.
// The program says so on standard error, once however many pages and
// browsers follow.
void TestOutsideFiles::engineStartsAsRootWithoutTheSandboxSetting()
{
    // Any of these would change the case under test: without root there is nothing to announce,
    // and with either setting the sandbox is already off by the user's choice.
    if (::geteuid() != 0 || qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX")
        || qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS").contains(QLatin1String("--no-sandbox")))
        QSKIP("runs as root without the sandbox setting (its own CTest entry)");
    // The notice comes once in the program's life. Had the engine started earlier, it would have
    // gone out before the capture and the count below would be 0.
    QVERIFY2(!form_->preview()->browserView()->hasEngine(), "the engine started before standard error was watched");
    // Pages the engine shows: pictures are drawn without it.
    writeFile(path(QStringLiteral("p.html")), "<body style=\"background:#ff0000\"></body>");
    writeFile(path(QStringLiteral("q.html")), "<body style=\"background:#0000ff\"></body>");
    QByteArray said;
    {
        StandardErrorCapture capture(window_.rootPath(QStringLiteral("stderr.txt")));
        open();
        QVERIFY(show(QStringLiteral("p.html")));
        QVERIFY(form_->preview()->browserView()->hasEngine());
        QVERIFY(colourShows(Qt::red, kLoadTimeoutMs));
        QVERIFY(show(QStringLiteral("q.html")));
        // A second browser beside the window's own, to show that the notice belongs to the program
        // and not to each view.
        BrowserView another;
        another.showOwnPage(QStringLiteral("<p>x</p>"), QUrl());
        QVERIFY(another.hasEngine());
        said = capture.finish();
    }
    // An exact count fails both when the notice is missing and when it is repeated.
    QCOMPARE(said.count("vexilo: running as root, so the browser engine runs without its sandbox"), 1);
}

void TestOutsideFiles::engineThatCannotStartIsExplained()
{
    const QString resources = qEnvironmentVariable("QTWEBENGINE_RESOURCES_PATH");
    // Runs only when the variable names a folder that lacks the resource file; an unset variable
    // would leave the engine to find its resources elsewhere.
    if (resources.isEmpty() || QFile::exists(resources + QStringLiteral("/qtwebengine_resources.pak")))
        QSKIP("runs with the engine's resources missing (its own CTest entry)");
    writePicture(path(QStringLiteral("p.png")), 200, 150);
    writePicture(path(QStringLiteral("q.bmp")), 30, 20);
    writeFile(path(QStringLiteral("t.txt")), "words");
    open();

    // The program draws pictures itself: they show without the engine.
    QVERIFY(clickItem(*form_->browser()->fileList(), QStringLiteral("p.png")));
    // Compared without waiting, so the page must have changed by the time the click returns; the
    // picture itself may come later, hence the retry on the next check.
    QCOMPARE(form_->preview()->currentWidget(), form_->preview()->browserPage());
    QTRY_COMPARE(form_->preview()->browserView()->picturePage()->shows(), PicturePage::Shows::Picture);
    QVERIFY(form_->preview()->browserView()->showsPicturePage());

    QVERIFY(clickItem(*form_->browser()->fileList(), QStringLiteral("t.txt")));
    QVERIFY(!form_->preview()->browserView()->hasEngine());
    const QString explained = form_->preview()->browserView()->failure();
    QVERIFY2(explained.contains(QStringLiteral("无法显示网页预览")), qPrintable(explained));
    // The explanation has to name the missing file, so that the user can tell what to put back.
    QVERIFY2(explained.contains(QStringLiteral("qtwebengine_resources.pak")), qPrintable(explained));
    // Nothing drawn over the explanation.
    QVERIFY(!form_->preview()->browserView()->showsPicturePage());

    // The rest of the window works on: a bitmap, pictures, another page, the padlock.
    QVERIFY(clickItem(*form_->browser()->fileList(), QStringLiteral("q.bmp")));
    QVERIFY(bitmapSettles(*form_));
    QCOMPARE(form_->preview()->currentWidget(), form_->preview()->bitmapPage());
    QCOMPARE(form_->preview()->bitmapView()->picture().size(), QSize(30, 20));
    QVERIFY(clickItem(*form_->browser()->fileList(), QStringLiteral("p.png")));
    QTRY_COMPARE(form_->preview()->browserView()->picturePage()->shows(), PicturePage::Shows::Picture);
    QVERIFY(clickItem(*form_->browser()->fileList(), QStringLiteral("t.txt")));
    // A second try must give the same text: the failure is neither forgotten after a picture was
    // shown nor worded differently.
    QCOMPARE(form_->preview()->browserView()->failure(), explained);
    // The bytes are read before and straight after the padlock click, so the file on disk must
    // have changed by the time the click returns.
    const QByteArray before = readFile(path(QStringLiteral("p.png")));
    selectRows(*form_, {rowOf(*form_->browser()->fileList(), QStringLiteral("p.png"))});
    form_->settings()->padlockButton()->click();
    QVERIFY(readFile(path(QStringLiteral("p.png"))) != before);
}

int main(int argc, char** argv)
{
    // Created before the test object, since widgets need a running application, and destroyed
    // after it for the same reason.
    Application app(argc, argv);
    TestOutsideFiles test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_outside_files.moc"
