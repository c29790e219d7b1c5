// Music: real tracks (WAV, Ogg Vorbis and a tracker module, all written by
// the tests) streamed on OpenAL's silent device through the framework's
// loader and fade threads, and the track settings files beside them.
#include <allegro5/allegro.h>
#include <allegro5/allegro_audio.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "r7f/music.h"
#include "r7f/r7f.h"
#include "tests/support/r7f_test_env.h"

namespace {
namespace fs = std::filesystem;
// Frames per second of the WAV and Ogg tracks written here, all with one channel: a two-second
// track has 88200 frames.
constexpr int RATE = 44100;
constexpr auto PATIENCE = std::chrono::seconds(20); // far beyond anything that works

// Polls until the condition holds or the patience runs out.
bool eventually(const std::function<bool()> &condition)
{
    // The steady clock does not jump when the system time is set, so the wait keeps its length.
    auto deadline = std::chrono::steady_clock::now() + PATIENCE;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // One last look, so that a condition which came true during the final sleep still counts.
    return condition();
}

// Loading goes on in the background after r7f_play_music returns, so the state has to be polled. A
// state that already holds passes at once.
bool reaches(int state)
{
    return eventually([state] { return r7f_get_music_state() == state; });
}

// What the current stream looks like, read under the lock the loader and
// fade threads hold while they change it.
struct StreamLook {
    // The defaults describe a missing stream. Its gain of 0 makes a test that expects a playing
    // track's gain fail instead of passing by chance.
    bool exists = false;
    float gain = 0.0f;
    ALLEGRO_PLAYMODE mode = ALLEGRO_PLAYMODE_ONCE;
    bool playing = false;
    bool attached = false;
    double length = 0.0;
    double position = 0.0;
};

// Allegro reports a stream's play mode in its own stream variants
// (0x103 for once, 0x104 for looping), not as the mode it was given.
bool loops(ALLEGRO_PLAYMODE mode)
{
    return mode == ALLEGRO_PLAYMODE_LOOP || mode == 0x104;
}

StreamLook look()
{
    StreamLook seen;
    // Without the mutex there is nothing to lock out the other threads with, so the empty look is
    // returned.
    if (!r7f_music_mutex) {
        return seen;
    }
    al_lock_mutex(r7f_music_mutex);
    // Loaded after the lock is taken: the pointer is atomic, but it is the lock that keeps the
    // stream from being changed between the calls below.
    ALLEGRO_AUDIO_STREAM *stream = r7f_stream;
    if (stream) {
        seen.exists = true;
        seen.gain = al_get_audio_stream_gain(stream);
        seen.mode = al_get_audio_stream_playmode(stream);
        seen.playing = al_get_audio_stream_playing(stream);
        seen.attached = al_get_audio_stream_attached(stream);
        seen.length = al_get_audio_stream_length_secs(stream);
        seen.position = al_get_audio_stream_position_secs(stream);
    }
    al_unlock_mutex(r7f_music_mutex);
    return seen;
}

void write_text(const fs::path &path, const std::string &text)
{
    // Binary mode keeps module data and line ends as given, and a std::string is written at its
    // full length, zero bytes included. The temporary stream closes at the end of the statement,
    // so the file is complete on return.
    std::ofstream(path, std::ios::binary) << text;
}

// A quiet sine tone; the tests look at positions and gains, not at sound.
std::vector<float> tone(double seconds)
{
    std::vector<float> frames(static_cast<size_t>(seconds * RATE));
    for (size_t i = 0; i < frames.size(); i++) {
        // A step of 0.05 radians per frame gives about 351 Hz at 44100 frames per second.
        frames[i] = 0.25f * std::sin(static_cast<float>(i) * 0.05f);
    }
    return frames;
}

bool write_wav(const fs::path &path, double seconds)
{
    std::vector<float> frames = tone(seconds);
    // The last argument leaves the buffer with the vector, which therefore has to outlive the
    // sample; both are gone when the function returns.
    ALLEGRO_SAMPLE *sample = al_create_sample(frames.data(), static_cast<unsigned int>(frames.size()), RATE,
                                              ALLEGRO_AUDIO_DEPTH_FLOAT32, ALLEGRO_CHANNEL_CONF_1, false);
    bool saved = sample && al_save_sample(path.c_str(), sample);
    al_destroy_sample(sample);
    return saved;
}

// Moves finished Ogg pages from the stream to the file. Without flush a page comes out once enough
// data has gathered; with flush the remainder is forced out as a short page.
void write_pages(ogg_stream_state *stream, std::FILE *file, bool flush)
{
    ogg_page page;
    while (flush ? ogg_stream_flush(stream, &page) : ogg_stream_pageout(stream, &page)) {
        std::fwrite(page.header, 1, page.header_len, file);
        std::fwrite(page.body, 1, page.body_len, file);
    }
}

bool write_ogg(const fs::path &path, double seconds)
{
    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (!file) {
        return false;
    }
    vorbis_info info;
    vorbis_info_init(&info);
    // If the encoder refuses these settings, the whole encoding part is skipped, but the info and
    // comment structures are set up either way and are cleared at the end.
    bool ok = vorbis_encode_init_vbr(&info, 1, RATE, 0.1f) == 0;
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_block block;
    ogg_stream_state stream;
    if (ok) {
        vorbis_analysis_init(&dsp, &info);
        vorbis_block_init(&dsp, &block);
        ogg_stream_init(&stream, 1);
        ogg_packet header, header_comment, header_code;
        vorbis_analysis_headerout(&dsp, &comment, &header, &header_comment, &header_code);
        ogg_stream_packetin(&stream, &header);
        ogg_stream_packetin(&stream, &header_comment);
        ogg_stream_packetin(&stream, &header_code);
        // Vorbis audio has to begin on a fresh page, so the three header packets are flushed out
        // before any sound is added.
        write_pages(&stream, file, true);

        std::vector<float> frames = tone(seconds);
        size_t done = 0;
        bool more = true;
        while (more) {
            // Two seconds are 88200 frames: 86 chunks of 1024 and one of 136. After that the chunk
            // is 0.
            size_t chunk = std::min<size_t>(1024, frames.size() - done);
            if (chunk > 0) {
                float **buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(chunk));
                std::copy(frames.begin() + done, frames.begin() + done + chunk, buffer[0]);
                done += chunk;
            }
            // Writing 0 frames tells the encoder that the input has ended. It then marks its last
            // packet as end of stream, which is what ends the outer loop.
            vorbis_analysis_wrote(&dsp, static_cast<int>(chunk));
            // The encoder's blocks do not line up with the chunks, so one chunk may yield no block
            // or several.
            while (vorbis_analysis_blockout(&dsp, &block) == 1) {
                vorbis_analysis(&block, nullptr);
                vorbis_bitrate_addblock(&block);
                ogg_packet packet;
                while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                    ogg_stream_packetin(&stream, &packet);
                    // Once the end packet has been seen, this stays false whatever follows.
                    more = more && !packet.e_o_s;
                }
            }
            write_pages(&stream, file, false);
        }
        // Forces out what is still waiting for a full page; without it the end of the track could
        // be missing from the file.
        write_pages(&stream, file, true);
        // Torn down in the reverse order of setup: the block and the encoder state refer to the
        // info structure, which is cleared last.
        ogg_stream_clear(&stream);
        vorbis_block_clear(&block);
        vorbis_dsp_clear(&dsp);
    }
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    // The file is closed first, so this happens even when encoding was refused, and a failed final
    // write also makes the result false.
    return std::fclose(file) == 0 && ok;
}

// A ProTracker module: one looped square-wave instrument, one pattern
// with one note, played in order by the tracker decoder.
void write_mod(const fs::path &path)
{
    // The module starts with a title of 20 bytes, left blank. With 31 instrument records of 30
    // bytes, 2 bytes of length data, 128 of order and the 4-byte mark, the header is 1084 bytes.
    std::string data(20, '\0');
    // Appends a 16-bit number high byte first, as the format stores it: 1000 becomes 0x03 0xe8.
    auto word = [&](int value) {
        data += static_cast<char>(value >> 8);
        data += static_cast<char>(value & 0xff);
    };
    for (int instrument = 0; instrument < 31; instrument++) {
        data += std::string(22, '\0');
        bool used = instrument == 0;
        // Lengths are counted in words of two bytes, so 1000 stands for the 2000 sample bytes
        // appended at the end. The two numbers have to change together.
        word(used ? 1000 : 0); // length in words
        data += '\0';          // finetune
        data += static_cast<char>(used ? 64 : 0);
        word(0);               // repeat from
        // The used instrument repeats over its whole length. A repeat length of 1 is the format's
        // way of saying that there is no repeat.
        word(used ? 1000 : 1); // repeat length
    }
    data += static_cast<char>(1); // song length
    data += static_cast<char>(127);
    data += std::string(128, '\0'); // order: pattern 0
    // This mark stands for 31 instruments and four channels, which makes a pattern 64 rows of 4
    // notes of 4 bytes, 1024 in all.
    data += "M.K.";
    std::string pattern(1024, '\0');
    // Period 428 is 0x1ac: the 1 goes in the low half of the first byte and 0xac in the second.
    // The instrument's low half sits in the upper half of the third byte, so instrument 1 is 0x10.
    pattern[0] = 0x01; // instrument 1, period 428
    pattern[1] = static_cast<char>(0xac);
    pattern[2] = 0x10;
    data += pattern;
    for (int i = 0; i < 2000; i++) {
        // The sign flips every 8 samples, so one wave takes 16, and 2000 samples hold a whole
        // number of waves; the repeat therefore joins without a break.
        data += static_cast<char>((i / 8) % 2 ? 48 : -48);
    }
    write_text(path, data);
}

// Brings the framework up with sound but no display for each test and gives the test a directory
// named after it. Tests write tracks with track(), start them with play() and read the outcome
// with look() and the music state. TearDown calls r7f_finish even after a test that has already
// called it, so a second call has to be harmless.
class MusicTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The silent device, also when the test is run by hand.
        setenv("ALSOFT_DRIVERS", "null", 0);
        ASSERT_TRUE(r7f_initialize("R7F Music Test", 640, 480, 60.0, nullptr, nullptr,
                                   R7F_NO_DISPLAY | R7F_USE_SOUND, nullptr));
        // Checked apart from the return value, so that missing audio is reported once and plainly
        // instead of as odd failures further on.
        ASSERT_TRUE(r7f_flags & R7F_USE_SOUND) << "audio did not come up on the silent device";
        // Gains are compared as volume times track gain, so a volume left over from another test
        // would spoil the numbers.
        r7f_set_music_volume(1.0f);
        directory = r7f_test::scratch->root / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(directory);
    }

    void TearDown() override
    {
        // The framework goes down first, so that no loader or stream is still reading when the
        // files are deleted.
        r7f_finish();
        // With an error code remove_all reports a failure here instead of throwing out of
        // TearDown.
        std::error_code ignored;
        fs::remove_all(directory, ignored);
    }

    // A WAV track of the given length, with a settings file when given one.
    std::string track(const std::string &name, double seconds = 2.0, const char *settings = nullptr)
    {
        fs::path path = directory / name;
        // An EXPECT, because the ASSERT macros return without a value and cannot be used in a
        // function that returns one.
        EXPECT_TRUE(write_wav(path, seconds)) << path;
        if (settings) {
            // replace_extension changes the path it is called on, so it works on a copy: state.wav
            // stays the track while state.ini gets the settings.
            write_text(fs::path(path).replace_extension(".ini"), settings);
        }
        return path;
    }

    // Plays a track and waits until it is attached.
    void play(const std::string &name)
    {
        // A failed ASSERT leaves this helper but not the test that called it, which carries on
        // with the failure recorded.
        ASSERT_TRUE(r7f_play_music(name.c_str())) << name;
        ASSERT_TRUE(reaches(R7F_MUSIC_PLAYING)) << name << " never started";
    }

    fs::path directory;
};

TEST_F(MusicTest, StatesFollowPlayPauseResumeAndStop)
{
    std::string name = track("state.wav");
    struct Step {
        const char *what;
        std::function<void()> action;
        int want_state;
        bool want_stream;
        bool want_playing;
    };
    // The steps run in this order on one framework, and each starts from the state the one before
    // left. A paused track still has an attached stream that is not playing, which is why the two
    // are expected separately.
    std::vector<Step> steps = {
        {"pause with no stream leaves the state", [] { r7f_pause_music(); }, R7F_MUSIC_STOPPED, false, false},
        {"resume with no stream leaves the state", [] { r7f_resume_music(); }, R7F_MUSIC_STOPPED, false,
         false},
        {"stop with no stream leaves the state", [] { r7f_stop_music(); }, R7F_MUSIC_STOPPED, false, false},
        {"play", [&] { play(name); }, R7F_MUSIC_PLAYING, true, true},
        {"pause", [] { r7f_pause_music(); }, R7F_MUSIC_PAUSED, true, false},
        {"pause again", [] { r7f_pause_music(); }, R7F_MUSIC_PAUSED, true, false},
        {"resume", [] { r7f_resume_music(); }, R7F_MUSIC_PLAYING, true, true},
        {"stop", [] { r7f_stop_music(); }, R7F_MUSIC_STOPPED, false, false},
        {"resume after stop", [] { r7f_resume_music(); }, R7F_MUSIC_STOPPED, false, false},
        {"play again", [&] { play(name); }, R7F_MUSIC_PLAYING, true, true},
        {"pause, then play the track anew",
         [&] {
             // The pause moves the state away from playing, so the wait inside play() cannot be
             // satisfied by the old track.
             r7f_pause_music();
             play(name);
         },
         R7F_MUSIC_PLAYING, true, true},
    };
    for (const Step &step : steps) {
        step.action();
        StreamLook seen = look();
        EXPECT_EQ(r7f_get_music_state(), step.want_state) << "step: " << step.what;
        EXPECT_EQ(seen.exists, step.want_stream) << "step: " << step.what;
        EXPECT_EQ(seen.playing, step.want_playing) << "step: " << step.what;
        if (seen.exists) {
            EXPECT_TRUE(seen.attached) << "step: " << step.what;
        }
    }
}

TEST_F(MusicTest, UnplayableTracksEndStopped)
{
    // Broken files named .wav: Allegro's Ogg decoder leaks a little on
    // every file it fails to open, which the leak check would count.
    fs::path empty = directory / "empty.wav";
    write_text(empty, "");
    fs::path text = directory / "text.wav";
    write_text(text, "RIFF but not really a wave file\n");
    fs::path folder = directory / "folder.wav";
    fs::create_directories(folder);

    for (const fs::path &path : {directory / "missing.ogg", empty, text, folder}) {
        // True here means only that the request was accepted. Whether the file can be played shows
        // later, when the state falls back to stopped with no stream.
        ASSERT_TRUE(r7f_play_music(path.c_str())) << "input: " << path << " is loaded in the background";
        EXPECT_TRUE(reaches(R7F_MUSIC_STOPPED)) << "input: " << path;
        EXPECT_EQ(r7f_stream.load(), nullptr) << "input: " << path;
    }
}

TEST_F(MusicTest, NamesThatCannotBeHeldAreRefusedAtOnce)
{
    // Built to R7F_MUSIC_NAME_SIZE - 1 characters, which leaves room for the terminating zero. One
    // more character no longer fits and has to be refused, not cut.
    std::string longest =
        (directory / std::string(R7F_MUSIC_NAME_SIZE, 'x')).string().substr(0, R7F_MUSIC_NAME_SIZE - 1);
    std::string too_long = longest + "y";
    EXPECT_FALSE(r7f_play_music(nullptr));
    EXPECT_FALSE(r7f_play_music(too_long.c_str())) << "a name cut short would open another file";
    EXPECT_EQ(r7f_get_music_state(), R7F_MUSIC_STOPPED);
    EXPECT_TRUE(r7f_play_music(longest.c_str())) << "the longest name that fits is tried";
    EXPECT_TRUE(reaches(R7F_MUSIC_STOPPED));
}

TEST_F(MusicTest, SettingsFileSetsGainAndPlayMode)
{
    struct Case {
        const char *settings; // null: no settings file
        float want_gain;
        bool want_loop;
    };
    // Gains are held between 0 and 10, so 12 becomes 10 and -1 becomes 0, while nan is dropped for
    // the default of 1. The order matters for the third case, which has to follow a boosted track.
    const Case cases[] = {
        {nullptr, 1.0f, true},
        {"[settings]\ngain=12\n", 10.0f, true},
        {nullptr, 1.0f, true}, // the boost of the last track is gone
        {"[settings]\ngain=-1\n", 0.0f, true},
        {"[settings]\ngain=0.5\n[loop]\ndisabled=TRUE\n", 0.5f, false},
        {"[loop]\ndisabled=false\n", 1.0f, true},
        {"[settings]\ngain=nan\n", 1.0f, true},
    };
    int n = 0;
    for (const Case &c : cases) {
        // Each case gets a new file name, so a case without settings does not find the file of an
        // earlier one beside its track.
        std::string name = track("track" + std::to_string(n++) + ".wav", 1.0, c.settings);
        play(name);
        StreamLook seen = look();
        const char *input = c.settings ? c.settings : "(no settings file)";
        EXPECT_FLOAT_EQ(seen.gain, c.want_gain) << "input: " << input;
        EXPECT_EQ(loops(seen.mode), c.want_loop) << "input: " << input;
    }
}

// The decoder's position runs ahead of what is heard by a few buffers,
// but it is the position that wraps at the loop points.
struct LoopSpan {
    // Starts inside out, so that the first position seen replaces both ends.
    double lowest = 1e9;
    double highest = -1e9;
};

// Watches the position of the playing track through two wraps and
// returns the span covered between them.
LoopSpan watch_loop()
{
    double last = -1.0;
    int wraps = 0;
    LoopSpan span;
    bool done = eventually([&] {
        double now = look().position;
        // A wrap is a fall of more than 0.05 seconds, such as from 1.0 back to 0.5; smaller steps
        // back are not counted. As last starts at -1, the first reading cannot count as one.
        if (now + 0.05 < last) {
            wraps++;
        }
        // Before the first wrap the track plays from its beginning, which may lie outside the
        // loop. The reading that completes the second wrap is left out as well, since wraps is 2
        // by then.
        if (wraps == 1) {
            span.lowest = std::min(span.lowest, now);
            span.highest = std::max(span.highest, now);
        }
        last = now;
        return wraps >= 2;
    });
    EXPECT_TRUE(done) << "the track never looped twice";
    return span;
}

TEST_F(MusicTest, LoopPointsFromTheSettingsFileAreChecked)
{
    struct Case {
        const char *settings;
        double want_lowest_at_least;
        double want_lowest_below;
        double want_highest_at_most;
    };
    // A two-second track; loops over the whole of it reach close to 0
    // and 2, the loop of the first case stays within 0.5 to 1.
    const Case cases[] = {
        {"[loop]\nstart=0.5\nend=1.0\n", 0.45, 0.7, 1.05},  {"[loop]\nstart=0.5\n", 0.0, 0.45, 2.05},
        {"[loop]\nstart=-1\nend=1\n", 0.0, 0.45, 2.05},    // Allegro's decoder would spin on a negative start
        {"[loop]\nstart=5\nend=8\n", 0.0, 0.45, 2.05},     // and on a start past the end
        {"[loop]\nstart=1.5\nend=1.0\n", 0.0, 0.45, 2.05}, // start after end
        {"[loop]\nstart=0.5s\nend=1.0\n", 0.0, 0.45, 2.05}, // not a number
        {"[loop]\nstart=1.0\nend=9.0\n", 0.95, 1.3, 2.05},  // an end past the track is its end
    };
    int n = 0;
    for (const Case &c : cases) {
        fs::path path = directory / ("loop" + std::to_string(n++) + ".ogg");
        ASSERT_TRUE(write_ogg(path, 2.0));
        write_text(fs::path(path).replace_extension(".ini"), c.settings);
        play(path);
        LoopSpan span = watch_loop();
        // For start=0.5 and end=1.0 the lowest position has to lie in 0.45 to 0.7. If the points
        // were ignored it would be near 0, and the highest would pass 1.05.
        EXPECT_GE(span.lowest, c.want_lowest_at_least) << "input: " << c.settings;
        EXPECT_LT(span.lowest, c.want_lowest_below) << "input: " << c.settings;
        EXPECT_LE(span.highest, c.want_highest_at_most) << "input: " << c.settings;
        r7f_stop_music(); // returns: the decoder is not stuck
        EXPECT_EQ(r7f_get_music_state(), R7F_MUSIC_STOPPED) << "input: " << c.settings;
    }
}

// Allegro's tracker decoder leaks two small records for every module it
// opens (a three-line program shows it), so the modules play in a process
// of their own, which ends without the leak check.
TEST_F(MusicTest, TrackerModulesPlayAndLoop)
{
    // In this style the child runs the test program afresh up to the death statement, so SetUp and
    // the lines above it are carried out there too. A plain fork would not carry over the
    // framework's other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    fs::path module = directory / "tune.mod";
    write_mod(module);
    // The same module under an upper-case name, to show that it loads whichever case the extension
    // is in.
    fs::path upper = directory / "TUNE.MOD";
    fs::copy_file(module, upper);
    EXPECT_EXIT(
        {
            bool playing = true;
            bool looping = true;
            for (const fs::path &path : {module, upper}) {
                // The results are gathered into two flags, printed and turned into the exit code,
                // because the parent sees nothing else of the child. After one failure the rest is
                // skipped.
                playing = playing && r7f_play_music(path.c_str()) && reaches(R7F_MUSIC_PLAYING);
                looping = looping && loops(look().mode) && look().length > 0.0;
            }
            std::fprintf(stderr, "playing %d looping %d\n", playing, looping);
            r7f_finish();
            std::error_code ignored;
            fs::remove_all(r7f_test::scratch->root, ignored);
            std::_Exit(playing && looping ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "playing 1 looping 1");
}

TEST_F(MusicTest, VolumeNowAndForTheNextTrack)
{
    play(track("loud.wav", 1.0, "[settings]\ngain=2\n"));
    // Acts on the playing stream at once: 0.5 times 2 is 1.0.
    r7f_set_music_volume(0.5f);
    EXPECT_FLOAT_EQ(look().gain, 1.0f) << "volume 0.5 times the track's gain 2";
    EXPECT_FLOAT_EQ(r7f_get_music_volume(), 0.5f);

    // Kept for the next track: until that one starts, both the gain and the reported volume stay
    // as they are.
    r7f_set_new_music_volume(0.25f);
    EXPECT_FLOAT_EQ(look().gain, 1.0f) << "the playing track keeps its volume";
    EXPECT_FLOAT_EQ(r7f_get_music_volume(), 0.5f);

    play(track("next.wav", 1.0, "[settings]\ngain=3\n"));
    EXPECT_FLOAT_EQ(look().gain, 0.75f) << "the new volume times the new track's gain";
    EXPECT_FLOAT_EQ(r7f_get_music_volume(), 0.25f);

    // Values that are not finite are ignored, so the gain stays at 0.25 times 3, or 0.75. The
    // negative volume below is finite and is raised to 0 instead.
    for (float hostile : {NAN, INFINITY, -INFINITY}) {
        r7f_set_music_volume(hostile);
        EXPECT_FLOAT_EQ(look().gain, 0.75f) << "input: " << hostile;
    }
    r7f_set_music_volume(-2.0f);
    EXPECT_FLOAT_EQ(look().gain, 0.0f) << "a negative volume is silence";
}

TEST_F(MusicTest, FadeOutLowersToSilenceAndStops)
{
    play(track("fade.wav", 10.0, "[settings]\ngain=2\n"));
    // Starts the fade below full volume, at 0.2 times 2, or 0.4. A fade that began from 1.0 would
    // be caught by the check that no sample is louder than this.
    r7f_set_music_volume(0.2f);
    float start = look().gain;
    ASSERT_FLOAT_EQ(start, 0.4f);

    // The speed is a share of full volume per second: 1 / 4.0 is 0.25 seconds.
    r7f_fade_out_music(4.0f); // a quarter of a second
    std::vector<float> gains;
    ASSERT_TRUE(eventually([&] {
        // Existence and gain are read under one lock, so the 0 that stands for a missing stream
        // does not get into the list.
        StreamLook seen = look();
        if (seen.exists) {
            gains.push_back(seen.gain);
        }
        return !seen.exists;
    })) << "the fade never ended";
    EXPECT_EQ(r7f_get_music_state(), R7F_MUSIC_STOPPED);
    ASSERT_FALSE(gains.empty());
    for (size_t i = 0; i < gains.size(); i++) {
        // The small allowance covers float rounding between steps.
        EXPECT_LE(gains[i], start + 1e-6f)
            << "sample " << i << ": a fade never gets louder than the track was";
        if (i > 0) {
            EXPECT_LE(gains[i], gains[i - 1] + 1e-6f) << "sample " << i;
        }
    }
    // A fade that merely stopped the track after a while would leave the last sample at the
    // starting gain and fail here.
    EXPECT_LT(gains.back(), start) << "the gain went down before the stop";
}

TEST_F(MusicTest, FadeOutSpeedsThatNeverEndAreIgnored)
{
    play(track("steady.wav", 2.0));
    // A speed of 0 takes nothing away and a negative one would raise the gain, so neither reaches
    // silence. All four have to leave the state and the gain untouched.
    for (float speed : {0.0f, -1.0f, NAN, INFINITY}) {
        r7f_fade_out_music(speed);
        EXPECT_EQ(r7f_get_music_state(), R7F_MUSIC_PLAYING) << "speed: " << speed;
        EXPECT_FLOAT_EQ(look().gain, 1.0f) << "speed: " << speed;
    }
}

TEST_F(MusicTest, AFadeEndsWithItsTrack)
{
    play(track("old.wav", 10.0));
    r7f_fade_out_music(2.0f); // half a second
    play(track("new.wav", 3.0));
    // Three times as long as the old fade would have taken.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    StreamLook seen = look();
    EXPECT_EQ(r7f_get_music_state(), R7F_MUSIC_PLAYING) << "the old track's fade stopped the new one";
    EXPECT_FLOAT_EQ(seen.gain, 1.0f);
    // The length tells the two tracks apart: the old one lasts 10 seconds.
    EXPECT_DOUBLE_EQ(seen.length, 3.0);
}

TEST_F(MusicTest, ASecondFadeGoesOnFromTheFirst)
{
    play(track("twice.wav", 10.0));
    r7f_fade_out_music(1.0f);
    // Lets the first fade get well under way, so that going on from there is easy to tell from
    // starting again at 1.0.
    ASSERT_TRUE(eventually([] { return look().gain < 0.6f; }));
    float reached = look().gain;
    r7f_fade_out_music(0.1f); // ten seconds from full volume
    ASSERT_TRUE(eventually([reached] { return look().gain != reached; })) << "the second fade never began";
    EXPECT_LT(look().gain, reached) << "the second fade started again from full volume";
    // At 0.1 per second the way from about 0.6 to 0.4 takes around two seconds, well within the
    // patience of eventually().
    ASSERT_TRUE(eventually([] { return look().gain < 0.4f; }));
    r7f_stop_music();
    EXPECT_EQ(r7f_get_music_state(), R7F_MUSIC_STOPPED);
}

TEST_F(MusicTest, StopDuringLoadingCancelsTheTrack)
{
    std::string name = track("cancel.wav", 2.0);
    for (int i = 0; i < 20; i++) {
        ASSERT_TRUE(r7f_play_music(name.c_str()));
        // Even rounds stop at once; odd ones wait from 0.2 ms in round 1 to 3.8 ms in round 19, so
        // that the stop meets the loader at different stages.
        if (i % 2) {
            std::this_thread::sleep_for(std::chrono::microseconds(200 * i));
        }
        r7f_stop_music();
        // Read without polling: by the time r7f_stop_music returns, the loading has to be over and
        // may not start the track afterwards.
        EXPECT_EQ(r7f_get_music_state(), R7F_MUSIC_STOPPED) << "round " << i;
        EXPECT_EQ(r7f_stream.load(), nullptr) << "round " << i;
    }
    EXPECT_EQ(r7f_music_thread, nullptr) << "the loader thread was joined";
}

TEST_F(MusicTest, TheLastOfManyQuickPlaysIsHeard)
{
    std::vector<std::string> names;
    // Every track has its own length, which later shows which one is playing.
    for (int seconds = 1; seconds <= 4; seconds++) {
        names.push_back(track("quick" + std::to_string(seconds) + ".wav", seconds));
    }
    // Twenty requests without a wait between them, each overtaking the one before. The last asks
    // for the track of 4 seconds.
    for (int round = 0; round < 5; round++) {
        for (const std::string &name : names) {
            ASSERT_TRUE(r7f_play_music(name.c_str()));
        }
    }
    ASSERT_TRUE(reaches(R7F_MUSIC_PLAYING));
    // Read as soon as the state says playing, so an overtaken track that reported itself as
    // playing would be noticed.
    EXPECT_DOUBLE_EQ(look().length, 4.0);
}

TEST_F(MusicTest, DrawingHaltPausesAndResumeResumes)
{
    // The events are made by hand and given straight to the handler, since the fixture opens no
    // display that could send them.
    ALLEGRO_EVENT halt = {};
    halt.type = ALLEGRO_EVENT_DISPLAY_HALT_DRAWING;
    ALLEGRO_EVENT resume = {};
    resume.type = ALLEGRO_EVENT_DISPLAY_RESUME_DRAWING;

    r7f_event_handler(&halt);
    EXPECT_EQ(r7f_get_music_state(), R7F_MUSIC_STOPPED) << "no music, nothing to pause";
    r7f_event_handler(&resume);
    EXPECT_EQ(r7f_get_music_state(), R7F_MUSIC_STOPPED);

    play(track("halt.wav", 5.0));
    r7f_event_handler(&halt);
    // No polling here: the handler has to have paused the stream by the time it returns.
    EXPECT_EQ(r7f_get_music_state(), R7F_MUSIC_PAUSED);
    EXPECT_FALSE(look().playing);
    r7f_event_handler(&resume);
    EXPECT_EQ(r7f_get_music_state(), R7F_MUSIC_PLAYING);
    EXPECT_TRUE(look().playing);
}

TEST_F(MusicTest, FinishStopsTheMusicAndItsThreads)
{
    play(track("finish.wav", 10.0));
    // At this speed the fade would take ten seconds, so it is still running when the framework is
    // shut down.
    r7f_fade_out_music(0.1f);
    r7f_finish();
    EXPECT_EQ(r7f_stream.load(), nullptr);
    EXPECT_EQ(r7f_music_thread, nullptr);
    EXPECT_EQ(r7f_get_music_state(), R7F_MUSIC_STOPPED);
    EXPECT_FALSE(r7f_play_music("anything.ogg")) << "the framework is down";
}

TEST(MusicWithoutSound, EveryCallDoesNothing)
{
    // The final 0 leaves a driver already chosen in the environment as it is.
    setenv("ALSOFT_DRIVERS", "null", 0);
    ASSERT_TRUE(r7f_initialize("R7F Music Test", 640, 480, 60.0, nullptr, nullptr, R7F_NO_DISPLAY, nullptr));
    ASSERT_FALSE(r7f_flags & R7F_USE_SOUND);
    // The state may carry over from tests run earlier in the same process, so it is compared with
    // itself and not with a fixed value.
    int before = r7f_get_music_state();
    EXPECT_FALSE(r7f_play_music("data/music/title.ogg"));
    r7f_pause_music();
    r7f_resume_music();
    r7f_fade_out_music(1.0f);
    r7f_stop_music();
    EXPECT_EQ(r7f_get_music_state(), before);
    EXPECT_EQ(r7f_stream.load(), nullptr);
    EXPECT_EQ(r7f_music_thread, nullptr);
    r7f_finish();
}

// The file interface is per thread in Allegro: a program reading its
// music from an archive must get the same interface on the loader
// thread, for the track and its settings file alike.
std::mutex opened_mutex;
// Paths asked of open_virtual, in order. The loader thread adds to the list, so it is used under
// opened_mutex.
std::vector<std::string> opened;
// This and virtual_root are read by open_virtual without a lock, so both have to be set before the
// track is requested.
const ALLEGRO_FILE_INTERFACE *standard_interface = nullptr;
std::string virtual_root;

void *open_virtual(const char *path, const char *mode)
{
    std::string name = path;
    {
        std::lock_guard<std::mutex> lock(opened_mutex);
        opened.push_back(name);
    }
    const std::string prefix = "virtual:";
    // Matches only at the very start of the name. Any other path is refused, so the track cannot
    // be opened by a route that bypasses the prefix.
    if (name.rfind(prefix, 0) != 0) {
        return nullptr;
    }
    // Turns virtual:archived.wav into archived.wav under virtual_root. The file is opened by the
    // standard interface, so the other functions copied from it can work with the handle.
    return standard_interface->fi_fopen((virtual_root + "/" + name.substr(prefix.size())).c_str(), mode);
}

TEST_F(MusicTest, TheLoaderReadsThroughTheCallersFileInterface)
{
    // Written before the interface is switched, because Allegro saves the sample through the
    // current one and open_virtual would refuse the plain path.
    track("archived.wav", 1.0, "[settings]\ngain=3\n");
    standard_interface = al_get_new_file_interface();
    virtual_root = directory;
    ALLEGRO_FILE_INTERFACE archive = *standard_interface;
    archive.fi_fopen = open_virtual;
    al_set_new_file_interface(&archive);
    bool started = r7f_play_music("virtual:archived.wav");
    // Put back right after the request, so the loader can only have the archive interface if
    // r7f_play_music took it from the calling thread. Doing this before the assertion also keeps a
    // failure from leaving the interface pointing at a local variable.
    al_set_standard_file_interface();
    ASSERT_TRUE(started);
    // Waits for the loading to end in either way, so a failed load is reported at once and not
    // after the full patience.
    ASSERT_TRUE(eventually([] { return r7f_get_music_state() != R7F_MUSIC_LOADING; }));
    EXPECT_EQ(r7f_get_music_state(), R7F_MUSIC_PLAYING);
    EXPECT_FLOAT_EQ(look().gain, 3.0f) << "the settings file came through the interface too";
    r7f_stop_music(); // the stream reads through the interface until it is gone

    std::lock_guard<std::mutex> lock(opened_mutex);
    EXPECT_NE(std::find(opened.begin(), opened.end(), "virtual:archived.wav"), opened.end());
    // The settings name comes from the track name with its extension changed and the prefix kept.
    EXPECT_NE(std::find(opened.begin(), opened.end(), "virtual:archived.ini"), opened.end());
}

// Some state lasts for the whole process: these run in a fresh one.
TEST_F(MusicTest, FreshProcessStateAndLoopingDisabledForGood)
{
    // Looping is switched off for the rest of the process, so this happens in a child, where it
    // cannot reach the other tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::string plain = track("plain.wav", 1.0);
    std::string looped = track("looped.wav", 2.0, "[loop]\nstart=0.5\nend=1.0\n");
    EXPECT_EXIT(
        {
            bool fresh = r7f_get_music_state() == R7F_MUSIC_STOPPED && !r7f_music_state_mutex;
            r7f_disable_music_looping();
            bool once = true;
            for (const std::string &name : {plain, looped, plain}) {
                // A failed assertion inside play() only marks the test as failed in the child, so
                // the exit code takes HasFailure into account.
                play(name);
                // The second track brings loop points of its own, which must not switch looping
                // back on.
                once = once && !loops(look().mode);
            }
            std::fprintf(stderr, "fresh %d once %d\n", fresh, once);
            r7f_finish();
            std::error_code ignored;
            fs::remove_all(r7f_test::scratch->root, ignored);
            std::_Exit(fresh && once && !::testing::Test::HasFailure() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "fresh 1 once 1");
}

// Guards traced, because lines may arrive from the loader thread as well as from the main one.
std::mutex trace_mutex;
std::string traced;

void keep_trace(const char *line)
{
    std::lock_guard<std::mutex> lock(trace_mutex);
    traced += line;
}

// Allegro reads its trace settings once, when it starts, from
// ~/.allegro5rc among others: this runs in a process of its own whose
// home holds such a file.
TEST(MusicTrace, LoadingWritesItsStepsToTheDebugTrace)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    fs::path directory = r7f_test::scratch->root / "trace";
    fs::create_directories(directory);
    // The debug level lets the most detailed lines through, and the channel list limits them to
    // one channel, on which the steps searched for below have to be written.
    write_text(directory / ".allegro5rc", "[trace]\nlevel=debug\nchannels=android\n");
    EXPECT_EXIT(
        {
            setenv("ALSOFT_DRIVERS", "null", 0);
            setenv("HOME", directory.c_str(), 1);
            al_register_trace_handler(keep_trace);
            bool started = r7f_initialize("R7F Music Test", 640, 480, 60.0, nullptr, nullptr,
                                          R7F_NO_DISPLAY | R7F_USE_SOUND, nullptr);
            std::string track = (directory / "traced.wav").string();
            started = started && write_wav(track, 0.5) && r7f_play_music(track.c_str()) &&
                      reaches(R7F_MUSIC_PLAYING);
            r7f_finish();
            std::string lines;
            {
                std::lock_guard<std::mutex> lock(trace_mutex);
                lines = traced;
            }
            size_t at = 0;
            bool in_order = true;
            for (std::string step :
                 {"attempting to play " + track + "\n", std::string("music thread start\n"),
                  std::string("setting file interface\n"), std::string("configuring music\n"),
                  std::string("start the music\n")}) {
                // Each search begins where the last match ended, so a step that came too early is
                // not found. Other lines may stand between the steps.
                at = lines.find(step, at);
                in_order = in_order && at != std::string::npos;
                // After a miss, at goes back to 0 to remain a valid position; in_order stays false
                // from then on.
                at = in_order ? at + step.size() : 0;
            }
            std::fprintf(stderr, "started %d in order %d\n%s", started, in_order, lines.c_str());
            std::error_code ignored;
            fs::remove_all(r7f_test::scratch->root, ignored);
            std::_Exit(started && in_order ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "started 1 in order 1");
}

TEST(TrackSettings, FileBesideTheTrackIsCheckedBeforeUse)
{
    // Loop points count as a pair: with start=2.5 alone the loop covers 0 to 60. An end past the
    // track is cut to 60, but a start at or past the end drops both. A gain of 1e309 overflows and
    // falls back to 1, where the finite 12 is cut to 10.
    struct Case {
        const char *input; // contents of the settings file; null: none
        bool want_found;
        float want_gain;
        bool want_once;
        bool want_points;
        double want_start;
        double want_end;
    };
    // A 60-second sampled track.
    const Case cases[] = {
        {nullptr, false, 1.0f, false, true, 0.0, 60.0},
        {"", true, 1.0f, false, true, 0.0, 60.0},
        {"[loop]\nstart=2.5\nend=30\n", true, 1.0f, false, true, 2.5, 30.0},
        {"[loop]\nstart=2.5\n", true, 1.0f, false, true, 0.0, 60.0},
        {"[loop]\nend=30\n", true, 1.0f, false, true, 0.0, 60.0},
        {"[loop]\ndisabled=TRUE\n", true, 1.0f, true, true, 0.0, 60.0},
        {"[loop]\ndisabled=tRuE\n", true, 1.0f, true, true, 0.0, 60.0},
        {"[loop]\ndisabled=yes\n", true, 1.0f, false, true, 0.0, 60.0},
        {"[loop]\ndisabled=truest\n", true, 1.0f, false, true, 0.0, 60.0},
        {"[settings]\ngain=12\n", true, 10.0f, false, true, 0.0, 60.0},
        {"[settings]\ngain=-1\n", true, 0.0f, false, true, 0.0, 60.0},
        {"[settings]\ngain=0.25\n", true, 0.25f, false, true, 0.0, 60.0},
        {"[settings]\ngain=1e309\n", true, 1.0f, false, true, 0.0, 60.0},
        {"[settings]\ngain=inf\n", true, 1.0f, false, true, 0.0, 60.0},
        {"[settings]\ngain=nan\n", true, 1.0f, false, true, 0.0, 60.0},
        {"[settings]\ngain=loud\n", true, 1.0f, false, true, 0.0, 60.0},
        {"[settings]\ngain=\n", true, 1.0f, false, true, 0.0, 60.0},
        {"[settings]\ngain=2,5\n", true, 1.0f, false, true, 0.0, 60.0},
        {"[settings]\ngain=0x10\n", true, 1.0f, false, true, 0.0, 60.0},
        {"gain=5\n", true, 1.0f, false, true, 0.0, 60.0}, // not in its section
        {"[loop]\nstart=-1\nend=10\n", true, 1.0f, false, true, 0.0, 60.0},
        {"[loop]\nstart=60\nend=70\n", true, 1.0f, false, true, 0.0, 60.0},
        {"[loop]\nstart=10\nend=10\n", true, 1.0f, false, true, 0.0, 60.0},
        {"[loop]\nstart=20\nend=10\n", true, 1.0f, false, true, 0.0, 60.0},
        {"[loop]\nstart=10\nend=1e300\n", true, 1.0f, false, true, 10.0, 60.0},
        {"[loop]\nstart=nan\nend=10\n", true, 1.0f, false, true, 0.0, 60.0},
        {"[loop]\nstart=1\nend=inf\n", true, 1.0f, false, true, 0.0, 60.0},
        {"[loop]\nstart=  1.5 \nend=\t3\n", true, 1.0f, false, true, 1.5, 3.0},
        {"[loop]\nstart=0\nend=0.001\n", true, 1.0f, false, true, 0.0, 0.001},
        {"\x01\x02\xff\xfe[[[\n=\n]]]\n\0\0\0", true, 1.0f, false, true, 0.0, 60.0},
    };
    fs::path directory = r7f_test::scratch->root / "settings";
    fs::create_directories(directory);
    std::string name = (directory / "song.ogg").string();
    for (const Case &c : cases) {
        // Takes away the file of the case before, which the case without settings would otherwise
        // find.
        fs::remove(directory / "song.ini");
        if (c.input) {
            write_text(directory / "song.ini", c.input);
        }
        R7F_TRACK_SETTINGS got;
        const char *input = c.input ? c.input : "(no file)";
        // The track itself is never written: its name and the given length of 60 seconds are
        // enough. The result tells whether a settings file was found, not whether its values were
        // usable, so an empty file gives true.
        EXPECT_EQ(r7f_get_track_settings(name.c_str(), 60.0, &got), c.want_found) << "input: " << input;
        // The fields are checked even when no file was found, since the call has to fill in the
        // defaults then too.
        EXPECT_FLOAT_EQ(got.gain, c.want_gain) << "input: " << input;
        EXPECT_EQ(got.play_once, c.want_once) << "input: " << input;
        EXPECT_EQ(got.loop_points, c.want_points) << "input: " << input;
        EXPECT_DOUBLE_EQ(got.loop_start, c.want_start) << "input: " << input;
        EXPECT_DOUBLE_EQ(got.loop_end, c.want_end) << "input: " << input;
    }
}

TEST(TrackSettings, NamesDecideWhereTheFileIsAndWhoLoops)
{
    // Tracker extensions in lower case get no loop points. A dot in a directory name does not
    // start an extension, so album.v2/title leads to album.v2/title.ini.
    struct Case {
        const char *track;
        const char *settings_file; // where the gain=2 file is put
        bool want_points;
    };
    const Case cases[] = {
        {"title.ogg", "title.ini", true},
        {"title", "title.ini", true},
        {"title.mod", "title.ini", false},
        {"title.xm", "title.ini", false},
        {"title.it", "title.ini", false},
        {"title.s3m", "title.ini", false},
        {"title.MOD", "title.ini", true}, // the case of the extension counts
        {"title.Xm", "title.ini", true},
        {"title.mod.ogg", "title.mod.ini", true},
        {"album.v2/title", "album.v2/title.ini", true},
        {"album.mod/title", "album.mod/title.ini", true},
    };
    fs::path directory = r7f_test::scratch->root / "names";
    for (const Case &c : cases) {
        // Starts each case from an empty directory, so that a settings file left by an earlier one
        // cannot be picked up under the wrong name.
        fs::remove_all(directory);
        fs::create_directories((directory / c.settings_file).parent_path());
        // A gain of 2 differs from the default of 1, so the value itself proves that the file was
        // read.
        write_text(directory / c.settings_file, "[settings]\ngain=2\n");
        R7F_TRACK_SETTINGS got;
        std::string track = (directory / c.track).string();
        EXPECT_TRUE(r7f_get_track_settings(track.c_str(), 30.0, &got)) << "input: " << c.track;
        EXPECT_FLOAT_EQ(got.gain, 2.0f) << "input: " << c.track;
        EXPECT_EQ(got.loop_points, c.want_points) << "input: " << c.track;
    }

    R7F_TRACK_SETTINGS got;
    // With no track name the call reports nothing found but still resets the settings: the gain
    // was 2 for the tracks above and has to be 1 here.
    EXPECT_FALSE(r7f_get_track_settings(nullptr, 30.0, &got));
    EXPECT_FLOAT_EQ(got.gain, 1.0f);
    EXPECT_FALSE(r7f_get_track_settings("x.ogg", 30.0, nullptr));
    // A loop needs an end taken from the track's length, so a length that is zero, negative or not
    // finite gives none.
    for (double length : {0.0, -1.0, double(NAN), double(INFINITY)}) {
        r7f_get_track_settings((directory / "title.ogg").c_str(), length, &got);
        EXPECT_FALSE(got.loop_points) << "length: " << length << " is no ground for loop points";
    }
}
} // namespace
