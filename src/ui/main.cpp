#include "ui/app/application.h"
#include "ui/app/handler_guard.h"
#include "ui/app/start_arguments.h"
#include "ui/app/swap_failures.h"
#include "ui/window/main_window.h"

#include <cstdio>
#ifdef _WIN32
#include "core/fs/wtf8.h"

#include <string>
#include <vector>

namespace {

// Windows hands main() its arguments in the ANSI code page, which loses
// characters; Qt's list is read from the UTF-16 command line itself (Qt's
// own options taken out), and goes to our parser in the bytes our paths
// are kept in.
class ArgumentBytes {
public:
    ArgumentBytes()
    {
        const QStringList arguments = QCoreApplication::arguments();
        bytes_.reserve(static_cast<std::size_t>(arguments.size()));
        for (const QString& argument : arguments)
            bytes_.push_back(vexilo::wtf8FromUtf16(
                std::u16string_view(reinterpret_cast<const char16_t*>(argument.utf16()),
                                    static_cast<std::size_t>(argument.size()))));
        for (std::string& argument : bytes_)
            pointers_.push_back(argument.data());
        pointers_.push_back(nullptr);
    }
    int count() const { return static_cast<int>(bytes_.size()); }
    char** values() { return pointers_.data(); }

private:
    std::vector<std::string> bytes_;
    std::vector<char*> pointers_;
};

} // namespace
#endif

int main(int argc, char** argv)
{
    vexilo::Application app(argc, argv);
#ifdef _WIN32
    ArgumentBytes wideArguments;
    argc = wideArguments.count();
    argv = wideArguments.values();
#endif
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
