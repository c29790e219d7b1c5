// Runs the hostile leaderboard server on its own, for trying the real game
// against it by hand or from an end-to-end script:
//   build-test/hostile_leaderboard <mode>      (prints the base address)
//   VANTLE_LEADERBOARD_URL=<address> build-test/vantle
// Modes: garbage, huge_body, drip, many_rows, long_names, invalid_utf8,
// odd_scores. Serves until it reads end of input on standard input.
#include "tests/support/hostile_leaderboard.h"

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

int main(int argc, char **argv)
{
    const char *names[] = {"garbage",    "huge_body",    "drip",      "many_rows",
                           "long_names", "invalid_utf8", "odd_scores"};
    for (std::size_t i = 0; argc == 2 && i < std::size(names); i++) {
        if (std::strcmp(argv[1], names[i]) == 0) {
            HostileLeaderboard server(HostileLeaderboard::modes[i]);
            std::printf("%s\n", server.base().c_str());
            std::fflush(stdout);
            std::string line;
            while (std::getline(std::cin, line)) {
            }
            return 0;
        }
    }
    std::fprintf(stderr, "usage: %s garbage|huge_body|drip|many_rows|long_names|invalid_utf8|odd_scores\n",
                 argv[0]);
    return 2;
}
