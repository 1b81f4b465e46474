// Text and HTML files shown without the browser engine: text as it is; a
// page drawn by Qt's own rich-text engine runs no script, reads no other
// file (a picture beside it or in another folder, a style sheet, by file:,
// a relative name or qrc:), reaches no address, and its links lead nowhere.

#include "ui/preview/document_view.h"
#include "support/open_watch.h"
#include "support/ui_support.h"

#include <QDesktopServices>
#include <QDir>
#include <QHostAddress>
#include <QPlainTextEdit>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QUrl>

#include <memory>

using namespace vexilo;
using namespace vexilo::test;

namespace {

// The colours of everything the page would take from outside: the picture,
// and what the style sheets would paint.
const QColor kPictureColour(250, 20, 20);
const QColor kLinkedSheetColour(250, 200, 20);
const QColor kImportedSheetColour(20, 200, 20);

// Notes every address Qt would hand to the desktop to open.
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    OpenedUrls()
    {
        for (const char* scheme : {"file", "http", "https"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    ~OpenedUrls() override
    {
        for (const char* scheme : {"file", "http", "https"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened << url; }
};

int pixelsNear(const QImage& image, const QColor& colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (std::abs(qRed(pixel) - colour.red()) < 30 && std::abs(qGreen(pixel) - colour.green()) < 30
                && std::abs(qBlue(pixel) - colour.blue()) < 30)
                ++count;
        }
    return count;
}

} // namespace

class TestDocumentView : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void showsTextAsItIs();
    void pageShowsItsOwnTextWithoutItsScript();
    void pageReadsNoOtherFileAndDrawsNoPicture();
    void pageReachesNoAddress();
    void linkClickedGoesNowhere();
    void nextPageIsSealedToo();

private:
    QString at(const QString& name) const { return dir_->path() + u'/' + name; }
    QString pageText() const;
    void showPage();
    QImage grabbed() const { return view_->grab().toImage().convertToFormat(QImage::Format_RGB32); }

    std::unique_ptr<QTemporaryDir> dir_;
    QString workingFolder_;
    std::unique_ptr<QTcpServer> server_;
    std::unique_ptr<DocumentView> view_;
};

void TestDocumentView::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    QVERIFY(QDir(dir_->path()).mkpath(QStringLiteral("pages")));
    QVERIFY(QDir(dir_->path()).mkpath(QStringLiteral("other")));
    writePicture(at(QStringLiteral("other/picture.png")), 60, 60, kPictureColour);
    writePicture(at(QStringLiteral("pages/beside.png")), 60, 60, kPictureColour);
    writeFile(at(QStringLiteral("pages/linked.css")),
              "body { background-color: rgb(250, 200, 20); } p { color: rgb(250, 200, 20); }");
    writeFile(at(QStringLiteral("pages/imported.css")), "p { background-color: rgb(20, 200, 20); }");
    writeFile(at(QStringLiteral("pages/next.html")), "<p>下一页</p>");
    // Where a relative name would lead, were it looked up: the page's own
    // folder.
    workingFolder_ = QDir::currentPath();
    QVERIFY(QDir::setCurrent(at(QStringLiteral("pages"))));
    server_ = std::make_unique<QTcpServer>();
    QVERIFY(server_->listen(QHostAddress::LocalHost));
    view_ = std::make_unique<DocumentView>();
    view_->resize(400, 600);
    view_->show();
    QVERIFY(QTest::qWaitForWindowExposed(view_.get()));
}

void TestDocumentView::cleanup()
{
    QDir::setCurrent(workingFolder_);
    view_.reset();
    server_.reset();
    dir_.reset();
}

QString TestDocumentView::pageText() const
{
    const QString port = QString::number(server_->serverPort());
    const QString other = QUrl::fromLocalFile(at(QStringLiteral("other/picture.png"))).toString();
    const QString sheet = QUrl::fromLocalFile(at(QStringLiteral("pages/linked.css"))).toString();
    return QStringLiteral(R"(<html><head>
<link rel="stylesheet" href="linked.css">
<link rel="stylesheet" href="%3">
<link rel="stylesheet" href="http://127.0.0.1:%1/remote.css">
<style>@import url("imported.css");</style>
<script>document.getElementById("said").innerHTML = "脚本改过了";</script>
</head><body>
<p id="said">原来的文字</p>
<p><img src="../other/picture.png"> <img src="%2"> <img src="%4"> <img src="beside.png" width="60" height="60">
<img src="http://127.0.0.1:%1/remote.png"> <img src="qrc:/vexilo/nopic.bmp"></p>
<table background="../other/picture.png"><tr><td background="beside.png">格子</td></tr></table>
<p><a href="next.html">下一页的链接</a> <a href="http://127.0.0.1:%1/">网址</a></p>
</body></html>)")
        .arg(port, other, sheet, at(QStringLiteral("other/picture.png")));
}

void TestDocumentView::showPage()
{
    view_->showPage(pageText());
    QVERIFY(view_->pageView()->isVisible());
    // Laid out and painted: every picture and sheet has been asked for.
    grabbed();
}

void TestDocumentView::showsTextAsItIs()
{
    const QString text = QStringLiteral("第一行\t<b>不是粗体</b>\n第二行 &amp;");
    view_->showText(text);
    QVERIFY(view_->textView()->isVisible());
    QVERIFY(!view_->pageView()->isVisible());
    QCOMPARE(view_->textView()->toPlainText(), text);
    QVERIFY(view_->textView()->isReadOnly());
}

void TestDocumentView::pageShowsItsOwnTextWithoutItsScript()
{
    showPage();
    const QString shown = view_->pageView()->toPlainText();
    QVERIFY2(shown.contains(QStringLiteral("原来的文字")), qPrintable(shown));
    QVERIFY2(!shown.contains(QStringLiteral("脚本改过了")), qPrintable(shown));
    QVERIFY2(!shown.contains(QStringLiteral("innerHTML")), qPrintable(shown));
    QVERIFY2(shown.contains(QStringLiteral("下一页的链接")), qPrintable(shown));
}

void TestDocumentView::pageReadsNoOtherFileAndDrawsNoPicture()
{
    OpenWatch watch;
    for (const char* name : {"other/picture.png", "pages/beside.png", "pages/linked.css", "pages/imported.css",
                             "pages/next.html"})
        watch.watch(at(QString::fromLatin1(name)).toStdString());
    showPage();
    QVERIFY(!watch.opened());
    const QImage shown = grabbed();
    QCOMPARE(pixelsNear(shown, kPictureColour), 0);
    QCOMPARE(pixelsNear(shown, kLinkedSheetColour), 0);
    QCOMPARE(pixelsNear(shown, kImportedSheetColour), 0);
    // The page's own text is drawn, so the checks above looked at a page.
    QVERIFY(pixelsNear(shown, Qt::black) > 0);
}

void TestDocumentView::pageReachesNoAddress()
{
    showPage();
    // Qt's rich-text engine has no network: given a moment, nothing arrives.
    QVERIFY(!server_->waitForNewConnection(300));
}

void TestDocumentView::linkClickedGoesNowhere()
{
    OpenedUrls opened;
    OpenWatch watch;
    watch.watch(at(QStringLiteral("pages/next.html")).toStdString());
    showPage();
    QTextEdit* page = view_->pageView();
    const QString before = page->toPlainText();
    for (const QString& link : {QStringLiteral("下一页的链接"), QStringLiteral("网址")}) {
        const QTextCursor found = page->document()->find(link);
        QVERIFY(!found.isNull());
        QTextCursor inside(page->document());
        inside.setPosition(found.selectionStart() + 1);
        const QPoint point = page->cursorRect(inside).center();
        QTest::mouseClick(page->viewport(), Qt::LeftButton, {}, point);
        QTest::mouseDClick(page->viewport(), Qt::LeftButton, {}, point);
        QTest::keyClick(page, Qt::Key_Return);
    }
    QCOMPARE(page->toPlainText(), before);
    QVERIFY(opened.opened.isEmpty());
    QVERIFY(!watch.opened());
    QVERIFY(!server_->waitForNewConnection(100));
}

void TestDocumentView::nextPageIsSealedToo()
{
    // A text between two pages, then the page again: the second page's
    // document is as sealed as the first's.
    showPage();
    view_->showText(QStringLiteral("文字"));
    OpenWatch watch;
    watch.watch(at(QStringLiteral("other/picture.png")).toStdString());
    showPage();
    QVERIFY(!watch.opened());
    QCOMPARE(pixelsNear(grabbed(), kPictureColour), 0);
}

QTEST_MAIN(TestDocumentView)
#include "test_document_view.moc"
