// Pieces of the start-up that need no window: the "Game" settings, the
// colour-keyed font loader, the worker that decodes images and font sheets
// ahead, the progress bar frame and the sound helper
// (on OpenAL's silent device).
#include <gtest/gtest.h>

#include <allegro5/allegro.h>
#include <allegro5/allegro_acodec.h>
#include <allegro5/allegro_audio.h>
#include <allegro5/allegro_font.h>
#include <allegro5/allegro_image.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include <unistd.h>

#include "game/asset_prefetch.h"
#include "game/data.h"
#include "game/player.h"
#include "game/font_loader.h"
#include "game/load_bar.h"
#include "game/settings.h"
#include "r7f/r7f.h"
#include "tests/support/font_sheets.h"
#include "tests/support/pixels.h"

// Allegro keeps the record of its audio mixing thread after the audio system
// is shut down; that is Allegro's, not a leak of the game.
extern "C" const char *__lsan_default_suppressions()
{
    // LeakSanitizer takes this string as its list of suppression rules. A leak report is dropped
    // when a frame of its call stack matches al_create_thread, so the rule covers threads started
    // through that call and leaves other reports standing.
    return "leak:al_create_thread\n";
}

namespace {

// Colours and pixels as the shared test support reads them.
using Rgba = r7f_test::rgba;
using r7f_test::pixel;

// Gives a test an empty settings file, installed as r7f_config, and an environment without the
// leaderboard variable, so that nothing carries over from the test before. The derived fixtures
// inherit the suite set-up too. It then runs once more for each of them, which works because
// Allegro's init calls succeed when repeated.
class StartupTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(al_init());
        ASSERT_TRUE(al_init_image_addon());
        ASSERT_TRUE(al_init_font_addon());
    }

    void SetUp() override
    {
        config_ = al_create_config();
        r7f_config = config_;
        unsetenv(QUIB_LEADERBOARD_URL_ENV);
    }

    void TearDown() override
    {
        // The shared pointer is cleared before the config behind it is freed, so r7f_config does
        // not dangle between tests.
        r7f_config = nullptr;
        al_destroy_config(config_);
        unsetenv(QUIB_LEADERBOARD_URL_ENV);
    }

    // Reads back what the settings file holds after the code under test ran. A missing key becomes
    // a visible text, because building a std::string from the null that Allegro returns would be
    // undefined.
    std::string setting(const char *key)
    {
        const char *value = al_get_config_value(config_, "Game", key);
        return value ? value : "(missing)";
    }

    // Owned by the fixture: made in SetUp and freed in TearDown. r7f_config merely borrows it in
    // between.
    ALLEGRO_CONFIG *config_ = nullptr;
};

struct SettingsCase {
    const char *what;
    const char *name; // null: key missing
    const char *upload;
    const char *server;
    // Null leaves the variable unset, as SetUp left it.
    const char *env;
    const char *want_name;
    int want_upload;
    const char *want_server;
    const char *written_upload;
    const char *written_server;
};

// GoogleTest finds this through argument-dependent lookup and uses it to print the parameter of a
// case. Without it the struct would be shown as raw bytes.
void PrintTo(const SettingsCase &c, std::ostream *out)
{
    *out << c.what;
}

// Longer than the name field: kept for the whole run, the cases point into it.
const std::string LONG_NAME(100, 'n');

// LONG_NAME has to stay above this table: objects in one file are initialised in the order they
// are defined, and its c_str() is read here. The upload rows show that a missing key counts as
// "Yes", while a stored "yes" gives 0 and is not rewritten.
const SettingsCase SETTINGS_CASES[] = {
    {"no settings file", nullptr, nullptr, nullptr, nullptr, "Player 1", 1, "http://127.0.0.1:8787", "Yes",
     "http://127.0.0.1:8787"},
    {"stored values", "Ann", "Yes", "http://10.0.0.1:9", nullptr, "Ann", 1, "http://10.0.0.1:9", "Yes",
     "http://10.0.0.1:9"},
    {"lower-case yes turns uploading off", "Ann", "yes", nullptr, nullptr, "Ann", 0, "http://127.0.0.1:8787",
     "yes", "http://127.0.0.1:8787"},
    {"No", "Ann", "No", nullptr, nullptr, "Ann", 0, "http://127.0.0.1:8787", "No", "http://127.0.0.1:8787"},
    {"a long name is cut to 31 characters", LONG_NAME.c_str(), "Yes", nullptr, nullptr,
     "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn", 1, "http://127.0.0.1:8787", "Yes", "http://127.0.0.1:8787"},
    {"trailing slashes are dropped", "Ann", "Yes", "http://host:1//", nullptr, "Ann", 1, "http://host:1",
     "Yes", "http://host:1//"},
    {"the environment overrides", "Ann", "Yes", "http://host:1", "http://127.0.0.1:5555", "Ann", 1,
     "http://127.0.0.1:5555", "Yes", "http://host:1"},
    {"an empty address falls back", "Ann", "Yes", "", nullptr, "Ann", 1, "http://127.0.0.1:8787", "Yes", ""},
};

// Each case on a fresh settings file and environment.
class GameSettingsTest : public StartupTest, public ::testing::WithParamInterface<SettingsCase> {};

TEST_P(GameSettingsTest, AreReadAndDefaultsWritten)
{
    const SettingsCase &c = GetParam();
    // A null field leaves the key out, which is not the same as storing an empty string. With no
    // server key the default address is written to the file; with "" the default is used but the
    // file keeps "".
    if (c.name)
        al_set_config_value(config_, "Game", "Player Name", c.name);
    if (c.upload)
        al_set_config_value(config_, "Game", "Upload Scores", c.upload);
    if (c.server)
        al_set_config_value(config_, "Game", "Leaderboard Server", c.server);
    if (c.env)
        setenv(QUIB_LEADERBOARD_URL_ENV, c.env, 1);
    // -1 is neither of the expected results, so a read that failed to set the option cannot pass
    // by luck on a value left by an earlier case.
    quib_option[QUIB_OPTION_UPLOAD_SCORES] = -1;
    quib_read_settings();
    EXPECT_STREQ(quib_player[0].name, c.want_name) << c.what;
    EXPECT_EQ(quib_option[QUIB_OPTION_UPLOAD_SCORES], c.want_upload) << c.what;
    EXPECT_STREQ(quib_leaderboard_server, c.want_server) << c.what;
    // The file is compared with the same name as the player record, so the cut name is also
    // written back: 100 letters go in and 31 are stored.
    EXPECT_EQ(setting("Player Name"), c.want_name) << c.what;
    EXPECT_EQ(setting("Upload Scores"), c.written_upload) << c.what;
    EXPECT_EQ(setting("Leaderboard Server"), c.written_server) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, GameSettingsTest, ::testing::ValuesIn(SETTINGS_CASES));

TEST_F(StartupTest, AnOverlongServerAddressIsNotUsed)
{
    // The host part alone is as long as the whole address buffer, so the text is too long whatever
    // that size is. The expected result is the default address, not a shortened one, which could
    // name another host.
    std::string address = "http://" + std::string(QUIB_LEADERBOARD_URL_SIZE, 'h') + ":1";
    al_set_config_value(config_, "Game", "Leaderboard Server", address.c_str());
    quib_read_settings();
    EXPECT_STREQ(quib_leaderboard_server, QUIB_LEADERBOARD_DEFAULT_SERVER);
    char url[QUIB_LEADERBOARD_URL_SIZE];
    ASSERT_TRUE(quib_leaderboard_address(QUIB_LEADERBOARD_QUERY_PATH, url, sizeof(url)));
    EXPECT_STREQ(url, "http://127.0.0.1:8787/r7net2/leaderboards/query.php");
    // Ten bytes cannot hold the joined address, and the function must report that by its result.
    EXPECT_FALSE(quib_leaderboard_address(QUIB_LEADERBOARD_QUERY_PATH, url, 10));
}

TEST(FontKeying, PixelRules)
{
    struct Case {
        Rgba in;
        Rgba want;
    };
    // Apart from the exact magenta ground, yellow and alpha 0, the red value is copied into all
    // four channels: {200, 10, 10} becomes 200 throughout. The last row tells red from the largest
    // channel, since {254, 0, 255} gives 254 and not 255. It also shows that a near miss of
    // magenta is not treated as ground.
    const Case cases[] = {
        {{255, 0, 255, 255}, {0, 0, 0, 0}},       // the ground becomes transparent
        {{255, 0, 255, 17}, {0, 0, 0, 0}},        // whatever its alpha
        {{255, 255, 0, 255}, {255, 255, 0, 255}}, // the glyph separator stays
        {{200, 10, 10, 255}, {200, 200, 200, 200}},
        {{0, 0, 0, 255}, {0, 0, 0, 0}}, // black ink is fully transparent
        {{255, 255, 255, 255}, {255, 255, 255, 255}},
        {{40, 50, 60, 0}, {40, 50, 60, 0}}, // already transparent: unchanged
        {{254, 0, 255, 255}, {254, 254, 254, 254}},
    };
    for (const Case &c : cases) {
        // The function rewrites its arguments in place, so it gets byte copies and c.in stays as
        // it was for the failure message.
        unsigned char r = static_cast<unsigned char>(c.in.r), g = static_cast<unsigned char>(c.in.g);
        unsigned char b = static_cast<unsigned char>(c.in.b), a = static_cast<unsigned char>(c.in.a);
        quib_font_key_color(&r, &g, &b, &a);
        EXPECT_EQ((Rgba{r, g, b, a}), c.want) << "input: " << c.in;
    }
}

// Adds a temporary directory of its own to each test. TearDown deletes font.pcx and then calls
// rmdir, which works on an empty directory alone, so a test that writes other files there has to
// remove them itself.
class FontFileTest : public StartupTest {
protected:
    void SetUp() override
    {
        StartupTest::SetUp();
        // mkdtemp writes the chosen name over the six X characters, so this must be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/vantle-font.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory_ = pattern;
    }

    void TearDown() override
    {
        // Removing a file that does not exist just fails, so tests that wrote no sheet can share
        // this clean-up.
        std::remove((directory_ + "/font.pcx").c_str());
        rmdir(directory_.c_str());
        StartupTest::TearDown();
    }

    // A glyph sheet as the font grabber reads it: yellow separators around 95
    // cells of 4x6 pixels with a magenta ground; '!' carries one ink pixel.
    std::string write_sheet()
    {
        // Target bitmap and creation flags are saved here and restored at the end, so drawing the
        // sheet does not affect the bitmaps a test makes later.
        ALLEGRO_STATE state;
        al_store_state(&state, ALLEGRO_STATE_TARGET_BITMAP | ALLEGRO_STATE_NEW_BITMAP_PARAMETERS);
        al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
        // A cell and its separator take 5 columns after one separator column at the left: 1 + 95 *
        // 5 = 476. The height of 8 is 6 glyph rows between two separator rows.
        ALLEGRO_BITMAP *sheet = al_create_bitmap(1 + 95 * 5, 8);
        al_set_target_bitmap(sheet);
        al_clear_to_color(al_map_rgb(255, 255, 0));
        for (int glyph = 0; glyph < 95; glyph++) {
            for (int y = 1; y < 7; y++) {
                for (int x = 0; x < 4; x++) {
                    al_put_pixel(1 + glyph * 5 + x, y, al_map_rgb(255, 0, 255));
                }
            }
        }
        // The cells start at the space character, so '!' is glyph 1 and its cell begins at x = 6,
        // y = 1. The ink lands on sheet pixel (7, 3), which is column 1, row 2 inside the glyph.
        al_put_pixel(1 + 1 * 5 + 1, 1 + 2, al_map_rgb(200, 10, 10));
        std::string file = directory_ + "/font.pcx";
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot
        // be used in a function that returns a string.
        EXPECT_TRUE(al_save_bitmap(file.c_str(), sheet));
        al_destroy_bitmap(sheet);
        al_restore_state(&state);
        return file;
    }

    std::string directory_;
};

TEST_F(FontFileTest, LoadFontKeysTheSheetIntoWhiteGlyphsOnNothing)
{
    std::string file = write_sheet();
    ALLEGRO_FONT *font = load_font(file.c_str());
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(al_get_text_width(font, "!"), 4);
    EXPECT_EQ(al_get_font_line_height(font), 6);
    ALLEGRO_BITMAP *target = al_create_bitmap(8, 8);
    ALLEGRO_STATE state;
    al_store_state(&state, ALLEGRO_STATE_TARGET_BITMAP);
    al_set_target_bitmap(target);
    al_clear_to_color(al_map_rgba(0, 0, 0, 255));
    al_draw_text(font, al_map_rgba(255, 255, 255, 255), 0, 0, 0, "!");
    al_restore_state(&state);
    // Keying turned the ink (200, 10, 10) into 200 in all four channels. Drawn in white over
    // opaque black with Allegro's default premultiplied blending, it gives grey 200, and the alpha
    // comes back to 255. The two pixels checked next lie on the ground and must leave the black
    // untouched.
    EXPECT_EQ(pixel(target, 1, 2), (Rgba{200, 200, 200, 255}));
    EXPECT_EQ(pixel(target, 0, 0), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(pixel(target, 3, 5), (Rgba{0, 0, 0, 255}));
    al_destroy_bitmap(target);
    al_destroy_font(font);
    EXPECT_EQ(load_font((directory_ + "/missing.pcx").c_str()), nullptr);
    EXPECT_EQ(load_font(nullptr), nullptr);
}

// The worker hands over every file in the order given, exactly as loading it
// on the main thread would have read it, and a missing or broken file as
// nothing, so that start-up fails on it as it always did.
TEST_F(FontFileTest, PrefetchHandsOverEachFileAsLoadingItWould)
{
    std::string sheet_file = write_sheet();
    std::string image_file = directory_ + "/image.png";
    {
        ALLEGRO_STATE state;
        al_store_state(&state, ALLEGRO_STATE_TARGET_BITMAP | ALLEGRO_STATE_NEW_BITMAP_PARAMETERS);
        al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
        ALLEGRO_BITMAP *image = al_create_bitmap(3, 2);
        al_set_target_bitmap(image);
        al_clear_to_color(al_map_rgba(40, 80, 120, 255));
        // A half-transparent pixel is needed for the alpha comparison further down: on opaque
        // pixels, premultiplied and plain colours are the same.
        al_put_pixel(2, 1, al_map_rgba(100, 50, 25, 128));
        ASSERT_TRUE(al_save_bitmap(image_file.c_str(), image));
        al_destroy_bitmap(image);
        al_restore_state(&state);
    }
    std::string broken_file = directory_ + "/broken.png";
    std::FILE *broken = std::fopen(broken_file.c_str(), "wb");
    ASSERT_NE(broken, nullptr);
    // The file starts like a PNG and then breaks off, so it can be opened but not decoded. That is
    // a different failure from the missing file.
    std::fputs("\x89PNG but nothing after", broken);
    std::fclose(broken);
    std::string missing_file = directory_ + "/missing.png";
    std::vector<std::string> small_sheets = r7f_test::write_too_small_sheets(directory_);

    // The position in this table is the index passed to quib_take_prefetched. Entries 1, 2 and 4
    // are expected to give nothing, and entry 5 repeats the image so that one good result can be
    // left untaken. The strings behind the pointers live until the end of the test, well past the
    // worker's use of them.
    const QUIB_PREFETCH_FILE files[] = {
        {image_file.c_str(), QUIB_PREFETCH_IMAGE},           {missing_file.c_str(), QUIB_PREFETCH_IMAGE},
        {broken_file.c_str(), QUIB_PREFETCH_IMAGE},          {sheet_file.c_str(), QUIB_PREFETCH_FONT_SHEET},
        {small_sheets[0].c_str(), QUIB_PREFETCH_FONT_SHEET}, {image_file.c_str(), QUIB_PREFETCH_IMAGE},
    };
    al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
    ALLEGRO_BITMAP *want = al_load_bitmap(image_file.c_str());
    ASSERT_NE(want, nullptr);
    // The flags go back to 0 so that this thread's setting does not ask for the memory bitmap that
    // is checked for below.
    al_set_new_bitmap_flags(0);
    ASSERT_TRUE(quib_start_asset_prefetch(files, 6));
    EXPECT_FALSE(quib_start_asset_prefetch(files, 6)) << "one prefetch at a time";

    ALLEGRO_BITMAP *image = quib_take_prefetched(0);
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(al_get_bitmap_flags(image) & ALLEGRO_MEMORY_BITMAP)
        << "the worker never makes a video bitmap";
    EXPECT_EQ(pixel(image, 0, 0), pixel(want, 0, 0));
    EXPECT_EQ(pixel(image, 2, 1), pixel(want, 2, 1)) << "alpha as al_load_bitmap premultiplies it";
    // A bitmap that has been taken belongs to the caller, who must destroy it. Finishing the
    // prefetch frees just those still waiting.
    al_destroy_bitmap(image);
    EXPECT_EQ(quib_take_prefetched(0), nullptr) << "each file is handed over once";
    EXPECT_EQ(quib_take_prefetched(1), nullptr) << "missing file";
    EXPECT_EQ(quib_take_prefetched(2), nullptr) << "broken file";

    ALLEGRO_BITMAP *sheet = quib_take_prefetched(3);
    ASSERT_NE(sheet, nullptr);
    // Grabbing a font does not use up the sheet: the font and the sheet are destroyed separately
    // below.
    ALLEGRO_FONT *font = quib_grab_font(sheet);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(al_get_text_width(font, "!"), 4);
    ALLEGRO_FONT *loaded = load_font(sheet_file.c_str());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(al_get_font_line_height(font), al_get_font_line_height(loaded));
    al_destroy_font(loaded);
    al_destroy_font(font);
    al_destroy_bitmap(sheet);
    EXPECT_EQ(quib_take_prefetched(4), nullptr) << "a sheet too small to scan";
    EXPECT_EQ(quib_take_prefetched(6), nullptr) << "beyond the files";
    EXPECT_EQ(quib_take_prefetched(-1), nullptr);
    // File 5 is never taken: finishing frees it (the leak check would say).
    quib_finish_asset_prefetch();
    EXPECT_EQ(quib_take_prefetched(5), nullptr) << "nothing is left after finishing";
    // Finishing again with nothing running must be harmless.
    quib_finish_asset_prefetch();
    // The table holds 6 entries, fewer than the count claims, so the count has to be refused
    // before the entries are read.
    EXPECT_FALSE(quib_start_asset_prefetch(files, QUIB_PREFETCH_MAX_FILES + 1));
    EXPECT_FALSE(quib_start_asset_prefetch(nullptr, 1));
    ASSERT_TRUE(quib_start_asset_prefetch(files, 1)) << "a new prefetch after the last one finished";
    quib_finish_asset_prefetch();
    al_destroy_bitmap(want);
    // These files must go before TearDown, or its rmdir would find the directory still occupied.
    for (const std::string &file : small_sheets) {
        std::remove(file.c_str());
    }
    std::remove(image_file.c_str());
    std::remove(broken_file.c_str());
}

// A damaged or hand-edited font file must end start-up with its usual error,
// not let Allegro's glyph scan read outside an image without rows or columns.
TEST_F(FontFileTest, SheetsTooSmallToScanGiveNoFont)
{
    for (const std::string &file : r7f_test::write_too_small_sheets(directory_)) {
        EXPECT_EQ(load_font(file.c_str()), nullptr) << "sheet: " << file;
        std::remove(file.c_str());
    }
}

TEST_F(StartupTest, ProgressFrameGrowsFromTheCentre)
{
    ALLEGRO_BITMAP *target = al_create_bitmap(640, 480);
    // The bar and edge pieces are one pixel wide and of a single colour each, so a pixel read from
    // the frame tells which piece was drawn there.
    ALLEGRO_BITMAP *bar = al_create_bitmap(1, 4);
    ALLEGRO_BITMAP *edge = al_create_bitmap(1, 4);
    ALLEGRO_STATE state;
    al_store_state(&state, ALLEGRO_STATE_TARGET_BITMAP);
    al_set_target_bitmap(bar);
    al_clear_to_color(al_map_rgb(255, 255, 255));
    al_set_target_bitmap(edge);
    al_clear_to_color(al_map_rgb(255, 0, 0));
    QUIB_LOAD_BAR load_bar = {bar, edge, nullptr};
    const int cx = 320, y = 240 + 60;
    for (int progress : {0, 3, 66}) {
        al_set_target_bitmap(target);
        quib_draw_load_bar_frame(&load_bar, progress);
        std::string row;
        // Reads 2 * progress + 8 pixels around the centre. For progress 3 that is x = 313 to 326:
        // the bar covers 317 to 322, with the edges at 315 and 324. Progress 0 leaves no bar
        // pixels, just the two edges.
        for (int x = cx - progress - 4; x <= cx + progress + 3; x++) {
            Rgba c = pixel(target, x, y);
            row += c == Rgba{255, 255, 255, 255} ? 'b'
                   : c == Rgba{255, 0, 0, 255}   ? 'e'
                   : c == Rgba{64, 64, 128, 255} ? '.'
                                                 : '?';
        }
        // The edges sit one pixel clear of the bar on both sides.
        std::string want = "..e." + std::string(2 * progress, 'b') + ".e..";
        EXPECT_EQ(row, want) << "progress " << progress;
        // A point far from the bar shows that the background was filled over the whole frame and
        // not just behind the bar.
        EXPECT_EQ(pixel(target, 5, 5), (Rgba{64, 64, 128, 255})) << "progress " << progress;
    }
    al_restore_state(&state);
    al_destroy_bitmap(bar);
    al_destroy_bitmap(edge);
    al_destroy_bitmap(target);
}

TEST(SoundHelper, PlaysLoadedSamplesAndSkipsMissingOnes)
{
    // This must be set before the audio system is installed, as OpenAL reads it when it starts up.
    // The final 0 keeps a driver already chosen in the environment.
    setenv("ALSOFT_DRIVERS", "null", 0);
    ASSERT_TRUE(al_init());
    ASSERT_TRUE(al_install_audio());
    ASSERT_TRUE(al_init_acodec_addon());
    ASSERT_TRUE(al_reserve_samples(4));
    // The sample table and its counters are globals, so they are zeroed to give this test empty
    // slots and counts that start at 0.
    std::memset(quib_sample, 0, sizeof(quib_sample));
    std::memset(quib_sample_requests, 0, sizeof(quib_sample_requests));
    const unsigned int frames = 4410;
    // 4410 frames of two bytes are a tenth of a second of 16-bit mono silence. The final true
    // below hands the buffer to the sample, which frees it with Allegro's own allocator; hence
    // al_calloc.
    void *buffer = al_calloc(frames, 2);
    ALLEGRO_SAMPLE *silence =
        al_create_sample(buffer, frames, 44100, ALLEGRO_AUDIO_DEPTH_INT16, ALLEGRO_CHANNEL_CONF_1, true);
    ASSERT_NE(silence, nullptr);
    quib_sample[QUIB_SAMPLE_CLICK] = silence;
    EXPECT_TRUE(quib_play_sample(QUIB_SAMPLE_CLICK));
    EXPECT_FALSE(quib_play_sample(QUIB_SAMPLE_HOVER)); // failed to load: skipped
    EXPECT_FALSE(quib_play_sample(3));                 // an empty slot
    EXPECT_FALSE(quib_play_sample(-1));
    EXPECT_FALSE(quib_play_sample(QUIB_SAMPLES));
    EXPECT_EQ(quib_sample_requests[QUIB_SAMPLE_CLICK], 1u);
    // Requests are counted even when the slot is empty. This lets tests without audio check which
    // sounds were asked for.
    EXPECT_EQ(quib_sample_requests[QUIB_SAMPLE_HOVER], 1u);
    // A game sound as generated for the data directory plays the same way.
    ALLEGRO_SAMPLE *click = al_load_sample("data/sounds/click.ogg");
    // The path is relative to the working directory, so this part is skipped when the file cannot
    // be loaded from there.
    if (click) {
        quib_sample[QUIB_SAMPLE_CLICK] = click;
        EXPECT_TRUE(quib_play_sample(QUIB_SAMPLE_CLICK));
    }
    // Playback stops before the samples are destroyed, and the slot is cleared so that the global
    // table keeps no pointer to a freed sample.
    al_stop_samples();
    quib_sample[QUIB_SAMPLE_CLICK] = nullptr;
    al_destroy_sample(click);
    al_destroy_sample(silence);
    al_uninstall_audio();
}

} // namespace
