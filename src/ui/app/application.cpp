#include "ui/app/application.h"

#include "ui/app/handler_guard.h"
#include "ui/controls/interface_font.h"
#include "ui/controls/screen_faces.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QScreen>

#include <csignal>

namespace vexilo {

Application::Application(int& argc, char** argv)
    : QApplication(argc, argv)
{
    // The name only: a display name would be appended to every window title.
    setApplicationName(kApplicationTitle);
    setApplicationVersion(QStringLiteral("2.0"));
    // Lets the desktop match the window to its entry and icon.
    setDesktopFileName(QStringLiteral("org.example.vexilo"));
    // A file-size limit must come back as an error naming the file, not kill
    // the program between the two halves of a header write.
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    // The window's face, also for its message boxes and hints; each window
    // then takes the choice for the screen it shows on.
    const QScreen* screen = primaryScreen();
    setFont(songFont(12, screen ? screen->devicePixelRatio() : 1.0));
    installEventFilter(new ScreenFaces(this));
    // Qt's own buttons and dialogs in the window's language (确定/取消).
    if (qtTexts_.load(QLocale(QLocale::Chinese, QLocale::China), qtCatalogue(), QStringLiteral("_"),
                      qtTranslationsFolder()))
        installTranslator(&qtTexts_);
}

#ifdef _WIN32
// Qt is linked in; its texts for the widgets are installed beside the
// program, qtbase's alone (the "qt" catalogue would need Qt Multimedia's).
QString Application::qtCatalogue() { return QStringLiteral("qtbase"); }
QString Application::qtTranslationsFolder() { return applicationDirPath() + QStringLiteral("/translations"); }
#else
QString Application::qtCatalogue() { return QStringLiteral("qt"); }
QString Application::qtTranslationsFolder() { return QLibraryInfo::path(QLibraryInfo::TranslationsPath); }
#endif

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

} // namespace vexilo
