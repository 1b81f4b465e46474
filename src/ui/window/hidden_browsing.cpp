// Browsing hidden pictures: while the mode is on, every hidden picture the
// preview comes to is shown swapped back in memory, as the peek shows one.
// Files are only read. The mode lives in its checkable action alone, so it
// ends with the window and is never stored.
#include "ui/window/showunit.h"

#include "ui/app/handler_guard.h"
#include "ui/listing/file_list_box.h"
#include "ui/preview/page_picture_loader.h"
#include "ui/preview/web_browser.h"
#include "core/listing/native_path.h"
#include "core/preview/preview_kind.h"
#include "core/preview/unhidden_picture.h"
#include "core/text/path_text.h"

#include <QAction>
#include <QEvent>
#include <QPainter>
#include <QRegion>
#include <QStackedWidget>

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

void TForm1::createHiddenBrowsing()
{
    HiddenBrowsing = new QAction(QStringLiteral("浏览隐藏的图片"), this);
    HiddenBrowsing->setCheckable(true);
    HiddenBrowsing->setShortcut(kHiddenBrowsingKey);
    HiddenBrowsing->setShortcutContext(Qt::WindowShortcut);
    addAction(HiddenBrowsing);
    connect(HiddenBrowsing, &QAction::toggled, this,
            [this](bool on) { runHandler([&] { HiddenBrowsingToggled(on); }); });

    HiddenBrowsingEdge = new PreviewEdgeMark(PageControl1);
    HiddenBrowsingEdge->setObjectName(QStringLiteral("HiddenBrowsingEdge"));
    HiddenBrowsingEdge->setAccessibleName(QStringLiteral("正在浏览隐藏的图片"));
}

// The edge and the window's title say the mode is on; the current file is
// shown afresh at once, as the mode now has it.
void TForm1::HiddenBrowsingToggled(bool on)
{
    HiddenBrowsingEdge->setVisible(on);
    setWindowTitle(on ? QStringLiteral("%1 [%2]").arg(kCaption, HiddenBrowsing->text()) : kCaption);
    ListBox1Click();
}

bool TForm1::showHiddenAsItWas(const QByteArray& path)
{
    if (!HiddenBrowsing->isChecked() || previewKindFor(displayText(path)) == PreviewKind::Browser
        || !ListBox1->currentIsMarkedHidden())
        return false;
    if (previewKindFor(displayText(path)) == PreviewKind::WebPicture) {
        // Read and swapped back off the window's thread, as any picture
        // page's picture is; a file that changed since its mark was read
        // shows as it is.
        PageControl1->setCurrentWidget(TabSheet1);
        showPicturePage(wb2->holdPicture({}), PagePictureSource::hiddenFile(path));
        return true;
    }
    // A bitmap is read on the window's thread, as every bitmap is.
    const FileResult<QByteArray> unhidden = readUnhidden(toFsPath(path), kLargestPagePictureFile);
    if (!unhidden)
        return false;
    showUnhidden(path, *unhidden);
    return true;
}

} // namespace vexilo
