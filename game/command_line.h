// command_line.h - what the game does with its command line: "--help" and
// "--version" are answered without opening a window; no arguments start the
// game; anything else is refused with a short usage error, so that a mistyped
// option never starts a full-screen game by surprise.
//
// Usage (what main() does, before anything of Allegro is started):
//   int status;
//   if(quib_answer_command_line(argc, argv, stdout, stderr, &status)) return status;
//   ... start the game ...
// The texts are static; nothing is allocated. Main thread only.
#pragma once

#include <cstdio>

#define QUIB_EXIT_USAGE 2 // exit status of a command line the game does not take

// The text printed by "vantle --help".
const char *quib_usage_text(void);
// Answers --help and --version on out, or refuses any other argument on err.
// Returns false when there is nothing to answer and the game should start;
// otherwise true, with the program's exit status in *status.
bool quib_answer_command_line(int argc, const char *const *argv, FILE *out, FILE *err, int *status);
