#pragma once

#include <QWidget>

class QPlainTextEdit;
class QStackedLayout;
class QTextEdit;

namespace vexilo {

class SealedDocument;

// Text and HTML files shown without the browser engine: plain text as it
// is, read-only, in the interface's Song face; an HTML page through Qt's own
// rich-text engine, which runs no script. Nothing outside the page's own text
// is read or reached: every resource the page asks for (pictures, style
// sheets, by any URL: a file, a relative name, http:, qrc:, data:) is refused
// and drawn as an empty frame, and links are shown but lead nowhere. The
// text is handed over decoded (core/text/file_text.h reads it, off the
// window's thread).
class DocumentView : public QWidget {
    Q_OBJECT
public:
    explicit DocumentView(QWidget* parent = nullptr);

    void showText(const QString& text);
    void showPage(const QString& html);
    void clear();

    QPlainTextEdit* textView() const { return text_; }
    QTextEdit* pageView() const { return page_; }

private:
    QStackedLayout* stack_;
    QPlainTextEdit* text_;
    QTextEdit* page_;
    SealedDocument* document_;
};

} // namespace vexilo
