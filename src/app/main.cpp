#include "app/application.h"
#include "app/showunit.h"

#include <QScreen>

int main(int argc, char** argv)
{
    vexilo::Application app(argc, argv);
    vexilo::TForm1 form;
    // Centred on the screen that holds it.
    if (const QScreen* screen = form.screen())
        form.move(screen->availableGeometry().center() - form.rect().center());
    form.show();
    return vexilo::Application::exec();
}
