#include "app/application.h"

#include "app/interface_font.h"
#include "app/message_text.h"
#include "app/spin_value.h"
#include "files/io_error.h"

#include <QMessageBox>

#include <csignal>
#include <QWidget>

namespace vexilo {

namespace {
const QString kTitle = QStringLiteral("Vexilo");
}

Application::Application(int& argc, char** argv)
    : QApplication(argc, argv)
{
    // The name only: a display name would be appended to every window title.
    setApplicationName(kTitle);
    setApplicationVersion(QStringLiteral("2.0"));
    // Lets the desktop match the window to its entry and icon.
    setDesktopFileName(QStringLiteral("org.example.vexilo"));
    // A file-size limit must come back as an error naming the file, not kill
    // the program between the two halves of a header write.
    std::signal(SIGXFSZ, SIG_IGN);
    // The window's face, also for its message boxes and hints.
    setFont(songFont(12));
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    // A safety net: handlers guard themselves with runHandler, but nothing that
    // escapes an event may take the program down.
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        reportError(error);
    }
    return false;
}

void showErrorBox(const QString& message)
{
    if (QWidget* grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    QMessageBox box(QMessageBox::Critical, kTitle, withFullStop(message), QMessageBox::Ok,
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
