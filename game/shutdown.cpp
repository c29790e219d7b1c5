// shutdown.cpp - the end of a run: the player's files are saved.
#include "game/startup.h"

#include "game/data.h"
#include "game/dictionary.h"
#include "game/game.h"
#include "game/highscore.h"
#include "game/sound_loader.h"

// Joins the sound worker before anything else, then saves the high score and the dictionary state.
// A file whose name cannot be built is skipped, and the result is true even then.
bool quib_exit(void)
{
    quib_finish_sound_loading();
    char file_name[QUIB_DATA_FILE_NAME_SIZE];
    quib_game_keep_best_score();
    if (quib_data_file_name(QUIB_HIGH_SCORE_FILE, file_name, sizeof(file_name))) {
        quib_keep_stored_best(file_name);
        quib_save_score(file_name);
    }
    if (quib_data_file_name(QUIB_DICTIONARY_STATE_FILE, file_name, sizeof(file_name))) {
        quib_save_dictionary_config(quib_dictionary, file_name);
    }
    return true;
}
