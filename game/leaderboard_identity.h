// leaderboard_identity.h - which global leaderboard the game plays on and how
// its scores are encoded there.
//
// Usage: plain constants, no Allegro and no globals, so that the leaderboard
// server can show the game's scores the way the game does from the same
// numbers. A score travels and is ranked as E = score * M + A; the game shows
// (E - A) / M. Safe from any thread.
#pragma once

// Leaderboard identity and the score encoding on the wire: E = score * M + A.
#define QUIB_LEADERBOARD_GAME "vantle"
#define QUIB_LEADERBOARD_VERSION "1.2"
#define QUIB_LEADERBOARD_MODE "normal"
#define QUIB_LEADERBOARD_OPTION "0"
#define QUIB_SCORE_MULTIPLIER 7UL // M
#define QUIB_SCORE_OFFSET 1009UL  // A
