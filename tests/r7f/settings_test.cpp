// Start-up without a display: how settings.ini and the requested flags decide
// the display, option slots, per-user directories, file names and the data
// directory search.
#include <allegro5/allegro.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "r7f/display_settings.h"
#include "r7f/r7f.h"
#include "tests/support/r7f_test_env.h"
#include "tests/support/scratch_directory.h"
#include "r7f/owned.h"

namespace {
// With empty settings and nothing up yet, a plan made from this value is expected to hold just
// R7F_RESIZABLE, R7F_FORCE_ASPECT and R7F_FILL_SCREEN, as the first row of the plan table shows.
// Changing it changes what several rows below expect.
constexpr int GAME_FLAGS = 1391;

// An "R7F" section from "key=value;key=value".
r7f_owned<ALLEGRO_CONFIG, al_destroy_config> make_config(const std::string &settings)
{
    r7f_owned<ALLEGRO_CONFIG, al_destroy_config> config(al_create_config());
    std::stringstream pairs(settings);
    std::string pair;
    // An empty string yields no pairs, so the config comes back without a single setting. That is
    // how the tables below express a file that says nothing.
    while (std::getline(pairs, pair, ';')) {
        // The first '=' splits the pair. "force_aspect_ratio=" therefore stores an empty value,
        // which is not the same as a missing key: in the plan table it clears a requested
        // R7F_FORCE_ASPECT. A piece without '=' is skipped.
        size_t equals = pair.find('=');
        if (equals != std::string::npos) {
            al_set_config_value(config.get(), "R7F", pair.substr(0, equals).c_str(),
                                pair.substr(equals + 1).c_str());
        }
    }
    return config;
}

// One settings string and one requested flag set go in; two separate flag sets come out.
// want_display_flags holds Allegro's display flags, want_flags the R7F_ ones.
struct PlanCase {
    const char *settings;
    int flags;
    int want_display_flags;
    int want_flags;
};

TEST(DisplayPlan, SettingsAndRequestCombine)
{
    const int window = ALLEGRO_RESIZABLE;
    // The rows pin precedence. force_window beats both force_fullscreen and a requested
    // fullscreen. real_fullscreen only picks which Allegro fullscreen flag is used once fullscreen
    // is on. force_aspect_ratio works both ways, so a present value other than "true" clears the
    // flag, while force_opengl=false leaves a requested R7F_USE_OPENGL alone. The last row expects
    // the bit 0x800 to pass through unchanged.
    const PlanCase cases[] = {
        {"", GAME_FLAGS, window, R7F_RESIZABLE | R7F_FORCE_ASPECT | R7F_FILL_SCREEN},
        {"force_fullscreen=true", GAME_FLAGS, window | ALLEGRO_FULLSCREEN_WINDOW,
         R7F_RESIZABLE | R7F_FORCE_ASPECT | R7F_FILL_SCREEN | R7F_USE_FULLSCREEN},
        {"force_fullscreen=true;real_fullscreen=true", 0, ALLEGRO_FULLSCREEN, R7F_USE_FULLSCREEN},
        {"force_fullscreen=true;force_window=true", 0, 0, 0},
        {"force_window=true", R7F_USE_FULLSCREEN, 0, 0},
        {"force_fullscreen=TRUE", 0, 0, 0},
        {"real_fullscreen=true", R7F_USE_FULLSCREEN, ALLEGRO_FULLSCREEN, R7F_USE_FULLSCREEN},
        {"real_fullscreen=yes", R7F_USE_FULLSCREEN, ALLEGRO_FULLSCREEN_WINDOW, R7F_USE_FULLSCREEN},
        {"force_aspect_ratio=yes", GAME_FLAGS, window, R7F_RESIZABLE | R7F_FILL_SCREEN},
        {"force_aspect_ratio=true", 0, 0, R7F_FORCE_ASPECT},
        {"force_aspect_ratio=", R7F_FORCE_ASPECT, 0, 0},
        {"force_letterbox=true", GAME_FLAGS, window, R7F_RESIZABLE | R7F_FORCE_ASPECT},
        {"force_letterbox=false", GAME_FLAGS, window, R7F_RESIZABLE | R7F_FORCE_ASPECT | R7F_FILL_SCREEN},
        {"force_opengl=true", 0, ALLEGRO_OPENGL, R7F_USE_OPENGL},
        {"force_opengl=false", R7F_USE_OPENGL, ALLEGRO_OPENGL, R7F_USE_OPENGL},
        {"", 0x800, 0, 0x800},
    };
    for (const PlanCase &c : cases) {
        // A fresh config for each row keeps one row's settings out of the next. The named owner
        // also keeps the config alive while the plan is made from its raw pointer.
        auto config = make_config(c.settings);
        R7F_DISPLAY_SETTINGS plan = r7f_plan_display(config.get(), 640, 480, c.flags, 0);
        EXPECT_EQ(plan.display_flags, c.want_display_flags)
            << "settings: " << c.settings << " flags " << c.flags;
        EXPECT_EQ(plan.flags, c.want_flags) << "settings: " << c.settings << " flags " << c.flags;
    }
}

TEST(DisplayPlan, PlanKeepsBitsOfFacilitiesAlreadyUp)
{
    auto config = make_config("");
    // Five bits are up but only keyboard, mouse and sound survive into the plan. The request holds
    // just R7F_FORCE_ASPECT, so the fullscreen and resizable bits must not be carried over from
    // here.
    int up = R7F_USE_KEYBOARD | R7F_USE_MOUSE | R7F_USE_SOUND | R7F_USE_FULLSCREEN | R7F_RESIZABLE;
    R7F_DISPLAY_SETTINGS plan = r7f_plan_display(config.get(), 640, 480, R7F_FORCE_ASPECT, up);
    EXPECT_EQ(plan.flags, R7F_USE_KEYBOARD | R7F_USE_MOUSE | R7F_USE_SOUND | R7F_FORCE_ASPECT)
        << "fullscreen and resizable follow the new request";
}

TEST(DisplayPlan, ForceResizableAddsToTheRequest)
{
    // The temporary config lives until the end of the full expression, so the pointer from get()
    // stays valid for the whole call.
    EXPECT_EQ(r7f_apply_forced_flags(make_config("force_resizable=true").get(), 0), R7F_RESIZABLE);
    // The setting can only add the flag: "false" does not take away a requested R7F_RESIZABLE.
    EXPECT_EQ(r7f_apply_forced_flags(make_config("force_resizable=false").get(), R7F_RESIZABLE),
              R7F_RESIZABLE);
    EXPECT_EQ(r7f_apply_forced_flags(make_config("force_resizable=1").get(), 0), 0);
    // A null config is accepted and leaves the request as it was.
    EXPECT_EQ(r7f_apply_forced_flags(nullptr, 0), 0);
}

// want_x and want_y count only when want_position is true; the other rows fill them with zeros
// that are not compared.
struct SizeCase {
    const char *settings;
    int want_width, want_height;
    bool want_position;
    int want_x, want_y;
};

TEST(DisplayPlan, SavedSizeAndPositionNeedBothValues)
{
    // Width and height are taken together: if either is missing, zero or negative, both fall back
    // to the requested 640x480. A position also needs save_window_pos to be exactly "true", but
    // zero and negative coordinates are valid there. The large numbers are chosen to expose
    // wrapping: 4294967297 is 2^32 + 1 and would become 1 in a 32-bit int, and -4294967295 would
    // also become 1 and pass for a usable width.
    const SizeCase cases[] = {
        {"", 640, 480, false, 0, 0},
        {"display_width=1280;display_height=720", 1280, 720, false, 0, 0},
        {"display_width=1280", 640, 480, false, 0, 0},
        {"display_height=720", 640, 480, false, 0, 0},
        {"display_width=0;display_height=720", 640, 480, false, 0, 0},
        {"display_width=-3;display_height=-4", 640, 480, false, 0, 0},
        {"display_width=800x;display_height=600", 800, 600, false, 0, 0},
        {"window_pos_x=10;window_pos_y=20", 640, 480, false, 0, 0},
        {"save_window_pos=true;window_pos_x=10;window_pos_y=20", 640, 480, true, 10, 20},
        {"save_window_pos=true;window_pos_x=10", 640, 480, false, 0, 0},
        {"save_window_pos=true;window_pos_y=20", 640, 480, false, 0, 0},
        {"save_window_pos=yes;window_pos_x=10;window_pos_y=20", 640, 480, false, 0, 0},
        {"save_window_pos=true;window_pos_x=-50;window_pos_y=0", 640, 480, true, -50, 0},
        // Hand-edited numbers beyond the bounds come to the nearest bound
        // instead of wrapping around through int.
        {"display_width=4294967297;display_height=4294967297", R7F_DISPLAY_SIZE_MAX, R7F_DISPLAY_SIZE_MAX,
         false, 0, 0},
        {"display_width=99999999999999999999999;display_height=600", R7F_DISPLAY_SIZE_MAX, 600, false, 0, 0},
        {"display_width=8193;display_height=8192", R7F_DISPLAY_SIZE_MAX, R7F_DISPLAY_SIZE_MAX, false, 0, 0},
        {"display_width=-4294967295;display_height=600", 640, 480, false, 0, 0},
        {"save_window_pos=true;window_pos_x=99999999999;window_pos_y=-99999999999", 640, 480, true,
         R7F_WINDOW_POSITION_LIMIT, -R7F_WINDOW_POSITION_LIMIT},
        {"save_window_pos=true;window_pos_x=32768;window_pos_y=-32768", 640, 480, true,
         R7F_WINDOW_POSITION_LIMIT, -R7F_WINDOW_POSITION_LIMIT},
    };
    for (const SizeCase &c : cases) {
        auto config = make_config(c.settings);
        R7F_DISPLAY_SETTINGS plan = r7f_plan_display(config.get(), 640, 480, 0, 0);
        EXPECT_EQ(plan.width, c.want_width) << "settings: " << c.settings;
        EXPECT_EQ(plan.height, c.want_height) << "settings: " << c.settings;
        EXPECT_EQ(plan.use_position, c.want_position) << "settings: " << c.settings;
        if (c.want_position) {
            EXPECT_EQ(plan.x, c.want_x) << "settings: " << c.settings;
            EXPECT_EQ(plan.y, c.want_y) << "settings: " << c.settings;
        }
    }
}

TEST(ConfigValues, OnlyExactTrueIsTrue)
{
    // "e" is present with an empty value and "missing" is not there at all; both must read as
    // false, as must "True" and "1".
    auto config = make_config("a=true;b=True;d=1;e=");
    EXPECT_TRUE(r7f_config_is_true(config.get(), "R7F", "a"));
    for (const char *key : {"b", "d", "e", "missing"}) {
        EXPECT_FALSE(r7f_config_is_true(config.get(), "R7F", key)) << "key " << key;
    }
}

// A file that cannot be opened gives an empty string, so the searches on the result fail in the
// calling test instead of here.
std::string read_file(const std::string &name)
{
    std::ifstream in(name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The framework started for real, without a display.
class StartupTest : public ::testing::Test {
protected:
    // Removing both directories first means each test starts without saved settings, and the test
    // that expects them to be created cannot pass on leftovers. Both XDG variables must be set,
    // because a std::string cannot be built from the null that getenv() would return.
    void SetUp() override
    {
        // The last part must equal the title passed in start(), since the settings directory is
        // named after it.
        config_dir = std::string(getenv("XDG_CONFIG_HOME")) + "/r7-ox/R7F Settings Test";
        std::filesystem::remove_all(config_dir);
        std::filesystem::remove_all(std::string(getenv("XDG_DATA_HOME")) + "/r7-ox");
        // Given a null buffer, getcwd() allocates the result, so it has to be freed once copied.
        char *cwd = getcwd(nullptr, 0);
        start_dir = cwd;
        free(cwd);
    }

    // Runs after tests that already called r7f_finish() themselves, so a second call must be
    // harmless. The option table is a global and is zeroed so that slots set by one test do not
    // show in the next. The directory is restored because both the tests and the start-up itself
    // can change it.
    void TearDown() override
    {
        r7f_finish();
        std::memset(r7f_option, 0, sizeof(r7f_option));
        ASSERT_EQ(chdir(start_dir.c_str()), 0);
    }

    // The null logic and render procedures are enough because no test in this fixture runs the
    // main loop.
    bool start()
    {
        return r7f_initialize("R7F Settings Test", 640, 480, 60.0, nullptr, nullptr, R7F_NO_DISPLAY, nullptr);
    }

    // Has to come before start(), which reads the file. It makes the directory itself, as SetUp()
    // has just removed it. The temporary stream closes at the end of its statement, so the text is
    // on disk on return, and a second call replaces the earlier text.
    void write_settings(const std::string &text)
    {
        std::filesystem::create_directories(config_dir);
        std::ofstream(config_dir + "/settings.ini") << text;
    }

    std::string config_dir;
    std::string start_dir;
};

TEST_F(StartupTest, MakesThePerUserDirectoriesAndNamesTheSettingsFile)
{
    ASSERT_TRUE(start());
    EXPECT_TRUE(std::filesystem::is_directory(config_dir));
    EXPECT_TRUE(
        std::filesystem::is_directory(std::string(getenv("XDG_DATA_HOME")) + "/r7-ox/R7F Settings Test"));
    EXPECT_EQ(std::string(r7f_config_filename), config_dir + "/settings.ini");
    EXPECT_EQ(std::string(r7f_window_title), "R7F Settings Test");
    EXPECT_STREQ(r7f_package_name, "vantle");
    EXPECT_STREQ(r7f_developer_name, "r7-ox");
    EXPECT_EQ(r7f_flags, R7F_NO_DISPLAY);
    EXPECT_EQ(r7f_display, nullptr);
    // The queue and timer exist even without a display; only the display and the default view stay
    // null.
    EXPECT_NE(r7f_queue, nullptr);
    EXPECT_NE(r7f_timer, nullptr);
    EXPECT_FALSE(al_get_timer_started(r7f_timer)) << "the loop starts the timer";
    EXPECT_EQ(r7f_default_view, nullptr);
}

TEST_F(StartupTest, OptionSlotsLoadFromTheSettingsFile)
{
    // Keys 64, -1 and 1000 lie outside the table, and 99, 98 or 97 turning up in a slot would show
    // that one was stored anyway. "12abc" reads as its leading number, 12. Key 7 is 2^32 + 1,
    // which would wrap to 1 in a 32-bit int.
    write_settings(
        "[Options]\nKey 0 = 1\nKey 5 = -7\nKey 63 = 12abc\nKey 64 = 99\nKey -1 = 98\nKey 1000 = 97\n"
        "Key 7 = 4294967297\nKey 8 = -99999999999\n");
    ASSERT_TRUE(start());
    EXPECT_EQ(r7f_option[R7F_OPTION_ALWAYS_CLEAR], 1);
    EXPECT_EQ(r7f_option[5], -7);
    EXPECT_EQ(r7f_option[63], 12);
    // Beyond int's range a value is clamped, not wrapped.
    EXPECT_EQ(r7f_option[7], INT_MAX);
    EXPECT_EQ(r7f_option[8], INT_MIN);
    // Checks the slots the file did not set, so a value written to the wrong place is caught too.
    for (int i = 0; i < R7F_MAX_OPTIONS; i++) {
        if (i != 0 && i != 5 && i != 7 && i != 8 && i != 63) {
            EXPECT_EQ(r7f_option[i], 0) << "slot " << i;
        }
    }
}

// Allegro's settings reader never finishes a section or key name holding
// 0xF4 0x90-0xBF (its UTF-8 decoder does not step over it). Its line reader
// also drops what follows a NUL byte within the 127 bytes it reads at a
// time, which can bring such bytes together. Such a byte is read as '?' and
// every other setting is kept: the player's opt-out from uploading scores
// must not be lost, and then saved over, for one stray byte.
TEST_F(StartupTest, AByteTheReaderCannotStepOverCostsNoOtherSetting)
{
    // These settings stand ahead of the stray bytes in each case, so they show whether the rest of
    // the file outlives the bad name.
    const std::string before = "[Game]\nUpload Scores = false\n[Options]\nKey 0 = 5\n";
    // In the first two cases 0xF4 is directly followed by a byte in the 0x90-0xBF range. In the
    // third, "[A", 0xF4 and 124 NULs make exactly 127 bytes, so the 0xAE bytes start the next read
    // and meet the 0xF4 only once the NULs are gone. Just the 0xF4 becomes '?'; the bytes after it
    // are kept.
    const struct {
        std::string text;
        const char *section, *key, *value; // the setting the stray byte stands in, as read
    } cases[] = {
        {before + "[R87\xf4\xa4\xbc\x90\x91ller]\nDevice Name=x\n", "R87?\xa4\xbc\x90\x91ller", "Device Name",
         "x"},
        {before + "[Options]\n\xf4\x90\x80\x80=1\n", "Options", "?\x90\x80\x80", "1"},
        {before + "[A\xf4" + std::string(124, '\0') + "\xae\xae\xae]\nx=1\n", "A?\xae\xae\xae", "x", "1"},
    };
    // Maps a missing key to "(none)", because building a std::string from a null pointer is
    // undefined.
    const auto value_of = [](const char *section, const char *key) {
        const char *value = al_get_config_value(r7f_config, section, key);
        return std::string(value != nullptr ? value : "(none)");
    };
    for (const auto &c : cases) {
        write_settings(c.text);
        ASSERT_TRUE(start()) << "settings: " << c.text;
        EXPECT_EQ(r7f_option[0], 5) << "settings: " << c.text;
        EXPECT_EQ(value_of("Game", "Upload Scores"), "false") << "settings: " << c.text;
        EXPECT_EQ(value_of(c.section, c.key), c.value) << "settings: " << c.text;
        // Ends this run so that the next case's start() reads the file newly written for it.
        r7f_finish();
    }
}

// NUL bytes in a settings file are dropped and the rest is read, rather
// than losing the text after each one.
TEST_F(StartupTest, SettingsKeepTheirTextAroundNulBytes)
{
    // The 200 NULs are more than one 127-byte read, so the value is split across reads. With them
    // dropped, "5" and "1" join into 51.
    write_settings(std::string("[Options]\nKey 0 = 5") + std::string(200, '\0') + "1\nKey 1 = 2\n");
    ASSERT_TRUE(start());
    EXPECT_EQ(r7f_option[0], 51);
    EXPECT_EQ(r7f_option[1], 2);
    r7f_finish();
}

TEST_F(StartupTest, SetOptionWritesTheKeyAndIgnoresSlotsOutsideTheTable)
{
    ASSERT_TRUE(start());
    // Setting an option changes both the slot in memory and the config entry, while slots 64 and
    // -1 must leave no key behind. The file is checked only after r7f_save_config().
    r7f_set_option(7, 42);
    r7f_set_option(64, 5);
    r7f_set_option(-1, 5);
    EXPECT_EQ(r7f_option[7], 42);
    EXPECT_STREQ(al_get_config_value(r7f_config, "Options", "Key 7"), "42");
    EXPECT_EQ(al_get_config_value(r7f_config, "Options", "Key 64"), nullptr);
    EXPECT_EQ(al_get_config_value(r7f_config, "Options", "Key -1"), nullptr);

    ASSERT_TRUE(r7f_save_config());
    std::string saved = read_file(config_dir + "/settings.ini");
    EXPECT_NE(saved.find("Key 7=42"), std::string::npos) << saved;
    EXPECT_FALSE(r7f_test::temporary_left_beside(config_dir + "/settings.ini"));
}

// Two windows of the game closed together (as at log-out) both save the
// settings: each save is whole, and neither fails for the other's.
TEST_F(StartupTest, SavesAtTheSameTimeEachSucceedWhole)
{
    write_settings("[Game]\nPlayer Name = Ann\n");
    ASSERT_TRUE(start());
    constexpr int kSavers = 2;
    constexpr int kSavesEach = 200;
    std::atomic<int> failed{0};
    std::vector<std::thread> savers;
    for (int t = 0; t < kSavers; t++) {
        // The threads only count failures; the checks run on the test's own thread after the
        // joins. The counter is captured by reference, so it must outlive the threads.
        savers.emplace_back([&failed] {
            for (int i = 0; i < kSavesEach; i++) {
                if (!r7f_save_config()) {
                    failed++;
                }
            }
        });
    }
    // Joining first means the file read below is the result of the last save, not one still under
    // way.
    for (std::thread &saver : savers) {
        saver.join();
    }
    EXPECT_EQ(failed.load(), 0);
    std::string saved = read_file(config_dir + "/settings.ini");
    EXPECT_NE(saved.find("Player Name=Ann"), std::string::npos) << saved;
    EXPECT_FALSE(r7f_test::temporary_left_beside(config_dir + "/settings.ini"));
}

TEST_F(StartupTest, ExitSavesTheSettingsAndEndsTheLoop)
{
    write_settings("[Game]\nPlayer Name = Ann\n");
    ASSERT_TRUE(start());
    // Cleared first, so that finding it true afterwards proves r7f_exit() set it. It is cleared
    // again at the end because the flag is a global shared with other tests.
    r7f_quit = false;
    r7f_exit();
    EXPECT_TRUE(r7f_quit);
    std::string saved = read_file(config_dir + "/settings.ini");
    EXPECT_NE(saved.find("Player Name=Ann"), std::string::npos) << "other sections survive: " << saved;
    r7f_quit = false;
}

// A DISPLAY naming a server that is gone (a stale one in an ssh session, an
// X server that refuses more clients) once crashed the start in Allegro's
// touch driver. Allegro connects once per process, so this runs in a new one.
TEST_F(StartupTest, AnUnreachableXServerLeavesTouchOutInsteadOfCrashing)
{
    // The threadsafe style starts the test program afresh for the child instead of only forking,
    // which gives it an Allegro that has not connected yet.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char *gone = ":9999";
    // Display :9999 would have its local socket at this path, so its absence shows that no local
    // server answers there.
    ASSERT_FALSE(std::filesystem::exists("/tmp/.X11-unix/X9999")) << "display " << gone << " exists here";
    // The child exits with 0 only if the start succeeded and R7F_USE_TOUCH was dropped from
    // r7f_flags; a crash, a failed start or a kept touch flag fails the test. std::_Exit skips
    // exit handlers and static destructors, so shutdown cannot affect the result. The changed
    // DISPLAY stays in the child.
    EXPECT_EXIT(
        {
            setenv("DISPLAY", gone, 1);
            bool started = r7f_initialize("R7F Settings Test", 640, 480, 60.0, nullptr, nullptr,
                                          R7F_NO_DISPLAY | R7F_USE_TOUCH | R7F_USE_KEYBOARD, nullptr);
            std::_Exit(started && !(r7f_flags & R7F_USE_TOUCH) ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(StartupTest, UnreadableSettingsStartEmpty)
{
    // A directory under the settings file's name cannot be read as a file, even by a user whom
    // permissions would not stop.
    std::filesystem::create_directories(config_dir + "/settings.ini");
    ASSERT_TRUE(start());
    ASSERT_NE(r7f_config, nullptr);
    EXPECT_FALSE(r7f_save_config()) << "a directory in the way cannot be replaced";
    std::filesystem::remove_all(config_dir + "/settings.ini");
}

// The test programs live in the build root, next to the generated data
// directory, as the game does.
TEST_F(StartupTest, FindsTheDataDirectoryBesideTheProgram)
{
    // Moves away from the build root, so the data has to be found through the program's location
    // rather than the current directory.
    ASSERT_EQ(chdir("/tmp"), 0);
    ASSERT_TRUE(start());
    // The name is relative, so this holds only if the start changed the current directory to the
    // one containing data.
    EXPECT_TRUE(al_filename_exists("data/r7f.dat"));
    ALLEGRO_PATH *resources = al_get_standard_path(ALLEGRO_RESOURCES_PATH);
    char *cwd = getcwd(nullptr, 0);
    // Allegro ends a directory path with a separator and getcwd() does not, hence the added "/".
    EXPECT_EQ(std::string(cwd) + "/", std::string(al_path_cstr(resources, '/')));
    free(cwd);
    al_destroy_path(resources);
}

TEST_F(StartupTest, DataDirectoryInTheCurrentDirectoryWins)
{
    std::filesystem::path here = r7f_test::scratch->root / "cwd-data";
    std::filesystem::create_directories(here / "data");
    std::ofstream(here / "data" / "r7f.dat") << "marker\n";
    ASSERT_EQ(chdir(here.c_str()), 0);
    ASSERT_TRUE(start());
    char *cwd = getcwd(nullptr, 0);
    // getcwd() reports a path with symbolic links resolved, so the expected one is made canonical
    // before comparing.
    EXPECT_EQ(std::filesystem::path(cwd), std::filesystem::canonical(here));
    free(cwd);
}

class PathTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(al_init());
        directory = al_create_path_for_directory("/tmp/some dir/");
    }

    void TearDown() override { al_destroy_path(directory); }

    // Starts as null because TearDown() still runs when the al_init() check in SetUp() fails, and
    // al_destroy_path() does nothing with null.
    ALLEGRO_PATH *directory = nullptr;
};

struct FilenameCase {
    int buffer_size;
    const char *want; // what the buffer holds afterwards
};

TEST_F(PathTest, FilenameIsCopiedOnlyWhenItFits)
{
    // With the terminating NUL the name needs 23 bytes, so size 23 is the smallest that fits and
    // 22 the largest that does not.
    const std::string full = "/tmp/some dir/name.txt"; // 22 characters
    const FilenameCase cases[] = {
        {1024, "/tmp/some dir/name.txt"},
        {23, "/tmp/some dir/name.txt"},
        {22, "untouched"},
        {5, "untouched"},
        {0, "untouched"},
        {-1, "untouched"},
    };
    for (const FilenameCase &c : cases) {
        // The preset text reveals a partial copy: a name that does not fit must leave even the
        // first byte alone. The return value does not tell the two apart, as the buffer comes back
        // either way; only a null directory gives null.
        char buffer[64] = "untouched";
        EXPECT_EQ(r7f_get_filename(directory, "name.txt", buffer, c.buffer_size), buffer)
            << "size " << c.buffer_size;
        EXPECT_STREQ(buffer, c.want) << "size " << c.buffer_size;
    }
    char buffer[16] = "x";
    EXPECT_EQ(r7f_get_filename(nullptr, "name.txt", buffer, sizeof(buffer)), nullptr);
    EXPECT_STREQ(al_path_cstr(directory, '/'), "/tmp/some dir/") << "the directory itself is not changed";
}

TEST_F(PathTest, OpenFileComposesTheSameName)
{
    std::filesystem::path dir = r7f_test::scratch->root / "open";
    std::filesystem::create_directories(dir);
    ALLEGRO_PATH *path = al_create_path_for_directory(dir.c_str());
    ALLEGRO_FILE *file = r7f_open_file(path, "note.txt", "w");
    ASSERT_NE(file, nullptr);
    al_fputs(file, "hello");
    // Closing flushes the text, so it must happen before the file is read back.
    al_fclose(file);
    EXPECT_EQ(read_file((dir / "note.txt").string()), "hello");
    EXPECT_EQ(r7f_open_file(path, "missing.txt", "rb"), nullptr);
    EXPECT_EQ(r7f_open_file(nullptr, "note.txt", "rb"), nullptr);
    al_destroy_path(path);
}

TEST_F(PathTest, SetupDirectoriesMakesMissingAncestors)
{
    std::filesystem::path deep = r7f_test::scratch->root / "a" / "b" / "c" / "d";
    ALLEGRO_PATH *path = al_create_path_for_directory(deep.c_str());
    r7f_setup_directories(path);
    EXPECT_TRUE(std::filesystem::is_directory(deep));
    r7f_setup_directories(path);
    EXPECT_TRUE(std::filesystem::is_directory(deep)) << "an existing directory is fine";
    al_destroy_path(path);

    std::filesystem::path very_deep = r7f_test::scratch->root / "deep";
    // Twenty missing levels check that creating ancestors is not limited to a shallow path like
    // the four-level one above.
    for (int i = 0; i < 20; i++) {
        very_deep /= "level" + std::to_string(i);
    }
    path = al_create_path_for_directory(very_deep.c_str());
    r7f_setup_directories(path);
    EXPECT_TRUE(std::filesystem::is_directory(very_deep));
    al_destroy_path(path);
    // Nothing can be checked after this call; the test passes if a null path is tolerated.
    r7f_setup_directories(nullptr);
}
} // namespace
