#include "ui/window/title_bar.h"

#include "ui/app/handler_guard.h"
#include "ui/controls/dock_layout.h"
#include "ui/controls/interface_font.h"
#include "ui/controls/title_label.h"
#include "ui/window/commands.h"

#include <QMouseEvent>
#include <QToolButton>
#include <QWindow>

namespace vexilo {

namespace {

const QColor kMoneyGreen(192, 220, 192);
// The classic 3-D colours of a sunken edge.
const QColor kEdgeShadow(128, 128, 128);
const QColor kEdgeDarkShadow(64, 64, 64);
const QColor kEdgeHighlight(255, 255, 255);
const QColor kEdgeLight(212, 208, 200);

QLabel* titleLabel(QWidget* parent, const QString& caption, const QRect& bounds)
{
    auto* label = new TitleLabel(caption, parent);
    label->setGeometry(bounds);
    return label;
}

} // namespace

// In a two-tone sunken edge 2 pixels wide.
TitleBar::TitleBar(QWidget* window)
    : SunkenEdgePanel(window)
{
    setGeometry(0, 0, 695, 34);
    setFont(songFont(16));
    QPalette edge = palette();
    edge.setColor(QPalette::Window, kMoneyGreen);
    edge.setColor(QPalette::Dark, kEdgeShadow);      // top and left, outside
    edge.setColor(QPalette::Shadow, kEdgeDarkShadow); // top and left, inside
    edge.setColor(QPalette::Light, kEdgeHighlight);   // bottom and right, outside
    edge.setColor(QPalette::Midlight, kEdgeLight);    // bottom and right, inside
    setPalette(edge);
    setAutoFillBackground(true);
    auto* titleDock = new DockLayout(this, {2, 2, 6, 6});

    productTitle_ = titleLabel(this, QStringLiteral("Vexilov2.0"), {4, 7, 112, 16});
    productTitle_->setFont(heiFont(16));
    // Blue while enabled; the title labels are disabled, so they draw embossed.
    QPalette blue = productTitle_->palette();
    blue.setColor(QPalette::Active, QPalette::WindowText, Qt::blue);
    blue.setColor(QPalette::Inactive, QPalette::WindowText, Qt::blue);
    productTitle_->setPalette(blue);
    studioTitle_ = titleLabel(this, QStringLiteral("Vexilo 工作室 (www.vexilo.example.org)"), {171, 8, 336, 16});
    for (QLabel* title : {productTitle_, studioTitle_}) {
        title->setEnabled(false);
        // A press on the title text is a press on the title bar.
        title->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    windowButtons_ = new QWidget(this);
    windowButtons_->setGeometry(563, 2, 126, 26);
    // A press beside the buttons is no press on the title bar.
    windowButtons_->setAttribute(Qt::WA_NoMousePropagation);
    minimiseButton_ = commandButton(windowButtons_, Command::Minimise, {38, 0, 25, 25});
    maximiseButton_ = commandButton(windowButtons_, Command::Maximise, {66, 0, 25, 25});
    closeButton_ = commandButton(windowButtons_, Command::Close, {95, 0, 25, 25});
    titleDock->dock(windowButtons_, Dock::Right);
    setAccessibleName(QStringLiteral("标题栏"));
    wireButtons();
}

void TitleBar::wireButtons()
{
    connect(minimiseButton_, &QToolButton::clicked, this, [this] { runHandler([this] { minimiseWindow(); }); });
    connect(maximiseButton_, &QToolButton::clicked, this, [this] { runHandler([this] { toggleMaximised(); }); });
    connect(closeButton_, &QToolButton::clicked, this, [this] { runHandler([this] { closeWindow(); }); });
}

bool TitleBar::event(QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        runHandler([&] { startMove(static_cast<QMouseEvent*>(event)); });
        return true;
    }
    return SunkenEdgePanel::event(event);
}

// The window has no system frame: the title bar moves it.
void TitleBar::startMove(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (QWidget* grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    if (QWindow* handle = window()->windowHandle())
        handle->startSystemMove();
}

void TitleBar::minimiseWindow()
{
    window()->showMinimized();
}

void TitleBar::toggleMaximised()
{
    if (window()->isMaximized())
        window()->showNormal();
    else
        window()->showMaximized();
}

void TitleBar::closeWindow()
{
    window()->close();
}

} // namespace vexilo
