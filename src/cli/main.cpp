#include "cli/swap_cli.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <iostream>

#include <spawn.h>
#include <unistd.h>

extern char** environ;

namespace {

// The window program beside this one when installed together, else the
// first on the search path.
std::string windowProgram()
{
    char self[4096];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length > 0) {
        std::string beside(self, static_cast<std::size_t>(length));
        beside.erase(beside.rfind('/') + 1);
        beside += "vexilo";
        if (::access(beside.c_str(), X_OK) == 0)
            return beside;
    }
    return "vexilo";
}

// --notify-errors: `vexilo --swap-failures` shows the problems in a box, in
// the window's language. It is left running; the file manager that started
// us does not wait for the box.
void showInABox(const std::vector<vexilo::swap::Problem>& problems)
{
    std::vector<std::string> arguments{windowProgram(), "--swap-failures"};
    for (std::string& argument : vexilo::swap::failureArguments(problems))
        arguments.push_back(std::move(argument));
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    const int error = ::posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ);
    if (error != 0)
        std::cerr << "vexilo-swap: cannot show the problems in a box: " << argv[0] << ": " << std::strerror(error)
                  << '\n';
}

} // namespace

int main(int argc, char** argv)
{
    // A file-size limit must come back as an error naming the file, not kill
    // the program between the two halves of a header write.
    std::signal(SIGXFSZ, SIG_IGN);
    // A reader that went away ends us quietly, as it ends cat (status 141),
    // even when our parent left SIGPIPE ignored.
    std::signal(SIGPIPE, SIG_DFL);
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return vexilo::swap::runSwap(args, std::cout, std::cerr, showInABox);
}
