// highscore.h - the high score file: 4 bytes, quib_high_score as a 32-bit
// signed little-endian integer, in the per-user data directory.
//
// Usage: quib_load_score at start-up and quib_save_score at exit, both with
// the full path of "vantle.highscore". Saving writes a temporary file beside
// it and renames it over the old one, so a crash never leaves a torn file.
#pragma once

#define QUIB_HIGH_SCORE_FILE "vantle.highscore"

bool quib_save_score(const char *file_name); // writes quib_high_score; false when the file cannot be written
bool quib_load_score(
    const char *
        file_name); // reads quib_high_score (-1 from a short file); false, unchanged, when it cannot be opened
