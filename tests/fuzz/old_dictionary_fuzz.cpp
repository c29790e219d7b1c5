// Fuzz target for the older word file layout (used flags before the selectable flags): whatever the
// bytes, the loader returns nothing or a sound dictionary of words a player can
// type, which then draws, checks, saves and loads again unchanged.
#include "tests/fuzz/dictionary_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    vantle_fuzz::check_loader(quib_load_old_dictionary, "words.dictionary", vantle_fuzz::as_text(data, size));
    return 0;
}
