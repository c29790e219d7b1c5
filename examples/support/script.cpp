// Reads a script of input events and expectations and plays it through the
// framework's own event handler.
#include "support/script.h"

#include <allegro5/allegro.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "r7f/r7f.h"
#include "r7f/view.h"

namespace {
// One timed line of the script: words[0] is the command, the rest its arguments. parse refuses a
// step without words, so play can read words[0] unchecked.
struct Step {
    int tick;
    std::vector<std::string> words;
    int line;
};

struct Expectation {
    std::string name;
    double value;
    double tolerance;
    int line;
};

// x and y stay in default view coordinates until check_pixels maps them. The tolerance applies to
// each colour channel separately.
struct PixelExpectation {
    float x;
    float y;
    int rgb[3];
    int tolerance;
    int line;
};

constexpr int DEFAULT_PIXEL_TOLERANCE = 8;
constexpr double DEFAULT_VALUE_TOLERANCE = 0.001;

struct Script {
    bool active = false;
    std::vector<Step> steps;
    std::vector<Expectation> expectations;
    std::vector<PixelExpectation> pixels;
    // The latest value under each name; a new report replaces the old one, so expectations see
    // only what was last reported.
    std::map<std::string, double> reports;
    std::string screenshot;
    int tick = 0;
    // Negative until parse meets an "end" step, which is how a script without one is recognised.
    int end_tick = -1;
    bool ended = false;
    bool failed = false;
    float mouse_x = 0.0f;
    float mouse_y = 0.0f;
};

// The one state behind all the functions here: parse fills it, example_play_script advances it,
// and example_finish_frame closes it.
Script script;

// Key names of the scripts' own, the same under every display driver
// (Allegro's names come from the driver: "Return" under X11).
int key_code(const std::string &name)
{
    static const std::map<std::string, int> named = {
        {"LEFT", ALLEGRO_KEY_LEFT},     {"RIGHT", ALLEGRO_KEY_RIGHT}, {"UP", ALLEGRO_KEY_UP},
        {"DOWN", ALLEGRO_KEY_DOWN},     {"SPACE", ALLEGRO_KEY_SPACE}, {"ENTER", ALLEGRO_KEY_ENTER},
        {"ESCAPE", ALLEGRO_KEY_ESCAPE}, {"TAB", ALLEGRO_KEY_TAB},     {"BACKSPACE", ALLEGRO_KEY_BACKSPACE},
    };
    auto found = named.find(name);
    if (found != named.end()) {
        return found->second;
    }
    // Allegro numbers letters consecutively, as it does digits, so "C" becomes ALLEGRO_KEY_A + 2.
    // Lower-case letters are not matched.
    if (name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z') {
        return ALLEGRO_KEY_A + (name[0] - 'A');
    }
    if (name.size() == 1 && name[0] >= '0' && name[0] <= '9') {
        return ALLEGRO_KEY_0 + (name[0] - '0');
    }
    // No Allegro key has code 0, so play can take it to mean an unknown name.
    return 0;
}

// Script coordinates are the default view's, as the examples draw; the
// event handler expects display pixels.
void to_display(float x, float y, float *rx, float *ry)
{
    *rx = x;
    *ry = y;
    // The mapping is refreshed before its fields are read, so the result fits the view as it is
    // now. With scale_x 2 and translate_x 10, an x of 100 becomes 210. Without a default view the
    // coordinates pass through unchanged.
    if (r7f_default_view) {
        r7f_update_view_mapping(r7f_default_view);
        *rx = r7f_default_view->translate_x + x * r7f_default_view->scale_x;
        *ry = r7f_default_view->translate_y + y * r7f_default_view->scale_y;
    }
}

// Returns false in every case, so a caller can print the problem and give up in one return
// statement.
bool fail(int line, const char *what)
{
    std::printf("script line %d: %s\n", line, what);
    return false;
}

bool parse(std::istream &in)
{
    std::string text;
    for (int line = 1; std::getline(in, text); line++) {
        std::istringstream words(text);
        std::string first;
        if (!(words >> first) || first[0] == '#') {
            continue;
        }
        if (first == "expect") {
            Expectation e{"", 0.0, DEFAULT_VALUE_TOLERANCE, line};
            if (!(words >> e.name >> e.value)) {
                return fail(line, "expect needs a name and a value");
            }
            // The tolerance is optional: at the end of the line this read fails without writing,
            // and the default set above stays.
            words >> e.tolerance;
            script.expectations.push_back(e);
            continue;
        }
        if (first == "expect_pixel") {
            PixelExpectation p{0, 0, {0, 0, 0}, DEFAULT_PIXEL_TOLERANCE, line};
            if (!(words >> p.x >> p.y >> p.rgb[0] >> p.rgb[1] >> p.rgb[2])) {
                return fail(line, "expect_pixel needs x y r g b");
            }
            words >> p.tolerance;
            script.pixels.push_back(p);
            continue;
        }
        Step step{0, {}, line};
        char *end = nullptr;
        step.tick = static_cast<int>(std::strtol(first.c_str(), &end, 10));
        // strtol stops at the first character it cannot use, so "10x" is refused here, as is a
        // negative tick.
        if (*end != '\0' || step.tick < 0) {
            return fail(line, "a step starts with its tick");
        }
        for (std::string w; words >> w;) {
            step.words.push_back(w);
        }
        if (step.words.empty()) {
            return fail(line, "a step needs a command");
        }
        // The end is noted while parsing, since example_finish_frame needs it before that tick is
        // played. If several lines say "end", the last one in the file counts.
        if (step.words[0] == "end") {
            script.end_tick = step.tick;
        }
        script.steps.push_back(step);
    }
    if (script.end_tick < 0) {
        return fail(0, "the script has no end");
    }
    return true;
}

// Stamps the event with the current time and calls the handler directly, with no event queue
// between, so events arrive in the order the steps send them.
void send(ALLEGRO_EVENT &event)
{
    event.any.timestamp = al_get_time();
    r7f_event_handler(&event);
}

// Mouse events carry the position left by the latest "mouse" step, or 0, 0 before the first, so
// "press" and "release" need no coordinates.
void send_mouse(ALLEGRO_EVENT_TYPE type, int button)
{
    ALLEGRO_EVENT event{};
    event.type = type;
    float x;
    float y;
    to_display(script.mouse_x, script.mouse_y, &x, &y);
    event.mouse.x = static_cast<int>(x);
    event.mouse.y = static_cast<int>(y);
    event.mouse.button = static_cast<unsigned int>(button);
    event.mouse.display = r7f_display;
    send(event);
}

// Carries out one step. The word count is part of each match, so a known command with too few or
// too many arguments ends up as "unknown command".
bool play(const Step &s)
{
    const std::vector<std::string> &w = s.words;
    const std::string &command = w[0];
    ALLEGRO_EVENT event{};
    if (command == "key" && w.size() == 3) {
        const int code = key_code(w[2]);
        if (code == 0) {
            return fail(s.line, "unknown key name");
        }
        event.type = w[1] == "down" ? ALLEGRO_EVENT_KEY_DOWN : ALLEGRO_EVENT_KEY_UP;
        event.keyboard.keycode = code;
        event.keyboard.display = r7f_display;
        send(event);
    } else if (command == "char" && w.size() == 2) {
        for (char c : w[1]) {
            event = ALLEGRO_EVENT{};
            event.type = ALLEGRO_EVENT_KEY_CHAR;
            // Going through unsigned char keeps a byte above 127 from becoming a negative
            // character code where char is signed.
            event.keyboard.unichar = static_cast<unsigned char>(c);
            event.keyboard.display = r7f_display;
            send(event);
        }
    } else if (command == "mouse" && w.size() == 3) {
        // Stored before sending, because send_mouse reads the position from the script state.
        script.mouse_x = std::stof(w[1]);
        script.mouse_y = std::stof(w[2]);
        send_mouse(ALLEGRO_EVENT_MOUSE_AXES, 0);
    } else if ((command == "press" || command == "release") && w.size() == 2) {
        send_mouse(command == "press" ? ALLEGRO_EVENT_MOUSE_BUTTON_DOWN : ALLEGRO_EVENT_MOUSE_BUTTON_UP,
                   std::stoi(w[1]));
    } else if (command == "touch" && w.size() == 5) {
        event.type = w[1] == "begin"  ? ALLEGRO_EVENT_TOUCH_BEGIN
                     : w[1] == "move" ? ALLEGRO_EVENT_TOUCH_MOVE
                                      : ALLEGRO_EVENT_TOUCH_END;
        event.touch.id = std::stoi(w[2]);
        to_display(std::stof(w[3]), std::stof(w[4]), &event.touch.x, &event.touch.y);
        event.touch.primary = true;
        event.touch.display = r7f_display;
        send(event);
    } else if (command == "axis" && w.size() == 4) {
        // No pad is attached under a test display, so the state its
        // events would leave in slot 0 is written directly.
        r7f_joystick_state[0].stick[std::stoi(w[1])].axis[std::stoi(w[2])] = std::stof(w[3]);
    } else if (command == "button" && w.size() == 3) {
        r7f_joystick_state[0].button[std::stoi(w[1])] = w[2] == "down" ? 32767 : 0;
    } else if (command == "display" && w.size() == 2) {
        event.type =
            w[1] == "halt" ? ALLEGRO_EVENT_DISPLAY_HALT_DRAWING : ALLEGRO_EVENT_DISPLAY_RESUME_DRAWING;
        event.display.source = r7f_display;
        // "end" is accepted but does nothing here; parse has already recorded its tick.
        send(event);
    } else if (command != "end") {
        return fail(s.line, "unknown command");
    }
    return true;
}

// Reads the current target bitmap, so it must run while the finished frame is still the target,
// which is why it is called from the end of the render procedure.
bool check_pixels()
{
    ALLEGRO_BITMAP *frame = al_get_target_bitmap();
    bool ok = true;
    for (const PixelExpectation &p : script.pixels) {
        float x;
        float y;
        to_display(p.x, p.y, &x, &y);
        unsigned char rgb[3];
        al_unmap_rgb(al_get_pixel(frame, static_cast<int>(x), static_cast<int>(y)), &rgb[0], &rgb[1],
                     &rgb[2]);
        for (int c = 0; c < 3; c++) {
            // The channels are promoted to int, so the difference may be negative before abs. With
            // tolerance 8 and 100 expected, 108 passes and 109 fails. The break reports a pixel
            // once, however many channels are off.
            if (std::abs(rgb[c] - p.rgb[c]) > p.tolerance) {
                std::printf("script line %d: pixel at %g, %g is %d %d %d, expected %d %d %d\n", p.line, p.x,
                            p.y, rgb[0], rgb[1], rgb[2], p.rgb[0], p.rgb[1], p.rgb[2]);
                ok = false;
                break;
            }
        }
    }
    return ok;
}

bool check_reports()
{
    bool ok = true;
    for (const Expectation &e : script.expectations) {
        auto found = script.reports.find(e.name);
        // A name that was never reported counts as a failure, so a misspelt expectation cannot
        // pass unnoticed.
        if (found == script.reports.end()) {
            std::printf("script line %d: %s was never reported\n", e.line, e.name.c_str());
            ok = false;
        } else if (std::fabs(found->second - e.value) > e.tolerance) {
            std::printf("script line %d: %s is %g, expected %g\n", e.line, e.name.c_str(), found->second,
                        e.value);
            ok = false;
        }
    }
    return ok;
}
} // namespace

bool example_start_script(int argc, char **argv)
{
    const char *file = nullptr;
    // Stopping one short of argc guarantees that argv[i + 1] is an argument; an option given last,
    // without its value, is ignored.
    for (int i = 1; i + 1 < argc; i++) {
        if (std::strcmp(argv[i], "--script") == 0) {
            file = argv[i + 1];
        } else if (std::strcmp(argv[i], "--screenshot") == 0) {
            script.screenshot = argv[i + 1];
        }
    }
    if (!file) {
        return true;
    }
    std::ifstream in(file);
    if (!in) {
        std::printf("cannot read the script %s\n", file);
        script.failed = true;
        return false;
    }
    script.active = true;
    if (!parse(in)) {
        script.failed = true;
        return false;
    }
    return true;
}

void example_play_script(void)
{
    if (!script.active || script.ended) {
        return;
    }
    // The whole list is scanned each tick, so steps may stand in any order in the file; those
    // sharing a tick run in file order. A failed step marks the run as failed, but the others
    // still play.
    for (const Step &s : script.steps) {
        if (s.tick == script.tick && !play(s)) {
            script.failed = true;
        }
    }
    script.tick++;
}

int example_script_tick(void)
{
    return script.tick;
}

void example_report(const char *name, double value)
{
    script.reports[name] = value;
}

void example_finish_frame(void)
{
    // example_play_script has already moved the tick on, so with "end" at 10 the checks wait until
    // the tick is 11, when tick 10 has been played and drawn.
    if (!script.active || script.ended || script.tick <= script.end_tick) {
        return;
    }
    script.ended = true;
    // Both checks run before either result is tested, so a failed report does not hide the pixel
    // failures.
    const bool reports_held = check_reports();
    const bool pixels_held = check_pixels();
    if (!reports_held || !pixels_held) {
        script.failed = true;
    }
    if (!script.screenshot.empty() && !al_save_bitmap(script.screenshot.c_str(), al_get_target_bitmap())) {
        std::printf("cannot save the screenshot %s\n", script.screenshot.c_str());
    }
    for (const auto &[name, value] : script.reports) {
        std::printf("%s = %g\n", name.c_str(), value);
    }
    r7f_exit();
}

int example_script_result(void)
{
    // Quitting early, with Escape for instance, leaves ended false and must not pass as success.
    // Without a script, active is false and the result is 0.
    if (script.active && !script.ended) {
        std::printf("the script never reached its end\n");
        return 1;
    }
    return script.failed ? 1 : 0;
}
