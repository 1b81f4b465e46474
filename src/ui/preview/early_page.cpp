#include "ui/preview/early_page.h"

#include "core/fs/native_file.h"
#include "core/fs/pseudo_file_systems.h"
#include "core/listing/native_path.h"

#include <QColorSpace>
#include <QFile>
#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <cstdlib>

namespace vexilo {

namespace {

// Larger pictures are left to the page, which decodes them off the window's
// thread: decoding them here would hold the window up longer than the page
// takes. A JPEG is decoded straight at the size drawn, which is quick.
constexpr qint64 kLargestFile = 64ll * 1024 * 1024;
constexpr qint64 kLargestPixels = 4ll * 1000 * 1000;
constexpr qint64 kLargestJpegPixels = 40ll * 1000 * 1000;

bool isPageFormat(const QByteArray& format)
{
    return format == "png" || format == "jpeg" || format == "gif";
}

// The size the picture is shown at: the engine turns it as its EXIF data says.
QSize orientedSize(const QImageReader& reader)
{
    const QSize stored = reader.size();
    return reader.transformation().testFlag(QImageIOHandler::TransformationRotate90) ? stored.transposed() : stored;
}

bool tooLargeToDecodeNow(const QImageReader& reader, QSize natural)
{
    const qint64 pixels = qint64{natural.width()} * natural.height();
    return pixels > (reader.format() == "jpeg" ? kLargestJpegPixels : kLargestPixels);
}

// The picture at `drawn` device pixels, colours as the engine shows them
// (converted to sRGB), or null.
QImage decodeScaled(QImageReader& reader, QSize drawn)
{
    reader.setAutoTransform(true);
    // Decoding to scale is exact only before turning.
    if (reader.format() == "jpeg" && !reader.transformation().testFlag(QImageIOHandler::TransformationRotate90)
        && drawn.width() < reader.size().width())
        reader.setScaledSize(drawn);
    QImage picture = reader.read();
    if (picture.isNull())
        return {};
    if (picture.colorSpace().isValid() && picture.colorSpace() != QColorSpace(QColorSpace::SRgb))
        picture.convertToColorSpace(QColorSpace::SRgb);
    return picture.size() == drawn ? picture : picture.scaled(drawn, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void drawPage(QPainter& painter, const QRect& view, const EarlyPicture& early)
{
    painter.fillRect(view, Qt::white);
    if (!early.picture.isNull())
        painter.drawImage(early.place.topLeft(), early.picture);
}

// Whether two renderings of a page look the same to the eye: same size, and
// the same colours but for at most `allowedFarApart` pixels (the edges that
// two scalers blend differently).
bool looksAlike(const QImage& a, const QImage& b, qint64 allowedFarApart)
{
    if (a.size() != b.size() || a.isNull())
        return false;
    const QImage left = a.convertToFormat(QImage::Format_RGB32);
    const QImage right = b.convertToFormat(QImage::Format_RGB32);
    // Far apart: another picture, or none yet. Near: two scalers' rounding.
    constexpr int kFarApart = 48;
    qint64 far = 0;
    for (int y = 0; y < left.height(); ++y) {
        const auto* l = reinterpret_cast<const QRgb*>(left.constScanLine(y));
        const auto* r = reinterpret_cast<const QRgb*>(right.constScanLine(y));
        for (int x = 0; x < left.width(); ++x) {
            const int apart = std::max({std::abs(qRed(l[x]) - qRed(r[x])), std::abs(qGreen(l[x]) - qGreen(r[x])),
                                        std::abs(qBlue(l[x]) - qBlue(r[x]))});
            if (apart > kFarApart && ++far > allowedFarApart)
                return false;
        }
    }
    return true;
}

} // namespace

EarlyPicture readPicturePageEarly(const QByteArray& nativePath, QSize view, qreal devicePixelRatio,
                                  const PageZoom& zoom)
{
    PseudoFileSystems pseudoFileSystems;
    FileResult<NativeFile> file
        = NativeFile::openExistingRegular(toFsPath(nativePath), NativeFile::Mode::Read, pseudoFileSystems);
    if (!file || file->status().st_size > kLargestFile)
        return {};
    QFile device;
    if (!device.open(file->descriptor(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return {};
    QImageReader reader(&device);
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead() || !isPageFormat(reader.format()))
        return {};
    const QSize natural = orientedSize(reader);
    const std::optional<QRect> placed = pagePictureRect(view, natural, zoom);
    if (!placed || tooLargeToDecodeNow(reader, natural))
        return {};
    QImage picture = decodeScaled(reader, (QSizeF(placed->size()) * devicePixelRatio).toSize());
    if (picture.isNull())
        return {};
    picture.setDevicePixelRatio(devicePixelRatio);
    return {picture, *placed};
}

EarlyPage::EarlyPage(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void EarlyPage::setPicture(const EarlyPicture& picture)
{
    picture_ = picture;
    frame_ = QImage();
    update();
}

const QImage& EarlyPage::frame()
{
    if (frame_.isNull()) {
        const qreal ratio = devicePixelRatioF();
        frame_ = QImage((QSizeF(size()) * ratio).toSize(), QImage::Format_RGB32);
        frame_.setDevicePixelRatio(ratio);
        QPainter painter(&frame_);
        drawPage(painter, rect(), picture_);
    }
    return frame_;
}

bool EarlyPage::looksLike(const QImage& page)
{
    // A hundredth of the picture: its edges, not another picture or none.
    const qint64 allowed = qint64{picture_.picture.width()} * picture_.picture.height() / 100;
    return looksAlike(page, frame(), allowed);
}

void EarlyPage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    drawPage(painter, rect(), picture_);
}

void EarlyPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    frame_ = QImage();
}

} // namespace vexilo
