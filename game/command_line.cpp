// command_line.cpp - the game's --help, --version and usage error.
#include "game/command_line.h"

#include <cstring>

#include "vantle_version.h"

const char *quib_usage_text(void)
{
    return "Usage: vantle [--help | --version]\n"
           "Vantle, a word game: guess the five-letter word before the clock runs out.\n"
           "Without options the game opens its window.\n"
           "\n"
           "Options:\n"
           "  --help     show this text and exit\n"
           "  --version  show the version and exit\n"
           "\n"
           "Environment:\n"
           "  VANTLE_LEADERBOARD_URL  address of the leaderboard server, in place of\n"
           "                          the \"Leaderboard Server\" setting\n";
}

bool quib_answer_command_line(int argc, const char *const *argv, FILE *out, FILE *err, int *status)
{
    // An argc of 0 is covered too, so argv[1] is read only when it exists. *status stays untouched
    // on this path.
    if (argc < 2) {
        return false;
    }
    // One option, alone: "vantle --version --help" is as much a mistake as a typo.
    const char *option = argv[1];
    // The match is exact: a shortened option or one with a value attached is refused.
    const bool help = std::strcmp(option, "--help") == 0;
    const bool version = std::strcmp(option, "--version") == 0;
    if (argc == 2 && help) {
        std::fputs(quib_usage_text(), out);
        *status = 0;
    } else if (argc == 2 && version) {
        std::fputs("vantle " VANTLE_VERSION "\n", out);
        *status = 0;
    } else {
        // A known option gets here only when more arguments follow it, so argv[2] exists.
        // "--version --help" names "--help", while "--foo --help" names "--foo".
        const char *unexpected = help || version ? argv[2] : option;
        std::fprintf(err, "vantle: unexpected argument '%s'\nTry 'vantle --help'.\n", unexpected);
        *status = QUIB_EXIT_USAGE;
    }
    // A refusal also returns true, because the caller must exit with *status instead of starting
    // the game.
    return true;
}
