#pragma once

#include <QApplication>

#include <exception>
#include <utility>

namespace vexilo {

// The application object: its title is the caption of the error box, and an
// error that leaves an event handler is shown there instead of ending the
// program.
class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};

// Shows the standard error box (title "Vexilo", OK, stop icon) for an error
// that ended a handler. Any mouse grab is released first.
void showErrorBox(const QString& message);
void reportError(const std::exception& error);

// Runs one event handler; an error that leaves it is shown in the error box and
// the program carries on with the next event.
template <typename Handler>
void runHandler(Handler&& handler)
{
    try {
        std::forward<Handler>(handler)();
    } catch (const std::exception& error) {
        reportError(error);
    }
}

} // namespace vexilo
