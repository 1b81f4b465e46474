// The file browser widgets: the file list's reading, current item, selection,
// click event and type-ahead; the folder list, filter and drive pickers.
#include "ui/app/application.h"
#include "ui/listing/directory_list_box.h"
#include "ui/listing/drive_combo_box.h"
#include "ui/listing/file_list_box.h"
#include "ui/listing/filter_combo_box.h"
#include "ui/app/io_error.h"
#include "core/hiding/header_state.h"
#include "core/listing/native_path.h"
#include "core/hiding/batch.h"
#include "core/hiding/header_swap.h"
#include "support/ui_support.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

#include <chrono>
#include <filesystem>

#include <sys/stat.h>

using namespace vexilo;
using namespace vexilo::test;

// Drives the listing widgets with real files in a temporary folder and synthetic mouse and key
// events. Qt Test calls init before each test function and each data row, so every run starts with
// a fresh folder of six files and a newly shown list reading it. The tests then change the folder,
// mask, selection or keys, and compare the current item, the selected rows and the number of
// itemClicked signals. Type-ahead timing runs on now_, a counter the list reads as its clock, so
// no test has to wait for real pauses. The picker tests connect other widgets' signals to the list
// or the folder box and emit the user's action themselves.
class TestFileList : public QObject {
    Q_OBJECT

private slots:
    void init();

    void readMakesItemZeroCurrentWithNothingSelected();
    void listsOncePerMatchingPatternSortedIgnoringCase();
    void neverListsHiddenOrNonRegularEntries();
    void clickOnTheCurrentItemRaisesTheClickAgain();
    void keyboardMoveRaisesTheClick();
    void typeAheadSelectsOnlyTheFirstMatch_data();
    void typeAheadSelectsOnlyTheFirstMatch();
    void backspaceToEmptyPrefixMakesItemZeroCurrent();
    void filePathNeedsTheCurrentItemSelected();
    void folderRemovedWhileShownFailsTheReread();
    void filterPickerSetsTheMask();
    void folderListShowsAncestorsAndVisibleSubfolders();
    void openingAFolderEntryMovesTheFileList();
    void drivePickerMovesToTheVolumeRoot();
    void hiddenFilesCarryAPadlockMark();

private:
    void typeKeys(const QString& keys);

    // Declared before list_, so when the fixture is destroyed the list goes first and its folder
    // after it.
    std::unique_ptr<QTemporaryDir> temp_;
    std::unique_ptr<FileListBox> list_;
    // Milliseconds on the list's clock. Only typing and the tests' own pauses advance it, and init
    // does not set it back, so only differences between two readings mean anything.
    qint64 now_ = 0;
};

void TestFileList::init()
{
    temp_ = std::make_unique<QTemporaryDir>();
    QVERIFY(temp_->isValid());
    // Under the starting mask four of these six are listed: notes.txt and b.bmp stay out. The row
    // numbers used throughout follow from that: Apple.png 0, banana.gif 1, bandit.jpeg 2,
    // cherry.jpg 3.
    for (const char* name : {"cherry.jpg", "Apple.png", "banana.gif", "bandit.jpeg", "notes.txt", "b.bmp"})
        writeFile(temp_->filePath(QString::fromLatin1(name)), "x");
    list_ = std::make_unique<FileListBox>();
    // The height has to leave empty space below four rows, because the click test aims at a point
    // near the bottom that must miss every item.
    list_->resize(225, 194);
    list_->setClock([this] { return now_; });
    list_->setDirectory(native(temp_->path()));
    list_->show();
    // Row rectangles and input events are only dependable once the window is on screen.
    QVERIFY(QTest::qWaitForWindowExposed(list_.get()));
}

void TestFileList::readMakesItemZeroCurrentWithNothingSelected()
{
    QCOMPARE(list_->count(), 4);
    QCOMPARE(list_->currentItem(), 0);
    QVERIFY(list_->selectedItemIndexes().isEmpty());

    // Selection and current item are set to different rows, 2 and 3, so the re-read has to reset
    // both and not just one of them.
    list_->selectionModel()->select(list_->model()->index(2, 0), QItemSelectionModel::Select);
    list_->setCurrentItem(3);
    list_->reread();
    QCOMPARE(list_->currentItem(), 0);
    QVERIFY(list_->selectedItemIndexes().isEmpty());
}

void TestFileList::listsOncePerMatchingPatternSortedIgnoringCase()
{
    writeFile(temp_->filePath(QStringLiteral("PHOTO.JPG")), "x");
    list_->setMask(QStringLiteral("*.jpg;b*"));
    QStringList shown;
    for (int i = 0; i < list_->count(); ++i)
        shown << list_->item(i);
    // PHOTO.JPG comes in through *.jpg, so matching ignores case too. Sorted by character code it
    // would stand first, as capitals precede small letters.
    const QStringList expected{"b.bmp", "banana.gif", "bandit.jpeg", "cherry.jpg", "PHOTO.JPG"};
    QCOMPARE(shown, expected);

    list_->setMask(QStringLiteral("*.jpg;*.*"));
    QCOMPARE(list_->count(), 2 + 7); // two .jpg twice, every file once more
    // Apple.png matches only the second pattern yet comes first: the names are sorted as one list,
    // not pattern by pattern.
    QCOMPARE(list_->item(0), QStringLiteral("Apple.png"));
}

void TestFileList::neverListsHiddenOrNonRegularEntries()
{
    writeFile(temp_->filePath(QStringLiteral(".hidden.jpg")), "x");
    QVERIFY(QDir(temp_->path()).mkdir(QStringLiteral("folder.jpg")));
    QCOMPARE(::mkfifo(QFile::encodeName(temp_->filePath(QStringLiteral("pipe.jpg"))).constData(), 0644), 0);
    // On Unix this makes a symbolic link, here to a name that does not exist. The next one leads
    // to a regular file and is listed, so it is the link's target that decides.
    QVERIFY(QFile::link(temp_->filePath(QStringLiteral("missing.jpg")), temp_->filePath(QStringLiteral("dangling.jpg"))));
    QVERIFY(QFile::link(temp_->filePath(QStringLiteral("cherry.jpg")), temp_->filePath(QStringLiteral("link.jpg"))));
    list_->setMask(QStringLiteral("*.*"));
    QStringList shown;
    for (int i = 0; i < list_->count(); ++i)
        shown << list_->item(i);
    const QStringList expected{"Apple.png", "b.bmp", "banana.gif", "bandit.jpeg", "cherry.jpg", "link.jpg", "notes.txt"};
    QCOMPARE(shown, expected);
}

void TestFileList::clickOnTheCurrentItemRaisesTheClickAgain()
{
    QSignalSpy clicks(list_.get(), &FileListBox::itemClicked);
    // Item 0 is already current after the read, so neither click moves anything. A signal raised
    // only on a change of current item would give a count of 0 here.
    const QPoint onItem0 = list_->visualRect(list_->model()->index(0, 0)).center();
    QTest::mouseClick(list_->viewport(), Qt::LeftButton, {}, onItem0);
    QTest::mouseClick(list_->viewport(), Qt::LeftButton, {}, onItem0);
    QCOMPARE(clicks.size(), 2);
    // A click below the last item is no click on an item.
    QTest::mouseClick(list_->viewport(), Qt::LeftButton, {}, QPoint(5, list_->viewport()->height() - 3));
    QCOMPARE(clicks.size(), 2);
}

void TestFileList::keyboardMoveRaisesTheClick()
{
    QSignalSpy clicks(list_.get(), &FileListBox::itemClicked);
    list_->setFocus();
    QTest::keyClick(list_.get(), Qt::Key_Down);
    QCOMPARE(list_->currentItem(), 1);
    QCOMPARE(clicks.size(), 1);
    // Moving the current item from code raises no click: the count is still 1 at the end.
    list_->setCurrentItem(3);
    QTest::keyClick(list_.get(), Qt::Key_Down); // already at the end: nothing moves
    QCOMPARE(clicks.size(), 1);
}

void TestFileList::typeKeys(const QString& keys)
{
    for (const QChar c : keys) {
        QTest::keyClick(list_.get(), c.toLatin1());
        // The clock moves on after each key, so a pause added by the caller comes on top of these
        // 100 ms.
        now_ += 100;
    }
}

void TestFileList::typeAheadSelectsOnlyTheFirstMatch_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<qint64>("pause");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("expected");
    // Items: Apple.png, banana.gif, bandit.jpeg, cherry.jpg
    QTest::newRow("one letter") << "b" << 0LL << "" << "banana.gif";
    QTest::newRow("prefix grows") << "ban" << 0LL << "d" << "bandit.jpeg";
    QTest::newRow("ignores case") << "APP" << 0LL << "" << "Apple.png";
    // The last key of "ban" is already 100 ms old when typeKeys returns, so 399 more make a gap of
    // 499 ms before the "d".
    QTest::newRow("499 ms keeps the prefix") << "ban" << 399LL << "d" << "bandit.jpeg";
    // 100 + 400 gives exactly 500 ms, which already counts as a new prefix. Were the old one kept,
    // "banc" would match nothing and banana.gif would stay current.
    QTest::newRow("500 ms starts afresh") << "ban" << 400LL << "c" << "cherry.jpg";
    QTest::newRow("no match changes nothing") << "ch" << 0LL << "z" << "cherry.jpg";
}

void TestFileList::typeAheadSelectsOnlyTheFirstMatch()
{
    QFETCH(QString, first);
    QFETCH(qint64, pause);
    QFETCH(QString, second);
    QFETCH(QString, expected);
    // Row 3 is selected beforehand so that a match has to clear the old selection as well as add
    // its own.
    list_->selectionModel()->select(list_->model()->index(3, 0), QItemSelectionModel::Select);
    QSignalSpy clicks(list_.get(), &FileListBox::itemClicked);
    typeKeys(first);
    now_ += pause;
    typeKeys(second);

    const int index = static_cast<int>(QStringList{"Apple.png", "banana.gif", "bandit.jpeg", "cherry.jpg"}.indexOf(expected));
    QCOMPARE(list_->currentItem(), index);
    QCOMPARE(list_->selectedItemIndexes(), QList<int>{index});
    // Comparing with a QByteArray compares the text of the tag; two plain char pointers would be
    // compared by address.
    const bool lastKeyMissed = QTest::currentDataTag() == QByteArray("no match changes nothing");
    // Each key that finds a match raises a click, even if the item stays the same: "ban" and "d"
    // give 4, with the first three all on banana.gif. For "chz" only "c" and "h" count, giving 2.
    QCOMPARE(clicks.size(), static_cast<qsizetype>(first.size() + second.size() - (lastKeyMissed ? 1 : 0)));
}

void TestFileList::backspaceToEmptyPrefixMakesItemZeroCurrent()
{
    QSignalSpy clicks(list_.get(), &FileListBox::itemClicked);
    typeKeys(QStringLiteral("band"));
    QCOMPARE(list_->currentItem(), 2);
    QTest::keyClick(list_.get(), Qt::Key_Backspace);
    QCOMPARE(list_->item(list_->currentItem()), QStringLiteral("banana.gif"));
    // The prefix shrinks from "ban" to "ba", "b" and then nothing. The first two still match
    // banana.gif, and the last makes item 0 current.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(list_.get(), Qt::Key_Backspace);
    QCOMPARE(list_->currentItem(), 0);
    // The selection is left as the last match made it.
    QCOMPARE(list_->selectedItemIndexes(), QList<int>{1});
    // Four letters and four Backspaces, the one that empties the prefix included.
    QCOMPARE(clicks.size(), 4 + 4);
}

void TestFileList::filePathNeedsTheCurrentItemSelected()
{
    // Item 0 is current but not selected after the read, so there is no file name yet.
    QVERIFY(list_->fileName().isEmpty());
    QVERIFY(list_->filePath().isEmpty());
    list_->selectionModel()->select(list_->model()->index(2, 0), QItemSelectionModel::Select);
    QVERIFY(list_->filePath().isEmpty()); // item 2 selected, item 0 current
    list_->setCurrentItem(2);
    QCOMPARE(list_->fileName(), QByteArray("bandit.jpeg"));
    QCOMPARE(list_->filePath(), native(temp_->path() + QStringLiteral("/bandit.jpeg")));
}

void TestFileList::folderRemovedWhileShownFailsTheReread()
{
    QVERIFY(temp_->remove());
    try {
        list_->reread();
        QFAIL("re-reading a removed folder succeeded");
    } catch (const IoError& error) {
        // Two error codes are equal only if their categories match too, so the list must report
        // ENOENT in the generic category.
        QCOMPARE(error.code(), std::error_code(ENOENT, std::generic_category()));
        QVERIFY(QString::fromLocal8Bit(error.what()).contains(temp_->path()));
    }
    // A failed read leaves the list empty, with no current item, and does not keep the names from
    // before.
    QCOMPARE(list_->count(), 0);
    QCOMPARE(list_->currentItem(), -1);
}

void TestFileList::filterPickerSetsTheMask()
{
    FilterComboBox picker;
    QObject::connect(&picker, &FilterComboBox::maskChosen, list_.get(), &FileListBox::setMask);
    // Row 0 comes last so that its four files are the result of a real change of mask, not what
    // the list showed from the start.
    const QList<QPair<int, int>> rowsAndCounts{{1, 1}, {2, 6}, {0, 4}};
    for (const auto& [row, count] : rowsAndCounts) {
        picker.setCurrentIndex(row);
        // setCurrentIndex does not send activated, which Qt keeps for the user's own choice, so
        // the test emits it.
        emit picker.activated(row);
        QCOMPARE(list_->mask(), picker.itemData(row).toString());
        QCOMPARE(list_->count(), count);
    }
    QCOMPARE(list_->item(0), QStringLiteral("Apple.png"));
}

void TestFileList::folderListShowsAncestorsAndVisibleSubfolders()
{
    QDir root(temp_->path());
    for (const char* name : {"zeta", "Alpha", ".secret", "mid"})
        QVERIFY(root.mkdir(QString::fromLatin1(name)));
    DirectoryListBox folders;
    folders.setDirectory(native(temp_->path()));
    QList<QByteArray> paths;
    for (int i = 0; i < folders.count(); ++i)
        paths << folders.item(i)->data(DirectoryListBox::PathRole).toByteArray();
    QCOMPARE(paths.front(), QByteArray("/"));
    // The shown folder stands after its ancestors and before its subfolders. For /tmp/x the root
    // would be row 0, so a position of 0 or -1 is wrong.
    const qsizetype self = paths.indexOf(native(temp_->path()));
    QVERIFY(self > 0);
    // Everything after the shown folder is compared, so .secret or any further entry would fail
    // the test.
    QCOMPARE(paths.mid(self + 1),
             (QList<QByteArray>{native(root.filePath("Alpha")), native(root.filePath("mid")), native(root.filePath("zeta"))}));
    QCOMPARE(folders.currentRow(), self);
}

void TestFileList::openingAFolderEntryMovesTheFileList()
{
    QDir root(temp_->path());
    QVERIFY(root.mkdir(QStringLiteral("sub")));
    writeFile(root.filePath(QStringLiteral("sub/inner.png")), "x");
    DirectoryListBox folders;
    QObject::connect(&folders, &DirectoryListBox::directoryChanged, list_.get(), &FileListBox::setDirectory);
    folders.setDirectory(native(temp_->path()));
    // The folder has a single subfolder and subfolders come last, so the last row is "sub".
    QListWidgetItem* sub = folders.item(folders.count() - 1);
    emit folders.itemActivated(sub);
    QCOMPARE(folders.directory(), native(root.filePath(QStringLiteral("sub"))));
    QCOMPARE(list_->directory(), native(root.filePath(QStringLiteral("sub"))));
    QCOMPARE(list_->count(), 1);
    QCOMPARE(list_->item(0), QStringLiteral("inner.png"));
}

void TestFileList::drivePickerMovesToTheVolumeRoot()
{
    DirectoryListBox folders;
    folders.setDirectory(native(temp_->path()));
    DriveComboBox drives;
    QObject::connect(&drives, &DriveComboBox::driveChosen, &folders, &DirectoryListBox::setDirectory);
    // The drives are read off the window's thread; on a busy machine they
    // may come after the moment the picker waits for them.
    QTRY_VERIFY(drives.findData(QByteArray("/")) >= 0);
    const int root = drives.findData(QByteArray("/"));
    drives.setCurrentIndex(root);
    // The signals are delivered directly, so the folder list has moved by the time emit returns.
    emit drives.activated(root);
    QCOMPARE(folders.directory(), QByteArray("/"));
}

void TestFileList::hiddenFilesCarryAPadlockMark()
{
    writePicture(temp_->filePath(QStringLiteral("real.png")), 8, 8);
    writePicture(temp_->filePath(QStringLiteral("real2.jpg")), 8, 8);
    // An hour old, so that a change now shows in its modification time.
    const std::filesystem::path real = toFsPath(native(temp_->filePath(QStringLiteral("real.png"))));
    std::filesystem::last_write_time(real, std::filesystem::last_write_time(real) - std::chrono::hours(1));
    // This file needs no older time: it is changed before the list is first asked for its state.
    QVERIFY(hideOrShowHeader(toFsPath(native(temp_->filePath(QStringLiteral("real2.jpg"))))).ok());
    list_->reread();
    // Asks the model anew at each call, so a later call sees a changed file. A name that is not
    // listed gives Unknown as well.
    const auto stateOf = [this](const QString& name) {
        for (int i = 0; i < list_->count(); ++i) {
            if (list_->item(i) == name)
                return static_cast<HeaderState>(list_->model()->index(i, 0).data(FileListModel::HeaderStateRole).toInt());
        }
        return HeaderState::Unknown;
    };
    QCOMPARE(stateOf("real.png"), HeaderState::Plain);
    QCOMPARE(stateOf("real2.jpg"), HeaderState::Hidden);
    // The file holds only the letter "x", which is no picture header.
    QCOMPARE(stateOf("cherry.jpg"), HeaderState::Unknown);

    // Remembered while the file stays as it was; changed by another
    // program, it is read afresh without a re-read of the list.
    QVERIFY(hideOrShowHeader(real).ok());
    QCOMPARE(stateOf("real.png"), HeaderState::Hidden);
    // Forgetting drops only what was remembered; the same answer has to come from the file again.
    list_->forgetHeaderStates();
    QCOMPARE(stateOf("real.png"), HeaderState::Hidden);
    QCOMPARE(list_->item(0), QStringLiteral("Apple.png"));
    // The mark does not move the name: the text is drawn as for any other row.
    QCOMPARE(list_->model()->index(0, 0).data(Qt::DecorationRole), QVariant());
}

int main(int argc, char** argv)
{
    // Widgets need an application object. Declared first, it also outlives the list that the last
    // test leaves in the fixture.
    Application app(argc, argv);
    TestFileList test;
    // The result is the number of failed tests, so the process exits with 0 only if all pass.
    return QTest::qExec(&test, argc, argv);
}

#include "test_file_list.moc"
