#pragma once

#include <QLineEdit>
#include <QWidget>

class QToolButton;

namespace vexilo {

// A whole-number field with up and down buttons. Unlike QSpinBox it does not
// validate while typing: any text may stand in it, its value is read from the
// text when needed (the minimum when the text holds no number, never clamped),
// and only setting a value or leaving the field clamps into the range.
class SpinEdit : public QWidget {
    Q_OBJECT
public:
    explicit SpinEdit(QWidget* parent = nullptr);

    void setRange(int minimum, int maximum);
    int minimum() const { return minimum_; }
    int maximum() const { return maximum_; }

    // The number the text holds, or the minimum; not clamped.
    int value() const;
    // Clamps into the range and writes the value as decimal text.
    void setValue(int value);
    // Adds delta to the value and sets the result (the buttons and arrow keys).
    void stepBy(int delta);

    QString text() const;
    // Replaces the text as it stands, like a paste.
    void setText(const QString& text);

    QLineEdit* editor() const { return editor_; }
    QToolButton* upButton() const { return up_; }
    QToolButton* downButton() const { return down_; }

signals:
    // Every change of the text, typed or set.
    void changed();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class Editor;
    void clampOnFocusLoss();

    QLineEdit* editor_;
    QToolButton* up_;
    QToolButton* down_;
    int minimum_ = 0;
    int maximum_ = 100;
};

} // namespace vexilo
