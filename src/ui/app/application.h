#pragma once

#include <QApplication>
#include <QTranslator>

namespace vexilo {

// The application object: its title is the caption of the error box, and an
// error that escapes an event handler is shown there (handler_guard.h)
// instead of ending the program.
class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

private:
    // Which of Qt's own text catalogues is loaded, and from where.
    static QString qtCatalogue();
    static QString qtTranslationsFolder();

    QTranslator qtTexts_;
};

} // namespace vexilo
