#pragma once

#include <QObject>

class QWidget;

namespace vexilo {

// Gives every window the Song face that suits the screen it is on (see
// songFont): when it is shown and whenever it moves to another screen, so a
// window dragged from a 100 % screen to a 200 % one reads right on both.
// Installed on the application, it watches all windows.
class ScreenFaces : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Puts the window's Song faces, its own and those set on its controls, in the
// choice for its screen's device pixel ratio, keeping their sizes.
void fitSongFacesToScreen(QWidget& window);

} // namespace vexilo
