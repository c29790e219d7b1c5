// R7F music: one streamed background track at a time. Does nothing unless
// R7F_USE_SOUND is in r7f_flags and a track has been started.
#pragma once

#include <allegro5/allegro.h>
#include <allegro5/allegro_audio.h>

#define R7F_MUSIC_STOPPED 0 // no stream, or loading failed
#define R7F_MUSIC_PLAYING 2 // a stream is attached and playing
#define R7F_MUSIC_PAUSED 3  // a stream exists but is paused
#define R7F_MUSIC_LOADING 4 // the loader thread has been started

extern ALLEGRO_AUDIO_STREAM * r7f_stream;     // the current track, or null
extern ALLEGRO_MUTEX * r7f_music_mutex;       // serialises loading with pause and resume
extern int r7f_music_state;                   // one of R7F_MUSIC_*

void r7f_stop_music(void);       // destroy the stream, if any
void r7f_pause_music(void);      // pause the stream, if any
void r7f_resume_music(void);     // resume the stream, if any
int r7f_get_music_state(void);   // one of R7F_MUSIC_*
