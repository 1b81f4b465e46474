// What a screen reader hears: every control's name in the window's language,
// and a role for the widgets of our own, which Qt cannot know.
#include "ui/window/showunit.h"

#include "ui/controls/spin_edit.h"
#include "ui/listing/directory_list_box.h"
#include "ui/listing/drive_combo_box.h"
#include "ui/listing/file_list_box.h"
#include "ui/listing/filter_combo_box.h"
#include "ui/preview/picture_box.h"
#include "ui/preview/picture_page.h"
#include "ui/preview/scroll_box.h"
#include "ui/preview/web_browser.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFrame>
#include <QLabel>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>

namespace vexilo {

namespace {

// Qt asks for each class in a widget's ancestry, most derived first.
QAccessibleInterface* roleOfOurOwn(const QString& className, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return nullptr;
    if (className == QLatin1String("vexilo::PictureBox"))
        return new QAccessibleWidget(widget, QAccessible::Graphic);
    if (className == QLatin1String("vexilo::WebBrowser") || className == QLatin1String("vexilo::PicturePage"))
        return new QAccessibleWidget(widget, QAccessible::Document);
    if (className == QLatin1String("vexilo::SpinEdit"))
        return new QAccessibleWidget(widget, QAccessible::SpinBox);
    // The picture scrolls in it: a pane, not Qt's nameless client area.
    if (className == QLatin1String("vexilo::ScrollBox"))
        return new QAccessibleWidget(widget, QAccessible::Pane);
    if (className == QLatin1String("vexilo::SunkenEdgePanel"))
        return new QAccessibleWidget(widget, QAccessible::TitleBar);
    // A plain widget is a nameless client area to Qt; ours is the window
    // that a screen reader announces.
    if (className == QLatin1String("vexilo::TForm1"))
        return new QAccessibleWidget(widget, QAccessible::Window);
    return nullptr;
}

void nameSpinEdit(SpinEdit* edit, const QString& name)
{
    edit->setAccessibleName(name);
    edit->editor()->setAccessibleName(name);
    edit->upButton()->setAccessibleName(QStringLiteral("增大") + name);
    edit->downButton()->setAccessibleName(QStringLiteral("减小") + name);
}

// On this system Qt names a combo box by its shown text and takes its label
// from a label whose buddy it is; the design has no label beside the
// pickers, so an unseen one says what each picks.
void namePicker(QComboBox* picker, const QString& name)
{
    picker->setAccessibleName(name);
    auto* label = new QLabel(name, picker->parentWidget());
    label->setBuddy(picker);
    label->setVisible(false);
}

// A glyph button's name; its hint, with the key where it has one, describes it.
void nameButton(QToolButton* button, const QString& name)
{
    button->setAccessibleName(name);
    button->setAccessibleDescription(button->toolTip());
}

} // namespace

void TForm1::nameControlsForScreenReaders()
{
    static const bool installed = [] {
        QAccessible::installFactory(roleOfOurOwn);
        return true;
    }();
    (void)installed;

    setAccessibleName(QStringLiteral("Vexilo 图片浏览器"));
    Panel3->setAccessibleName(QStringLiteral("标题栏"));
    nameButton(SpeedButton7, QStringLiteral("最小化"));
    nameButton(SpeedButton8, QStringLiteral("窗口最大化/还原"));
    nameButton(SpeedButton9, QStringLiteral("退出程序"));
    nameButton(SpeedButton1, QStringLiteral("加密/解密"));
    nameButton(SpeedButton2, QStringLiteral("打开文件夹"));
    nameButton(SpeedButton3, QStringLiteral("删除文件"));
    nameSpinEdit(SpinEdit3, QStringLiteral("横向缩放%"));
    nameSpinEdit(SpinEdit4, QStringLiteral("纵向缩放%"));
    DirectoryListBox1->setAccessibleName(QStringLiteral("文件夹列表"));
    ListBox1->setAccessibleName(QStringLiteral("文件列表"));
    namePicker(DriveComboBox1, QStringLiteral("驱动器"));
    namePicker(FilterComboBox1, QStringLiteral("文件类型"));
    PageControl1->setAccessibleName(QStringLiteral("预览"));
    ScrollBox1->setAccessibleName(QStringLiteral("图片预览"));
    // Shown for a large bitmap; named as the picture page's are.
    ScrollBox1->horizontalScrollBar()->setAccessibleName(QStringLiteral("水平滚动条"));
    ScrollBox1->verticalScrollBar()->setAccessibleName(QStringLiteral("垂直滚动条"));
    Image1->setAccessibleName(QStringLiteral("图片"));
    wb2->setAccessibleName(QStringLiteral("网页预览"));
    wb2->picturePage()->setAccessibleName(QStringLiteral("图片网页预览"));
    // The engine's view comes with the first page; it is the page's name too.
    connect(wb2, &WebBrowser::engineCreated, this, [this] {
        if (QWidget* view = wb2->view())
            view->setAccessibleName(QStringLiteral("网页预览"));
    });
}

} // namespace vexilo
