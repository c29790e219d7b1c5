// R7F music: one streamed background track at a time.
//
// Usage:
//   r7f_play_music("data/music/title.ogg");  // returns at once; a loader thread opens it
//   r7f_get_music_state();                   // R7F_MUSIC_LOADING, then _PLAYING (or _STOPPED)
//   r7f_fade_out_music(0.5f);                // fades to silence in 2 seconds, then stops
//   r7f_stop_music();                        // also what r7f_finish() does
// Every call does nothing unless R7F_USE_SOUND is in r7f_flags. A track may
// have a settings file beside it (title.ogg: title.ini), read through the
// same file interface as the track:
//   [loop]      disabled=true   play once ("true" in any case)
//               start=2.5       loop between start and end, in seconds;
//               end=30          both are needed, 0 <= start < end, start within the track
//   [settings]  gain=1.5        the track's own gain, 0 to 10
// Values that are missing or do not check out leave the default (loop the
// whole track, tracker modules by themselves; gain 1.0).
// Threads: call the functions from one thread (the one running r7f_run()).
// The loader thread and the fade-out thread change r7f_stream while holding
// r7f_music_mutex; lock it to use the stream yourself.
#pragma once

#include <allegro5/allegro.h>
#include <allegro5/allegro_audio.h>

#include <atomic>

// Music states (r7f_get_music_state()). The value 1 is not used.
#define R7F_MUSIC_STOPPED 0 // no stream, or loading failed
#define R7F_MUSIC_PLAYING 2 // a stream is attached and playing
#define R7F_MUSIC_PAUSED 3  // a stream exists but is paused
#define R7F_MUSIC_LOADING 4 // the loader thread has been started

#define R7F_MUSIC_NAME_SIZE 4096 // longest track name r7f_play_music() takes, with its terminator
#define R7F_MAX_TRACK_GAIN 10.0f // a track's settings file may boost it this much at most

// What a track's settings file asks for, checked against the track.
struct R7F_TRACK_SETTINGS {
    float gain;        // the track's own gain, 0 to R7F_MAX_TRACK_GAIN
    bool play_once;    // play through once instead of looping
    bool loop_points;  // loop between loop_start and loop_end (false: none, or the module loops itself)
    double loop_start; // seconds, 0 <= loop_start < loop_end <= track length
    double loop_end;
};

// Music globals. The stream is read without a lock by the event handler, so
// the pointer itself is atomic; use the stream only under r7f_music_mutex.
extern std::atomic<ALLEGRO_AUDIO_STREAM *> r7f_stream; // the current track, or null
extern ALLEGRO_THREAD *r7f_music_thread;               // the last loader thread started, or null
extern ALLEGRO_MUTEX *r7f_music_state_mutex;           // guards r7f_music_state; made on first use
extern ALLEGRO_MUTEX *r7f_music_mutex;                 // held while the stream is loaded, replaced or changed
extern int r7f_music_state; // one of R7F_MUSIC_*; read it with r7f_get_music_state()

// Playing
bool r7f_play_music(
    const char *file_name);  // start loading a track (name below R7F_MUSIC_NAME_SIZE); false without sound
void r7f_stop_music(void);   // cancel a load, end a fade, destroy the stream; waits for both threads
void r7f_pause_music(void);  // pause the stream, if any (waits for a load in progress)
void r7f_resume_music(void); // resume the stream, if any
void r7f_fade_out_music(float speed); // fade to silence at speed per second (1: one second), then stop
void r7f_disable_music_looping(void); // every track from now on plays once; cannot be undone

// Volume and state
void r7f_set_music_volume(float volume);     // volume of this and later tracks (negative taken as 0)
void r7f_set_new_music_volume(float volume); // volume of the next track only; this one keeps its own
float r7f_get_music_volume(void);            // the volume in force
int r7f_get_music_state(void);               // one of R7F_MUSIC_*

// Track settings
bool r7f_get_track_settings(
    const char *track_name, double length_secs,
    R7F_TRACK_SETTINGS *
        settings); // read the file beside a track (current file interface) into settings; false when there is none
