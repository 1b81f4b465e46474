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
    // Where Qt's own texts (qt_zh_CN.qm and the catalogues it names) are.
    static QString qtTranslationsFolder();

    QTranslator qtTexts_;
};

} // namespace vexilo
