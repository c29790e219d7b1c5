// e2e_words - prepares a known first secret word for the end-to-end test.
//
// Usage: e2e_words <dictionary file> <state file to write>
// Picks a selectable secret word and a dictionary guess that shares its first
// letter (marked right) and holds one more letter of the secret elsewhere
// (marked present), then writes a used-word state file in which the secret is
// the only word left to draw, so the game's first word is that secret.
// Prints: SECRET GUESS PRESENT_COLUMN
#include <cstdio>
#include <cstring>
#include <memory>

#include "game/dictionary.h"
#include "r7f/owned.h"

namespace {

int count_letter(const char *word, char letter)
{
    int n = 0;
    for (int i = 0; i < 5; i++) {
        n += word[i] == letter;
    }
    return n;
}

// Column of the guess that must be marked present, or -1 when none is certain.
// A letter that occurs once in both words, not in its own place, and whose place
// in the secret is not already matched by the guess, is always marked present.
int present_column(const char *secret, const char *guess)
{
    for (int p = 1; p < 5; p++) {
        const char c = guess[p];
        if (c == secret[p] || count_letter(guess, c) != 1 || count_letter(secret, c) != 1) {
            continue;
        }
        const int k = static_cast<int>(std::strchr(secret, c) - secret);
        if (guess[k] != secret[k]) {
            return p;
        }
    }
    return -1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: e2e_words <dictionary file> <state file>\n");
        return 2;
    }
    r7f_owned<QUIB_DICTIONARY, quib_destroy_dictionary> dictionary(quib_load_dictionary(argv[1]));
    if (!dictionary) {
        std::fprintf(stderr, "e2e_words: cannot load %s\n", argv[1]);
        return 1;
    }
    const QUIB_DICTIONARY &d = *dictionary;
    for (int s = 0; s < d.count; s++) {
        if (!d.selectable[s]) {
            continue;
        }
        for (int g = 0; g < d.count; g++) {
            const char *secret = d.word[s];
            const char *guess = d.word[g];
            if (g == s || guess[0] != secret[0] || std::strcmp(guess, secret) == 0) {
                continue;
            }
            const int p = present_column(secret, guess);
            if (p < 0) {
                continue;
            }
            for (int i = 0; i < d.count; i++) {
                dictionary->used[i] = i == s ? 0 : 1;
            }
            if (!quib_save_dictionary_config(dictionary.get(), argv[2])) {
                std::fprintf(stderr, "e2e_words: cannot write %s\n", argv[2]);
                return 1;
            }
            std::printf("%s %s %d\n", secret, guess, p);
            return 0;
        }
    }
    std::fprintf(stderr, "e2e_words: no suitable pair of words\n");
    return 1;
}
