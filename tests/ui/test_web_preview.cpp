// The browser preview, end to end: pictures in the generated page (drawn by
// the program, and the page text as the engine would show it), other files
// opened directly in the engine, and what the browser must refuse (remote
// fetches, downloads).
#include "ui/window/main_window.h"
#include "ui/controls/spin_edit.h"
#include "ui/listing/directory_list_box.h"
#include "ui/listing/file_list_box.h"
#include "core/preview/page_builder.h"
#include "ui/preview/picture_page.h"
#include "ui/preview/browser_view.h"
#include "support/ui_support.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QToolButton>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <functional>
#include <memory>

using namespace vexilo;
using namespace vexilo::test;

namespace {

constexpr int kLoadTimeoutMs = 20000;

// Runs a script beside the page, in a world of the program's own that runs
// even where the page's own scripts are off, and waits for its result.
QVariant evaluate(QWebEnginePage* page, const QString& script)
{
    struct Result {
        bool done = false;
        QVariant value;
    };
    auto result = std::make_shared<Result>();
    page->runJavaScript(script, QWebEngineScript::ApplicationWorld, [result](const QVariant& value) {
        result->value = value;
        result->done = true;
    });
    if (!QTest::qWaitFor([&] { return result->done; }, kLoadTimeoutMs))
        qWarning("script did not answer: %s", qPrintable(script));
    return result->value;
}

// What the page's first picture looks like.
struct Drawn {
    int naturalWidth = -1;
    int naturalHeight = -1;
    int width = -1;
    int height = -1;
    // The body's own box. The page has no doctype, and in that mode
    // body.clientWidth reports the whole view instead, margins included.
    int bodyWidth = -1;
};

Drawn firstImage(QWebEnginePage* page)
{
    const QVariant answer = evaluate(page, QStringLiteral(
        "(function(){var i=document.images[0];if(!i)return '[]';"
        "return JSON.stringify([i.naturalWidth,i.naturalHeight,i.width,i.height,"
        "Math.round(document.body.getBoundingClientRect().width)]);})()"));
    const QJsonArray values = QJsonDocument::fromJson(answer.toString().toUtf8()).array();
    if (values.size() != 5)
        return {};
    return {values[0].toInt(), values[1].toInt(), values[2].toInt(), values[3].toInt(), values[4].toInt()};
}

} // namespace

class TestWebPreview : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase() { form_.reset(); }

    void pictureIsDecodedAndScaled_data();
    void pictureIsDecodedAndScaled();
    void pageWidthFitsThePictureToThePage();
    void padlockBatchBreaksAndRestoresThePicture();
    void hiddenPictureShowsAPlaceholder_data();
    void hiddenPictureShowsAPlaceholder();
    void awkwardFileNameIsShown_data();
    void awkwardFileNameIsShown();
    void nativeNamesAreShown_data();
    void nativeNamesAreShown();
    void memoHoldsTheLastPage();
    void textFileIsShownAsText();
    void theBlankCoverWaitsForThePageAskedFor();
    void remoteAddressesAreNeverFetched();
    void downloadsArePrevented();

private:
    QString path(const QString& name) const { return dir_->filePath(name); }
    // Points the window at this test's folder, listing the mask.
    void open(const QString& mask = QStringLiteral("*.jpg;*.jpeg;*.gif;*.png"));
    int row(const QString& name) const;
    // A real click on the item; false when it is not listed.
    [[nodiscard]] bool click(const QString& name);
    // Runs the action and waits until the preview shows what it asked for:
    // the program's picture page drawn, or an engine page loaded; false when
    // it does not, or the load fails.
    [[nodiscard]] bool waitForLoad(const std::function<void()>& action);
    [[nodiscard]] bool show(const QString& name)
    {
        bool clicked = false;
        return row(name) >= 0 && waitForLoad([&] { clicked = click(name); }) && clicked;
    }
    // The picture page as the program draws it.
    const PicturePage& picturePage() const { return *form_->preview()->browserView()->picturePage(); }
    // The picture page's text as it was built, loaded by the engine: what the
    // engine makes of its picture.
    Drawn drawnByEngine();
    QWebEnginePage* page() const
    {
        auto* view = qobject_cast<QWebEngineView*>(form_->preview()->browserView()->view());
        return view ? view->page() : nullptr;
    }

    // One window for all tests: each new browser starts its own renderer,
    // which costs seconds.
    QTemporaryDir root_;
    int folders_ = 0;
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<MainWindow> form_;
    std::unique_ptr<ModalCatcher> catcher_;
};

void TestWebPreview::initTestCase()
{
    QVERIFY(root_.isValid());
    form_ = makeForm(root_.path());
    // The window starts blank without the engine; the first page makes it.
    QVERIFY(!form_->preview()->browserView()->hasEngine());
}

void TestWebPreview::init()
{
    dir_ = std::make_unique<QTemporaryDir>(root_.filePath(QStringLiteral("t%1-XXXXXX").arg(++folders_)));
    QVERIFY(dir_->isValid());
    catcher_ = std::make_unique<ModalCatcher>();
    // The settings each test starts from, as the window comes up.
    form_->settings()->pageWidth()->setChecked(false);
    form_->settings()->keepAspectRatio()->setChecked(true);
    form_->settings()->horizontalZoom()->setValue(100);
    form_->settings()->verticalZoom()->setValue(100);
    QTRY_VERIFY_WITH_TIMEOUT(!page() || !page()->isLoading(), kLoadTimeoutMs);
}

void TestWebPreview::cleanup()
{
    if (catcher_)
        QVERIFY2(catcher_->boxes().isEmpty(), qPrintable(catcher_->boxes().value(0).text));
    catcher_.reset();
    form_->browser()->folderList()->setDirectory(native(root_.path()));
    removeContents(dir_->path());
    dir_.reset();
}

void TestWebPreview::open(const QString& mask)
{
    form_->browser()->folderList()->setDirectory(native(dir_->path()));
    form_->browser()->fileList()->setMask(mask);
}

int TestWebPreview::row(const QString& name) const
{
    return rowOf(*form_->browser()->fileList(), name);
}

bool TestWebPreview::click(const QString& name)
{
    return clickItem(*form_->browser()->fileList(), name);
}

bool TestWebPreview::waitForLoad(const std::function<void()>& action)
{
    QSignalSpy drawn(form_->preview()->browserView(), &BrowserView::pictureShown);
    QSignalSpy finished(form_->preview()->browserView(), &BrowserView::loadFinished);
    action();
    if (!QTest::qWaitFor([&] { return !drawn.isEmpty() || !finished.isEmpty(); }, kLoadTimeoutMs)) {
        qWarning("the page did not finish loading");
        return false;
    }
    return (!drawn.isEmpty() || finished.last().at(0).toBool())
        && form_->preview()->currentWidget() == form_->preview()->browserPage();
}

Drawn TestWebPreview::drawnByEngine()
{
    const QString text = form_->preview()->pageText();
    const QUrl picture = pictureAddressIn(text);
    if (picture.isEmpty())
        return {};
    QSignalSpy finished(form_->preview()->browserView(), &BrowserView::loadFinished);
    form_->preview()->browserView()->showOwnPage(text, QUrl::fromLocalFile(dir_->path() + u'/'), picture);
    if (!finished.wait(kLoadTimeoutMs))
        return {};
    return firstImage(page());
}

void TestWebPreview::pictureIsDecodedAndScaled_data()
{
    QTest::addColumn<int>("across");
    QTest::addColumn<int>("down");
    QTest::addColumn<QSize>("expected");
    QTest::newRow("natural size") << 100 << 100 << QSize(120, 80);
    QTest::newRow("half size") << 50 << 50 << QSize(60, 40);
    QTest::newRow("double across only") << 200 << 100 << QSize(240, 80);
    QTest::newRow("different both ways") << 25 << 150 << QSize(30, 120);
}

void TestWebPreview::pictureIsDecodedAndScaled()
{
    QFETCH(int, across);
    QFETCH(int, down);
    QFETCH(QSize, expected);
    writePicture(path(QStringLiteral("p.png")), 120, 80);
    open();
    form_->settings()->keepAspectRatio()->setChecked(across == down);
    form_->settings()->horizontalZoom()->setValue(across);
    form_->settings()->verticalZoom()->setValue(down);
    QCOMPARE(form_->settings()->horizontalZoom()->value(), across);
    QCOMPARE(form_->settings()->verticalZoom()->value(), down);
    QVERIFY(show(QStringLiteral("p.png")));

    QCOMPARE(picturePage().shows(), PicturePage::Shows::Picture);
    QCOMPARE(picturePage().pageLayout().picture.size(), expected);
    QVERIFY(form_->browser()->fileList()->hasFocus());
    // The page text, as the engine shows it, scales the same way.
    const Drawn drawn = drawnByEngine();
    QCOMPARE(drawn.naturalWidth, 120);
    QCOMPARE(drawn.naturalHeight, 80);
    QCOMPARE(drawn.width, expected.width());
    QCOMPARE(drawn.height, expected.height());
}

void TestWebPreview::pageWidthFitsThePictureToThePage()
{
    writePicture(path(QStringLiteral("p.png")), 120, 80);
    open();
    form_->settings()->pageWidth()->setChecked(true);
    form_->settings()->horizontalZoom()->setValue(50); // ignored with page width
    QVERIFY(show(QStringLiteral("p.png")));

    const QRect fitted = picturePage().pageLayout().picture;
    QCOMPARE(fitted.width(), form_->preview()->browserView()->width() - 16); // the body, inside its margins
    QVERIFY2(fitted.width() > 240, "the page is narrower than expected");
    QVERIFY2(qAbs(fitted.height() * 3 - fitted.width() * 2) <= 3, "proportions not kept");
    const Drawn drawn = drawnByEngine();
    QCOMPARE(drawn.naturalWidth, 120);
    QCOMPARE(drawn.width, drawn.bodyWidth);
    QCOMPARE(QSize(drawn.width, drawn.height), fitted.size());

    // Unticking by a click redraws at the percentages again.
    QVERIFY(waitForLoad([&] { QTest::mouseClick(form_->settings()->pageWidth(), Qt::LeftButton); }));
    QVERIFY(!form_->settings()->pageWidth()->isChecked());
    QCOMPARE(picturePage().pageLayout().picture.size(), QSize(60, 40));
}

void TestWebPreview::padlockBatchBreaksAndRestoresThePicture()
{
    writePicture(path(QStringLiteral("p.png")), 120, 80);
    open();
    QVERIFY(show(QStringLiteral("p.png")));
    QCOMPARE(picturePage().shows(), PicturePage::Shows::Picture);
    selectRows(*form_, {row(QStringLiteral("p.png"))});

    QVERIFY(waitForLoad([&] { form_->settings()->padlockButton()->click(); }));
    QCOMPARE(picturePage().shows(), PicturePage::Shows::Broken);
    QCOMPARE(drawnByEngine().naturalWidth, 0); // the engine cannot decode it either

    QVERIFY(waitForLoad([&] { form_->settings()->padlockButton()->click(); }));
    QCOMPARE(picturePage().shows(), PicturePage::Shows::Picture);
    QCOMPARE(picturePage().pageLayout().picture.size(), QSize(120, 80));
}

// What the browser page shows, as pixels, once the page has been drawn.
QImage shownPixels(const MainWindow& form)
{
    QTest::qWait(300); // a frame or two for the compositor
    return form.preview()->browserView()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

int countPixels(const QImage& image, const std::function<bool(QColor)>& match)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += match(image.pixelColor(x, y)) ? 1 : 0;
    return n;
}

// A hidden picture must not look like a page still loading: the browser's
// broken-picture placeholder is drawn in both page forms, and is gone again
// once the picture is restored.
void TestWebPreview::hiddenPictureShowsAPlaceholder_data()
{
    QTest::addColumn<bool>("pageWidth");
    QTest::newRow("percentages") << false;
    QTest::newRow("page width") << true;
}

void TestWebPreview::hiddenPictureShowsAPlaceholder()
{
    QFETCH(bool, pageWidth);
    writePicture(path(QStringLiteral("p.png")), 120, 80, Qt::red);
    open();
    form_->settings()->pageWidth()->setChecked(pageWidth);
    QVERIFY(show(QStringLiteral("p.png")));
    const auto isRed = [](QColor c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; };
    const auto isMark = [](QColor c) { return c != QColor(Qt::white) && !(c.red() > 200 && c.green() < 60); };
    QVERIFY(countPixels(shownPixels(*form_), isRed) > 1000);
    const QString pageText = form_->preview()->pageText();
    selectRows(*form_, {row(QStringLiteral("p.png"))});

    QVERIFY(waitForLoad([&] { form_->settings()->padlockButton()->click(); }));
    QCOMPARE(picturePage().shows(), PicturePage::Shows::Broken);
    const QImage broken = shownPixels(*form_);
    QCOMPARE(countPixels(broken, isRed), 0);
    QVERIFY2(countPixels(broken, isMark) > 20, "nothing at all is drawn for the broken picture");
    QCOMPARE(form_->preview()->pageText(), pageText); // the page itself is as built

    QVERIFY(waitForLoad([&] { form_->settings()->padlockButton()->click(); }));
    const QImage restored = shownPixels(*form_);
    QVERIFY(countPixels(restored, isRed) > 1000);
    QCOMPARE(picturePage().shows(), PicturePage::Shows::Picture);
    if (!pageWidth)
        QCOMPARE(picturePage().pageLayout().picture.size(), QSize(120, 80)); // drawn exactly as before
}

void TestWebPreview::awkwardFileNameIsShown_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("space, quote, ampersand, hash, percent, Chinese")
        << QStringLiteral("my pic's & #1 100% 图片.png");
    QTest::newRow("percent escape lookalike") << QStringLiteral("a%41b%2Fc%25.png");
    QTest::newRow("markup characters") << QStringLiteral("x\"<b>y<i>&amp;.png");
    QTest::newRow("placeholder lookalike") << QStringLiteral("%1 %2 %3.png");
}

void TestWebPreview::awkwardFileNameIsShown()
{
    QFETCH(QString, name);
    writePicture(path(name), 120, 80);
    writePicture(path(QStringLiteral("a.png")), 30, 30); // a decoy that a mangled name could fall back on
    open();
    QVERIFY(show(name));
    QCOMPARE(picturePage().pageLayout().picture.size(), QSize(120, 80));
    // The page text names the same file for the engine.
    const Drawn drawn = drawnByEngine();
    QCOMPARE(drawn.naturalWidth, 120);
    QCOMPARE(drawn.naturalHeight, 80);
}

// Names that are not UTF-8 reach the browser as their own bytes; two names
// that show alike are two files.
void TestWebPreview::nativeNamesAreShown_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("decoy"); // shows exactly like `name`, or empty
    QTest::newRow("GBK picture") << QByteArray("\xcd\xbc\xc6\xac.png") << QByteArray();
    QTest::newRow("invalid byte, lookalike beside it") << QByteArray("p\xff.png") << QByteArray("p\xef\xbf\xbd.png");
    QTest::newRow("the lookalike itself") << QByteArray("p\xef\xbf\xbd.png") << QByteArray("p\xff.png");
    QTest::newRow("newline") << QByteArray("new\nline.png") << QByteArray();
    QTest::newRow("GBK text file") << QByteArray("\xce\xc4\xb1\xbe.txt") << QByteArray();
    QTest::newRow("text lookalikes") << QByteArray("t\xfe.txt") << QByteArray("t\xef\xbf\xbd.txt");
}

void TestWebPreview::nativeNamesAreShown()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, decoy);
    const QByteArray folder = native(dir_->path()) + '/';
    const bool picture = name.endsWith(".png");
    if (picture) {
        writePictureAt(folder + name, "PNG", 120, 80);
        if (!decoy.isEmpty())
            writePictureAt(folder + decoy, "PNG", 30, 30);
    } else {
        writeFileAt(folder + name, "the right words");
        if (!decoy.isEmpty())
            writeFileAt(folder + decoy, "the decoy's words");
    }
    open(QStringLiteral("*.*"));
    const int at = rowOfNative(*form_->browser()->fileList(), name);
    QVERIFY(at >= 0);
    bool clicked = false;
    QVERIFY(waitForLoad([&] { clicked = clickRow(*form_->browser()->fileList(), at); }));
    QVERIFY(clicked);

    if (picture) {
        QCOMPARE(picturePage().pageLayout().picture.size(), QSize(120, 80));
        const Drawn drawn = drawnByEngine();
        QCOMPARE(drawn.naturalWidth, 120);
        QCOMPARE(drawn.naturalHeight, 80);
    } else {
        QCOMPARE(evaluate(page(), QStringLiteral("document.body.innerText")).toString().trimmed(),
                 QStringLiteral("the right words"));
        // And it is what shows: nothing stands over the page once it has loaded.
        QVERIFY(!form_->preview()->browserView()->showsPicturePage());
    }
}

void TestWebPreview::memoHoldsTheLastPage()
{
    writePicture(path(QStringLiteral("first.png")), 10, 10);
    writePicture(path(QStringLiteral("second.png")), 10, 10);
    writeFile(path(QStringLiteral("zz.txt")), "words");
    open(QStringLiteral("*.*"));

    QVERIFY(show(QStringLiteral("first.png")));
    const QString firstPage = form_->preview()->pageText();
    QVERIFY(firstPage.contains(QStringLiteral("first.png")));
    QVERIFY(firstPage.contains(QStringLiteral("<img")));
    QVERIFY(show(QStringLiteral("second.png")));
    QVERIFY(form_->preview()->pageText().contains(QStringLiteral("second.png")));
    QVERIFY(!form_->preview()->pageText().contains(QStringLiteral("first.png")));
    QVERIFY(form_->settings()->hiddenDesignText()->isHidden());

    // Loaded again from its text, the memo's page shows the same picture.
    QCOMPARE(drawnByEngine().naturalWidth, 10);

    // A file the browser opens directly builds no page.
    const QString before = form_->preview()->pageText();
    QVERIFY(show(QStringLiteral("zz.txt")));
    QCOMPARE(form_->preview()->pageText(), before);
}

void TestWebPreview::textFileIsShownAsText()
{
    writePicture(path(QStringLiteral("a.png")), 10, 10);
    writeFile(path(QStringLiteral("notes.txt")), "Plain words for the preview <b>not bold</b>\nsecond line\n");
    open();
    QCOMPARE(row(QStringLiteral("notes.txt")), -1); // the picture mask hides it
    form_->browser()->fileList()->setMask(QStringLiteral("*.*"));

    QVERIFY(show(QStringLiteral("notes.txt")));
    QCOMPARE(form_->preview()->browserView()->url(), QUrl::fromLocalFile(path(QStringLiteral("notes.txt"))));
    const QString shown = evaluate(page(), QStringLiteral("document.body.innerText")).toString();
    QVERIFY2(shown.contains(QStringLiteral("Plain words for the preview <b>not bold</b>")), qPrintable(shown));
    QVERIFY(shown.contains(QStringLiteral("second line")));
}

// The blank page covers the engine's view until the document asked for last
// has loaded: a load of the page in sight that ends meanwhile does not lift
// it, so the page before never shows after a new one was asked for.
void TestWebPreview::theBlankCoverWaitsForThePageAskedFor()
{
    writeFile(path(QStringLiteral("b.html")), "<body style=\"background:#0000ff\">b</body>");
    const QUrl b = QUrl::fromLocalFile(path(QStringLiteral("b.html")));
    const QUrl base = QUrl::fromLocalFile(dir_->path() + u'/');
    BrowserView view;
    view.resize(300, 200);
    view.show();
    QStringList uncovered; // the address in sight each time the cover came off
    connect(&view, &BrowserView::loadFinished, this, [&] {
        if (!view.showsPicturePage())
            uncovered << view.url().fileName();
    });
    QSignalSpy loaded(&view, &BrowserView::loadFinished);
    QStringList expected;
    for (int round = 0; round < 3; ++round) {
        view.showOwnPage(QStringLiteral("<p>in sight</p>"), base);
        QTRY_VERIFY_WITH_TIMEOUT(!view.showsPicturePage(), kLoadTimeoutMs);
        // Its next load ends while the file asked for next still loads.
        view.showOwnPage(QStringLiteral("<p>the page before</p>"), base);
        view.showFile(b);
        QTRY_VERIFY_WITH_TIMEOUT(!view.showsPicturePage(), kLoadTimeoutMs);
        QCOMPARE(view.url(), b);
        expected << base.fileName() << QStringLiteral("b.html");
    }
    QCOMPARE(uncovered, expected);
    QVERIFY2(loaded.size() > expected.size(), "the page before ended no load meanwhile: nothing was tried");
}

// The page asks for the loopback address several ways; the test's own server
// must see none of them. A second browser without the program's rules loads
// the same page first, to prove the page does reach the server when allowed.
void TestWebPreview::remoteAddressesAreNeverFetched()
{
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    // Every connection is noted and dropped at once, so a page that does get
    // through fails quickly instead of waiting for answers.
    QList<quint16> peers;
    connect(&server, &QTcpServer::newConnection, &server, [&] {
        while (server.hasPendingConnections()) {
            const std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
            peers.push_back(socket->peerPort());
            socket->abort();
        }
    });
    // Connections are accepted first in, first out: once a probe of our own
    // is through, every connection made before it has been noted.
    const auto probeThrough = [&]() -> bool {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, server.serverPort());
        if (!probe.waitForConnected(5000))
            return false;
        const quint16 port = probe.localPort(); // reset once the server drops it
        return QTest::qWaitFor([&] { return peers.contains(port); }, 5000) && peers.last() == port;
    };
    const QString base = QStringLiteral("http://127.0.0.1:%1/").arg(server.serverPort());
    writeFile(path(QStringLiteral("remote.html")),
              QStringLiteral("<html><head><link rel=\"stylesheet\" href=\"%1s.css\">"
                             "<script src=\"%1s.js\"></script></head><body>"
                             "<img src=\"%1x.png\"><iframe src=\"%1frame.html\"></iframe>"
                             "<script>fetch('%1fetch').catch(function(){});</script></body></html>")
                  .arg(base)
                  .toUtf8());

    {
        QWebEngineProfile unguarded;
        unguarded.settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
        QWebEnginePage control(&unguarded);
        control.load(QUrl::fromLocalFile(path(QStringLiteral("remote.html"))));
        QTRY_VERIFY_WITH_TIMEOUT(!peers.isEmpty(), kLoadTimeoutMs);
    }
    QVERIFY(probeThrough()); // the control's stragglers
    peers.clear();

    open(QStringLiteral("*.*"));
    QVERIFY(show(QStringLiteral("remote.html")));
    QCOMPARE(evaluate(page(), QStringLiteral("document.images[0].complete")).toBool(), true);
    QVERIFY(probeThrough());
    QCOMPARE(peers.size(), 1); // the probe alone
}

void TestWebPreview::downloadsArePrevented()
{
    QTemporaryDir downloads;
    QVERIFY(downloads.isValid());
    writeFile(path(QStringLiteral("download.html")),
              "<html><body><a id=\"d\" href=\"data:text/plain;base64,aGVsbG8=\" download=\"saved.txt\">get</a>"
              "</body></html>");
    open(QStringLiteral("*.*"));
    QWebEngineProfile* profile = QWebEngineProfile::defaultProfile();
    profile->setDownloadPath(downloads.path());

    // Connected after the program's own handler, so this sees what it decided.
    QList<QWebEngineDownloadRequest::DownloadState> states;
    const QMetaObject::Connection watch = connect(profile, &QWebEngineProfile::downloadRequested, this,
                                                  [&](QWebEngineDownloadRequest* download) {
                                                      states.push_back(download->state());
                                                  });
    QVERIFY(show(QStringLiteral("download.html")));
    evaluate(page(), QStringLiteral("document.getElementById('d').click()"));
    QTRY_COMPARE_WITH_TIMEOUT(states.size(), 1, kLoadTimeoutMs);
    disconnect(watch);
    QCOMPARE(states.at(0), QWebEngineDownloadRequest::DownloadCancelled);
    QVERIFY(QDir(downloads.path()).isEmpty());
}

QTEST_MAIN(TestWebPreview)
#include "test_web_preview.moc"
