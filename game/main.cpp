// main.cpp - the program's entry point: start, run the main loop, shut down.
#include <cstdio>
#include <cstdlib>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "game/command_line.h"
#include "game/leaderboard_fetch.h"
#include "game/startup.h"
#include "r7f/r7f.h"

namespace {

// glibc's default threshold for serving a block with its own mapping.
constexpr int OWN_MAPPING_BYTES = 128 * 1024;

// Start-up decodes images into buffers of a megabyte and more and frees them
// again. glibc raises its mapping threshold to the largest mapped block freed,
// so every later buffer of that size would come from the heap and its pages
// would stay resident after it is freed (and a cleared one, calloc's, would be
// touched whole). A fixed threshold hands each large block back at once.
void keep_large_blocks_mapped(void)
{
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, OWN_MAPPING_BYTES);
#endif
}

} // namespace

int main(int argc, char **argv)
{
    keep_large_blocks_mapped();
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
