#pragma once

#include <QString>

class QWidget;

#include <exception>
#include <utility>

namespace vexilo {

// The application's title, which is also the error box's.
inline const QString kApplicationTitle = QStringLiteral("Vexilo");

// The window's one exit for errors: every event handler runs through
// runHandler, and Application::notify catches what gets past one.

// Shows the standard error box (title "Vexilo", OK, stop icon) for an error
// that ended a handler. Any mouse grab is released first.
void showErrorBox(const QString& message);
// Shows a warning box (title "Vexilo", OK, warning icon) over `owner`, for a
// command that ended without an error of its own but left something undone.
// The message is shown as it stands. Any mouse grab is released first.
void showWarningBox(QWidget* owner, const QString& message);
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
