#include "ui/controls/screen_faces.h"

#include "ui/controls/interface_font.h"

#include <QEvent>
#include <QWidget>

namespace vexilo {

namespace {

// Keeps every other property of the font, such as weight, as it was set.
void refit(QWidget& widget, qreal devicePixelRatio)
{
    QFont font = widget.font();
    const QStringList wanted = songFont(font.pixelSize(), devicePixelRatio).families();
    if (font.families() == wanted)
        return;
    font.setFamilies(wanted);
    widget.setFont(font);
}

} // namespace

void fitSongFacesToScreen(QWidget& window)
{
    const qreal ratio = window.devicePixelRatioF();
    // A window without a face of its own has the application's, a Song face.
    if (isSongFont(window.font()))
        refit(window, ratio);
    // Controls inherit the window's face unless they set one; child windows
    // (a dialog over this one) follow their own screen.
    for (QWidget* control : window.findChildren<QWidget*>()) {
        if (control->window() == &window && control->testAttribute(Qt::WA_SetFont) && isSongFont(control->font()))
            refit(*control, ratio);
    }
    // A tip is sized for its text once, before it shows.
    if (window.windowType() == Qt::ToolTip)
        window.adjustSize();
}

bool ScreenFaces::eventFilter(QObject* watched, QEvent* event)
{
    const bool screenMayDiffer = event->type() == QEvent::Show || event->type() == QEvent::ScreenChangeInternal;
    if (screenMayDiffer && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->isWindow())
            fitSongFacesToScreen(*widget);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace vexilo
