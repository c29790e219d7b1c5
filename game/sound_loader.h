// sound_loader.h - decodes the game's sounds on a worker thread while the
// rest of the game starts, so that the first picture does not wait for them.
//
// Usage: quib_initialize calls quib_start_sound_loading() once audio is up;
// quib_finish_sound_loading() waits for the worker if it is still decoding and
// moves the sounds into quib_sample. quib_play_sample calls it before playing
// anything, so no sound is lost to the worker being late and no null sample
// reaches Allegro; quib_exit and a failed start-up call it so that the worker
// never outlives the framework. Both calls belong on the main thread; the
// worker writes only its own table, which the main thread reads after joining.
#pragma once

void quib_start_sound_loading(
    void); // starts decoding every sound file; does nothing without audio or when already started
void quib_finish_sound_loading(
    void); // joins the worker and fills quib_sample; does nothing when nothing is loading
bool quib_sound_loading_pending(void); // a worker was started and its sounds are not in quib_sample yet
