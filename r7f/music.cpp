// Music: one background track streamed by the audio add-on, opened on a
// loader thread, faded out on a fade thread, with per-track settings files.
#include "r7f/music.h"

#include "r7f/binary_io.h"

#include <allegro5/allegro_audio.h>

#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "r7f/core_internal.h"
#include "r7f/owned.h"
#include "r7f/r7f.h"

std::atomic<ALLEGRO_AUDIO_STREAM *> r7f_stream = nullptr;
ALLEGRO_THREAD *r7f_music_thread = nullptr;
ALLEGRO_MUTEX *r7f_music_state_mutex = nullptr;
ALLEGRO_MUTEX *r7f_music_mutex = nullptr;
int r7f_music_state = R7F_MUSIC_STOPPED;

namespace {
constexpr int STREAM_BUFFERS = 4;
constexpr unsigned int STREAM_BUFFER_SAMPLES = 4096;
constexpr double FADE_TICKS_PER_SECOND = 50.0;
constexpr const char *TRACE_CHANNEL = "android";
constexpr int TRACE_DEBUG_LEVEL = 0;

// Handed from r7f_play_music() to the loader thread it starts; written
// only while no loader thread runs.
char r7f_music_thread_fn[R7F_MUSIC_NAME_SIZE] = "";
const ALLEGRO_FILE_INTERFACE *r7f_music_thread_file_interface = nullptr;

// Read by the loader and fade threads while the main thread may set them.
std::atomic<bool> r7f_music_looping_disabled = false;
std::atomic<float> r7f_music_gain = 1.0f;
std::atomic<float> r7f_music_volume = 1.0f;
std::atomic<float> r7f_new_music_volume = 1.0f;
// The fade level, as a share of the track's loudness (volume x track
// gain): 1 for a new track, lowered to 0 by a fade-out.
std::atomic<float> r7f_music_target_volume = 1.0f;
std::atomic<float> r7f_music_fade_speed = 0.0f;

// Set by r7f_stop_music() so that a track still loading is not started.
std::atomic<bool> load_cancelled = false;

// Changes whenever a stream is attached or dropped (under
// r7f_music_mutex). A fade belongs to one stream and ends when that one
// is gone, even if Allegro placed the next one at the same address.
unsigned long stream_generation = 0;
unsigned long faded_stream = 0;

// The fade-out thread; joinable, so that stopping the music or the
// framework never leaves it running on a destroyed stream.
ALLEGRO_THREAD *fade_thread = nullptr;

using ConfigPtr = r7f_owned<ALLEGRO_CONFIG, al_destroy_config>;

using TimerPtr = r7f_owned<ALLEGRO_TIMER, al_destroy_timer>;

using QueuePtr = r7f_owned<ALLEGRO_EVENT_QUEUE, al_destroy_event_queue>;

class MutexLock {
public:
    explicit MutexLock(ALLEGRO_MUTEX *mutex) : mutex(mutex) { al_lock_mutex(mutex); }
    ~MutexLock() { al_unlock_mutex(mutex); }
    MutexLock(const MutexLock &) = delete;
    MutexLock &operator=(const MutexLock &) = delete;

private:
    ALLEGRO_MUTEX *mutex;
};

// One line in Allegro's trace log at debug level; shown only when the
// log is enabled for that level.
void trace(const char *format, ...)
{
    if (!al_is_system_installed()) {
        return;
    }
    char text[R7F_MUSIC_NAME_SIZE + 64];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    if (_al_trace_prefix(TRACE_CHANNEL, TRACE_DEBUG_LEVEL, __FILE__, __LINE__, __func__)) {
        _al_trace_suffix("%s", text);
    }
}

bool r7f_set_music_state(int state)
{
    if (!r7f_music_state_mutex) {
        r7f_music_state_mutex = al_create_mutex();
        if (!r7f_music_state_mutex) {
            return false;
        }
    }
    MutexLock lock(r7f_music_state_mutex);
    r7f_music_state = state;
    return true;
}

bool valid_volume(float volume)
{
    return std::isfinite(volume);
}

float stream_gain()
{
    return r7f_music_volume * r7f_music_gain * r7f_music_target_volume;
}

// Destroys the stream; the caller holds r7f_music_mutex.
void drop_stream()
{
    ALLEGRO_AUDIO_STREAM *stream = r7f_stream.exchange(nullptr);
    if (!stream) {
        return;
    }
    al_destroy_audio_stream(stream);
    stream_generation++;
    r7f_set_music_state(R7F_MUSIC_STOPPED);
}

void end_fade_thread()
{
    if (fade_thread) {
        al_destroy_thread(fade_thread); // asks it to stop and waits
        fade_thread = nullptr;
    }
}

void end_loader_thread()
{
    if (r7f_music_thread) {
        al_destroy_thread(r7f_music_thread); // waits for the load to finish
        r7f_music_thread = nullptr;
    }
}

bool equals_ignoring_case(const char *text, const char *word)
{
    size_t length = std::strlen(word);
    if (std::strlen(text) != length) {
        return false;
    }
    for (size_t i = 0; i < length; i++) {
        unsigned char a = static_cast<unsigned char>(text[i]);
        unsigned char b = static_cast<unsigned char>(word[i]);
        if ((a >= 'A' && a <= 'Z' ? a + 32 : a) != b) {
            return false;
        }
    }
    return true;
}

// A plain decimal number ("2.5", "-1", "1e2"); not "inf", "nan", "2.5s",
// an empty value or one beyond the range of a double. The C library's
// strtod would follow the locale's decimal point.
bool parse_decimal(const char *text, double *value)
{
    if (!text) {
        return false;
    }
    std::string_view view(text);
    while (!view.empty() && (view.front() == ' ' || view.front() == '\t')) {
        view.remove_prefix(1);
    }
    while (!view.empty() && (view.back() == ' ' || view.back() == '\t')) {
        view.remove_suffix(1);
    }
    if (view.empty()) {
        return false;
    }
    double parsed = 0.0;
    auto [end, error] =
        std::from_chars(view.data(), view.data() + view.size(), parsed, std::chars_format::general);
    if (error != std::errc() || end != view.data() + view.size() || !std::isfinite(parsed)) {
        return false;
    }
    *value = parsed;
    return true;
}

// Offset of the file name part of a track name.
size_t filename_offset(std::string_view name)
{
    size_t separator = name.find_last_of("/\\");
    return separator == std::string_view::npos ? 0 : separator + 1;
}

// data/music/title.ogg -> data/music/title.ini; a name without an
// extension gets one. Dots in directory names are not extensions.
std::string settings_filename(std::string_view track)
{
    size_t base = filename_offset(track);
    size_t dot = track.find_last_of('.');
    std::string_view stem = (dot != std::string_view::npos && dot >= base) ? track.substr(0, dot) : track;
    return std::string(stem) + ".ini";
}

// Tracker modules loop by themselves. The extension must match exactly:
// "title.MOD" is treated like a sampled track.
bool loops_by_itself(std::string_view track)
{
    size_t base = filename_offset(track);
    size_t dot = track.find_last_of('.');
    if (dot == std::string_view::npos || dot < base) {
        return false;
    }
    std::string_view extension = track.substr(dot);
    return extension == ".xm" || extension == ".it" || extension == ".mod" || extension == ".s3m";
}

// Starts the loaded stream as the settings ask; the caller holds
// r7f_music_mutex.
void configure_stream(ALLEGRO_AUDIO_STREAM *stream, const R7F_TRACK_SETTINGS &settings)
{
    r7f_music_gain = settings.gain;
    if (r7f_music_looping_disabled || settings.play_once) {
        al_set_audio_stream_playmode(stream, ALLEGRO_PLAYMODE_ONCE);
        return;
    }
    if (settings.loop_points) {
        al_set_audio_stream_loop_secs(stream, settings.loop_start, settings.loop_end);
    }
    al_set_audio_stream_playmode(stream, ALLEGRO_PLAYMODE_LOOP);
}

void *r7f_play_music_thread(ALLEGRO_THREAD *, void *)
{
    trace("music thread start\n");
    r7f_music_gain = 1.0f;
    MutexLock lock(r7f_music_mutex);
    drop_stream();
    if (load_cancelled) {
        r7f_set_music_state(R7F_MUSIC_STOPPED);
        return nullptr;
    }

    trace("setting file interface\n");
    al_set_new_file_interface(r7f_music_thread_file_interface);
    ALLEGRO_AUDIO_STREAM *stream =
        al_load_audio_stream(r7f_music_thread_fn, STREAM_BUFFERS, STREAM_BUFFER_SAMPLES);
    if (!stream) {
        r7f_set_music_state(R7F_MUSIC_STOPPED);
        return nullptr;
    }
    // Published at once, so that a pause asked for from now on waits for
    // the track to start and then pauses it.
    r7f_stream = stream;

    trace("configuring music\n");
    R7F_TRACK_SETTINGS settings;
    r7f_get_track_settings(r7f_music_thread_fn, al_get_audio_stream_length_secs(stream), &settings);
    configure_stream(stream, settings);

    trace("start the music\n");
    r7f_music_volume = r7f_new_music_volume.load();
    r7f_music_target_volume = 1.0f;
    al_set_audio_stream_gain(stream, stream_gain());
    if (load_cancelled || !al_attach_audio_stream_to_mixer(stream, al_get_default_mixer())) {
        drop_stream();
        r7f_set_music_state(R7F_MUSIC_STOPPED);
        return nullptr;
    }
    stream_generation++;
    // Still under the lock, so that a stop cannot come between the
    // attachment and the state that reports it.
    r7f_set_music_state(R7F_MUSIC_PLAYING);
    return nullptr;
}

void *r7f_fade_music_thread(ALLEGRO_THREAD *thread, void *)
{
    float step = r7f_music_fade_speed / static_cast<float>(FADE_TICKS_PER_SECOND);
    TimerPtr timer(al_create_timer(1.0 / FADE_TICKS_PER_SECOND));
    QueuePtr queue(al_create_event_queue());
    if (!timer || !queue) {
        return nullptr;
    }
    al_register_event_source(queue.get(), al_get_timer_event_source(timer.get()));
    al_start_timer(timer.get());
    while (!al_get_thread_should_stop(thread)) {
        ALLEGRO_EVENT event;
        al_wait_for_event(queue.get(), &event);
        if (al_get_thread_should_stop(thread)) {
            break;
        }
        MutexLock lock(r7f_music_mutex);
        ALLEGRO_AUDIO_STREAM *stream = r7f_stream;
        if (!stream || stream_generation != faded_stream) {
            break;
        }
        al_set_audio_stream_gain(stream, stream_gain());
        float level = r7f_music_target_volume - step;
        r7f_music_target_volume = level;
        if (level <= 0.0f) {
            drop_stream();
            break;
        }
    }
    al_stop_timer(timer.get());
    return nullptr;
}
} // namespace

bool r7f_play_music(const char *file_name)
{
    if (!file_name) {
        return false;
    }
    trace("attempting to play %s\n", file_name);
    if (!(r7f_flags & R7F_USE_SOUND)) {
        return false;
    }
    // A name cut short would open some other file.
    if (std::strlen(file_name) >= R7F_MUSIC_NAME_SIZE) {
        return false;
    }
    end_loader_thread();
    end_fade_thread();
    if (!r7f_music_mutex) {
        r7f_music_mutex = al_create_mutex();
        if (!r7f_music_mutex) {
            r7f_set_music_state(R7F_MUSIC_STOPPED);
            return false;
        }
    }
    std::snprintf(r7f_music_thread_fn, sizeof(r7f_music_thread_fn), "%s", file_name);
    r7f_music_thread_file_interface = al_get_new_file_interface();
    load_cancelled = false;
    r7f_set_music_state(R7F_MUSIC_LOADING);
    r7f_music_thread = al_create_thread(r7f_play_music_thread, nullptr);
    if (!r7f_music_thread) {
        // Nothing will ever load: saying "loading" would be a state that
        // never ends.
        r7f_set_music_state(R7F_MUSIC_STOPPED);
        return false;
    }
    al_start_thread(r7f_music_thread);
    return true;
}

void r7f_stop_music(void)
{
    load_cancelled = true;
    end_loader_thread();
    end_fade_thread();
    if (!r7f_music_mutex) {
        return; // nothing was ever played
    }
    MutexLock lock(r7f_music_mutex);
    drop_stream();
}

void r7f_pause_music(void)
{
    if (!r7f_stream || !r7f_music_mutex) {
        return;
    }
    MutexLock lock(r7f_music_mutex);
    ALLEGRO_AUDIO_STREAM *stream = r7f_stream;
    if (stream) {
        al_set_audio_stream_playing(stream, false);
        r7f_set_music_state(R7F_MUSIC_PAUSED);
    }
}

void r7f_resume_music(void)
{
    if (!r7f_stream || !r7f_music_mutex) {
        return;
    }
    MutexLock lock(r7f_music_mutex);
    ALLEGRO_AUDIO_STREAM *stream = r7f_stream;
    if (stream) {
        al_set_audio_stream_playing(stream, true);
        r7f_set_music_state(R7F_MUSIC_PLAYING);
    }
}

void r7f_fade_out_music(float speed)
{
    // A speed of 0 would never end, and one that is not a number never
    // reaches silence either.
    if (!(speed > 0.0f) || !std::isfinite(speed)) {
        return;
    }
    if (!r7f_stream || !r7f_music_mutex) {
        return;
    }
    end_fade_thread();
    {
        MutexLock lock(r7f_music_mutex);
        if (!r7f_stream) {
            return;
        }
        // A second fade of the same track goes on from the level the first
        // one reached, at the new speed.
        faded_stream = stream_generation;
        r7f_music_fade_speed = speed;
    }
    fade_thread = al_create_thread(r7f_fade_music_thread, nullptr);
    if (fade_thread) {
        al_start_thread(fade_thread);
    }
}

void r7f_disable_music_looping(void)
{
    r7f_music_looping_disabled = true;
}

void r7f_set_music_volume(float volume)
{
    if (!valid_volume(volume)) {
        return;
    }
    volume = std::fmax(volume, 0.0f);
    r7f_music_volume = volume;
    r7f_new_music_volume = volume;
    if (!r7f_stream || !r7f_music_mutex) {
        return;
    }
    MutexLock lock(r7f_music_mutex);
    ALLEGRO_AUDIO_STREAM *stream = r7f_stream;
    if (stream) {
        al_set_audio_stream_gain(stream, stream_gain());
    }
}

void r7f_set_new_music_volume(float volume)
{
    if (!valid_volume(volume)) {
        return;
    }
    r7f_new_music_volume = std::fmax(volume, 0.0f);
}

float r7f_get_music_volume(void)
{
    return r7f_music_volume;
}

int r7f_get_music_state(void)
{
    if (!r7f_music_state_mutex) {
        return R7F_MUSIC_STOPPED;
    }
    MutexLock lock(r7f_music_state_mutex);
    return r7f_music_state;
}

bool r7f_get_track_settings(const char *track_name, double length_secs, R7F_TRACK_SETTINGS *settings)
{
    if (!settings) {
        return false;
    }
    *settings = R7F_TRACK_SETTINGS{1.0f, false, false, 0.0, 0.0};
    if (!track_name) {
        return false;
    }
    std::string_view track(track_name);
    // An unknown or nonsensical length admits no loop points at all: the
    // stream's feeder spins for ever on a loop start at or past its end.
    bool known_length = std::isfinite(length_secs) && length_secs > 0.0;

    ConfigPtr config(r7f_io::load_config_file(settings_filename(track).c_str()));
    double start = 0.0;
    double end = 0.0;
    bool has_start = false;
    bool has_end = false;
    if (config) {
        const char *disabled = al_get_config_value(config.get(), "loop", "disabled");
        settings->play_once = disabled && equals_ignoring_case(disabled, "true");
        double gain = 1.0;
        if (parse_decimal(al_get_config_value(config.get(), "settings", "gain"), &gain)) {
            settings->gain =
                static_cast<float>(std::fmin(std::fmax(gain, 0.0), static_cast<double>(R7F_MAX_TRACK_GAIN)));
        }
        has_start = parse_decimal(al_get_config_value(config.get(), "loop", "start"), &start);
        has_end = parse_decimal(al_get_config_value(config.get(), "loop", "end"), &end);
    }

    if (known_length && has_start && has_end && start >= 0.0 && start < end && start < length_secs) {
        settings->loop_points = true;
        settings->loop_start = start;
        settings->loop_end = std::fmin(end, length_secs);
    } else if (known_length && !loops_by_itself(track)) {
        settings->loop_points = true;
        settings->loop_start = 0.0;
        settings->loop_end = length_secs;
    }
    return config != nullptr;
}

namespace {
void pause_playing_music()
{
    if (r7f_stream) {
        r7f_pause_music();
    }
}

void resume_playing_music()
{
    if (r7f_stream) {
        r7f_resume_music();
    }
}

// The track pauses while the display is halted, and its threads must be
// gone before the framework uninstalls audio.
[[maybe_unused]] const bool hooks_registered =
    r7f_core::register_subsystem_hooks({r7f_core::HOOK_ORDER_MUSIC, nullptr, nullptr, pause_playing_music,
                                        resume_playing_music, r7f_stop_music});
} // namespace
