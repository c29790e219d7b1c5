// Sound: one-shot samples, the sample queue and positional pan and gain.
#include "r7f/sound.h"

#include <cmath>

#include "r7f/r7f.h"

ALLEGRO_SAMPLE_ID r7f_sample_id = {};

namespace {
float r7f_sound_volume = 1.0f;
ALLEGRO_SAMPLE *r7f_sample_queue[R7F_MAX_QUEUED_SAMPLES] = {};
int r7f_queued_samples = 0;
ALLEGRO_SAMPLE_INSTANCE *r7f_queue_sample_instance = nullptr;

bool sound_on()
{
    return (r7f_flags & R7F_USE_SOUND) != 0;
}

void destroy_queue_instance()
{
    // Destroying an instance also detaches it from the mixer.
    al_destroy_sample_instance(r7f_queue_sample_instance);
    r7f_queue_sample_instance = nullptr;
}

// The first waiting sample leaves the queue; the others move up.
void remove_first()
{
    for (int i = 1; i < r7f_queued_samples; i++) {
        r7f_sample_queue[i - 1] = r7f_sample_queue[i];
    }
    r7f_sample_queue[r7f_queued_samples - 1] = nullptr;
    r7f_queued_samples--;
}

ALLEGRO_SAMPLE_INSTANCE *start_instance(ALLEGRO_SAMPLE *sample)
{
    ALLEGRO_SAMPLE_INSTANCE *instance = al_create_sample_instance(sample);
    if (!instance) {
        return nullptr;
    }
    bool started = al_set_sample_instance_gain(instance, r7f_sound_volume) &&
                   al_set_sample_instance_speed(instance, 1.0f) &&
                   al_set_sample_instance_pan(instance, 0.0f) &&
                   al_set_sample_instance_playmode(instance, ALLEGRO_PLAYMODE_ONCE) &&
                   al_attach_sample_instance_to_mixer(instance, al_get_default_mixer()) &&
                   al_play_sample_instance(instance);
    if (!started) {
        al_destroy_sample_instance(instance);
        return nullptr;
    }
    return instance;
}
} // namespace

void r7f_set_sound_volume(float volume)
{
    if (std::isfinite(volume)) {
        r7f_sound_volume = std::fmax(volume, 0.0f);
    }
}

float r7f_get_sound_volume(void)
{
    return r7f_sound_volume;
}

bool r7f_play_sample(ALLEGRO_SAMPLE *sample, float gain, float pan, float speed)
{
    // Allegro aborts on a null sample, and it would mix a gain or pan that is
    // not a number into noise.
    if (!sound_on() || !sample || !std::isfinite(gain) || !std::isfinite(pan) || !std::isfinite(speed)) {
        return false;
    }
    return al_play_sample(sample, gain * r7f_sound_volume, pan, speed, ALLEGRO_PLAYMODE_ONCE, &r7f_sample_id);
}

bool r7f_queue_sample(ALLEGRO_SAMPLE *sample)
{
    if (!sound_on() || !sample || r7f_queued_samples >= R7F_MAX_QUEUED_SAMPLES) {
        return false;
    }
    r7f_sample_queue[r7f_queued_samples++] = sample;
    return true;
}

void r7f_clear_sample_queue(void)
{
    if (!sound_on()) {
        return;
    }
    for (ALLEGRO_SAMPLE *&slot : r7f_sample_queue) {
        slot = nullptr;
    }
    r7f_queued_samples = 0;
    // One that has ended goes too: it still refers to its sample, which the
    // caller may now destroy.
    if (r7f_queue_sample_instance) {
        al_stop_sample_instance(r7f_queue_sample_instance);
        destroy_queue_instance();
    }
}

ALLEGRO_SAMPLE *r7f_get_queue_sample(void)
{
    return nullptr;
}

void r7f_poll_sound_queue(void)
{
    if (!sound_on()) {
        return;
    }
    if (r7f_queue_sample_instance) {
        if (al_get_sample_instance_playing(r7f_queue_sample_instance)) {
            return;
        }
        destroy_queue_instance();
    }
    if (r7f_queued_samples == 0 || !r7f_sample_queue[0]) {
        return;
    }
    // A sample that cannot be started leaves the queue all the same, or it
    // would hold up every sample behind it.
    r7f_queue_sample_instance = start_instance(r7f_sample_queue[0]);
    remove_first();
}

float r7f_get_sound_position(float listener_x, float listener_y, float sound_x, float sound_y)
{
    float dx = sound_x - listener_x;
    float dy = sound_y - listener_y;
    float distance = std::hypot(dx, dy);
    // A sound on the listener is heard from both sides alike; so is one
    // whose position is not a number.
    if (!(distance > 0.0f) || !std::isfinite(distance)) {
        return 0.0f;
    }
    return std::fmin(std::fmax(dx / distance, -1.0f), 1.0f);
}

float r7f_get_sound_gain(float listener_x, float listener_y, float sound_x, float sound_y, float max_distance)
{
    // Nothing is heard from any distance when there is none to fall off over
    // (and 0 / 0 would not be a number).
    if (!(max_distance > 0.0f)) {
        return 0.0f;
    }
    float distance = std::hypot(listener_x - sound_x, listener_y - sound_y);
    if (!(distance <= max_distance)) {
        return 0.0f;
    }
    return (1.0f - distance / max_distance) * r7f_sound_volume;
}
