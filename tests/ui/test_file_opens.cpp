// Which files the window opens: never one that is no regular file or lies on
// a kernel file system, even when a listed name leads there by the time it
// is used; and a drawn padlock mark's file once, until the file changes.
#include "core/hiding/header_state.h"
#include "picture/bitmap_picture.h"
#include "support/open_watch.h"
#include "support/scratch_folder.h"
#include "support/ui_support.h"
#include "ui/app/application.h"
#include "ui/listing/file_list_box.h"
#include "ui/window/main_window.h"

#include <QFile>
#include <QTest>
#include <QToolButton>

#include <filesystem>

using namespace vexilo;
using namespace vexilo::test;

namespace fs = std::filesystem;

class TestFileOpens : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void namesReplacedAfterListingAreNeverOpened_data();
    void namesReplacedAfterListingAreNeverOpened();
    void aDrawnMarkIsReadOnceUntilThePadlockChangesTheFile();

private:
    QString path(const char* name) const { return QString::fromStdString((*folder_ / name).string()); }
    HeaderState markOf(int row) const
    {
        return static_cast<HeaderState>(
            form_->browser()->fileList()->model()->index(row, 0).data(FileListModel::HeaderStateRole).toInt());
    }
    void repaintList() const { form_->browser()->fileList()->viewport()->repaint(); }

    std::unique_ptr<ScratchFolder> folder_;
    std::unique_ptr<ScratchFolder> targets_;
    std::unique_ptr<MainWindow> form_;
};

void TestFileOpens::init()
{
    folder_ = std::make_unique<ScratchFolder>();
    targets_ = std::make_unique<ScratchFolder>(); // apart, so they are never listed
}

void TestFileOpens::cleanup()
{
    form_.reset();
    folder_.reset();
    targets_.reset();
}

void TestFileOpens::namesReplacedAfterListingAreNeverOpened_data()
{
    QTest::addColumn<int>("target"); // in the order of unopenableTargets()
    QTest::newRow("FIFO") << 0;
    QTest::newRow("zero device") << 1;
    QTest::newRow("/proc/self/mem") << 2;
}

void TestFileOpens::namesReplacedAfterListingAreNeverOpened()
{
    QFETCH(int, target);
    const QByteArray before("0123456789");
    for (const char* name : {"a.jpg", "b.bmp", "c.jpg"})
        writeFile(path(name), before);
    form_ = makeForm(QString::fromStdString(folder_->path().string()));
    form_->browser()->fileList()->setMask(QStringLiteral("*.jpg;*.bmp"));
    QCOMPARE(form_->browser()->fileList()->count(), 3);
    QCOMPARE(form_->browser()->fileList()->item(1), QStringLiteral("b.bmp"));

    const UnopenableTarget replacement = unopenableTargets(targets_->path()).at(static_cast<std::size_t>(target));
    OpenWatch watch;
    watch.watch(replacement.path);
    const QByteArray replaced = native(path("b.bmp"));
    QVERIFY(QFile::remove(path("b.bmp")));
    fs::create_symlink(replacement.path, replaced.constData());
    HangGuard guard; // a FIFO opened the wrong way would wait for ever

    repaintList();
    QCOMPARE(markOf(1), HeaderState::Unknown);
    QVERIFY(!watch.opened());

    ModalCatcher catcher;
    selectRows(*form_, {0, 1, 2}, 0);
    form_->settings()->padlockButton()->click();
    QVERIFY(!watch.opened());
    QCOMPARE(catcher.boxes().size(), 1); // the batch ended at the replaced name
    QCOMPARE(readFile(path("a.jpg")), QByteArray("1032547698"));
    QCOMPARE(readFile(path("c.jpg")), before);
    repaintList();
    QVERIFY(!watch.opened());

    // The bitmap preview, as a click asks for it and as a bitmap is read
    // whole.
    QVERIFY(clickItem(*form_->browser()->fileList(), QStringLiteral("b.bmp")));
    QVERIFY(!readBitmap(replaced));
    QVERIFY(!watch.opened());
    QCOMPARE(catcher.boxes().size(), 1);
}

void TestFileOpens::aDrawnMarkIsReadOnceUntilThePadlockChangesTheFile()
{
    writePicture(path("a.bmp"), 4, 4);
    writePicture(path("b.bmp"), 4, 4);
    OpenWatch watch;
    watch.watch(folder_->path() / "a.bmp");
    form_ = makeForm(QString::fromStdString(folder_->path().string()));
    form_->browser()->fileList()->setMask(QStringLiteral("*.bmp"));
    QCOMPARE(form_->browser()->fileList()->item(0), QStringLiteral("a.bmp"));

    repaintList();
    QVERIFY(watch.opened());
    for (int again = 0; again < 3; ++again)
        repaintList();
    QCOMPARE(markOf(0), HeaderState::Plain);
    QVERIFY(!watch.opened());

    // The padlock on a.bmp while b.bmp is the one previewed: hiding or showing again opens
    // a.bmp, then the next drawing reads its mark again, and only that one.
    selectRows(*form_, {0}, 1);
    form_->settings()->padlockButton()->click();
    QVERIFY(watch.opened());
    repaintList();
    QVERIFY(watch.opened());
    QCOMPARE(markOf(0), HeaderState::Hidden);
    repaintList();
    QVERIFY(!watch.opened());
}

int main(int argc, char** argv)
{
    Application app(argc, argv);
    TestFileOpens test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_file_opens.moc"
