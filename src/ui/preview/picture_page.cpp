/*
 * Keeps what to show (a frame, its natural size, the zoom) apart from where it goes, and paints
 * from both. showBlank and showPicture first stop a movie that plays, then store the new state and
 * call layOut, which works out the layout and sets the scroll bars by it. Painting, paging by key
 * and later frames of a movie rely on that stored layout, so a change of size, picture or zoom
 * must go through layOut before the repaint.
 */
#include "ui/preview/picture_page.h"

#include "ui/preview/page_scroll_bar_style.h"
#include "ui/resource_names.h"

#include <QBuffer>
#include <QKeyEvent>
#include <QMovie>
#include <QPainter>
#include <QScrollBar>

namespace vexilo {

namespace {

// What an arrow button or an arrow key scrolls, as the engine does.
constexpr int kLineStep = 40;
// Paging keeps this much of the view in sight, as the engine does.
constexpr double kPageFraction = 0.875;

const QColor kOutline(0x80, 0x80, 0x80);
const QColor kPlaceholderBorder(0xc0, 0xc0, 0xc0);
const QColor kCorner(0xdc, 0xdc, 0xdc);
// The mark stands this far into the placeholder's border.
constexpr int kMarkInset = 2;

// The bar's page step is what is in sight: the thumb is reckoned by it.
void setUpBar(QScrollBar* bar, int largest, int visible)
{
    // Qt pulls a value beyond the new range back into it, so a page that shrinks while scrolled
    // stays within its bounds.
    bar->setRange(0, std::max(0, largest));
    bar->setPageStep(std::max(1, visible));
    bar->setSingleStep(kLineStep);
}

} // namespace

PicturePage::PicturePage(QWidget* parent)
    : QAbstractScrollArea(parent), barStyle_(new PageScrollBarStyle)
{
    // QWidget::setStyle takes no ownership, so the style is made a child of the page.
    barStyle_->setParent(this);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    // The bars are switched on by layOut alone; left to Qt's as-needed policy, they could disagree
    // with the computed layout.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (QScrollBar* bar : {horizontalScrollBar(), verticalScrollBar()}) {
        bar->setStyle(barStyle_);
        bar->setFocusPolicy(Qt::NoFocus);
    }
    horizontalScrollBar()->setAccessibleName(QStringLiteral("水平滚动条"));
    verticalScrollBar()->setAccessibleName(QStringLiteral("垂直滚动条"));
    corner_ = new QWidget(this);
    corner_->setAutoFillBackground(true);
    QPalette cornerColour = corner_->palette();
    cornerColour.setColor(QPalette::Window, kCorner);
    corner_->setPalette(cornerColour);
    corner_->hide();

    QPalette white = viewport()->palette();
    white.setColor(QPalette::Window, Qt::white);
    viewport()->setPalette(white);
    viewport()->setAutoFillBackground(false);
    // Qt no longer erases the viewport first, so paintEvent must fill all that is exposed.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
}

PicturePage::~PicturePage() = default;

void PicturePage::showBlank()
{
    stopPlaying();
    shows_ = Shows::Blank;
    frame_ = QImage();
    natural_ = QSize();
    // With no part left, the next picture counts as a new page and starts at its top left.
    part_ = QRect();
    layOut();
    viewport()->update();
}

void PicturePage::showPicture(const DecodedPagePicture& picture, const PageZoom& zoom)
{
    stopPlaying();
    const Shows shows = picture.kind == DecodedPagePicture::Kind::Picture ? Shows::Picture : Shows::Broken;
    // Compared before the members below are overwritten, since it needs the previous picture's
    // part, size and zoom.
    const bool completesPart
        = showsPart() && shows == Shows::Picture && picture.natural == natural_ && zoom == zoom_;
    zoom_ = zoom;
    frame_ = picture.frame;
    natural_ = picture.natural;
    part_ = picture.part;
    shows_ = shows;
    layOut();
    // A new page starts at its top left.
    if (!completesPart) {
        horizontalScrollBar()->setValue(0);
        verticalScrollBar()->setValue(0);
    }
    if (!picture.animation.isEmpty())
        play(picture.animation);
    viewport()->update();
}

QPoint PicturePage::scrolled() const
{
    return {horizontalScrollBar()->value(), verticalScrollBar()->value()};
}

bool PicturePage::plays() const
{
    return movie_ && movie_->state() == QMovie::Running;
}

void PicturePage::layOut()
{
    // Laid out from the whole widget's size, which the bars don't alter. Showing a bar resizes the
    // viewport and can lead back here through resizeEvent; the same input then gives the same
    // layout, so it settles.
    switch (shows_) {
    case Shows::Blank: layout_ = layPicturePage(size(), {}, {}); break;
    case Shows::Picture: layout_ = layPicturePage(size(), natural_, zoom_); break;
    case Shows::Broken: layout_ = layBrokenPicturePage(size(), zoom_); break;
    }
    // The corner is there only between two bars; one bar runs the whole side.
    const bool bothBars = layout_.horizontalBar && layout_.verticalBar;
    // Taking the corner out only hides it, so the same widget serves again.
    if (bothBars != (cornerWidget() != nullptr))
        setCornerWidget(bothBars ? corner_ : nullptr);
    setHorizontalScrollBarPolicy(layout_.horizontalBar ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(layout_.verticalBar ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    const QPoint largest = layout_.largestScroll();
    setUpBar(horizontalScrollBar(), largest.x(), layout_.viewport.width());
    setUpBar(verticalScrollBar(), largest.y(), layout_.viewport.height());
}

// Expects stopPlaying to have run: the pointers are overwritten here without freeing what they
// held.
void PicturePage::play(const QByteArray& bytes)
{
    // QMovie doesn't own its device and reads from it while playing, so the buffer is kept as long
    // as the movie.
    animationBytes_ = new QBuffer(this);
    animationBytes_->setData(bytes);
    animationBytes_->open(QIODevice::ReadOnly);
    movie_ = new QMovie(animationBytes_, QByteArray(), this);
    movie_->setCacheMode(QMovie::CacheNone);
    canvasFill_ = GifCanvasFill::of(bytes);
    // A new frame needs a repaint but no new layout, because the place follows from natural_ and
    // not from the frame.
    connect(movie_, &QMovie::frameChanged, this, [this](int number) {
        frame_ = canvasFill_ ? canvasFill_->cleared(movie_->currentImage(), number) : movie_->currentImage();
        viewport()->update();
    });
    movie_->start();
}

void PicturePage::stopPlaying()
{
    if (movie_) {
        movie_->stop();
        // The movie goes before the buffer it reads from.
        delete movie_;
        movie_ = nullptr;
    }
    delete animationBytes_;
    animationBytes_ = nullptr;
    canvasFill_.reset();
}

void PicturePage::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The page lays itself out again for the new size.
    layOut();
}

void PicturePage::scrollContentsBy(int, int)
{
    viewport()->update();
}

void PicturePage::keyPressEvent(QKeyEvent* event)
{
    QScrollBar* down = verticalScrollBar();
    // A view 600 high pages by 525, leaving 75 in sight. The bar itself stops setValue at either
    // end.
    const int page = static_cast<int>(layout_.viewport.height() * kPageFraction);
    switch (event->key()) {
    case Qt::Key_Home: down->triggerAction(QAbstractSlider::SliderToMinimum); return;
    case Qt::Key_End: down->triggerAction(QAbstractSlider::SliderToMaximum); return;
    case Qt::Key_Space: down->setValue(down->value() + (event->modifiers().testFlag(Qt::ShiftModifier) ? -page : page)); return;
    case Qt::Key_PageUp: down->setValue(down->value() - page); return;
    case Qt::Key_PageDown: down->setValue(down->value() + page); return;
    // Arrow keys end up here; the base class moves the bars by their single step.
    default: QAbstractScrollArea::keyPressEvent(event);
    }
}

void PicturePage::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    painter.fillRect(event->rect(), Qt::white);
    // From here on, painting is in page coordinates: scrolled down by 100, the view's top row is
    // the page's row 100.
    painter.translate(-scrolled());
    const QRect exposed = event->rect().translated(scrolled());
    if (shows_ == Shows::Picture)
        paintPicture(painter, exposed);
    else if (shows_ == Shows::Broken)
        paintBrokenMark(painter);
}

void PicturePage::paintPicture(QPainter& painter, const QRect& exposed)
{
    const qreal ratio = devicePixelRatioF();
    const QRect device = layout_.pictureInDevicePixels(ratio);
    // Fractions are kept: at a ratio of 1.5, a device width of 100 is 66.67 wide here, and
    // rounding would blur or shift the picture.
    const QRectF place(QPointF(device.topLeft()) / ratio, QSizeF(device.size()) / ratio);
    if (frame_.isNull() || device.isEmpty() || !place.intersects(exposed))
        return;
    if (showsPart() || frame_.size() == device.size()) {
        QImage atRatio = frame_;
        atRatio.setDevicePixelRatio(ratio);
        // Both offsets are in device pixels, so they are added before dividing: at a ratio of 2, a
        // picture at 40 with its part at 200 draws at 120.
        painter.drawImage(QPointF(device.topLeft() + part_.topLeft()) / ratio, atRatio);
        return;
    }
    // Only what is exposed is scaled, so a large picture costs what is seen.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setClipRect(exposed);
    painter.drawImage(place, frame_);
}

void PicturePage::paintBrokenMark(QPainter& painter) const
{
    const QRect box = layout_.picture;
    if (box.isEmpty())
        return;
    // Filled one pixel larger all round; the white fill after it leaves just a ring outside the
    // box.
    if (!zoom_.pageWidth)
        painter.fillRect(box.adjusted(-1, -1, 1, 1), kOutline);
    painter.fillRect(box, Qt::white);
    if (!brokenPictureShowsItsMark(zoom_))
        return;
    painter.fillRect(box, kPlaceholderBorder);
    painter.fillRect(box.adjusted(1, 1, -1, -1), Qt::white);
    QImage mark(devicePixelRatioF() > 1.5 ? resources::kBrokenPicture2x : resources::kBrokenPicture);
    // The mark comes out 16 wide whichever image was taken: one of 32 pixels gets a ratio of 2.
    mark.setDevicePixelRatio(mark.width() / 16.0);
    const QRect markPlace(box.topLeft() + QPoint(kMarkInset, kMarkInset), QSize(16, 16));
    // Drawn whole or not at all: with 2 inset on each side, the box must be at least 20 by 20.
    if (box.adjusted(kMarkInset, kMarkInset, -kMarkInset, -kMarkInset).contains(markPlace))
        painter.drawImage(markPlace.topLeft(), mark);
}

} // namespace vexilo
