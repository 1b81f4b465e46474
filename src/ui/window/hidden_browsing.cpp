#include "ui/window/hidden_browsing.h"

#include <QAction>
#include <QEvent>
#include <QPainter>
#include <QRegion>
#include <QWidget>

namespace vexilo {

namespace {

// Ctrl+H shows hidden files in file managers; here it shows hidden pictures.
const QKeySequence kHiddenBrowsingKey(Qt::CTRL | Qt::Key_H);

// Orange stands out against the window's greys and greens and the title's blue.
const QColor kEdgeColour(0xFF, 0x80, 0x00);

// A band in the preview's own margin, around the pages: it never covers the
// picture, takes no click and follows the preview's size.
class PreviewEdgeMark : public QWidget {
public:
    explicit PreviewEdgeMark(QWidget* preview) : QWidget(preview)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        preview->installEventFilter(this);
        follow();
        hide();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == parent() && event->type() == QEvent::Resize)
            follow();
        return QWidget::eventFilter(watched, event);
    }
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), kEdgeColour); }

private:
    void follow()
    {
        const QWidget* preview = parentWidget();
        setGeometry(preview->rect());
        setMask(QRegion(rect()).subtracted(QRegion(preview->contentsRect())));
        raise();
    }
};

} // namespace

HiddenBrowsing::HiddenBrowsing(QWidget* window, QWidget* preview, const QString& caption)
    : QObject(window), window_(window), caption_(caption)
{
    action_ = new QAction(QStringLiteral("浏览隐藏的图片"), window);
    action_->setCheckable(true);
    action_->setShortcut(kHiddenBrowsingKey);
    action_->setShortcutContext(Qt::WindowShortcut);
    window->addAction(action_);
    connect(action_, &QAction::toggled, this, &HiddenBrowsing::markMode);

    edge_ = new PreviewEdgeMark(preview);
    edge_->setObjectName(QStringLiteral("HiddenBrowsingEdge"));
    edge_->setAccessibleName(QStringLiteral("正在浏览隐藏的图片"));
}

bool HiddenBrowsing::isOn() const
{
    return action_->isChecked();
}

void HiddenBrowsing::markMode(bool on)
{
    edge_->setVisible(on);
    window_->setWindowTitle(on ? QStringLiteral("%1 [%2]").arg(caption_, action_->text()) : caption_);
    emit modeChanged();
}

} // namespace vexilo
