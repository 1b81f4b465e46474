/*
 * Couples a line edit with two buttons, with the text as the only store of the value. Arrow keys,
 * buttons and setValue() end in the same clamped write, while typed or pasted text stands until
 * the field loses focus. A change of the text, whatever its source, goes out as changed() through
 * the editor's textChanged.
 */
#include "ui/controls/spin_edit.h"

#include "core/text/spin_value.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QToolButton>

#include <algorithm>

namespace vexilo {

namespace {

constexpr int kButtonWidth = 15;
constexpr int kRepeatDelayMs = 400;
constexpr int kRepeatIntervalMs = 100;

// Digits, signs and the decimal separator may be typed; control characters
// (Backspace, Ctrl+V...) reach the editor; anything else is refused.
bool isAcceptedTypedCharacter(QChar c)
{
    if (c.unicode() < 0x20 || c.unicode() == 0x7f)
        return true;
    // ASCII digits only: other scripts' digits would not be read as a number.
    return (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.'
        || QLocale().decimalPoint().contains(c);
}

} // namespace

class SpinEdit::Editor : public QLineEdit {
public:
    explicit Editor(SpinEdit* owner) : QLineEdit(owner), owner_(owner) {}

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        switch (event->key()) {
        case Qt::Key_Up:
            owner_->stepBy(1);
            return;
        case Qt::Key_Down:
            owner_->stepBy(-1);
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Returning without the base handler leaves the event accepted, so Enter does not go
            // on to the parent widget.
            QApplication::beep();
            return;
        default:
            break;
        }
        // A shortcut goes to the editor whatever text it carries; otherwise one refused character
        // turns away the key's whole text.
        const bool shortcut = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        const QString typed = event->text();
        if (!shortcut && !typed.isEmpty() && !std::all_of(typed.begin(), typed.end(), isAcceptedTypedCharacter)) {
            QApplication::beep();
            return;
        }
        QLineEdit::keyPressEvent(event);
    }

    void focusOutEvent(QFocusEvent* event) override
    {
        QLineEdit::focusOutEvent(event);
        owner_->clampOnFocusLoss();
    }

private:
    SpinEdit* owner_;
};

SpinEdit::SpinEdit(QWidget* parent)
    : QWidget(parent), editor_(new Editor(this)), up_(new QToolButton(this)), down_(new QToolButton(this))
{
    setFocusProxy(editor_);
    for (QToolButton* button : {up_, down_}) {
        button->setArrowType(button == up_ ? Qt::UpArrow : Qt::DownArrow);
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoRepeat(true);
        button->setAutoRepeatDelay(kRepeatDelayMs);
        button->setAutoRepeatInterval(kRepeatIntervalMs);
        connect(button, &QToolButton::pressed, editor_, [this] { editor_->setFocus(Qt::OtherFocusReason); });
    }
    // A held button clicks again after 400 ms and then every 100 ms, one step each time.
    connect(up_, &QToolButton::clicked, this, [this] { stepBy(1); });
    connect(down_, &QToolButton::clicked, this, [this] { stepBy(-1); });
    connect(editor_, &QLineEdit::textChanged, this, &SpinEdit::changed);
}

void SpinEdit::setRange(int minimum, int maximum)
{
    // A maximum below the minimum is raised to it, since std::clamp needs ordered bounds. Text
    // already in the field stays as it is.
    minimum_ = minimum;
    maximum_ = std::max(minimum, maximum);
}

int SpinEdit::value() const
{
    return readSpinValue(editor_->text(), minimum_);
}

void SpinEdit::setValue(int value)
{
    const QString text = QString::number(std::clamp(value, minimum_, maximum_));
    // setText() would move the cursor and clear the undo history, so equal text is left alone.
    if (editor_->text() != text)
        editor_->setText(text);
}

void SpinEdit::stepBy(int delta)
{
    // The sum is taken in long long, since value() is not clamped and an int could overflow. With
    // a range of 0 to 100, the text "500" stepped by 1 gives 501 and then 100.
    const long long stepped = static_cast<long long>(value()) + delta;
    setValue(static_cast<int>(std::clamp<long long>(stepped, minimum_, maximum_)));
}

QString SpinEdit::text() const
{
    return editor_->text();
}

void SpinEdit::setText(const QString& text)
{
    editor_->setText(text);
}

void SpinEdit::clampOnFocusLoss()
{
    // Text without a number reads as the minimum, which is in range, so it stays as typed.
    const int v = value();
    if (v < minimum_ || v > maximum_)
        setValue(v);
}

void SpinEdit::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int half = height() / 2;
    editor_->setGeometry(0, 0, width() - kButtonWidth, height());
    up_->setGeometry(width() - kButtonWidth, 0, kButtonWidth, half);
    down_->setGeometry(width() - kButtonWidth, half, kButtonWidth, height() - half);
}

} // namespace vexilo
