// highscore.h - the high score file: 4 bytes, quib_high_score as a 32-bit
// signed little-endian integer, in the per-user data directory.
//
// Usage: quib_load_score at start-up; at exit quib_keep_stored_best, then
// quib_save_score, all with the full path of "vantle.highscore". Saving
// writes a temporary file beside it and renames it over the old one, so a
// crash never leaves a torn file.
#pragma once

#define QUIB_HIGH_SCORE_FILE "vantle.highscore"

bool quib_save_score(const char *file_name); // writes quib_high_score; false when the file cannot be written
bool quib_load_score(
    const char *
        file_name); // reads quib_high_score (-1 from a short file); false, unchanged, when it cannot be opened
// Raises quib_high_score to the score in the file when that is higher: a
// second window of the game may have set a record since this one loaded the
// file, and the save at exit must not lower it. Unchanged when the file
// cannot be read.
void quib_keep_stored_best(const char *file_name);
