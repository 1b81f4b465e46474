// Every command by keyboard: the flat buttons take no focus, so each has a
// key of its own, shown in its tooltip.
#include "ui/window/showunit.h"

#include "ui/app/handler_guard.h"
#include "ui/listing/directory_list_box.h"
#include "ui/listing/file_list_box.h"

#include <QShortcut>
#include <QToolButton>

namespace vexilo {

namespace {

// Keys that picture viewers and file managers use for the same command,
// where there is one: Delete deletes and F5 reads the folder again
// everywhere; Ctrl+Alt+O opens an item's folder in GNOME's file manager.
// No program has a key for hiding: Ctrl+L, L for the padlock's lock.
const QKeySequence kPadlockKey(Qt::CTRL | Qt::Key_L);
const QKeySequence kOpenFolderKey(Qt::CTRL | Qt::ALT | Qt::Key_O);
const QKeySequence kDeleteKey(Qt::Key_Delete);
const QKeySequence kRereadKey(Qt::Key_F5);

// The button's hint with its key after it.
void showKeyInHint(QToolButton* button, const QString& hint, const QKeySequence& key)
{
    button->setToolTip(QStringLiteral("%1 (%2)").arg(hint, key.toString(QKeySequence::NativeText)));
}

} // namespace

void TForm1::createShortcuts()
{
    // A button's key clicks it, so a disabled button ignores its key too.
    const auto clickOn = [this](const QKeySequence& key, QWidget* where, Qt::ShortcutContext context,
                                QToolButton* button) {
        auto* shortcut = new QShortcut(key, where);
        shortcut->setContext(context);
        connect(shortcut, &QShortcut::activated, button, &QToolButton::click);
    };
    clickOn(kPadlockKey, this, Qt::WindowShortcut, SpeedButton1);
    clickOn(kOpenFolderKey, this, Qt::WindowShortcut, SpeedButton2);
    // Only in the file list: elsewhere Delete edits text.
    clickOn(kDeleteKey, ListBox1, Qt::WidgetShortcut, SpeedButton3);
    auto* reread = new QShortcut(kRereadKey, this);
    connect(reread, &QShortcut::activated, this, [this] { runHandler([this] { RereadFolder(); }); });

    showKeyInHint(SpeedButton1, SpeedButton1->toolTip(), kPadlockKey);
    showKeyInHint(SpeedButton2, QStringLiteral("打开文件夹"), kOpenFolderKey);
    showKeyInHint(SpeedButton3, QStringLiteral("删除文件"), kDeleteKey);
}

// Reads the folder again, for files that came or went meanwhile; the current
// file stays current while it is still there, and is shown afresh.
void TForm1::RereadFolder()
{
    const int current = ListBox1->currentItem();
    const QByteArray name = current >= 0 ? ListBox1->nativeItem(current) : QByteArray();
    ListBox1->reread();
    // Its subfolders may have changed too.
    DirectoryListBox1->setDirectory(ListBox1->directory());
    const int row = ListBox1->rowOfName(name);
    if (row >= 0)
        ListBox1->setCurrentItem(row);
    ListBox1Click();
}

} // namespace vexilo
