// velostra-run: the headless runner's entry point.
#include "headless_run.h"

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    // The runner never shows a window: Qt draws the layout off screen, whatever display the
    // environment names (one that is gone would abort start-up), so snapshots are the same
    // from a desktop, a terminal without X or a CI job.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> args(argv + 1, argv + argc);
    return velostra::RunHeadless(args, std::cout, std::cerr, argv[0]);
}
