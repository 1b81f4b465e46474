#include "ui/window/settings_panel.h"

#include "ui/app/handler_guard.h"
#include "ui/controls/spin_edit.h"
#include "ui/window/commands.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QToolButton>

namespace vexilo {

namespace {

QLabel* label(QWidget* parent, const QString& caption, const QRect& bounds)
{
    auto* l = new QLabel(caption, parent);
    l->setGeometry(bounds);
    return l;
}

QCheckBox* checkBox(QWidget* parent, const QString& caption, bool ticked, const QRect& bounds)
{
    auto* box = new QCheckBox(caption, parent);
    box->setChecked(ticked);
    box->setGeometry(bounds);
    return box;
}

SpinEdit* spinEdit(QWidget* parent, const QRect& bounds, const QString& name)
{
    auto* edit = new SpinEdit(parent);
    edit->setRange(10, 900);
    edit->setValue(100);
    edit->setGeometry(bounds);
    edit->setAccessibleName(name);
    edit->editor()->setAccessibleName(name);
    // The buttons' names are built from the field's, as in "增大横向缩放%", so a screen reader can tell
    // the two pairs apart.
    edit->upButton()->setAccessibleName(QStringLiteral("增大") + name);
    edit->downButton()->setAccessibleName(QStringLiteral("减小") + name);
    return edit;
}

} // namespace

SettingsPanel::SettingsPanel(QWidget* parent)
    : QFrame(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);
    setGeometry(1, 1, 229, 96);
    horizontalZoomLabel_ = label(this, QStringLiteral("横向缩放%:"), {12, 7, 60, 12});
    verticalZoomLabel_ = label(this, QStringLiteral("纵向缩放%:"), {12, 29, 60, 12});
    horizontalZoom_ = spinEdit(this, {97, 2, 66, 21}, QStringLiteral("横向缩放%"));
    verticalZoom_ = spinEdit(this, {97, 26, 66, 21}, QStringLiteral("纵向缩放%"));
    keepAspectRatio_ = checkBox(this, QStringLiteral("保持纵横比"), true, {9, 51, 83, 17});
    pageWidth_ = checkBox(this, QStringLiteral("页面宽度"), false, {97, 52, 71, 17});
    confirmDeletion_ = checkBox(this, QStringLiteral("删除时提示"), true, {7, 70, 97, 17});
    padlockButton_ = commandButton(this, Command::Padlock, {189, 4, 25, 26});
    openFolderButton_ = commandButton(this, Command::OpenFolder, {188, 34, 25, 25});
    deleteButton_ = commandButton(this, Command::Delete, {187, 64, 25, 25});
    hiddenDesignText_ = new QPlainTextEdit(QStringLiteral("Memo1"), this);
    hiddenDesignText_->setGeometry(320, 32, 89, 57);
    hiddenDesignText_->setVisible(false);
    // Never shown, so it holds no tab stop either.
    hiddenDesignText_->setFocusPolicy(Qt::NoFocus);

    connect(horizontalZoom_, &SpinEdit::changed, this, [this] { runHandler([this] { verticalFollowsHorizontal(); }); });
    connect(verticalZoom_, &SpinEdit::changed, this, [this] { runHandler([this] { horizontalFollowsVertical(); }); });
    connect(keepAspectRatio_, &QCheckBox::clicked, this, [this] { runHandler([this] { matchVerticalToHorizontal(); }); });
}

PageZoom SettingsPanel::zoom() const
{
    // Filled by position: the horizontal percentage must stay before the vertical one.
    return {pageWidth_->isChecked(), horizontalZoom_->value(), verticalZoom_->value()};
}

// While the aspect ratio is kept, each percentage follows the other. Each
// acts only on a difference, so the exchange ends once they agree.
void SettingsPanel::verticalFollowsHorizontal()
{
    // With both at 100, a change to 150 here sets the vertical to 150; its own handler then finds
    // them equal and stops.
    if (keepAspectRatio_->isChecked() && verticalZoom_->value() != horizontalZoom_->value())
        verticalZoom_->setValue(horizontalZoom_->value());
}

void SettingsPanel::horizontalFollowsVertical()
{
    if (keepAspectRatio_->isChecked() && horizontalZoom_->value() != verticalZoom_->value())
        horizontalZoom_->setValue(verticalZoom_->value());
}

void SettingsPanel::matchVerticalToHorizontal()
{
    // Runs on unticking as well as ticking, and the horizontal value wins: 150 and 80 become 150
    // and 150.
    verticalZoom_->setValue(horizontalZoom_->value());
}

} // namespace vexilo
