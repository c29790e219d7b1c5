// R7F sound: one-shot samples scaled by a global sound volume, a queue of
// samples played one after another, and stereo pan and distance fall-off for
// a sound at a position relative to a listener.
//
// Usage:
//   r7f_set_sound_volume(0.8f);
//   r7f_play_sample(sample, gain, r7f_get_sound_position(lx, ly, sx, sy), 1.0f);
//   r7f_queue_sample(first); r7f_queue_sample(second);
//   r7f_poll_sound_queue();        // every tick: starts the next when one ends
//   r7f_clear_sample_queue();      // before destroying a queued sample
// Playing and queueing do nothing unless R7F_USE_SOUND is in r7f_flags. The
// queue does not own its samples: keep them alive until they have played or
// the queue was cleared. Call everything from one thread.
#pragma once

#include <allegro5/allegro.h>
#include <allegro5/allegro_audio.h>

#define R7F_MAX_QUEUED_SAMPLES 32 // samples waiting in the queue at most

extern ALLEGRO_SAMPLE_ID r7f_sample_id; // the last sample started by r7f_play_sample()

// Volume and one-shot samples
void r7f_set_sound_volume(float volume); // factor on every sample played here (negative taken as 0)
float r7f_get_sound_volume(void);        // that factor
bool r7f_play_sample(
    ALLEGRO_SAMPLE *sample, float gain, float pan,
    float speed); // play once at gain x volume, pan -1 (left) to 1 (right); false if not started

// Sample queue
bool r7f_queue_sample(ALLEGRO_SAMPLE *sample); // append; false without sound, for null or when 32 wait
void r7f_clear_sample_queue(void);             // forget the waiting samples and stop the one playing
ALLEGRO_SAMPLE *r7f_get_queue_sample(void);    // always null: the queue hands out no samples
void r7f_poll_sound_queue(void);               // start the next sample once the last has ended

// Positional sound
float r7f_get_sound_position(float listener_x, float listener_y, float sound_x,
                             float sound_y); // pan: -1 left of the listener, 1 right, 0 above, below or on it
float r7f_get_sound_gain(float listener_x, float listener_y, float sound_x, float sound_y,
                         float max_distance); // volume falling linearly to 0 at max_distance
