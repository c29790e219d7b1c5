// Music: the background track's state. Without a stream every call is a no-op.
#include "r7f/music.h"

ALLEGRO_AUDIO_STREAM * r7f_stream = nullptr;
ALLEGRO_MUTEX * r7f_music_mutex = nullptr;
int r7f_music_state = R7F_MUSIC_STOPPED;

void r7f_stop_music(void)
{
	if(!r7f_stream)
	{
		return;
	}
	al_destroy_audio_stream(r7f_stream);
	r7f_stream = nullptr;
	r7f_music_state = R7F_MUSIC_STOPPED;
}

void r7f_pause_music(void)
{
	if(!r7f_stream || !r7f_music_mutex)
	{
		return;
	}
	al_lock_mutex(r7f_music_mutex);
	al_set_audio_stream_playing(r7f_stream, false);
	al_unlock_mutex(r7f_music_mutex);
	r7f_music_state = R7F_MUSIC_PAUSED;
}

void r7f_resume_music(void)
{
	if(!r7f_stream || !r7f_music_mutex)
	{
		return;
	}
	al_lock_mutex(r7f_music_mutex);
	al_set_audio_stream_playing(r7f_stream, true);
	al_unlock_mutex(r7f_music_mutex);
	r7f_music_state = R7F_MUSIC_PLAYING;
}

int r7f_get_music_state(void)
{
	return r7f_music_state;
}
