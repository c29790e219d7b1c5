// sound_loader.cpp - the worker that decodes the game's sounds during start-up,
// and playing them once they are in.
#include "game/sound_loader.h"

#include <thread>

#include <allegro5/allegro.h>
#include <allegro5/allegro_audio.h>

#include "game/data.h"

namespace {

struct SampleFile {
    int index;
    const char *file_name;
};

constexpr SampleFile SAMPLE_FILES[] = {
    {QUIB_SAMPLE_HOVER, "data/sounds/hover.ogg"},
    {QUIB_SAMPLE_CLICK, "data/sounds/click.ogg"},
    {QUIB_SAMPLE_CORRECT, "data/sounds/correct.ogg"},
    {QUIB_SAMPLE_INCORRECT, "data/sounds/incorrect.ogg"},
    {QUIB_SAMPLE_FIRST_LETTER, "data/sounds/firstletter.ogg"},
    {QUIB_SAMPLE_CORRECT_LETTER, "data/sounds/correctletter.ogg"},
    {QUIB_SAMPLE_INCORRECT_LETTER, "data/sounds/incorrectletter.ogg"},
    {QUIB_SAMPLE_YELLOW_LETTER, "data/sounds/yellowletter.ogg"},
    {QUIB_SAMPLE_HINT, "data/sounds/hint.ogg"},
    {QUIB_SAMPLE_LOGO, "data/sounds/logo.ogg"},
    {QUIB_SAMPLE_TYPE, "data/sounds/type.ogg"},
    {QUIB_SAMPLE_CLOCK, "data/sounds/clock.ogg"},
};

// The worker's own table: quib_sample is read by the main thread every time a
// sound plays, so the worker never writes it.
ALLEGRO_SAMPLE *decoded[QUIB_SAMPLES];
std::thread worker;

void decode_all(const ALLEGRO_FILE_INTERFACE *files)
{
    // The sounds are read through the same file interface as the main thread's.
    al_set_new_file_interface(files);
    for (const SampleFile &sample : SAMPLE_FILES) {
        decoded[sample.index] = al_load_sample(sample.file_name);
    }
}

} // namespace

void quib_start_sound_loading(void)
{
    // Without audio there is nothing to load into; the sounds stay missing and
    // quib_play_sample skips them.
    if (worker.joinable() || !al_is_audio_installed()) {
        return;
    }
    for (ALLEGRO_SAMPLE *&sample : decoded) {
        sample = nullptr;
    }
    try {
        worker = std::thread(decode_all, al_get_new_file_interface());
    } catch (...) {
        // No thread to be had: decode here, as slowly as ever.
        decode_all(al_get_new_file_interface());
        for (int i = 0; i < QUIB_SAMPLES; i++) {
            quib_sample[i] = decoded[i];
        }
    }
}

void quib_finish_sound_loading(void)
{
    if (!worker.joinable()) {
        return;
    }
    worker.join();
    for (int i = 0; i < QUIB_SAMPLES; i++) {
        quib_sample[i] = decoded[i];
    }
}

bool quib_sound_loading_pending(void)
{
    return worker.joinable();
}

bool quib_play_sample(int sample)
{
    if (sample < 0 || sample >= QUIB_SAMPLES) {
        return false;
    }
    quib_sample_requests[sample]++;
    // The first sound waits for the start-up worker, if it is still decoding.
    quib_finish_sound_loading();
    // Allegro asserts on a null sample, and a sound file that failed to load
    // must never end the game: such a sound is simply not heard.
    if (!quib_sample[sample] || !al_is_audio_installed()) {
        return false;
    }
    return al_play_sample(quib_sample[sample], 1.0f, 0.5f, 1.0f, ALLEGRO_PLAYMODE_ONCE, nullptr);
}
