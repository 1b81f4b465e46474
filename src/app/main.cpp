/*
 * Runs the main window; the application object must outlive it.
 */
#include "app/application.h"
#include "app/showunit.h"

int main(int argc, char** argv)
{
    vexilo::Application app(argc, argv);
    vexilo::TForm1 form;
    form.show();
    return vexilo::Application::exec();
}
