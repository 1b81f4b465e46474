/*
 * Passes the arguments to runSwap and returns its status.
 */
#include "swap/swap_cli.h"

#include <iostream>

int main(int argc, char** argv)
{
    // With argc 0 there is no program name to skip.
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return vexilo::swap::runSwap(args, std::cout, std::cerr);
}
