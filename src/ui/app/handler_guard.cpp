#include "ui/app/handler_guard.h"

#include "core/fs/io_error.h"
#include "core/text/message_text.h"

#include <QApplication>
#include <QMessageBox>
#include <QWidget>

namespace vexilo {

void showErrorBox(const QString& message)
{
    if (QWidget* grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    QMessageBox box(QMessageBox::Critical, kApplicationTitle, withFullStop(message), QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
}

void reportError(const std::exception& error)
{
    if (const auto* io = dynamic_cast<const IoError*>(&error)) {
        showErrorBox(ioErrorText(*io));
        return;
    }
    showErrorBox(QString::fromLocal8Bit(error.what()));
}

} // namespace vexilo
