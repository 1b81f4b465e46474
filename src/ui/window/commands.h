#pragma once

#include <QKeySequence>
#include <QLatin1String>
#include <QString>

class QRect;
class QToolButton;
class QWidget;

namespace vexilo {

// The window's glyph buttons. The flat buttons take no focus, so each
// command but the title bar's has a key of its own, shown in its tooltip.
enum class Command { Minimise, Maximise, Close, Padlock, OpenFolder, Delete };

// What a command's button shows, says and answers to: the one place for it.
struct CommandLook {
    QLatin1String glyph; // the 16-pixel picture's resource
    QString hint;        // the tooltip, before the key
    QKeySequence key;    // empty for none
    QString accessibleName;
};

const CommandLook& lookOf(Command command);

// A flat glyph button at `bounds` in `parent`, made from the command's look:
// its picture, its hint with the key after it, and its name for screen
// readers, described by that hint.
QToolButton* commandButton(QWidget* parent, Command command, const QRect& bounds);

} // namespace vexilo
