// Looking at a hidden picture without unhiding it: the file list's menu
// shows the current hidden file swapped back in memory, and the file on disk
// is left exactly as it was.
#include "ui/app/application.h"
#include "ui/window/main_window.h"
#include "ui/controls/spin_edit.h"
#include "ui/listing/directory_list_box.h"
#include "ui/listing/file_list_box.h"
#include "ui/preview/picture_box.h"
#include "ui/preview/picture_page.h"
#include "ui/preview/browser_view.h"
#include "support/picture_bytes.h"
#include "support/shared_window.h"
#include "support/ui_support.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <functional>
#include <memory>
#include <sys/stat.h>

using namespace vexilo;
using namespace vexilo::test;

namespace {

constexpr int kLoadTimeoutMs = 20000;

// What the file list's menu offered, once it opened.
struct MenuSeen {
    bool opened = false;
    QStringList entries;
    bool peekEnabled = false;
};

// Waits for the menu, notes it, and picks its peek entry or closes it.
class MenuAnswer : public QObject {
public:
    explicit MenuAnswer(bool pickPeek) : pickPeek_(pickPeek)
    {
        timer_.setInterval(10);
        connect(&timer_, &QTimer::timeout, this, [this] { poll(); });
        timer_.start();
    }
    const MenuSeen& seen() const { return seen_; }

private:
    void poll()
    {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || seen_.opened)
            return;
        seen_.opened = true;
        QAction* peek = nullptr;
        for (QAction* action : menu->actions()) {
            seen_.entries.push_back(action->text());
            if (action->text() == QStringLiteral("查看隐藏的图片"))
                peek = action;
        }
        seen_.peekEnabled = peek && peek->isEnabled();
        if (pickPeek_ && seen_.peekEnabled)
            menu->setActiveAction(peek), QTest::keyClick(menu, Qt::Key_Return);
        else
            menu->close();
        timer_.stop();
    }

    bool pickPeek_;
    QTimer timer_;
    MenuSeen seen_;
};

struct timespec modifiedAt(const QString& path)
{
    struct stat status {};
    ::stat(QFile::encodeName(path).constData(), &status);
    return status.st_mtim;
}

QByteArray pictureBytes(const char* format, int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

} // namespace

class TestPeek : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase() { window_.stop(); }

    void menuOffersThePeekOnlyForAHiddenFile_data();
    void menuOffersThePeekOnlyForAHiddenFile();
    void hiddenBitmapIsShownAndTheFileKeptAsItWas();
    void hiddenPngIsShownFromMemoryAndTheFileKeptAsItWas();

private:
    QString path(const QString& name) const { return window_.path(name); }
    void open() { window_.open(); }
    // The picture page's text loaded by the engine: how wide its picture is.
    int naturalWidthInEngine(const QString& pageText);
    QWebEnginePage* page() const { return window_.page(); }
    void makeCurrent(const QString& name)
    {
        form_->browser()->fileList()->setCurrentItem(rowOf(*form_->browser()->fileList(), name));
    }
    // Opens the list's menu as a right click on the current row, and answers it.
    MenuSeen askMenu(bool pickPeek, const std::function<void()>& ask = {});

    SharedWindow window_;
    MainWindow* form_ = nullptr;
};

void TestPeek::initTestCase()
{
    QVERIFY(window_.start());
    form_ = &window_.form();
}

void TestPeek::init()
{
    QVERIFY(window_.beginFolder());
}

void TestPeek::cleanup()
{
    const QString box = window_.endFolder();
    QVERIFY2(box.isEmpty(), qPrintable(box));
}

MenuSeen TestPeek::askMenu(bool pickPeek, const std::function<void()>& ask)
{
    MenuAnswer answer(pickPeek);
    if (ask) {
        ask();
    } else {
        QListView* list = form_->browser()->fileList();
        const QPoint at = list->visualRect(list->currentIndex()).center();
        // What the window system makes of a right click on the row.
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list->viewport(), &click);
    }
    (void)QTest::qWaitFor([&] { return answer.seen().opened; }, 2000);
    return answer.seen();
}

void TestPeek::menuOffersThePeekOnlyForAHiddenFile_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("right click") << "mouse";
    QTest::newRow("Menu key") << "menu";
    QTest::newRow("Shift+F10") << "shift-f10";
}

void TestPeek::menuOffersThePeekOnlyForAHiddenFile()
{
    QFETCH(QString, how);
    const QByteArray png = pictureBytes("PNG", 20, 10, Qt::red);
    writeFile(path(QStringLiteral("hidden.png")), swappedHeader(png));
    writeFile(path(QStringLiteral("plain.png")), png);
    open();
    form_->show();
    form_->browser()->fileList()->setFocus();
    const std::function<void()> ask = [&]() -> std::function<void()> {
        if (how == u"menu") {
            // The window system turns the Menu key into this event.
            return [&] {
                QContextMenuEvent key(QContextMenuEvent::Keyboard, {}, {});
                QApplication::sendEvent(form_->browser()->fileList(), &key);
            };
        }
        if (how == u"shift-f10")
            return [&] { QTest::keyClick(form_->browser()->fileList(), Qt::Key_F10, Qt::ShiftModifier); };
        return {};
    }();

    for (const auto& [name, hidden] : {std::pair{QStringLiteral("hidden.png"), true}, {QStringLiteral("plain.png"), false}}) {
        makeCurrent(name);
        form_->browser()->fileList()->viewport()->repaint(); // the mark is read when its row is drawn
        const MenuSeen seen = askMenu(false, ask);
        QVERIFY2(seen.opened, qPrintable(name));
        QCOMPARE(seen.entries.value(0), QStringLiteral("查看隐藏的图片"));
        QCOMPARE(seen.peekEnabled, hidden);
    }
}

void TestPeek::hiddenBitmapIsShownAndTheFileKeptAsItWas()
{
    const QString file = path(QStringLiteral("secret.bmp"));
    writeFile(file, swappedHeader(pictureBytes("BMP", 30, 20, Qt::green)));
    writeFile(path(QStringLiteral("zz.bmp")), pictureBytes("BMP", 10, 10, Qt::blue));
    open();
    const QByteArray before = readFile(file);
    const struct timespec modified = modifiedAt(file);
    QVERIFY(clickItem(*form_->browser()->fileList(), QStringLiteral("secret.bmp")));
    QVERIFY(bitmapSettles(*form_));
    QCOMPARE(form_->preview()->bitmapView()->picture().size(), QSize(32, 32)); // the question mark: it is hidden

    form_->browser()->fileList()->viewport()->repaint();
    const MenuSeen seen = askMenu(true);
    QVERIFY(seen.peekEnabled);
    QVERIFY(bitmapSettles(*form_));
    QCOMPARE(form_->preview()->currentWidget(), form_->preview()->bitmapPage());
    QCOMPARE(form_->preview()->bitmapView()->picture().size(), QSize(30, 20));
    QCOMPARE(QColor(form_->preview()->bitmapView()->picture().pixel(15, 10)), QColor(Qt::green));
    QCOMPARE(form_->preview()->bitmapView()->size(), QSize(30, 20)); // placed at the zoom as it stands: 100 %
    QCOMPARE(readFile(file), before);
    const struct timespec after = modifiedAt(file);
    QCOMPARE(after.tv_sec, modified.tv_sec);
    QCOMPARE(after.tv_nsec, modified.tv_nsec);

    // The next click shows the file as it is again.
    QVERIFY(clickItem(*form_->browser()->fileList(), QStringLiteral("secret.bmp")));
    QVERIFY(bitmapSettles(*form_));
    QCOMPARE(form_->preview()->bitmapView()->picture().size(), QSize(32, 32));
}

void TestPeek::hiddenPngIsShownFromMemoryAndTheFileKeptAsItWas()
{
    const QString file = path(QStringLiteral("secret.png"));
    // Larger than the browser takes as page text, to show nothing goes that way.
    QImage noise(1200, 900, QImage::Format_RGB32);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, qRgb((x * 7 + y * 13) & 0xFF, (x * 31) & 0xFF, (y * 17) & 0xFF));
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        noise.save(&buffer, "PNG", 100);
    }
    QVERIFY(png.size() > 2 * 1024 * 1024);
    writeFile(file, swappedHeader(png));
    open();
    const QByteArray before = readFile(file);
    const struct timespec modified = modifiedAt(file);
    form_->settings()->horizontalZoom()->setValue(50);
    const PicturePage& shown = *form_->preview()->browserView()->picturePage();
    QVERIFY(clickItem(*form_->browser()->fileList(), QStringLiteral("secret.png")));
    QTRY_COMPARE_WITH_TIMEOUT(shown.shows(), PicturePage::Shows::Broken, kLoadTimeoutMs);

    form_->browser()->fileList()->viewport()->repaint();
    const MenuSeen seen = askMenu(true);
    QVERIFY(seen.peekEnabled);
    QTRY_COMPARE_WITH_TIMEOUT(shown.shows(), PicturePage::Shows::Picture, kLoadTimeoutMs);
    // At the zoom as it stands, and nothing of it on disk.
    QCOMPARE(shown.pageLayout().picture.size(), QSize(600, 450));
    const QString peekPage = form_->preview()->pageText();
    QVERIFY(!peekPage.contains(QStringLiteral("file:")));
    QCOMPARE(readFile(file), before);
    const struct timespec after = modifiedAt(file);
    QCOMPARE(after.tv_sec, modified.tv_sec);
    QCOMPARE(after.tv_nsec, modified.tv_nsec);
    // The page text names the picture held in memory, where the engine finds
    // it too (for a picture only it can decode).
    QCOMPARE(naturalWidthInEngine(peekPage), 1200);
    QVERIFY(form_->previewSession()->holdsPictureInMemory());
    // The engine lets them go as soon as it shows a file.
    BrowserView* view = form_->preview()->browserView();
    QVERIFY(view->engineHost()->holdsPicture());
    writeFile(path(QStringLiteral("notes.txt")), "plain text");
    QSignalSpy loaded(view, &BrowserView::loadFinished);
    view->showFile(QUrl::fromLocalFile(path(QStringLiteral("notes.txt"))));
    QVERIFY(loaded.wait(kLoadTimeoutMs));
    QVERIFY(!view->engineHost()->holdsPicture());

    QVERIFY(clickItem(*form_->browser()->fileList(), QStringLiteral("secret.png")));
    QTRY_COMPARE_WITH_TIMEOUT(shown.shows(), PicturePage::Shows::Broken, kLoadTimeoutMs);
    // Moved on: the bytes swapped back in memory are let go.
    QVERIFY(!form_->previewSession()->holdsPictureInMemory());
}

int TestPeek::naturalWidthInEngine(const QString& pageText)
{
    const QUrl picture = pictureAddressIn(pageText);
    if (picture.isEmpty())
        return -1;
    QSignalSpy loaded(form_->preview()->browserView(), &BrowserView::loadFinished);
    // As the window gives it: relative to the folder shown.
    form_->preview()->browserView()->showOwnPage(pageText, QUrl::fromLocalFile(path(QStringLiteral("."))), picture,
                                                 form_->previewSession()->heldPicture());
    if (!loaded.wait(kLoadTimeoutMs))
        return -1;
    const auto width = [&] { return evaluateBeside(page(), QStringLiteral("document.images[0].naturalWidth")).toInt(); };
    // An image may still be decoding as the load ends.
    (void)QTest::qWaitFor([&] { return width() > 0; }, 2000);
    return width();
}

int main(int argc, char** argv)
{
    Application app(argc, argv);
    TestPeek test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_peek.moc"
