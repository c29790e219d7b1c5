// The whole start-up on a real window: no settings file, every asset loaded
// from the generated data directory, the atlas surviving a display loss, the
// dispatch of logic and drawing, the name entry, and shutdown writing the
// player's files. Also the program itself failing on a missing asset.
#include <gtest/gtest.h>

#include <allegro5/allegro.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/data.h"
#include "game/dictionary.h"
#include "game/highscore.h"
#include "game/menu.h"
#include "game/menu_proc.h"
#include "game/sound_loader.h"
#include "game/startup.h"
#include "game/tutorial.h"
#include "r7f/atlas.h"
#include "r7f/r7f.h"
#include "tests/support/pixels.h"

// Allegro keeps its audio thread's record and a few X and GL allocations
// for the life of the process; they are not the game's.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:al_create_thread\nleak:libglib\nleak:libX11\nleak:swrast_dri\nleak:libGLX\nleak:libdbus\n";
}

namespace {

namespace fs = std::filesystem;

// Colours and pixels as the shared test support reads them.
using Rgba = r7f_test::rgba;
using r7f_test::pixel;

std::string make_temp_dir(const char *stem)
{
    std::string pattern = std::string("/tmp/") + stem + ".XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    return mkdtemp(buffer.data()) ? std::string(buffer.data()) : std::string();
}

std::string user_file(const std::string &root, const char *name)
{
    // Allegro's per-user directories: <XDG dir>/<organisation>/<application>/.
    for (const auto &organisation : fs::directory_iterator(root)) {
        for (const auto &application : fs::directory_iterator(organisation.path())) {
            fs::path file = application.path() / name;
            if (fs::exists(file)) {
                return file.string();
            }
        }
    }
    return std::string();
}

void run_logic(int ticks)
{
    for (int i = 0; i < ticks; i++) {
        app_logic(nullptr);
    }
}

void render_frame()
{
    al_set_target_backbuffer(r7f_display);
    al_clear_to_color(al_map_rgb(0, 0, 0));
    app_render(nullptr);
    al_flip_display();
}

TEST(StartupDisplay, StartsWithoutSettingsAndShutsDownWritingTheFiles)
{
    const std::string config_home = make_temp_dir("vantle-config");
    const std::string data_home = make_temp_dir("vantle-data");
    ASSERT_FALSE(config_home.empty());
    setenv("XDG_CONFIG_HOME", config_home.c_str(), 1);
    setenv("XDG_DATA_HOME", data_home.c_str(), 1);
    setenv("ALSOFT_DRIVERS", "null", 0);
    unsetenv(QUIB_LEADERBOARD_URL_ENV);

    ASSERT_TRUE(quib_initialize());
    EXPECT_STREQ(quib_player[0].name, "Player 1");
    EXPECT_EQ(quib_option[QUIB_OPTION_UPLOAD_SCORES], 1);
    EXPECT_STREQ(quib_leaderboard_server, QUIB_LEADERBOARD_DEFAULT_SERVER);
    EXPECT_STREQ(al_get_config_value(r7f_config, "Game", "Upload Scores"), "Yes");
    EXPECT_STREQ(al_get_config_value(r7f_config, "Game", "Player Name"), "Player 1");
    EXPECT_STREQ(al_get_config_value(r7f_config, "Game", "Leaderboard Server"),
                 QUIB_LEADERBOARD_DEFAULT_SERVER);
    EXPECT_EQ(quib_high_score, 0);
    EXPECT_EQ(quib_state, QUIB_STATE_TITLE_IN);
    for (int i = 0; i < QUIB_IMAGE_LOADING; i++) {
        EXPECT_NE(quib_image[i], nullptr) << "image " << i;
    }
    EXPECT_EQ(quib_image[QUIB_IMAGE_LOADING], nullptr);
    for (int i = 0; i < QUIB_FONTS; i++) {
        EXPECT_NE(quib_font[i], nullptr) << "font " << i;
    }
    ASSERT_NE(quib_dictionary, nullptr);
    EXPECT_GT(quib_dictionary->count, 0);
    EXPECT_EQ(quib_menu[QUIB_MENU_MAIN].items, 5);
    // The sounds are decoded in the background; the first sound played
    // waits for them, so none is lost.
    quib_play_sample(QUIB_SAMPLE_HOVER);
    EXPECT_FALSE(quib_sound_loading_pending());
    EXPECT_NE(quib_sample[QUIB_SAMPLE_CLICK], nullptr);
    EXPECT_EQ(quib_sample[3], nullptr);

    // The two cell marks live on the atlas page, and come back on a new page
    // after the display loses its textures.
    ASSERT_NE(quib_atlas, nullptr);
    ASSERT_EQ(al_get_parent_bitmap(quib_image[QUIB_IMAGE_RIGHT]), quib_atlas->page);
    ASSERT_EQ(al_get_parent_bitmap(quib_image[QUIB_IMAGE_PRESENT]), quib_atlas->page);
    const int w = al_get_bitmap_width(quib_image[QUIB_IMAGE_RIGHT]);
    const int h = al_get_bitmap_height(quib_image[QUIB_IMAGE_RIGHT]);
    const Rgba centre = pixel(quib_image[QUIB_IMAGE_RIGHT], w / 2, 1);
    const Rgba corner = pixel(quib_image[QUIB_IMAGE_PRESENT], 0, 0);
    r7f_unload_atlases();
    EXPECT_EQ(quib_atlas->page, nullptr);
    render_frame(); // whatever the screen draws now uses no destroyed page
    ASSERT_TRUE(r7f_rebuild_atlases());
    ASSERT_EQ(al_get_parent_bitmap(quib_image[QUIB_IMAGE_RIGHT]), quib_atlas->page);
    EXPECT_EQ(al_get_bitmap_width(quib_image[QUIB_IMAGE_RIGHT]), w);
    EXPECT_EQ(al_get_bitmap_height(quib_image[QUIB_IMAGE_RIGHT]), h);
    EXPECT_TRUE(pixel(quib_image[QUIB_IMAGE_RIGHT], w / 2, 1) == centre);
    EXPECT_TRUE(pixel(quib_image[QUIB_IMAGE_PRESENT], 0, 0) == corner);

    // The title fades in over 32 ticks, then the main menu is live.
    for (int i = 0; i < 40 && quib_state == QUIB_STATE_TITLE_IN; i++) {
        app_logic(nullptr);
        render_frame();
    }
    EXPECT_EQ(quib_state, QUIB_STATE_TITLE);

    // A window resized during the tutorial: the framework then draws through
    // its own view, and a tutorial drawn through that one was cropped. It is
    // drawn as the game screen is, the top of the window alike in both.
    ASSERT_EQ(r7f_set_gfx_mode(1000, 600, r7f_flags), R7F_GFX_OK);
    quib_game_logo_y = 70;
    quib_game_board_z = 0;
    quib_tutorial_show_text = 0;
    const auto top_of_window = [](int state) {
        quib_state = state;
        render_frame();
        ALLEGRO_BITMAP *shown = al_get_backbuffer(r7f_display);
        std::vector<Rgba> pixels;
        for (int y = 0; y < 150; y += 3) {
            for (int x = 0; x < 1000; x += 5) {
                pixels.push_back(pixel(shown, x, y));
            }
        }
        return pixels;
    };
    const std::vector<Rgba> game_top = top_of_window(QUIB_STATE_GAME);
    EXPECT_TRUE(top_of_window(QUIB_STATE_TUTORIAL) == game_top);
    // A message dims the whole window, also the strip beside the game.
    const auto beside_the_game = [] {
        render_frame();
        return pixel(al_get_backbuffer(r7f_display), 40, 300);
    };
    const Rgba undimmed = beside_the_game();
    quib_tutorial_show_text = 1;
    const Rgba dimmed = beside_the_game();
    EXPECT_LT(dimmed.r + dimmed.g + dimmed.b, undimmed.r + undimmed.g + undimmed.b)
        << undimmed << " " << dimmed;
    quib_tutorial_show_text = 0;
    ASSERT_EQ(r7f_set_gfx_mode(640, 480, r7f_flags), R7F_GFX_OK);
    quib_state = QUIB_STATE_TITLE;
    int counter = quib_logic_counter;
    quib_state = QUIB_STATE_TUTORIAL_OUT; // a state with no screen: nothing runs
    run_logic(3);
    render_frame();
    EXPECT_EQ(quib_state, QUIB_STATE_TUTORIAL_OUT);
    EXPECT_EQ(quib_logic_counter, counter + 3);
    quib_state = QUIB_STATE_TITLE;

    // The name entry reads keys as typed; Enter starts the game.
    quib_menu_proc_main_play();
    r7f_add_key('a');
    app_logic(nullptr);
    EXPECT_STREQ(quib_player[0].name, "Player 1a");
    r7f_add_key(8);
    app_logic(nullptr);
    r7f_add_key(13);
    app_logic(nullptr);
    EXPECT_EQ(quib_state, QUIB_STATE_GAME_IN);
    EXPECT_EQ(quib_text_buffer_state, 0);
    for (int i = 0; i < 40 && quib_state == QUIB_STATE_GAME_IN; i++) {
        app_logic(nullptr);
        render_frame();
    }
    EXPECT_EQ(quib_state, QUIB_STATE_GAME);
    run_logic(2);
    render_frame();

    // The window closed during the reveal of a solved word: its points are
    // saved, although the next word, which takes them into the best score,
    // never began.
    char score_name[QUIB_DATA_FILE_NAME_SIZE];
    ASSERT_TRUE(quib_data_file_name(QUIB_HIGH_SCORE_FILE, score_name, sizeof(score_name)));
    quib_high_score = 75;
    quib_player[0].score = 100;
    EXPECT_TRUE(quib_exit());
    EXPECT_TRUE(quib_load_score(score_name));
    EXPECT_EQ(quib_high_score, 100);

    // Another window of the game set a record of 900 meanwhile: this one's
    // 100 does not replace it.
    std::ofstream(score_name, std::ios::binary).write("\x84\x03\x00\x00", 4);
    quib_high_score = 75;
    EXPECT_TRUE(quib_exit());
    r7f_exit();
    std::string score_file = user_file(data_home, QUIB_HIGH_SCORE_FILE);
    ASSERT_FALSE(score_file.empty());
    EXPECT_EQ(fs::file_size(score_file), 4u);
    EXPECT_TRUE(quib_load_score(score_file.c_str()));
    EXPECT_EQ(quib_high_score, 900);
    EXPECT_FALSE(user_file(data_home, QUIB_DICTIONARY_STATE_FILE).empty());
    std::string settings_file = user_file(config_home, "settings.ini");
    ASSERT_FALSE(settings_file.empty());
    std::ifstream settings(settings_file);
    std::string text((std::istreambuf_iterator<char>(settings)), {});
    EXPECT_NE(text.find("Player Name=Player 1"), std::string::npos) << text;
    EXPECT_NE(text.find("Upload Scores=Yes"), std::string::npos) << text;
    EXPECT_NE(text.find("Leaderboard Server=http://127.0.0.1:8787"), std::string::npos) << text;
    r7f_finish();
    fs::remove_all(config_home);
    fs::remove_all(data_home);
}

// Runs the game from a copy of the build's data directory that lacks one
// file, and returns what it printed and its exit status.
std::string run_game_without(const char *missing, int &status)
{
    const std::string root = make_temp_dir("vantle-missing");
    fs::copy("vantle", root + "/vantle");
    fs::copy("data", root + "/data", fs::copy_options::recursive);
    fs::remove(root + "/data/" + missing);
    const std::string command = "cd " + root + " && XDG_CONFIG_HOME=" + root +
                                "/config XDG_DATA_HOME=" + root +
                                "/share ASAN_OPTIONS=detect_leaks=0 ALSOFT_DRIVERS=null ./vantle 2>/dev/null";
    std::string output;
    FILE *pipe = popen(command.c_str(), "r");
    if (pipe) {
        std::array<char, 256> chunk;
        while (std::fgets(chunk.data(), (int)chunk.size(), pipe)) {
            output += chunk.data();
        }
        status = pclose(pipe);
    }
    fs::remove_all(root);
    return output;
}

TEST(StartupDisplay, AMissingAssetEndsTheProgramWithItsMessage)
{
    const char *missing_files[] = {
        "graphics/loading.png",   "graphics/loadbarshadow.png", "graphics/right2.pcx",
        "fonts/font_arial36.pcx", "vantle.dictionary",
    };
    for (const char *missing : missing_files) {
        int status = -1;
        std::string output = run_game_without(missing, status);
        EXPECT_EQ(output, "Error: could not initialize R7F!\n") << "missing " << missing;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "missing " << missing;
    }
}

} // namespace
