// A wireframe cube turning in depth, with a title in a vector font: the
// framework's vector objects and fonts, drawn through the view's depth
// projection (the further away, the smaller and the closer to the view's
// focus point).
//
// Keys: Left/Right change the spin, Space stops or restarts it, R puts the
// cube back square to the viewer. Escape quits.
#include <allegro5/allegro.h>

#include <cmath>
#include <cstring>

#include "data/example_art.h"
#include "support/data_file.h"
#include "support/script.h"
#include "r7f/r7f.h"
#include "r7f/vector.h"
#include "r7f/view.h"

namespace {
constexpr int SCREEN_WIDTH = 640;
constexpr int SCREEN_HEIGHT = 480;
constexpr float CUBE_DEPTH = 200.0f; // how far behind the screen the cube's centre is
constexpr float SPIN_STEP = 0.005f;  // radians per tick added by one key press
constexpr float START_SPIN = 0.02f;
constexpr float TILT = 0.6f; // the cube turns this much about x for each turn about y
constexpr float TITLE_SCALE = 3.0f;
constexpr float TITLE_Y = 40.0f;
constexpr float FAR_TITLE_DEPTH = 600.0f;
constexpr float PI = 3.14159265f;
const char *const TITLE = "R7F VECTORS";

struct Scene {
    R7F_VECTOR_OBJECT *model = nullptr;  // the cube as loaded
    R7F_VECTOR_OBJECT *turned = nullptr; // the same segments, turned for this tick
    R7F_VECTOR_FONT *font = nullptr;
    float angle = 0.0f;
    float spin = START_SPIN;
    bool spinning = true;
    // Keys held at the last tick, to act once per press.
    bool left = false;
    bool right = false;
    bool space = false;
    bool reset = false;
};

void turn_point(float angle, float &x, float &y, float &z)
{
    // About the y axis, then about the x axis.
    const float x1 = x * std::cos(angle) + z * std::sin(angle);
    const float z1 = -x * std::sin(angle) + z * std::cos(angle);
    const float tilt = angle * TILT;
    const float y2 = y * std::cos(tilt) - z1 * std::sin(tilt);
    const float z2 = y * std::sin(tilt) + z1 * std::cos(tilt);
    x = x1;
    y = y2;
    z = z2;
}

// A vector object is a list of segments with public end points, so
// turning it is rewriting them from the untouched model.
void turn_cube(Scene &s)
{
    for (int i = 0; i < s.model->segments; i++) {
        const R7F_VECTOR_SEGMENT &from = *s.model->segment[i];
        R7F_VECTOR_SEGMENT &to = *s.turned->segment[i];
        to = from;
        turn_point(s.angle, to.x1, to.y1, to.z1);
        turn_point(s.angle, to.x2, to.y2, to.z2);
    }
}

// Keys are taken as they go down, from the framework's key table.
bool pressed(int key, bool *was_down)
{
    const bool now = r7f_key[key];
    const bool fresh = now && !*was_down;
    *was_down = now;
    return fresh;
}

void logic(void *data)
{
    Scene &s = *static_cast<Scene *>(data);
    example_play_script();
    if (r7f_key[ALLEGRO_KEY_ESCAPE]) {
        r7f_exit();
    }
    if (pressed(ALLEGRO_KEY_LEFT, &s.left)) {
        s.spin -= SPIN_STEP;
    }
    if (pressed(ALLEGRO_KEY_RIGHT, &s.right)) {
        s.spin += SPIN_STEP;
    }
    if (pressed(ALLEGRO_KEY_SPACE, &s.space)) {
        s.spinning = !s.spinning;
    }
    if (pressed(ALLEGRO_KEY_R, &s.reset)) {
        s.angle = 0.0f;
    }
    if (s.spinning) {
        s.angle = std::fmod(s.angle + s.spin, 2.0f * PI);
    }
    turn_cube(s);
    example_report("spinning", s.spinning);
    example_report("spin", s.spin);
    example_report("angle", s.angle);
}

void render(void *data)
{
    Scene &s = *static_cast<Scene *>(data);
    r7f_select_view(r7f_default_view);
    al_clear_to_color(al_map_rgb(0, 0, 0));
    // The default view's focus point is the screen's centre, so things
    // far away gather there.
    r7f_draw_vector_object(s.turned, SCREEN_WIDTH / 2.0f, SCREEN_HEIGHT / 2.0f, CUBE_DEPTH, 1.0f);

    const ALLEGRO_COLOR gold = al_map_rgb(255, 220, 80);
    const float width = r7f_get_morphed_vector_text_width(s.font, TITLE_SCALE, TITLE);
    r7f_draw_morphed_vector_text(s.font, gold, (SCREEN_WIDTH - width) / 2.0f, TITLE_Y, 0, TITLE_SCALE,
                                 TITLE_SCALE, 1, 2.0f, TITLE);
    // The same title far behind, with lines receding from it into the distance.
    const ALLEGRO_COLOR dim = al_map_rgb(90, 90, 160);
    const float bottom = SCREEN_HEIGHT - TITLE_Y - r7f_get_morphed_vector_text_height(s.font, TITLE_SCALE);
    r7f_draw_morphed_vector_text_extrusion(s.font, dim, (SCREEN_WIDTH - width) / 2.0f, bottom, 0, TITLE_SCALE,
                                           TITLE_SCALE, 1, FAR_TITLE_DEPTH, 1.0f, TITLE);
    r7f_draw_morphed_vector_text(s.font, dim, (SCREEN_WIDTH - width) / 2.0f, bottom, FAR_TITLE_DEPTH,
                                 TITLE_SCALE, TITLE_SCALE, 1, 1.0f, TITLE);
    example_finish_frame();
}

bool load(Scene &s)
{
    s.model = r7f_load_vector_object(example_data_file("cube.r7v").c_str());
    s.font = r7f_load_vector_font(example_data_file("strokes.r7vf").c_str());
    if (!s.model || !s.font) {
        return false;
    }
    // The working copy starts as the model: same count, same colours.
    s.turned = r7f_create_vector_object();
    for (int i = 0; i < s.model->segments; i++) {
        const R7F_VECTOR_SEGMENT &m = *s.model->segment[i];
        r7f_add_vector_segment(s.turned, m.x1, m.y1, m.z1, m.x2, m.y2, m.z2, m.color, m.thickness);
    }
    turn_cube(s);
    return true;
}
} // namespace

int main(int argc, char **argv)
{
    Scene scene;
    if (!r7f_initialize("R7F Vector Scene", SCREEN_WIDTH, SCREEN_HEIGHT, 60.0, logic, render,
                        R7F_USE_KEYBOARD, &scene)) {
        return 1;
    }
    int status = 1;
    if (example_start_script(argc, argv) && load(scene)) {
        r7f_run();
        status = example_script_result();
    }
    r7f_destroy_vector_font(scene.font);
    r7f_destroy_vector_object(scene.turned);
    r7f_destroy_vector_object(scene.model);
    r7f_finish();
    return status;
}
