// Sound: one-shot samples, the sample queue and positional pan and gain. The
// samples play on OpenAL's silent device; a tap on Allegro's default mixer
// shows what was actually mixed, so order, gain and pan are seen in the
// output rather than assumed.
#include <allegro5/allegro.h>
#include <allegro5/allegro_audio.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "r7f/r7f.h"
#include "r7f/sound.h"
#include "tests/support/r7f_test_env.h"
#include "r7f/owned.h"

namespace {
// Frames per second of the test samples: constant_sample turns 0.2 seconds into 8820 frames, and
// 30 seconds into 1323000.
constexpr int RATE = 44100;
constexpr auto PATIENCE = std::chrono::seconds(20); // far beyond anything that works
// Used in two ways: a channel below this magnitude counts as silent, and record treats levels no
// further apart than this as one stretch. It has to stay far below the quietest level the tests
// play.
constexpr float SILENCE = 1e-4f;

// Calls the condition about every 2 ms on the test's own thread until it holds or PATIENCE runs
// out. The condition may have side effects: poll_until_heard drives the queue from inside it. The
// steady clock keeps the deadline unaffected by changes to the system time.
bool eventually(const std::function<bool()> &condition)
{
    auto deadline = std::chrono::steady_clock::now() + PATIENCE;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // One last try after the deadline, so a condition that came true during the final sleep still
    // counts.
    return condition();
}

// A mono sample holding one constant value: mixed, it shows up as a flat
// level in each channel, so samples of different values are told apart
// in the output, and two playing at once show as their sum.
using SamplePtr = r7f_owned<ALLEGRO_SAMPLE, al_destroy_sample>;

// The returned owner must outlive the playing of the sample: when it goes, al_destroy_sample stops
// the sound and frees the data.
SamplePtr constant_sample(float value, double seconds)
{
    unsigned int frames = static_cast<unsigned int>(seconds * RATE);
    float *data = static_cast<float *>(al_malloc(frames * sizeof(float)));
    for (unsigned int i = 0; i < frames; i++) {
        data[i] = value;
    }
    // The final true hands the buffer over to the sample, which later frees it with al_free. That
    // is why the data has to come from al_malloc rather than new.
    return SamplePtr(
        al_create_sample(data, frames, RATE, ALLEGRO_AUDIO_DEPTH_FLOAT32, ALLEGRO_CHANNEL_CONF_1, true));
}

struct Level {
    float left;
    float right;
    // Both channels have to be quiet, so a sound panned hard to one side does not pass for
    // silence.
    bool silent() const { return std::fabs(left) < SILENCE && std::fabs(right) < SILENCE; }
};

// Records the flat stretches of the default mixer's output, each once,
// in the order they were mixed. Buffers that are not flat (a sample
// starting or ending inside them) are passed over.
class MixerTap {
public:
    // Needs the default mixer to exist, so it comes after r7f_initialize. It refuses a mixer that
    // is not 32-bit float stereo, because record reads the buffer as interleaved pairs of floats.
    bool attach()
    {
        ALLEGRO_MIXER *mixer = al_get_default_mixer();
        if (!mixer || al_get_mixer_depth(mixer) != ALLEGRO_AUDIO_DEPTH_FLOAT32 ||
            al_get_mixer_channels(mixer) != ALLEGRO_CHANNEL_CONF_2) {
            return false;
        }
        // The mixer keeps the bare pointer to this tap, so the tap must stay alive and in place
        // until detach.
        return al_set_mixer_postprocess_callback(mixer, &MixerTap::listen, this);
    }

    void detach()
    {
        // Once this returns, the mixer thread is no longer in the callback.
        if (al_get_default_mixer()) {
            al_set_mixer_postprocess_callback(al_get_default_mixer(), nullptr, nullptr);
        }
    }

    // Returns a copy taken under the lock, so the test can walk it while the mixer thread goes on
    // adding levels.
    std::vector<Level> levels()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return heard;
    }

    // The levels heard that were not silence.
    std::vector<Level> sounds()
    {
        // levels() takes the lock by itself. Locking here as well would hang, since std::mutex
        // cannot be locked twice by one thread.
        std::vector<Level> result;
        for (const Level &level : levels()) {
            if (!level.silent()) {
                result.push_back(level);
            }
        }
        return result;
    }

    // Judges by the last flat stretch recorded. An empty record gives false, so waiting for this
    // after forget() also waits until the mixer has delivered at least one flat buffer.
    bool silent_now()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return !heard.empty() && heard.back().silent();
    }

    // With the record empty, record has nothing to compare with and stores the next flat buffer
    // even if its level has not changed. A sound still playing therefore shows up again after this
    // call.
    void forget()
    {
        std::lock_guard<std::mutex> lock(mutex);
        heard.clear();
    }

private:
    // Allegro takes a plain function, so the tap travels through the data pointer. This runs on
    // the mixer's thread, not on the test's.
    static void listen(void *buffer, unsigned int frames, void *data)
    {
        static_cast<MixerTap *>(data)->record(static_cast<const float *>(buffer), frames);
    }

    // Turns one mixed buffer into at most one entry. Buffers at 0.1, 0.1, 0 and 0.2 leave three
    // entries, 0.1, 0 and 0.2, because the second one repeats the first.
    void record(const float *samples, unsigned int frames)
    {
        if (frames == 0) {
            return;
        }
        // Frame i has its left value at index 2 * i and its right value at 2 * i + 1. Frame 0 is
        // the reference for the rest, so a slow drift cannot pass as flat by small steps.
        Level level{samples[0], samples[1]};
        for (unsigned int i = 1; i < frames; i++) {
            if (std::fabs(samples[2 * i] - level.left) > 1e-5f ||
                std::fabs(samples[2 * i + 1] - level.right) > 1e-5f) {
                return;
            }
        }
        // The lock covers just the list. The scan above touches only the buffer and a local, so
        // the mixer does not hold up the test while scanning.
        std::lock_guard<std::mutex> lock(mutex);
        // An equal level following directly is merged with the one before. Two samples of the same
        // value played without a gap would count as one, which is why the ordering test uses three
        // different values.
        if (heard.empty() || std::fabs(heard.back().left - level.left) > SILENCE ||
            std::fabs(heard.back().right - level.right) > SILENCE) {
            heard.push_back(level);
        }
    }

    std::mutex mutex;
    std::vector<Level> heard;
};

// Starts the framework on the silent device with the tap attached, and takes both down again for
// each test. A test body begins with an empty record and a mixer already seen running.
class SoundTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Has to be set before r7f_initialize opens the audio device. The 0 leaves a driver
        // already chosen in the environment as it is.
        setenv("ALSOFT_DRIVERS", "null", 0);
        ASSERT_TRUE(r7f_initialize("R7F Sound Test", 640, 480, 60.0, nullptr, nullptr,
                                   R7F_NO_DISPLAY | R7F_USE_SOUND, nullptr));
        // Success of r7f_initialize is not taken as proof of sound, so the flag is checked
        // separately.
        ASSERT_TRUE(r7f_flags & R7F_USE_SOUND) << "audio did not come up on the silent device";
        // The tests change the volume, and one of them leaves it at 0.5, so the starting value is
        // set here.
        r7f_set_sound_volume(1.0f);
        ASSERT_TRUE(tap.attach()) << "the default mixer is not the float stereo mixer the tap reads";
        // The first silent buffer shows that the callback is being called. It is then dropped, so
        // that a test sees only what follows.
        ASSERT_TRUE(eventually([this] { return tap.silent_now(); })) << "the mixer never ran";
        tap.forget();
    }

    void TearDown() override
    {
        // The test's own samples are destroyed when its body ends, before this runs, while the
        // queue may still list them. It is therefore emptied before anything could poll it again.
        r7f_clear_sample_queue();
        al_stop_samples();
        // Must happen before the fixture and its tap are destroyed, and while the mixer still
        // exists to be told.
        tap.detach();
        r7f_finish();
    }

    // Polls the queue until everything queued was heard and it is quiet again.
    bool poll_until_heard(size_t sounds)
    {
        // The queue moves on when it is polled, so the wait has to do the polling. The number
        // counts distinct levels heard, not samples, and the final silence makes sure that the
        // last sample has ended.
        return eventually([&] {
            r7f_poll_sound_queue();
            return tap.sounds().size() >= sounds && tap.silent_now();
        });
    }

    // The first level heard after the call.
    Level hear(const std::function<void()> &start)
    {
        // The mixer must be quiet before this call. A sound still playing would be recorded again
        // after forget() and be taken for the new one.
        tap.forget();
        start();
        bool heard = eventually([this] { return !tap.sounds().empty(); });
        EXPECT_TRUE(heard) << "nothing was heard";
        return heard ? tap.sounds().front() : Level{0.0f, 0.0f};
    }

    MixerTap tap;
};

TEST_F(SoundTest, QueuedSamplesPlayOneAfterAnotherInOrder)
{
    // The values double so that ratios of 2 and 4 tell the order without assuming the mixer's own
    // gain. Two samples at once would add up, for example to 0.3, and appear as a level of their
    // own.
    SamplePtr first = constant_sample(0.1f, 0.2);
    SamplePtr second = constant_sample(0.2f, 0.2);
    SamplePtr third = constant_sample(0.4f, 0.2);
    ASSERT_TRUE(first && second && third);
    ASSERT_TRUE(r7f_queue_sample(first.get()));
    ASSERT_TRUE(r7f_queue_sample(second.get()));
    ASSERT_TRUE(r7f_queue_sample(third.get()));
    ASSERT_TRUE(poll_until_heard(3));

    std::vector<Level> sounds = tap.sounds();
    ASSERT_EQ(sounds.size(), 3u) << "each sample alone, none over another";
    EXPECT_NEAR(sounds[1].left / sounds[0].left, 2.0f, 1e-3f) << "the second queued plays second";
    EXPECT_NEAR(sounds[2].left / sounds[0].left, 4.0f, 1e-3f) << "the third queued plays third";
    for (const Level &level : sounds) {
        EXPECT_NEAR(level.left, level.right, 1e-5f) << "queued samples play in the centre";
    }
}

TEST_F(SoundTest, QueuedSamplesPlayAtTheSoundVolume)
{
    SamplePtr sample = constant_sample(0.2f, 0.2);
    ASSERT_TRUE(r7f_queue_sample(sample.get()));
    ASSERT_TRUE(poll_until_heard(1));
    // The level at full volume is measured and serves as the reference, since the mixed level need
    // not be 0.2 itself.
    float full = tap.sounds().front().left;

    // Without this, the level from the first playing would satisfy the next poll_until_heard(1) at
    // once.
    tap.forget();
    r7f_set_sound_volume(0.5f);
    ASSERT_TRUE(r7f_queue_sample(sample.get()));
    ASSERT_TRUE(poll_until_heard(1));
    EXPECT_NEAR(tap.sounds().front().left / full, 0.5f, 1e-3f);
}

TEST_F(SoundTest, TheQueueHoldsThirtyTwoAndMovesOnOnlyWhenTheSampleEnds)
{
    // Long enough to be still playing while the test looks.
    SamplePtr sample = constant_sample(0.1f, 30.0);
    ASSERT_TRUE(sample);
    EXPECT_FALSE(r7f_queue_sample(nullptr));
    for (int i = 0; i < R7F_MAX_QUEUED_SAMPLES; i++) {
        ASSERT_TRUE(r7f_queue_sample(sample.get())) << "sample " << i;
    }
    EXPECT_FALSE(r7f_queue_sample(sample.get())) << "a 33rd is refused";

    r7f_poll_sound_queue(); // the first starts and leaves the queue
    // One place came free, leaving 31 waiting; this sample makes it 32 again and the next is
    // refused.
    EXPECT_TRUE(r7f_queue_sample(sample.get()));
    EXPECT_FALSE(r7f_queue_sample(sample.get()));
    for (int i = 0; i < 10; i++) {
        r7f_poll_sound_queue(); // the first is still playing: nothing moves
    }
    EXPECT_FALSE(r7f_queue_sample(sample.get()));
    EXPECT_TRUE(eventually([this] { return !tap.sounds().empty(); }));
    // The queued samples are all alike, so a second one starting on top would double the level and
    // add a second entry.
    EXPECT_EQ(tap.sounds().size(), 1u) << "only one sample plays";
}

TEST_F(SoundTest, ClearingTheQueueStopsItsSample)
{
    // At 30 seconds the sample outlasts the 20 seconds of PATIENCE, so the silence awaited below
    // comes from the clearing and not from the sample running out.
    SamplePtr sample = constant_sample(0.1f, 30.0);
    for (int i = 0; i < 3; i++) {
        ASSERT_TRUE(r7f_queue_sample(sample.get()));
    }
    r7f_poll_sound_queue();
    ASSERT_TRUE(eventually([this] { return !tap.sounds().empty(); }));
    r7f_clear_sample_queue();
    EXPECT_TRUE(eventually([this] { return tap.silent_now(); })) << "the playing sample went on";
    // Accepting the full number shows that the two samples still waiting were removed along with
    // the playing one.
    for (int i = 0; i < R7F_MAX_QUEUED_SAMPLES; i++) {
        EXPECT_TRUE(r7f_queue_sample(sample.get())) << "the queue is empty again; sample " << i;
    }
    r7f_clear_sample_queue();
    tap.forget();
    r7f_poll_sound_queue();
    r7f_poll_sound_queue();
    EXPECT_EQ(r7f_get_queue_sample(), nullptr);
    // A sample destroyed after clearing is no longer referred to.
    sample.reset();
    r7f_poll_sound_queue();
}

TEST_F(SoundTest, PollingAnEmptyQueueDoesNothing)
{
    for (int i = 0; i < 10; i++) {
        r7f_poll_sound_queue();
    }
    r7f_clear_sample_queue();
    r7f_poll_sound_queue();
    EXPECT_EQ(r7f_get_queue_sample(), nullptr);
    EXPECT_TRUE(tap.sounds().empty());
}

TEST_F(SoundTest, PlaySampleAppliesGainVolumeAndPan)
{
    SamplePtr sample = constant_sample(0.2f, 30.0);
    ASSERT_TRUE(sample);
    // Starts the 30 second sample and returns the level it was heard at. Call stop() before the
    // next play(), as hear() needs silence to start from.
    auto play = [&](float gain, float pan) {
        return hear([&] { ASSERT_TRUE(r7f_play_sample(sample.get(), gain, pan, 1.0f)); });
    };
    auto stop = [&] {
        al_stop_sample(&r7f_sample_id); // the id of the last sample started
        ASSERT_TRUE(eventually([this] { return tap.silent_now(); }))
            << "r7f_sample_id did not name the sample";
    };

    Level full_left = play(1.0f, -1.0f);
    stop();
    EXPECT_GT(full_left.left, 0.0f);
    EXPECT_NEAR(full_left.right, 0.0f, SILENCE) << "pan -1 is the left channel only";

    Level right = play(1.0f, 1.0f);
    stop();
    EXPECT_NEAR(right.left, 0.0f, SILENCE) << "pan 1 is the right channel only";
    // The two extremes must be equally loud, so the level measured on the left serves as the
    // reference for the right.
    EXPECT_NEAR(right.right, full_left.left, 1e-4f);

    r7f_set_sound_volume(0.5f);
    Level quieter = play(0.5f, -1.0f);
    stop();
    // Both factors multiply: 0.5 * 0.5 leaves a quarter of the first level.
    EXPECT_NEAR(quieter.left / full_left.left, 0.25f, 1e-3f) << "gain 0.5 times sound volume 0.5";
}

TEST_F(SoundTest, PlaySampleRefusesWhatAllegroWouldAbortOrMixIntoNoise)
{
    SamplePtr sample = constant_sample(0.2f, 0.1);
    struct Case {
        const char *input;
        ALLEGRO_SAMPLE *sample;
        float gain, pan, speed;
    };
    // Each row spoils a single argument of the valid call with gain 1, pan 0 and speed 1, so a
    // refusal can be pinned to that argument.
    const Case cases[] = {
        {"no sample", nullptr, 1.0f, 0.0f, 1.0f},
        {"gain not a number", sample.get(), NAN, 0.0f, 1.0f},
        {"infinite gain", sample.get(), INFINITY, 0.0f, 1.0f},
        {"pan not a number", sample.get(), 1.0f, NAN, 1.0f},
        {"pan beyond the right", sample.get(), 1.0f, 1.5f, 1.0f},
        {"speed not a number", sample.get(), 1.0f, 0.0f, NAN},
        {"speed 0", sample.get(), 1.0f, 0.0f, 0.0f},
    };
    for (const Case &c : cases) {
        EXPECT_FALSE(r7f_play_sample(c.sample, c.gain, c.pan, c.speed)) << "input: " << c.input;
    }
    EXPECT_TRUE(r7f_play_sample(sample.get(), 1.0f, 0.5f, 1.0f)) << "the game's own pan of 0.5";
    al_stop_samples();
}

TEST_F(SoundTest, SoundVolumeIgnoresNonNumbersAndStopsAtZero)
{
    struct Case {
        float input;
        float want;
    };
    // The rows run in order and build on one another: 0.25 is set, the two non-finite inputs leave
    // it there, -1 is raised to 0, and 2 is kept, as there is no upper limit of 1.
    const Case cases[] = {{0.25f, 0.25f}, {NAN, 0.25f}, {INFINITY, 0.25f}, {-1.0f, 0.0f}, {2.0f, 2.0f}};
    for (const Case &c : cases) {
        r7f_set_sound_volume(c.input);
        EXPECT_FLOAT_EQ(r7f_get_sound_volume(), c.want) << "input: " << c.input;
    }
}

// Uses no fixture, because the fixture asks for sound. Audio and a mixer are set up directly
// through Allegro first, so a refusal below cannot be put down to missing audio.
TEST(SoundWithoutTheSoundBit, EveryCallDoesNothing)
{
    // Audio is there, only the framework was not asked to use it: still
    // nothing may be played.
    setenv("ALSOFT_DRIVERS", "null", 0);
    ASSERT_TRUE(al_install_system(ALLEGRO_VERSION_INT, atexit));
    ASSERT_TRUE(al_install_audio());
    // al_reserve_samples creates the default mixer; it is called only if there is none yet.
    ASSERT_TRUE(al_get_default_mixer() || al_reserve_samples(4));
    SamplePtr sample = constant_sample(0.2f, 0.1);
    ASSERT_TRUE(sample);
    ASSERT_TRUE(r7f_initialize("R7F Sound Test", 640, 480, 60.0, nullptr, nullptr, R7F_NO_DISPLAY, nullptr));
    ASSERT_FALSE(r7f_flags & R7F_USE_SOUND);
    EXPECT_FALSE(r7f_play_sample(nullptr, 1.0f, 0.0f, 1.0f));
    EXPECT_FALSE(r7f_play_sample(sample.get(), 1.0f, 0.0f, 1.0f));
    EXPECT_FALSE(r7f_queue_sample(sample.get()));
    r7f_poll_sound_queue();
    r7f_clear_sample_queue();
    EXPECT_EQ(r7f_get_queue_sample(), nullptr);
    r7f_finish();
}

// The pan is the horizontal offset divided by the distance: (3, 4) from the listener is 5 away,
// giving 3 / 5 = 0.6. At distance 0 the answer is the centre. The offset of 1e30 would overflow a
// float when squared, and must still give 1.
TEST(SoundPosition, PanFollowsTheSideOfTheListener)
{
    struct Case {
        const char *input;
        float sound_x, sound_y;
        float want;
    };
    // The listener stands at (100, 50).
    const Case cases[] = {
        {"straight left", 40.0f, 50.0f, -1.0f},
        {"straight right", 130.0f, 50.0f, 1.0f},
        {"straight above", 100.0f, 10.0f, 0.0f},
        {"straight below", 100.0f, 90.0f, 0.0f},
        {"on the listener", 100.0f, 50.0f, 0.0f},
        {"right and below, 3-4-5", 103.0f, 54.0f, 0.6f},
        {"left and above, 3-4-5", 97.0f, 46.0f, -0.6f},
        {"far to the right", 1e30f, 50.0f, 1.0f},
        {"a position that is not a number", NAN, 50.0f, 0.0f},
    };
    for (const Case &c : cases) {
        EXPECT_NEAR(r7f_get_sound_position(100.0f, 50.0f, c.sound_x, c.sound_y), c.want, 1e-6f)
            << "input: " << c.input;
    }
}

// The gain is the sound volume times the share of the maximum distance that is left: at (3, 4)
// with a maximum of 10 it is 1 - 5 / 10 = 0.5, and at volume 0.5 it is 0.25. A maximum that is
// zero, negative or not a number gives 0, even on the listener.
TEST(SoundPosition, GainFallsLinearlyToTheMaximumDistance)
{
    struct Case {
        const char *input;
        float volume;
        float sound_x, sound_y, max_distance;
        float want;
    };
    // The listener stands at (0, 0).
    const Case cases[] = {
        {"on the listener", 1.0f, 0.0f, 0.0f, 10.0f, 1.0f},
        {"half the distance", 1.0f, 3.0f, 4.0f, 10.0f, 0.5f},
        {"half the distance at volume 0.5", 0.5f, 3.0f, 4.0f, 10.0f, 0.25f},
        {"exactly at the maximum", 1.0f, 6.0f, 8.0f, 10.0f, 0.0f},
        {"beyond the maximum", 1.0f, 60.0f, 80.0f, 10.0f, 0.0f},
        {"no distance to fall over", 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
        {"a negative maximum", 1.0f, 0.0f, 0.0f, -5.0f, 0.0f},
        {"a maximum that is not a number", 1.0f, 1.0f, 0.0f, NAN, 0.0f},
        {"a position that is not a number", 1.0f, NAN, 0.0f, 10.0f, 0.0f},
    };
    for (const Case &c : cases) {
        // The volume is global state that r7f_get_sound_gain reads, so each row sets its own.
        r7f_set_sound_volume(c.volume);
        EXPECT_FLOAT_EQ(r7f_get_sound_gain(0.0f, 0.0f, c.sound_x, c.sound_y, c.max_distance), c.want)
            << "input: " << c.input;
    }
    r7f_set_sound_volume(1.0f);
}
} // namespace
