// velostra-run: the headless runner's entry point.
#include "headless_run.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> args(argv + 1, argv + argc);
    return velostra::RunHeadless(args, std::cout, std::cerr, argv[0]);
}
