#pragma once

#include <QObject>
#include <QTextDocument>
#include <QTextObjectInterface>

class QAbstractTextDocumentLayout;

namespace vexilo {

// A rich-text document that reads and reaches nothing beyond its own text.
// QTextDocument's own loadResource reads files and qrc: resources by name
// (a text edit's reads relative names beside the page), and Qt's picture
// handler reads a picture's file itself where the document gives it none:
// here every resource is refused and every picture drawn as an empty frame.
class SealedDocument : public QTextDocument {
    Q_OBJECT
public:
    explicit SealedDocument(QObject* parent);

    // Puts the refusing picture handler on the document's layout (once for
    // each layout it is given): to be called before every setHtml.
    void sealPictures();

protected:
    QVariant loadResource(int type, const QUrl& name) override;

private:
    QAbstractTextDocumentLayout* sealedLayout_ = nullptr;
};

// Draws each picture of a page as an empty frame of the size the page gives
// it (16 pixels square where it gives none), never looking at its name.
class RefusedPictureHandler : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    using QObject::QObject;

    QSizeF intrinsicSize(QTextDocument* document, int position, const QTextFormat& format) override;
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* document, int position,
                    const QTextFormat& format) override;
};

} // namespace vexilo
