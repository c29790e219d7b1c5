// The real main loop on a real window: an application's logic and render
// procedures run under r7f_run() while keys, a resize, mouse clicks and
// finally the window manager's close request arrive from outside the
// program (xdotool and a second X client).
#include <allegro5/allegro.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "r7f/r7f.h"
#include "r7f/view.h"
#include "tests/support/r7f_test_env.h"
#include "tests/support/r7f_x11.h"

extern char **environ;

namespace {
constexpr const char *TITLE = "R7F Run Test";
constexpr int SAFETY_TICKS = 60 * 60; // a minute: the loop ends itself if the driver gets stuck
const ALLEGRO_EVENT_TYPE MARKER_EVENT = ALLEGRO_GET_EVENT_TYPE('R', '7', 'T', 'M');

struct Point {
    float x, y;
};

// What the application saw. Written on the loop's thread; the atomics are
// also read by the driver thread to pace itself.
struct Application {
    std::atomic<int> ticks{0};
    std::atomic<int> view_width{0};
    std::atomic<int> releases{0};
    int frames = 0;
    double first_tick_time = 0;
    double last_tick_time = 0;
    std::string typed;
    bool held_a = false;
    std::vector<Point> held_positions;
    std::vector<Point> released_positions;
    std::vector<Point> released_slot_positions;
    bool marker_pending = false;
    int frames_with_marker_pending = 0;
    int markers_sent = 0;
    bool safety_stop = false;
    ALLEGRO_EVENT_SOURCE marker_source;
};

void logic(void *data)
{
    Application &app = *static_cast<Application *>(data);
    int tick = ++app.ticks;
    double now = al_get_time();
    if (tick == 1) {
        app.first_tick_time = now;
    }
    app.last_tick_time = now;
    app.view_width = static_cast<int>(r7f_default_view->width);

    int c = r7f_read_key(0);
    if (c) {
        app.typed += static_cast<char>(c);
    }
    if (r7f_key[ALLEGRO_KEY_A]) {
        app.held_a = true;
    }
    if (r7f_mouse_button[0]) {
        app.held_positions.push_back({r7f_mouse_x, r7f_mouse_y});
    }
    if (r7f_touch[0].released) {
        app.released_positions.push_back({r7f_mouse_x, r7f_mouse_y});
        app.released_slot_positions.push_back({r7f_touch[0].x, r7f_touch[0].y});
        r7f_clear_touch_data();
        app.releases++;
    }

    // Every 30 ticks an event is queued behind this tick: no frame may be
    // drawn until the loop has handled it.
    if (tick % 30 == 0) {
        ALLEGRO_EVENT marker{};
        marker.user.type = MARKER_EVENT;
        app.marker_pending = true;
        app.markers_sent++;
        al_emit_user_event(&app.marker_source, &marker, nullptr);
    }
    // A few slow ticks: the timer keeps queueing meanwhile, so the ticks
    // that follow run back to back and frames are skipped.
    if (tick >= 40 && tick < 46) {
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
    if (tick > SAFETY_TICKS) {
        app.safety_stop = true;
        r7f_exit();
    }
}

void render(void *data)
{
    Application &app = *static_cast<Application *>(data);
    app.frames++;
    if (app.marker_pending) {
        app.frames_with_marker_pending++;
    }
    al_clear_to_color(al_map_rgb(0, 0, 40));
}

Application *running = nullptr;

void handle_event(ALLEGRO_EVENT *event, void *)
{
    if (event->type == MARKER_EVENT) {
        running->marker_pending = false;
        return;
    }
    r7f_event_handler(event);
}

int run_tool(std::vector<std::string> arguments)
{
    std::vector<char *> argv;
    for (std::string &argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        return -1;
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

template <typename Condition>
bool wait_until(Condition condition)
{
    for (int i = 0; i < 1000; i++) {
        if (condition()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

void pause(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

std::string read_file(const std::string &name)
{
    std::ifstream in(name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(MainLoop, RunsAnApplicationDrivenFromOutside)
{
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "needs an X display";
    // Mesa's software driver is unloaded with the last window and leaves a
    // few allocations behind; kept loaded, the leak checker can name it
    // and the system-library suppressions apply.
    for (const char *driver : {"/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", "swrast_dri.so"}) {
        if (dlopen(driver, RTLD_NOW | RTLD_NODELETE)) {
            break;
        }
    }
    const std::string config_dir = std::string(getenv("XDG_CONFIG_HOME")) + "/r7-ox/" + TITLE;
    std::filesystem::remove_all(config_dir);

    Application app;
    running = &app;
    r7f_quit = false;
    const int flags = R7F_USE_KEYBOARD | R7F_USE_MOUSE | R7F_RESIZABLE | R7F_FORCE_ASPECT;
    ASSERT_TRUE(r7f_initialize(TITLE, 640, 480, 60.0, logic, render, flags, &app));
    al_init_user_event_source(&app.marker_source);
    al_register_event_source(r7f_queue, &app.marker_source);
    r7f_set_event_handler(handle_event);

    const std::string window = std::to_string(r7f_test::window_id(r7f_display));
    ALLEGRO_DISPLAY *display = r7f_display;
    std::vector<std::string> driver_failures;
    std::mutex failures_lock;
    auto check = [&](bool ok, const std::string &what) {
        if (!ok) {
            std::lock_guard<std::mutex> lock(failures_lock);
            driver_failures.push_back(what);
        }
    };

    std::thread driver([&] {
        check(wait_until([&] { return app.ticks >= 60; }), "the loop never ticked");
        check(run_tool({"xdotool", "windowfocus", "--sync", window}) == 0, "windowfocus");
        check(run_tool({"xdotool", "type", "--delay", "120", "vantle"}) == 0, "type");
        check(run_tool({"xdotool", "keydown", "a"}) == 0, "keydown");
        pause(200);
        check(run_tool({"xdotool", "keyup", "a"}) == 0, "keyup");

        check(run_tool({"xdotool", "windowsize", window, "1280", "720"}) == 0, "windowsize");
        check(wait_until([&] { return app.view_width == 1280; }),
              "the default view never followed the resize");

        // Letterboxed 1280x720: scale 1.5, picture from x = 160.
        check(run_tool({"xdotool", "mousemove", "--window", window, "640", "360"}) == 0, "mousemove");
        check(run_tool({"xdotool", "mousedown", "1"}) == 0, "mousedown");
        pause(200);
        check(run_tool({"xdotool", "mouseup", "1"}) == 0, "mouseup");
        // The pointer moves on only once the logic has seen the release: a
        // slow frame on a loaded machine must not let the next move overtake it.
        check(wait_until([&] { return app.releases >= 1; }), "the first release never reached the logic");
        check(run_tool({"xdotool", "mousemove", "--window", window, "256", "36"}) == 0, "mousemove");
        check(run_tool({"xdotool", "mousedown", "1"}) == 0, "mousedown");
        pause(200);
        check(run_tool({"xdotool", "mouseup", "1"}) == 0, "mouseup");
        check(wait_until([&] { return app.releases >= 2; }), "the second release never reached the logic");

        check(run_tool({"xdotool", "windowmove", window, "50", "60"}) == 0, "windowmove");
        pause(200);
        check(r7f_test::request_window_close(display), "close request");
    });

    r7f_run();
    driver.join();
    for (const std::string &failure : driver_failures) {
        ADD_FAILURE() << "driver: " << failure;
    }
    EXPECT_FALSE(app.safety_stop) << "the window close never ended the loop";
    EXPECT_TRUE(r7f_quit);
    EXPECT_TRUE(al_is_event_queue_empty(r7f_queue)) << "events left at the end are dropped";

    // Ticks at the timer's rate, loosely: no tick is dropped when logic is slow.
    // (The checks below never return early: the framework must be finished
    // at the end, or the process hangs on exit with its window open.)
    double seconds = app.last_tick_time - app.first_tick_time;
    EXPECT_GT(seconds, 1.0);
    double rate = seconds > 0.0 ? (app.ticks - 1) / seconds : 0.0;
    EXPECT_GT(rate, 40.0) << app.ticks << " ticks in " << seconds << " s";
    EXPECT_LT(rate, 80.0) << app.ticks << " ticks in " << seconds << " s";

    // Frames only once the queue has drained.
    EXPECT_GT(app.markers_sent, 3);
    EXPECT_EQ(app.frames_with_marker_pending, 0);
    EXPECT_GT(app.frames, 0);
    EXPECT_LT(app.frames, app.ticks) << "slow ticks make the loop skip frames";

    // Keys: one character read per tick comes out in typing order; the
    // held key shows in r7f_key.
    EXPECT_EQ(app.typed, "vantlea");
    EXPECT_TRUE(app.held_a);

    // The mouse in the view's coordinates.
    EXPECT_FALSE(app.held_positions.empty()) << "the held button never showed";
    if (!app.held_positions.empty()) {
        EXPECT_NEAR(app.held_positions.front().x, 320.0f, 0.5f);
        EXPECT_NEAR(app.held_positions.front().y, 240.0f, 0.5f);
    }
    EXPECT_EQ(app.released_positions.size(), 2u);
    if (app.released_positions.size() == 2 && app.released_slot_positions.size() == 2) {
        EXPECT_NEAR(app.released_positions[0].x, 320.0f, 0.5f);
        EXPECT_NEAR(app.released_positions[1].x, 64.0f, 0.5f);
        EXPECT_NEAR(app.released_positions[1].y, 24.0f, 0.5f);
        EXPECT_NEAR(app.released_slot_positions[1].x, 64.0f, 0.5f) << "touch slot 0 mirrors the mouse";
        EXPECT_NEAR(app.released_slot_positions[1].y, 24.0f, 0.5f);
    }

    // Closing saved the settings: the resize and the window position.
    std::string saved = read_file(config_dir + "/settings.ini");
    EXPECT_NE(saved.find("display_width=1280"), std::string::npos) << saved;
    EXPECT_NE(saved.find("display_height=720"), std::string::npos) << saved;
    EXPECT_NE(saved.find("window_pos_x="), std::string::npos) << saved;
    EXPECT_NE(saved.find("window_pos_y="), std::string::npos) << saved;

    r7f_set_event_handler(nullptr);
    al_unregister_event_source(r7f_queue, &app.marker_source);
    al_destroy_user_event_source(&app.marker_source);
    r7f_finish();
    running = nullptr;
}
} // namespace
