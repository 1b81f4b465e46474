#include "ui/preview/document_view.h"

#include "ui/controls/interface_font.h"
#include "ui/preview/sealed_document.h"

#include <QPlainTextEdit>
#include <QStackedLayout>
#include <QTextEdit>

namespace vexilo {

namespace {

// The interface's face and height (main_window_design.cpp).
constexpr int kTextPixelHeight = 12;

} // namespace

DocumentView::DocumentView(QWidget* parent)
    : QWidget(parent),
      stack_(new QStackedLayout(this)),
      text_(new QPlainTextEdit(this)),
      page_(new QTextEdit(this)),
      document_(new SealedDocument(page_))
{
    stack_->setContentsMargins(0, 0, 0, 0);
    text_->setReadOnly(true);
    text_->setFont(songFont(kTextPixelHeight));
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    page_->setReadOnly(true);
    page_->setFont(songFont(kTextPixelHeight));
    // Text may be selected and copied; links take no click and no key.
    page_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    page_->setAcceptDrops(false);
    page_->setDocument(document_);
    stack_->addWidget(text_);
    stack_->addWidget(page_);
}

void DocumentView::showText(const QString& text)
{
    document_->clear();
    text_->setPlainText(text);
    stack_->setCurrentWidget(text_);
    setFocusProxy(text_);
}

void DocumentView::showPage(const QString& html)
{
    text_->clear();
    // The edit may have given the document a layout of its own.
    document_->sealPictures();
    document_->setDefaultFont(page_->font());
    // Straight into the sealed document: the edit's own setHtml could make
    // another.
    document_->setHtml(html);
    stack_->setCurrentWidget(page_);
    setFocusProxy(page_);
}

void DocumentView::clear()
{
    text_->clear();
    document_->clear();
}

} // namespace vexilo
