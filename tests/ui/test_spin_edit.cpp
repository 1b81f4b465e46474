// The percentage field: free text read as a number, filtered typing, stepping
// buttons and keys, and clamping only when set or left.
#include "ui/app/application.h"
#include "ui/controls/spin_edit.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QLocale>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

using namespace vexilo;

namespace {

// The four ways to step the field by one. They are values so that one table of starting texts can
// run against each way; stepsByOneAndClamps() turns the value into the matching click or key
// press.
enum class Step { UpButton, DownButton, UpKey, DownKey };

// Types each character as a key press carrying it; keys beyond Latin-1 have no
// key code of their own, as with an input method.
void typeText(QWidget* widget, const QString& text)
{
    for (const QChar c : text) {
        // The split is at 0x80, so ASCII goes through the ordinary key click, while é (0xE9) takes
        // the same route as 百. A character outside the BMP would go as two events, one for each
        // half of its surrogate pair.
        if (c.unicode() < 0x80)
            QTest::keyClick(widget, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

} // namespace

// Makes Step known to the meta-type system, through which addColumn() and QFETCH carry it. The
// macro specialises a Qt template, so it stands outside the unnamed namespace.
Q_DECLARE_METATYPE(Step)

class TestSpinEdit : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init() and cleanup() around each test function and each data row, so a row
    // never sees text or focus left by the one before.
    void init();
    void cleanup();

    void typingFiltersCharacters_data();
    void typingFiltersCharacters();
    void enterIsRefused();
    void editingKeysStillWork();
    void pasteIsNotFiltered();
    void stepsByOneAndClamps_data();
    void stepsByOneAndClamps();
    void buttonsRepeatAfterADelay();
    void pressingAButtonFocusesItsField();
    void leavingTheFieldClampsOnlyNumbersOutOfRange_data();
    void leavingTheFieldClampsOnlyNumbersOutOfRange();
    void setValueClampsAndSignalsOnlyRealChanges();
    void valueReadsTheTextWithoutClamping_data();
    void valueReadsTheTextWithoutClamping();

private:
    // Moves the keyboard focus into the field, as a click into it would.
    void focusField();

    // Owns the three widgets below as their parent. The plain pointers are valid only from init()
    // until cleanup().
    std::unique_ptr<QWidget> window_;
    SpinEdit* spin_ = nullptr;
    // A second field with the same setup, for the case where focus passes from one field to
    // another.
    SpinEdit* other_ = nullptr;
    QLineEdit* elsewhere_ = nullptr;
};

void TestSpinEdit::init()
{
    window_ = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window_.get());
    spin_ = new SpinEdit(window_.get());
    other_ = new SpinEdit(window_.get());
    elsewhere_ = new QLineEdit(window_.get());
    for (SpinEdit* edit : {spin_, other_}) {
        // The range goes first because setValue() clamps to it. The expected numbers in the tables
        // rest on this range of 10 to 900 and the starting value of 100.
        edit->setRange(10, 900);
        edit->setValue(100);
        edit->setFixedSize(66, 21);
        layout->addWidget(edit);
    }
    layout->addWidget(elsewhere_);
    window_->show();
    window_->activateWindow();
    // A widget has the keyboard focus only in an active window; without this wait the later
    // hasFocus() checks could fail by timing.
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
}

void TestSpinEdit::cleanup()
{
    window_.reset();
}

void TestSpinEdit::focusField()
{
    spin_->editor()->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(spin_->editor()->hasFocus());
}

void TestSpinEdit::typingFiltersCharacters_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    // The signs and the point are accepted at any place, not just where they make a number: the
    // test appends them, giving texts such as "100+".
    for (const char* c : {"0", "5", "9", "+", "-", "."})
        QTest::newRow(c) << QString::fromLatin1(c) << true;
    // "$" and "x" are refused at the keyboard although a text that holds them can be read as
    // hexadecimal.
    for (const char* c : {"a", "Z", "x", "$", " ", ",", "e", "/"})
        QTest::newRow(c) << QString::fromLatin1(c) << false;
    // This and the next row are digits to QChar::isDigit(), so a filter built on that call would
    // let them through.
    QTest::newRow("full-width digit") << QStringLiteral("５") << false;
    QTest::newRow("Arabic-Indic digit") << QStringLiteral("٣") << false;
    QTest::newRow("CJK") << QStringLiteral("百") << false;
}

void TestSpinEdit::typingFiltersCharacters()
{
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    focusField();
    // Puts the caret behind "100" with nothing selected. With a selection the typed character
    // would replace the text instead of extending it.
    spin_->editor()->end(false);
    QSignalSpy changed(spin_, &SpinEdit::changed);

    typeText(spin_->editor(), typed);

    QCOMPARE(spin_->text(), accepted ? QStringLiteral("100") + typed : QStringLiteral("100"));
    QCOMPARE(changed.count(), accepted ? 1 : 0);
}

void TestSpinEdit::enterIsRefused()
{
    focusField();
    // Out of range on purpose, so that clamping would be visible as "900". The spy comes after
    // this line because setText() emits changed itself.
    spin_->setText(QStringLiteral("950"));
    QSignalSpy changed(spin_, &SpinEdit::changed);
    // Watches the inner line edit: the key must be stopped before QLineEdit reports it.
    QSignalSpy returned(spin_->editor(), &QLineEdit::returnPressed);

    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter})
        QTest::keyClick(spin_->editor(), key);

    // Not taken as "done editing" either: the out-of-range number stays.
    QCOMPARE(spin_->text(), QStringLiteral("950"));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(returned.count(), 0);
    QVERIFY(spin_->editor()->hasFocus());
}

void TestSpinEdit::editingKeysStillWork()
{
    focusField();
    spin_->editor()->end(false);
    // "100" loses its last digit and becomes "10"; Home and Delete then take the first one and
    // leave "0".
    QTest::keyClick(spin_->editor(), Qt::Key_Backspace);
    QCOMPARE(spin_->text(), QStringLiteral("10"));
    QTest::keyClick(spin_->editor(), Qt::Key_Home);
    QTest::keyClick(spin_->editor(), Qt::Key_Delete);
    QCOMPARE(spin_->text(), QStringLiteral("0"));
    // Selects the "0" so that typing replaces it. The caret stands before it, so without the
    // selection the text would become "2500".
    QTest::keyClick(spin_->editor(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(spin_->editor(), QStringLiteral("250"));
    QCOMPARE(spin_->text(), QStringLiteral("250"));
    QCOMPARE(spin_->value(), 250);
}

void TestSpinEdit::pasteIsNotFiltered()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Written and read back at once, as a probe for a working clipboard; the same text then serves
    // as the first paste.
    clipboard->setText(QStringLiteral("abc"));
    if (clipboard->text() != QStringLiteral("abc"))
        QSKIP("this platform keeps no clipboard");
    focusField();
    spin_->editor()->selectAll();
    QSignalSpy changed(spin_, &SpinEdit::changed);

    QTest::keyClick(spin_->editor(), Qt::Key_V, Qt::ControlModifier);

    QCOMPARE(spin_->text(), QStringLiteral("abc"));
    QCOMPARE(changed.count(), 1);
    // Letters hold no number, so the value falls back to the minimum while the text stays as
    // pasted.
    QCOMPARE(spin_->value(), 10);

    // Hexadecimal, which cannot be typed, arrives the same way.
    clipboard->setText(QStringLiteral("$1F4"));
    spin_->editor()->selectAll();
    QTest::keyClick(spin_->editor(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(spin_->text(), QStringLiteral("$1F4"));
    // 0x1F4 is 256 + 240 + 4 = 500.
    QCOMPARE(spin_->value(), 500);
}

void TestSpinEdit::stepsByOneAndClamps_data()
{
    QTest::addColumn<Step>("step");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    const struct {
        const char* name;
        Step step;
    } steps[] = {{"up button", Step::UpButton}, {"down button", Step::DownButton},
                 {"up key", Step::UpKey}, {"down key", Step::DownKey}};
    for (const auto& s : steps) {
        const bool up = s.step == Step::UpButton || s.step == Step::UpKey;
        // Adds one row for the current way of stepping and picks the result for its direction, so
        // each starting text is written once but run four times.
        const auto row = [&](const char* what, const char* before, const char* upResult, const char* downResult) {
            QTest::addRow("%s, %s", s.name, what)
                << s.step << QString::fromLatin1(before) << QString::fromLatin1(up ? upResult : downResult);
        };
        row("middle", "100", "101", "99");
        row("at the top", "900", "900", "899");
        row("at the bottom", "10", "11", "10");
        // The step is taken first and clamped afterwards: 5 becomes 6 or 4, and both end at 10.
        row("below the range", "5", "10", "10");
        row("above the range", "950", "900", "900");
        // The text reads as the minimum, 10. Up gives 11; down gives 9, which is clamped back to
        // 10, and the letters are replaced either way.
        row("no number", "abc", "11", "10");
        row("empty", "", "11", "10");
        row("hexadecimal", "$64", "101", "99");
        // One more than this does not fit an int. A sum that wrapped would be negative and land on
        // 10, so 900 shows that the step does not overflow; the next row checks the other end.
        row("largest number", "2147483647", "900", "900");
        row("smallest number", "-2147483648", "10", "10");
    }
}

void TestSpinEdit::stepsByOneAndClamps()
{
    QFETCH(Step, step);
    QFETCH(QString, before);
    QFETCH(QString, after);
    focusField();
    spin_->setText(before);
    QSignalSpy changed(spin_, &SpinEdit::changed);

    switch (step) {
    case Step::UpButton:
        QTest::mouseClick(spin_->upButton(), Qt::LeftButton);
        break;
    case Step::DownButton:
        QTest::mouseClick(spin_->downButton(), Qt::LeftButton);
        break;
    case Step::UpKey:
        QTest::keyClick(spin_->editor(), Qt::Key_Up);
        break;
    case Step::DownKey:
        QTest::keyClick(spin_->editor(), Qt::Key_Down);
        break;
    }

    QCOMPARE(spin_->text(), after);
    // A step that leaves the same text, such as up from "900", is silent. Down from "abc" does
    // signal, since the text turns into "10".
    QCOMPARE(changed.count(), before == after ? 0 : 1);
}

void TestSpinEdit::buttonsRepeatAfterADelay()
{
    for (QToolButton* button : {spin_->upButton(), spin_->downButton()}) {
        QVERIFY(button->autoRepeat());
        QCOMPARE(button->autoRepeatDelay(), 400);
        QCOMPARE(button->autoRepeatInterval(), 100);
        // The button does not take the focus itself; the press hands it to the editor, as
        // pressingAButtonFocusesItsField() checks.
        QCOMPARE(button->focusPolicy(), Qt::NoFocus);
    }

    // Held down: nothing before the delay, then repeated steps, and the release
    // counts as one more.
    QToolButton* up = spin_->upButton();
    QTest::mousePress(up, Qt::LeftButton);
    // Well inside the 400 ms delay, so the unchanged text also shows that the press alone does not
    // step.
    QTest::qWait(150);
    QCOMPARE(spin_->text(), QStringLiteral("100"));
    // Two steps need the delay and one interval, about 500 ms; the long limit leaves room for a
    // slow machine.
    QTRY_VERIFY_WITH_TIMEOUT(spin_->value() >= 102, 5000);
    QTest::mouseRelease(up, Qt::LeftButton);
    // Read after the release, so that the step made by the release is already counted. The next
    // wait spans three intervals, enough to expose a repeat that kept running.
    const int held = spin_->value();
    QTest::qWait(300);
    QCOMPARE(spin_->value(), held);
}

void TestSpinEdit::pressingAButtonFocusesItsField()
{
    elsewhere_->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(elsewhere_->hasFocus());

    QTest::mousePress(other_->downButton(), Qt::LeftButton);
    // Checked without waiting: the focus has to move during the press, before the release makes
    // the step.
    QVERIFY(other_->editor()->hasFocus());
    QTest::mouseRelease(other_->downButton(), Qt::LeftButton);
    QCOMPARE(other_->text(), QStringLiteral("99"));

    // Pressing this field's button leaves the other field, which clamps.
    other_->setText(QStringLiteral("950"));
    // The first half left the focus in other_, so this press takes it away and triggers the clamp
    // there, still before spin_ steps.
    QTest::mousePress(spin_->upButton(), Qt::LeftButton);
    QVERIFY(spin_->editor()->hasFocus());
    QCOMPARE(other_->text(), QStringLiteral("900"));
    QTest::mouseRelease(spin_->upButton(), Qt::LeftButton);
    QCOMPARE(spin_->text(), QStringLiteral("101"));
}

void TestSpinEdit::leavingTheFieldClampsOnlyNumbersOutOfRange_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("left");
    QTest::newRow("above") << QStringLiteral("950") << QStringLiteral("900");
    QTest::newRow("below") << QStringLiteral("5") << QStringLiteral("10");
    QTest::newRow("negative") << QStringLiteral("-3") << QStringLiteral("10");
    // 0x3E8 is 1000, above 900, so the text is replaced by the limit in decimal.
    QTest::newRow("hexadecimal above") << QStringLiteral("0x3E8") << QStringLiteral("900");
    QTest::newRow("empty stays") << QString() << QString();
    QTest::newRow("no number stays") << QStringLiteral("abc") << QStringLiteral("abc");
    // 500 lies in range, so neither the spelling nor, in the next row, the leading blanks are
    // touched.
    QTest::newRow("in range keeps its spelling") << QStringLiteral("$1F4") << QStringLiteral("$1F4");
    QTest::newRow("in range with blanks") << QStringLiteral("  500") << QStringLiteral("  500");
    QTest::newRow("top edge") << QStringLiteral("900") << QStringLiteral("900");
}

void TestSpinEdit::leavingTheFieldClampsOnlyNumbersOutOfRange()
{
    QFETCH(QString, text);
    QFETCH(QString, left);
    focusField();
    spin_->setText(text);
    QSignalSpy changed(spin_, &SpinEdit::changed);

    elsewhere_->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(elsewhere_->hasFocus());

    QCOMPARE(spin_->text(), left);
    // Leaving signals only when it rewrites the text.
    QCOMPARE(changed.count(), text == left ? 0 : 1);
}

void TestSpinEdit::setValueClampsAndSignalsOnlyRealChanges()
{
    QSignalSpy changed(spin_, &SpinEdit::changed);
    // The same value leaves the text alone: the caret stays where it was.
    spin_->editor()->setCursorPosition(1);
    spin_->setValue(100);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(spin_->editor()->cursorPosition(), 1);

    spin_->setValue(250);
    QCOMPARE(spin_->text(), QStringLiteral("250"));
    QCOMPARE(changed.count(), 1);

    spin_->setValue(950);
    QCOMPARE(spin_->text(), QStringLiteral("900"));
    // Clamps to 900, which is already shown, so the count stays at two: one for 250 and one for
    // 950.
    spin_->setValue(901);
    QCOMPARE(changed.count(), 2);

    spin_->setValue(-5);
    QCOMPARE(spin_->text(), QStringLiteral("10"));
    QCOMPARE(changed.count(), 3);

    // The same value in another spelling is rewritten in decimal.
    spin_->setText(QStringLiteral("$FA"));
    // 0xFA is 250, and the fourth signal comes from setText() itself.
    QCOMPARE(changed.count(), 4);
    // The number is equal but the text is not: setValue() compares the decimal text, so it
    // rewrites "$FA" and signals.
    spin_->setValue(250);
    QCOMPARE(spin_->text(), QStringLiteral("250"));
    QCOMPARE(changed.count(), 5);

    // Setting the text emits even when nothing is parsed from it.
    spin_->setText(QStringLiteral("abc"));
    QCOMPARE(changed.count(), 6);
}

void TestSpinEdit::valueReadsTheTextWithoutClamping_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::newRow("above") << QStringLiteral("950") << 950;
    QTest::newRow("below") << QStringLiteral("5") << 5;
    QTest::newRow("negative") << QStringLiteral("-40") << -40;
    QTest::newRow("blanks and sign") << QStringLiteral("  +7") << 7;
    QTest::newRow("dollar hex") << QStringLiteral("$FF") << 255;
    QTest::newRow("0x hex") << QStringLiteral("0x1f4") << 500;
    // All 32 bits set, taken as a signed int. Hexadecimal may wrap like this, while the decimal
    // 2147483648 in the last row counts as no number.
    QTest::newRow("hex wraps to -1") << QStringLiteral("$FFFFFFFF") << -1;
    QTest::newRow("empty is the minimum") << QString() << 10;
    QTest::newRow("letters are the minimum") << QStringLiteral("abc") << 10;
    // Blanks are allowed before the number but not after it.
    QTest::newRow("trailing blank is the minimum") << QStringLiteral("12 ") << 10;
    QTest::newRow("decimal point is the minimum") << QStringLiteral("1.5") << 10;
    QTest::newRow("too big is the minimum") << QStringLiteral("2147483648") << 10;
}

void TestSpinEdit::valueReadsTheTextWithoutClamping()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    spin_->setText(text);
    QCOMPARE(spin_->text(), text);
    QCOMPARE(spin_->value(), value);
}

int main(int argc, char** argv)
{
    Application app(argc, argv);
    // The decimal separator that may be typed follows the locale; fix it.
    QLocale::setDefault(QLocale::c());
    TestSpinEdit test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_spin_edit.moc"
