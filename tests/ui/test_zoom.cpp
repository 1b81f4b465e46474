// The two zoom percentages and the "keep aspect ratio" box that couples them.
#include "ui/app/application.h"
#include "ui/window/main_window.h"
#include "ui/controls/spin_edit.h"
#include "ui/listing/file_list_box.h"
#include "ui/preview/picture_box.h"
#include "support/ui_support.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

#include <memory>

using namespace vexilo;
using namespace vexilo::test;

namespace {

// Logs every text change of both fields with the text it set. A change is
// logged once the window's own handlers for it have run, so an exchange reads
// inside out: the innermost change first, the one that started it last.
class ChangeLog {
public:
    // Qt calls slots in the order they were connected, so the log has to be built after the window
    // has connected its own handlers. Built earlier, it would note the outer change before the
    // inner ones.
    ChangeLog(SpinEdit* horizontal, SpinEdit* vertical)
    {
        // The text comes from the signal, not from the field, so an entry keeps what was set even
        // when a nested change has already replaced it: typing "2" still logs "h:2" after "h:10".
        const auto record = [this](char which) {
            return [this, which](const QString& text) {
                entries_.push_back(QChar::fromLatin1(which) + u':' + text);
            };
        };
        QObject::connect(horizontal->editor(), &QLineEdit::textChanged, &context_, record('h'));
        QObject::connect(vertical->editor(), &QLineEdit::textChanged, &context_, record('v'));
    }

    const QStringList& entries() const { return entries_; }
    void clear() { entries_.clear(); }

private:
    // Receiver of both connections. Qt drops them when it is destroyed, so the captured pointer to
    // this log is not called after the log has gone, while the fields live on.
    QObject context_;
    QStringList entries_;
};

// What the preview shows: none of the zoom controls may change it by itself.
struct PreviewState {
    int page = -1;
    QRect pictureBounds;
    bool pictureVisible = false;
    QString page1Source;

    // Compares member by member, so a field added here takes part in the check without further
    // work.
    bool operator==(const PreviewState&) const = default;
};

// The values are listed in the order of the struct's fields. Page text and bitmap bounds are both
// taken whichever page is current, so a change on the page that is not in front is noticed too.
PreviewState previewOf(const MainWindow& form)
{
    return {form.preview()->currentIndex(), form.preview()->bitmapView()->geometry(),
            form.preview()->bitmapView()->isVisible(), form.preview()->pageText()};
}

// An exchange that ping-pongs would log far more than this many changes.
constexpr qsizetype kMostChangesPerEdit = 4;

} // namespace

class TestZoom : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void settingOneFieldUpdatesTheOther_data();
    void settingOneFieldUpdatesTheOther();
    void typingDigitByDigitFollowsAtEveryKey();
    void clickingTheBoxCopiesHorizontalToVertical_data();
    void clickingTheBoxCopiesHorizontalToVertical();
    void zoomControlsDoNotRefreshThePreview_data();
    void zoomControlsDoNotRefreshThePreview();

private:
    // Sets the box without running its click handler.
    void setKeepRatio(bool on) { form_->settings()->keepAspectRatio()->setChecked(on); }

    // Declared before the window so that the window is destroyed first if cleanup() has not run;
    // cleanup() keeps the same order by hand.
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<MainWindow> form_;
};

// Runs before every data row as well, so each row starts from a new window and no zoom text or box
// state carries over.
void TestZoom::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    form_ = makeForm(dir_->path());
    QVERIFY(form_->settings()->keepAspectRatio()->isChecked()); // the window starts with the ratio kept
    // The rows rely on this 100: with the ratio free, the field that is not set is expected to
    // stay at it.
    QCOMPARE(form_->settings()->horizontalZoom()->text(), QStringLiteral("100"));
    QCOMPARE(form_->settings()->verticalZoom()->text(), QStringLiteral("100"));
}

void TestZoom::cleanup()
{
    form_.reset();
    dir_.reset();
}

// The text goes into the field picked by setHorizontal; the last two columns are what both fields
// read afterwards.
void TestZoom::settingOneFieldUpdatesTheOther_data()
{
    QTest::addColumn<bool>("keepRatio");
    QTest::addColumn<bool>("setHorizontal");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("horizontal");
    QTest::addColumn<QString>("vertical");

    QTest::newRow("horizontal in range") << true << true << "150" << "150" << "150";
    // The vertical field turns the copied 950 into 900 and hands that back, so the field that was
    // set ends at 900 too.
    QTest::newRow("horizontal above range, both clamp") << true << true << "950" << "900" << "900";
    QTest::newRow("horizontal below range, both clamp") << true << true << "5" << "10" << "10";
    // Text without a number sends the other field to the lower limit, 10, but is itself left
    // standing. A number below the range, such as 5, is replaced by 10 instead.
    QTest::newRow("horizontal cleared") << true << true << "" << "" << "10";
    QTest::newRow("horizontal no number") << true << true << "abc" << "abc" << "10";
    // Hexadecimal 96 is 9 * 16 + 6 = 150. The value is in range, so nothing is handed back and the
    // typed spelling survives.
    QTest::newRow("horizontal hexadecimal keeps its spelling") << true << true << "$96" << "$96" << "150";
    QTest::newRow("horizontal smallest number") << true << true << "-2147483648" << "10" << "10";
    // Hexadecimal 64 is 100, which the vertical field already shows.
    QTest::newRow("horizontal unchanged value") << true << true << "0x64" << "0x64" << "100";
    QTest::newRow("vertical in range") << true << false << "300" << "300" << "300";
    QTest::newRow("vertical above range, both clamp") << true << false << "950" << "900" << "900";
    QTest::newRow("vertical cleared") << true << false << "" << "10" << "";
    QTest::newRow("ratio free, horizontal alone") << false << true << "150" << "150" << "100";
    QTest::newRow("ratio free, vertical alone") << false << false << "300" << "100" << "300";
    // Setting text from code does not clamp by itself; the 900 in the coupled rows comes from the
    // exchange between the fields.
    QTest::newRow("ratio free, nothing clamps") << false << true << "950" << "950" << "100";
}

void TestZoom::settingOneFieldUpdatesTheOther()
{
    QFETCH(bool, keepRatio);
    QFETCH(bool, setHorizontal);
    QFETCH(QString, text);
    QFETCH(QString, horizontal);
    QFETCH(QString, vertical);
    setKeepRatio(keepRatio);
    ChangeLog log(form_->settings()->horizontalZoom(), form_->settings()->verticalZoom());

    (setHorizontal ? form_->settings()->horizontalZoom() : form_->settings()->verticalZoom())->setText(text);

    QCOMPARE(form_->settings()->horizontalZoom()->text(), horizontal);
    QCOMPARE(form_->settings()->verticalZoom()->text(), vertical);
    QVERIFY2(log.entries().size() <= kMostChangesPerEdit, qPrintable(log.entries().join(u' ')));
    // The change that started the exchange is logged last with its original text, "h:950" even
    // where the field now reads "900". Each row's text differs from the starting "100", so there
    // is an entry to look at.
    QCOMPARE(log.entries().last(), QLatin1String(setHorizontal ? "h:" : "v:") + text);
    QCOMPARE(form_->settings()->keepAspectRatio()->isChecked(), keepRatio);
}

void TestZoom::typingDigitByDigitFollowsAtEveryKey()
{
    QLineEdit* editor = form_->settings()->horizontalZoom()->editor();
    editor->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(editor->hasFocus());
    // The first digit has to replace the whole "100"; without the selection it would be inserted
    // into it.
    editor->selectAll();
    ChangeLog log(form_->settings()->horizontalZoom(), form_->settings()->verticalZoom());

    // "2" reads as 2: the vertical field clamps it to 10 and, the ratio being
    // kept, hands the 10 back, so the horizontal text becomes "10". The next
    // digits land after it: "105", then "1050", which clamps to 900 both ways.
    QTest::keyClick(editor, '2');
    QCOMPARE(log.entries(), QStringList({"h:10", "v:10", "h:2"}));
    QCOMPARE(form_->settings()->horizontalZoom()->text(), QStringLiteral("10"));
    QCOMPARE(form_->settings()->verticalZoom()->text(), QStringLiteral("10"));
    // The text handed back must leave the cursor behind the "10", or the next digit would not make
    // "105".
    QCOMPARE(editor->cursorPosition(), 2);
    log.clear();

    QTest::keyClick(editor, '5');
    // 105 is in range, so the vertical field accepts it as it is and two changes are enough.
    QCOMPARE(log.entries(), QStringList({"v:105", "h:105"}));
    QCOMPARE(form_->settings()->verticalZoom()->text(), QStringLiteral("105"));
    log.clear();

    QTest::keyClick(editor, '0');
    QCOMPARE(log.entries(), QStringList({"h:900", "v:900", "h:1050"}));

    QCOMPARE(form_->settings()->horizontalZoom()->text(), QStringLiteral("900"));
    QCOMPARE(form_->settings()->verticalZoom()->text(), QStringLiteral("900"));
    // Rewriting the text during the exchange must not take the focus from someone who is still
    // typing.
    QVERIFY(editor->hasFocus());
}

void TestZoom::clickingTheBoxCopiesHorizontalToVertical_data()
{
    QTest::addColumn<bool>("keptBefore");
    QTest::addColumn<QString>("horizontalBefore");
    QTest::addColumn<QString>("verticalBefore");
    QTest::addColumn<QString>("horizontal");
    QTest::addColumn<QString>("vertical");
    QTest::addColumn<bool>("typingInHorizontal");

    QTest::newRow("ticking") << false << "120" << "80" << "120" << "120" << false;
    QTest::newRow("clearing") << true << "120" << "80" << "120" << "120" << false;
    QTest::newRow("ticking above range") << false << "950" << "80" << "900" << "900" << false;
    // The box is already clear when the copy runs, so the 900 clamped in the vertical field is not
    // handed back and the horizontal one keeps 950. When ticking, the ratio is already kept and
    // both end at 900.
    QTest::newRow("clearing above range") << true << "950" << "80" << "950" << "900" << false;
    QTest::newRow("ticking with no number") << false << "abc" << "80" << "abc" << "10" << false;
    // Hexadecimal 78 is 7 * 16 + 8 = 120.
    QTest::newRow("ticking hexadecimal") << false << "$78" << "80" << "$78" << "120" << false;
    QTest::newRow("ticking, already equal") << false << "120" << "120" << "120" << "120" << false;
    // Pressing the box takes the focus from the field first, which clamps the
    // field while the ratio is still kept; then the click copies.
    QTest::newRow("clearing above range while typing in it") << true << "950" << "80" << "900" << "900" << true;
    QTest::newRow("ticking above range while typing in it") << false << "950" << "80" << "900" << "900" << true;
}

void TestZoom::clickingTheBoxCopiesHorizontalToVertical()
{
    QFETCH(bool, keptBefore);
    QFETCH(QString, horizontalBefore);
    QFETCH(QString, verticalBefore);
    QFETCH(QString, horizontal);
    QFETCH(QString, vertical);
    QFETCH(bool, typingInHorizontal);
    QWidget* focus = typingInHorizontal ? static_cast<QWidget*>(form_->settings()->horizontalZoom()->editor())
                                        : form_->browser()->fileList();
    // With the focus in the file list, clicking the box takes it from neither zoom field, so no
    // clamping on focus loss mixes with the copy.
    focus->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(focus->hasFocus());
    // Set the fields apart from each other while nothing couples them.
    setKeepRatio(false);
    form_->settings()->horizontalZoom()->setText(horizontalBefore);
    form_->settings()->verticalZoom()->setText(verticalBefore);
    // The box is set without its click handler, so the two fields stay apart, for example 120 and
    // 80, even with the ratio kept.
    setKeepRatio(keptBefore);
    ChangeLog log(form_->settings()->horizontalZoom(), form_->settings()->verticalZoom());

    // A real click is needed: it moves the focus and runs the handler, which setChecked() does
    // not.
    QTest::mouseClick(form_->settings()->keepAspectRatio(), Qt::LeftButton);

    QCOMPARE(form_->settings()->keepAspectRatio()->isChecked(), !keptBefore);
    QCOMPARE(form_->settings()->horizontalZoom()->text(), horizontal);
    QCOMPARE(form_->settings()->verticalZoom()->text(), vertical);
    QVERIFY2(log.entries().size() <= kMostChangesPerEdit, qPrintable(log.entries().join(u' ')));

    // From now on the fields follow each other only while the box is ticked.
    form_->settings()->horizontalZoom()->setText(QStringLiteral("333"));
    // A box ticked before is clear now, so the vertical field keeps its copied value; otherwise it
    // follows to 333, which is in range.
    QCOMPARE(form_->settings()->verticalZoom()->text(), keptBefore ? vertical : QStringLiteral("333"));
}

void TestZoom::zoomControlsDoNotRefreshThePreview_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("drawn bitmap") << QStringLiteral("a.bmp");
    QTest::newRow("picture page") << QStringLiteral("a.png");
}

void TestZoom::zoomControlsDoNotRefreshThePreview()
{
    QFETCH(QString, name);
    writePicture(dir_->filePath(name), 40, 30);
    form_->browser()->fileList()->setMask(QStringLiteral("*.bmp;*.png"));
    // The picture was written after the window came up, so this makes sure it is listed before row
    // 0 is selected.
    QCOMPARE(form_->browser()->fileList()->count(), 1);
    selectRows(*form_, {0}, 0);
    form_->showCurrentFile();
    // Taken at 100 percent. The checks after it make sure the picture is really shown, since two
    // empty previews would compare equal as well.
    const PreviewState shown = previewOf(*form_);
    if (name.endsWith(QLatin1String(".bmp")))
        QCOMPARE(shown.pictureBounds.size(), QSize(40, 30));
    else
        QVERIFY(shown.page1Source.contains(QLatin1String("a.png")));

    form_->settings()->horizontalZoom()->setText(QStringLiteral("250"));
    QCOMPARE(form_->settings()->verticalZoom()->text(), QStringLiteral("250"));
    form_->settings()->verticalZoom()->setText(QStringLiteral("50"));
    QCOMPARE(form_->settings()->horizontalZoom()->text(), QStringLiteral("50"));
    // This click clears the box, so the 300 set next stays in the horizontal field until the
    // second click ticks the box and copies it.
    QTest::mouseClick(form_->settings()->keepAspectRatio(), Qt::LeftButton);
    form_->settings()->horizontalZoom()->setText(QStringLiteral("300"));
    QTest::mouseClick(form_->settings()->keepAspectRatio(), Qt::LeftButton);
    QCOMPARE(form_->settings()->verticalZoom()->text(), QStringLiteral("300"));
    // Gives a refresh that was merely postponed the time to run before the comparison.
    QTest::qWait(50);

    QCOMPARE(previewOf(*form_), shown);

    // The next refresh does use the new percentages.
    form_->showCurrentFile();
    // Both percentages are 300 by now, so this also proves that the comparison can notice a zoom
    // change.
    QVERIFY(previewOf(*form_) != shown);
}

int main(int argc, char** argv)
{
    // Widgets need the application object, so it is made before the test and, as a local,
    // destroyed after it.
    Application app(argc, argv);
    TestZoom test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_zoom.moc"
