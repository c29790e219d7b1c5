// Start-up with a real window (Xvfb): what settings.ini does to the display,
// changing an existing display, the embedded window icon and saving on exit.
#include <allegro5/allegro.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "r7f/r7f.h"
#include "r7f/view.h"
#include "tests/support/r7f_test_env.h"
#include "tests/support/r7f_x11.h"

namespace {
// Each test runs one cycle of the library against an X server: the fixture clears the saved
// settings, the test may write a new settings.ini, start() opens the display, and the checks
// compare Allegro's view of the window with r7f's own globals. Settings must be on disk before
// start(), because their effect is checked right after it. The display, flags, default view,
// config and quit flag are process-wide, so the fixture resets or shuts them down between tests,
// and a test that starts twice calls r7f_finish() in between.
constexpr const char *TITLE = "R7F Display Test";
constexpr int GAME_FLAGS = 1391;

// A file that can't be opened yields an empty string, so a missing settings file shows up as a
// failed search in the caller.
std::string read_file(const std::string &name)
{
    std::ifstream in(name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class DisplayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body, but TearDown still runs.
        ASSERT_NE(getenv("DISPLAY"), nullptr) << "needs an X display";
        // The final 0 keeps a driver already chosen in the environment.
        setenv("ALSOFT_DRIVERS", "null", 0);
        config_dir = std::string(getenv("XDG_CONFIG_HOME")) + "/r7-ox/" + TITLE;
        // Settings left by an earlier test would change the size, flags or position that the next
        // one expects.
        std::filesystem::remove_all(config_dir);
        r7f_quit = false;
    }

    void TearDown() override { r7f_finish(); }

    // Replaces the whole file, so a second call must repeat each key it still needs. The temporary
    // stream closes at the end of its statement, which puts the text on disk before start() runs.
    void write_settings(const std::string &r7f_section)
    {
        std::filesystem::create_directories(config_dir);
        std::ofstream(config_dir + "/settings.ini") << "[R7F]\n" << r7f_section;
    }

    // The requested size is fixed at 640x480; the scales and offsets expected in the tests are
    // worked out from it.
    bool start(int flags) { return r7f_initialize(TITLE, 640, 480, 60.0, nullptr, nullptr, flags, nullptr); }

    int display_flags() const { return al_get_display_flags(r7f_display); }

    std::string config_dir;
};

TEST_F(DisplayTest, GameFlagsMakeAResizableCroppingWindow)
{
    ASSERT_TRUE(start(GAME_FLAGS));
    ASSERT_NE(r7f_display, nullptr);
    EXPECT_TRUE(display_flags() & ALLEGRO_RESIZABLE);
    EXPECT_FALSE(display_flags() & (ALLEGRO_FULLSCREEN | ALLEGRO_FULLSCREEN_WINDOW));
    EXPECT_EQ(al_get_display_width(r7f_display), 640);
    EXPECT_EQ(al_get_display_height(r7f_display), 480);
    // Comparing the masked value with the whole mask requires all five bits, while other bits may
    // be set too.
    const int want = R7F_USE_KEYBOARD | R7F_USE_MOUSE | R7F_RESIZABLE | R7F_FORCE_ASPECT | R7F_FILL_SCREEN;
    EXPECT_EQ(r7f_flags & want, want);
    EXPECT_FALSE(r7f_flags & R7F_USE_FULLSCREEN);
    ASSERT_NE(r7f_default_view, nullptr);
    EXPECT_EQ(r7f_default_view->flags, r7f_flags);
    EXPECT_EQ(r7f_default_view->width, 640.0f);
    EXPECT_EQ(r7f_default_view->vp_x, 320.0f);
    EXPECT_EQ(r7f_get_current_view(), r7f_default_view);
    EXPECT_EQ(r7f_virtual_display_width, 640);
    EXPECT_EQ(r7f_virtual_display_height, 480);
}

TEST_F(DisplayTest, SavedSizeCropsAndForcedLetterboxLetterboxes)
{
    write_settings("display_width = 1280\ndisplay_height = 720\n");
    ASSERT_TRUE(start(GAME_FLAGS));
    EXPECT_EQ(al_get_display_width(r7f_display), 1280);
    EXPECT_EQ(al_get_display_height(r7f_display), 720);
    EXPECT_EQ(r7f_virtual_display_width, 640) << "the virtual size is the requested one";
    // The width ratio is 1280/640 = 2 and the height ratio 720/480 = 1.5. Cropping takes the
    // larger, so the picture is 960 high, 240 too many: 120 pixels are lost above, which is 60
    // units of the virtual height.
    EXPECT_FLOAT_EQ(r7f_default_view->scale_x, 2.0f);
    EXPECT_FLOAT_EQ(r7f_default_view->translate_y, -120.0f);
    EXPECT_FLOAT_EQ(r7f_default_view->top, 60.0f);
    r7f_finish();

    write_settings("display_width = 1280\ndisplay_height = 720\nforce_letterbox = true\n");
    ASSERT_TRUE(start(GAME_FLAGS));
    EXPECT_FALSE(r7f_flags & R7F_FILL_SCREEN);
    // Letterboxing takes the smaller ratio, 1.5. The picture is then 640 * 1.5 = 960 wide, and the
    // 320 pixels left over are split into bars of 160.
    EXPECT_FLOAT_EQ(r7f_default_view->scale_x, 1.5f);
    EXPECT_FLOAT_EQ(r7f_default_view->translate_x, 160.0f);
    EXPECT_FLOAT_EQ(r7f_default_view->top, 0.0f);
}

TEST_F(DisplayTest, OnlyOneSavedDimensionUsesTheRequestedSize)
{
    // A lone width is dropped altogether; the result is not 1000x480.
    write_settings("display_width = 1000\n");
    ASSERT_TRUE(start(R7F_RESIZABLE));
    EXPECT_EQ(al_get_display_width(r7f_display), 640);
    EXPECT_EQ(al_get_display_height(r7f_display), 480);
}

TEST_F(DisplayTest, ForceWindowBeatsForceFullscreen)
{
    write_settings("force_fullscreen = true\nforce_window = true\n");
    // The caller asks for fullscreen as well, so force_window has to override both the setting and
    // the request.
    ASSERT_TRUE(start(R7F_USE_FULLSCREEN));
    EXPECT_FALSE(display_flags() & (ALLEGRO_FULLSCREEN | ALLEGRO_FULLSCREEN_WINDOW));
    EXPECT_FALSE(r7f_flags & R7F_USE_FULLSCREEN);
}

TEST_F(DisplayTest, ForceFullscreenAsksForADesktopSizedWindow)
{
    write_settings("force_fullscreen = true\n");
    ASSERT_TRUE(start(0));
    EXPECT_TRUE(display_flags() & ALLEGRO_FULLSCREEN_WINDOW);
    EXPECT_TRUE(r7f_flags & R7F_USE_FULLSCREEN);
}

TEST_F(DisplayTest, ForceAspectRatioOtherThanTrueClearsTheRequest)
{
    // The key is present but its value is not "true", which is enough to remove a flag the caller
    // passed in.
    write_settings("force_aspect_ratio = yes\n");
    ASSERT_TRUE(start(R7F_FORCE_ASPECT));
    EXPECT_FALSE(r7f_flags & R7F_FORCE_ASPECT);
    EXPECT_FALSE(r7f_default_view->flags & R7F_FORCE_ASPECT);
}

TEST_F(DisplayTest, ChangingResizabilityNeedsANewDisplay)
{
    ASSERT_TRUE(start(0));
    ALLEGRO_DISPLAY *before = r7f_display;
    // The refusal must leave the old display in use, with the same pointer and flags.
    EXPECT_EQ(r7f_set_gfx_mode(640, 480, R7F_RESIZABLE), R7F_GFX_RECREATE);
    EXPECT_EQ(r7f_display, before);
    EXPECT_FALSE(display_flags() & ALLEGRO_RESIZABLE);

    // The request of 0 matches the current window, so only this in-memory setting can cause the
    // second refusal.
    al_set_config_value(r7f_config, "R7F", "force_resizable", "true");
    EXPECT_EQ(r7f_set_gfx_mode(640, 480, 0), R7F_GFX_RECREATE) << "force_resizable adds to the request";
    EXPECT_EQ(al_get_config_value(r7f_config, "R7F", "display_width"), nullptr) << "nothing changed";
}

TEST_F(DisplayTest, ResizingAnExistingWindowRecordsTheNewState)
{
    ASSERT_TRUE(start(R7F_RESIZABLE | R7F_FORCE_ASPECT));
    // The flags equal those given at start, so the window can be resized in place. The view scale
    // becomes 800/640 = 1.25 while the virtual width stays 640.
    ASSERT_EQ(r7f_set_gfx_mode(800, 600, R7F_RESIZABLE | R7F_FORCE_ASPECT), R7F_GFX_OK);
    EXPECT_EQ(al_get_display_width(r7f_display), 800);
    EXPECT_EQ(al_get_display_height(r7f_display), 600);
    EXPECT_STREQ(al_get_config_value(r7f_config, "R7F", "force_fullscreen"), "false");
    EXPECT_STREQ(al_get_config_value(r7f_config, "R7F", "display_width"), "800");
    EXPECT_STREQ(al_get_config_value(r7f_config, "R7F", "display_height"), "600");
    EXPECT_EQ(r7f_default_view->width, 800.0f);
    EXPECT_FLOAT_EQ(r7f_default_view->scale_x, 1.25f);
    EXPECT_EQ(r7f_virtual_display_width, 640);
}

TEST_F(DisplayTest, SavedWindowPositionIsRestoredOnlyWhenAskedAndComplete)
{
    write_settings("save_window_pos = true\nwindow_pos_x = 120\nwindow_pos_y = 70\n");
    ASSERT_TRUE(start(0));
    int x = -1, y = -1;
    al_get_window_position(r7f_display, &x, &y);
    EXPECT_EQ(x, 120);
    EXPECT_EQ(y, 70);
    r7f_finish();

    // The rewritten file no longer holds window_pos_y, so the x value alone must be ignored.
    write_settings("save_window_pos = true\nwindow_pos_x = 120\n");
    ASSERT_TRUE(start(0));
    al_get_window_position(r7f_display, &x, &y);
    EXPECT_NE(x, 120) << "one coordinate is not a position";
}

TEST_F(DisplayTest, ExitWritesThePositionAndTheFile)
{
    ASSERT_TRUE(start(0));
    al_set_window_position(r7f_display, 33, 44);
    int x = 0, y = 0;
    // The window manager may not place the window exactly at 33, 44, so the saved values are
    // compared with the position Allegro reports.
    al_get_window_position(r7f_display, &x, &y);
    r7f_exit();
    EXPECT_TRUE(r7f_quit);
    // Nothing here sets save_window_pos, yet the position is expected in the file.
    std::string saved = read_file(config_dir + "/settings.ini");
    EXPECT_NE(saved.find("window_pos_x=" + std::to_string(x)), std::string::npos) << saved;
    EXPECT_NE(saved.find("window_pos_y=" + std::to_string(y)), std::string::npos) << saved;
    // The flag is global and would otherwise stay set after this test.
    r7f_quit = false;
}

// The icon compiled into this test program reaches the window manager's
// icon property of the window.
TEST_F(DisplayTest, WindowGetsTheEmbeddedIcon)
{
    ASSERT_TRUE(start(0));
    int width = 0;
    int height = 0;
    // Allegro's requests reach the server when its connection is flushed.
    bool found = false;
    // Polls up to 200 times with 10 ms pauses, about two seconds in all, and stops as soon as the
    // icon is seen.
    for (int i = 0; i < 200 && !found; i++) {
        found = r7f_test::window_icon_size(r7f_display, &width, &height);
        if (!found) {
            al_rest(0.01);
        }
    }
    ASSERT_TRUE(found) << "no icon on the window";
    EXPECT_EQ(width, 32) << "the demo icon is 32x32";
    EXPECT_EQ(height, 32);
}
} // namespace
