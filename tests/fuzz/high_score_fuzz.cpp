// Fuzz target for the high score file: any file gives a score (or leaves it
// as it was), and that score is saved and read back unchanged.
#include "game/data.h"
#include "game/highscore.h"
#include "tests/fuzz/support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using vantle_fuzz::require;
    const std::string path = vantle_fuzz::scratch_file("vantle.highscore", vantle_fuzz::as_text(data, size));
    quib_high_score = 0;
    require(quib_load_score(path.c_str()));
    const int loaded = quib_high_score;

    const std::string saved = vantle_fuzz::scratch_path("saved.highscore");
    require(quib_save_score(saved.c_str()));
    quib_high_score = 0;
    require(quib_load_score(saved.c_str()) && quib_high_score == loaded);
    return 0;
}
