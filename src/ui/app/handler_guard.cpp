/*
 * Puts errors and warnings in modal boxes, each holding its caller in exec() until it is closed.
 * reportError chooses the wording: an IoError is told by its FileError, another exception by
 * what(), and both end in showErrorBox.
 */
#include "ui/app/handler_guard.h"

#include "ui/app/io_error.h"
#include "core/text/message_text.h"

#include <QApplication>
#include <QMessageBox>
#include <QWidget>

namespace vexilo {

namespace {

void releaseMouseGrab()
{
    if (QWidget* grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
}

} // namespace

void showErrorBox(const QString& message)
{
    // A grab left in place would keep the mouse's events from the box.
    releaseMouseGrab();
    QMessageBox box(QMessageBox::Critical, kApplicationTitle, withFullStop(message), QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
}

void showWarningBox(QWidget* owner, const QString& message)
{
    releaseMouseGrab();
    QMessageBox box(QMessageBox::Warning, kApplicationTitle, message, QMessageBox::Ok, owner);
    box.exec();
}

void reportError(const std::exception& error)
{
    if (const auto* io = dynamic_cast<const IoError*>(&error)) {
        showErrorBox(fileErrorText(io->error()));
        return;
    }
    showErrorBox(QString::fromLocal8Bit(error.what()));
}

} // namespace vexilo
