// Fuzz target for the used-word state file, applied to a small fixed word
// list: any file leaves the draw list sound, and the state saved afterwards
// loads again to the same used flags.
#include "tests/fuzz/dictionary_checks.h"

#include <cstdio>

namespace {
// Three selectable words and one that is only accepted as a guess.
constexpr const char *words[] = {"CRANE", "SLATE", "PRIDE", "QUOTA"};

vantle_fuzz::dictionary_ptr make_words()
{
    vantle_fuzz::dictionary_ptr d(quib_create_dictionary());
    vantle_fuzz::require(d != nullptr);
    for (const char *word : words) {
        vantle_fuzz::require(quib_dictionary_add_word(d.get(), word, word != words[3]) >= 0);
    }
    return d;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string path =
        vantle_fuzz::scratch_file("vantle.dictionary.cfg", vantle_fuzz::as_text(data, size));
    vantle_fuzz::dictionary_ptr dictionary = make_words();
    quib_load_dictionary_config(dictionary.get(), path.c_str());

    // Saved afresh: a save keeps what a file already there recorded, as
    // another running copy of the game would have written it.
    const std::string saved = vantle_fuzz::scratch_path("saved.cfg");
    std::remove(saved.c_str());
    vantle_fuzz::require(quib_save_dictionary_config(dictionary.get(), saved.c_str()));
    vantle_fuzz::dictionary_ptr again = make_words();
    vantle_fuzz::require(quib_load_dictionary_config(again.get(), saved.c_str()));
    vantle_fuzz::require(std::memcmp(again->used, dictionary->used, sizeof(words) / sizeof(words[0])) == 0);
    vantle_fuzz::check_dictionary(dictionary.get());
    return 0;
}
