#include "cli/swap_cli.h"

#include <csignal>
#include <iostream>

int main(int argc, char** argv)
{
    // A file-size limit must come back as an error naming the file, not kill
    // the program between the two halves of a header write.
    std::signal(SIGXFSZ, SIG_IGN);
    // A reader that went away ends us quietly, as it ends cat (status 141),
    // even when our parent left SIGPIPE ignored.
    std::signal(SIGPIPE, SIG_DFL);
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return vexilo::swap::runSwap(args, std::cout, std::cerr);
}
