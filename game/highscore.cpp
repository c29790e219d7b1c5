// highscore.cpp - the 4-byte high score file.
#include "game/highscore.h"

#include <cstdint>
#include <cstdio>

#include "game/data.h"
#include "r7f/binary_io.h"

namespace {

constexpr int SCORE_BYTES = 4;

} // namespace

bool quib_save_score(const char *file_name)
{
    if (!file_name) {
        return false;
    }
    uint32_t value = (uint32_t)quib_high_score;
    unsigned char bytes[SCORE_BYTES];
    for (int i = 0; i < SCORE_BYTES; i++) {
        bytes[i] = (unsigned char)(value >> (8 * i));
    }
    return r7f_io::save_bytes_atomically(file_name, bytes, sizeof(bytes));
}

bool quib_load_score(const char *file_name)
{
    if (!file_name) {
        return false;
    }
    FILE *file = std::fopen(file_name, "rb");
    if (!file) {
        return false;
    }
    unsigned char bytes[SCORE_BYTES];
    size_t got = std::fread(bytes, 1, sizeof(bytes), file);
    // A name that opens but cannot be read (a directory) holds no score.
    const bool unreadable = std::ferror(file) != 0;
    std::fclose(file);
    if (unreadable) {
        return false;
    }
    // A truncated file gives -1, the value a failed 4-byte read has always
    // meant here, rather than a score assembled from stray bytes.
    if (got < sizeof(bytes)) {
        quib_high_score = -1;
        return true;
    }
    uint32_t value = 0;
    for (int i = 0; i < SCORE_BYTES; i++) {
        value |= (uint32_t)bytes[i] << (8 * i);
    }
    quib_high_score = (int32_t)value;
    return true;
}

void quib_keep_stored_best(const char *file_name)
{
    const int32_t ours = quib_high_score;
    if (quib_load_score(file_name) && quib_high_score < ours) {
        quib_high_score = ours;
    }
}
