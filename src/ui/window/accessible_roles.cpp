#include "ui/window/accessible_roles.h"

#include "ui/controls/spin_edit.h"
#include "ui/controls/sunken_edge_panel.h"
#include "ui/preview/picture_box.h"
#include "ui/preview/picture_page.h"
#include "ui/preview/scroll_box.h"
#include "ui/preview/browser_view.h"

#include <QAccessible>
#include <QAccessibleWidget>

#include <array>
#include <utility>

namespace vexilo {

namespace {

const QMetaObject* windowClass = nullptr;

// Qt asks for each class in a widget's ancestry, most derived first; the
// first ask answers for it.
QAccessibleInterface* roleOfOurOwn(const QString&, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return nullptr;
    static const std::array<std::pair<const QMetaObject*, QAccessible::Role>, 6> roles{{
        {&PictureBox::staticMetaObject, QAccessible::Graphic},
        {&BrowserView::staticMetaObject, QAccessible::Document},
        {&PicturePage::staticMetaObject, QAccessible::Document},
        {&SpinEdit::staticMetaObject, QAccessible::SpinBox},
        // The picture scrolls in it: a pane, not Qt's nameless client area.
        {&ScrollBox::staticMetaObject, QAccessible::Pane},
        {&SunkenEdgePanel::staticMetaObject, QAccessible::TitleBar},
    }};
    const QMetaObject* type = widget->metaObject();
    for (const auto& [ours, role] : roles) {
        if (type->inherits(ours))
            return new QAccessibleWidget(widget, role);
    }
    // A plain widget is a nameless client area to Qt; the window is what a
    // screen reader announces.
    if (windowClass && type->inherits(windowClass))
        return new QAccessibleWidget(widget, QAccessible::Window);
    return nullptr;
}

} // namespace

void installAccessibleRoles(const QMetaObject& window)
{
    if (windowClass)
        return;
    windowClass = &window;
    QAccessible::installFactory(roleOfOurOwn);
}

} // namespace vexilo
