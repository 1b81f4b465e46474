/*
 * A text document that loads no resources: both ways Qt asks for one return nothing. Pictures are
 * laid out and drawn by a handler put on the document's layout, as empty grey frames.
 */
#include "ui/preview/sealed_document.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextFormat>

#include <algorithm>

namespace vexilo {

namespace {

constexpr qreal kRefusedPictureSide = 16;
// A page may give a picture any size; Qt's layout takes minutes over one
// of 10^34 pixels. No frame is drawn larger than a few screens.
constexpr qreal kLargestRefusedPictureSide = 8192;
const QColor kRefusedPictureFrame(160, 160, 160);

} // namespace

SealedDocument::SealedDocument(QObject* parent) : QTextDocument(parent)
{
    // Qt asks this when loadResource finds nothing; without it, the application's default provider
    // would be asked.
    setResourceProvider([](const QUrl&) { return QVariant(); });
}

void SealedDocument::sealPictures()
{
    QAbstractTextDocumentLayout* layout = documentLayout();
    // Handlers belong to one layout, so a replaced layout needs this call again.
    if (layout == sealedLayout_)
        return;
    layout->registerHandler(QTextFormat::ImageObject, new RefusedPictureHandler(layout));
    sealedLayout_ = layout;
}

QVariant SealedDocument::loadResource(int, const QUrl&)
{
    return {};
}

QSizeF RefusedPictureHandler::intrinsicSize(QTextDocument*, int, const QTextFormat& format)
{
    const QTextImageFormat picture = format.toImageFormat();
    const qreal width = picture.hasProperty(QTextFormat::ImageWidth) ? picture.width() : kRefusedPictureSide;
    const qreal height = picture.hasProperty(QTextFormat::ImageHeight) ? picture.height() : kRefusedPictureSide;
    // A width of 20 with no height gives 20 by 16; negative sizes become 0.
    return {std::clamp<qreal>(width, 0, kLargestRefusedPictureSide),
            std::clamp<qreal>(height, 0, kLargestRefusedPictureSide)};
}

void RefusedPictureHandler::drawObject(QPainter* painter, const QRectF& rect, QTextDocument*, int, const QTextFormat&)
{
    painter->save();
    painter->setPen(kRefusedPictureFrame);
    painter->setBrush(Qt::NoBrush);
    // Half a pixel in, the one-pixel line stays inside `rect`.
    painter->drawRect(rect.adjusted(0.5, 0.5, -0.5, -0.5));
    painter->restore();
}

} // namespace vexilo
