// main.cpp - the program's entry point: start, run the main loop, shut down.
#include <cstdio>
#include <cstdlib>

#include "game/command_line.h"
#include "game/leaderboard_fetch.h"
#include "game/startup.h"
#include "r7f/r7f.h"

int main(int argc, char **argv)
{
    int status = 0;
    if (quib_answer_command_line(argc, argv, stdout, stderr, &status)) {
        return status;
    }
    if (quib_initialize()) {
        r7f_run();
        quib_exit();
    } else {
        std::printf("Error: could not initialize R7F!\n");
    }
    r7f_finish();
    // Everything the player owns is saved by now. A worker still waiting for the
    // leaderboard server could hold the process for its whole time-out, and
    // tearing the libraries down under it is not safe, so the process ends here
    // without running the exit handlers; the worker writes nothing of its own.
    if (quib_leaderboard_fetch_workers_busy()) {
        std::fflush(nullptr);
        std::_Exit(0);
    }
    return 0;
}
