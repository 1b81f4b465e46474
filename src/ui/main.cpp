#include "ui/app/application.h"
#include "ui/app/handler_guard.h"
#include "ui/app/start_arguments.h"
#include "ui/app/swap_failures.h"
#include "ui/window/main_window.h"

#include <cstdio>

int main(int argc, char** argv)
{
    vexilo::Application app(argc, argv);
    // Started by vexilo-swap --notify-errors: only the box, no window.
    if (argc > 1 && qstrcmp(argv[1], "--swap-failures") == 0) {
        vexilo::showWarningBox(nullptr, vexilo::swapFailuresText(argc - 2, argv + 2));
        return 1;
    }
    // Qt has taken its own options out of argv; the rest are ours, as bytes.
    const vexilo::StartArguments start = vexilo::parseStartArguments(argc, argv);
    if (start.help) {
        std::fputs(vexilo::startUsage().toLocal8Bit().constData(), stdout);
        return 0;
    }
    vexilo::MainWindow form;
    form.show();
    if (!start.error.isEmpty()) {
        // Started from a menu, standard error is seen by nobody.
        vexilo::showWarningBox(&form, start.error + u'\n' + vexilo::startUsage());
    } else if (!start.path.isEmpty()) {
        vexilo::runHandler([&] {
            if (start.peek)
                form.peekAtStart(start.path);
            else
                form.openStartPath(start.path);
        });
    }
    return vexilo::Application::exec();
}
