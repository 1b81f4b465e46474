#include "ui/app/application.h"
#include "ui/window/showunit.h"

int main(int argc, char** argv)
{
    vexilo::Application app(argc, argv);
    vexilo::TForm1 form;
    form.show();
    return vexilo::Application::exec();
}
