#include "ui/window/commands.h"

#include "ui/resource_names.h"

#include <QIcon>
#include <QToolButton>

#include <array>

namespace vexilo {

const CommandLook& lookOf(Command command)
{
    // Keys that picture viewers and file managers use for the same command,
    // where there is one: Delete deletes everywhere; Ctrl+Alt+O opens an
    // item's folder in GNOME's file manager. No program has a key for
    // hiding: Ctrl+L, L for the padlock's lock.
    static const std::array<CommandLook, 6> looks{{
        {resources::kMinimizeGlyph, QStringLiteral("最小化"), {}, QStringLiteral("最小化")},
        {resources::kMaximizeGlyph, QStringLiteral("窗口最大化/还原"), {}, QStringLiteral("窗口最大化/还原")},
        {resources::kCloseGlyph, QStringLiteral("退出程序"), {}, QStringLiteral("退出程序")},
        {resources::kPadlockGlyph, QStringLiteral("加密/解密"), QKeySequence(Qt::CTRL | Qt::Key_L),
         QStringLiteral("加密/解密")},
        {resources::kOpenFolderGlyph, QStringLiteral("打开文件夹"), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_O),
         QStringLiteral("打开文件夹")},
        {resources::kDeleteGlyph, QStringLiteral("删除文件"), QKeySequence(Qt::Key_Delete),
         QStringLiteral("删除文件")},
    }};
    return looks[static_cast<std::size_t>(command)];
}

QToolButton* commandButton(QWidget* parent, Command command, const QRect& bounds)
{
    const CommandLook& look = lookOf(command);
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setIcon(QIcon(look.glyph));
    button->setIconSize(QSize(16, 16));
    button->setToolTip(look.key.isEmpty()
                           ? look.hint
                           : QStringLiteral("%1 (%2)").arg(look.hint, look.key.toString(QKeySequence::NativeText)));
    button->setGeometry(bounds);
    button->setAccessibleName(look.accessibleName);
    button->setAccessibleDescription(button->toolTip());
    return button;
}

} // namespace vexilo
