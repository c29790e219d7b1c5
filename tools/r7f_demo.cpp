// r7f_demo: the framework's smallest application. A resizable window shows a
// 640x480 virtual screen that keeps its aspect ratio (letterboxed) whatever
// the window's shape: a frame along its edges, a cross through its centre,
// a marker in each corner and a dot that follows the mouse in virtual
// coordinates. Typed text appears at the bottom. Escape or the close box ends it.
//
//   r7f_demo [--crop]    (--crop fills the window and crops instead)
#include <allegro5/allegro.h>
#include <allegro5/allegro_font.h>
#include <allegro5/allegro_primitives.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "r7f/r7f.h"
#include "r7f/view.h"

namespace {
constexpr int VIRTUAL_WIDTH = 640;
constexpr int VIRTUAL_HEIGHT = 480;

struct Demo {
    ALLEGRO_FONT *font = nullptr;
    std::string typed;
    int ticks = 0;
};

void logic(void *data)
{
    Demo *demo = static_cast<Demo *>(data);
    demo->ticks++;
    // The buffer hands out the newest character first; put them back in
    // typing order.
    std::string fresh;
    for (int c = r7f_read_key(0); c != 0; c = r7f_read_key(0)) {
        if (c >= 32 && c < 127) {
            fresh.insert(fresh.begin(), static_cast<char>(c));
        }
    }
    demo->typed += fresh;
    if (demo->typed.size() > 40) {
        demo->typed.erase(0, demo->typed.size() - 40);
    }
}

// A tap shorter than one tick never shows in r7f_key, so Escape is
// caught as an event; everything else goes to the default handling.
void handle_event(ALLEGRO_EVENT *event, void *)
{
    r7f_event_handler(event);
    if (event->type == ALLEGRO_EVENT_KEY_DOWN && event->keyboard.keycode == ALLEGRO_KEY_ESCAPE) {
        r7f_exit();
    }
}

void render(void *data)
{
    Demo *demo = static_cast<Demo *>(data);
    al_clear_to_color(al_map_rgb(0, 0, 0));
    r7f_select_view(r7f_default_view);
    const float w = VIRTUAL_WIDTH;
    const float h = VIRTUAL_HEIGHT;
    const R7F_VIEW *view = r7f_default_view;

    al_draw_filled_rectangle(0, 0, w, h, al_map_rgb(20, 40, 70));
    for (int x = 0; x <= VIRTUAL_WIDTH; x += 64) {
        al_draw_line(x, 0, x, h, al_map_rgb(35, 60, 100), 1);
    }
    for (int y = 0; y <= VIRTUAL_HEIGHT; y += 64) {
        al_draw_line(0, y, w, y, al_map_rgb(35, 60, 100), 1);
    }
    al_draw_rectangle(2, 2, w - 2, h - 2, al_map_rgb(255, 255, 255), 4);
    al_draw_line(w / 2, 0, w / 2, h, al_map_rgb(255, 80, 80), 2);
    al_draw_line(0, h / 2, w, h / 2, al_map_rgb(255, 80, 80), 2);
    al_draw_circle(w / 2, h / 2, 40, al_map_rgb(255, 200, 40), 3);
    const ALLEGRO_COLOR corner = al_map_rgb(80, 230, 120);
    al_draw_filled_rectangle(0, 0, 32, 32, corner);
    al_draw_filled_rectangle(w - 32, 0, w, 32, corner);
    al_draw_filled_rectangle(0, h - 32, 32, h, corner);
    al_draw_filled_rectangle(w - 32, h - 32, w, h, corner);
    al_draw_filled_circle(r7f_mouse_x, r7f_mouse_y, 6, al_map_rgb(255, 255, 255));

    if (demo->font) {
        char line[256];
        std::snprintf(line, sizeof(line), "virtual %dx%d  window %dx%d  scale %.2f", VIRTUAL_WIDTH,
                      VIRTUAL_HEIGHT, al_get_display_width(r7f_display), al_get_display_height(r7f_display),
                      view->scale_x);
        al_draw_text(demo->font, r7f_color_white, w / 2, view->top + 40, ALLEGRO_ALIGN_CENTRE, line);
        std::snprintf(line, sizeof(line), "mouse %.1f, %.1f  tick %d", r7f_mouse_x, r7f_mouse_y, demo->ticks);
        al_draw_text(demo->font, r7f_color_white, w / 2, view->top + 56, ALLEGRO_ALIGN_CENTRE, line);
        al_draw_text(demo->font, al_map_rgb(255, 200, 40), w / 2, view->bottom - 56, ALLEGRO_ALIGN_CENTRE,
                     demo->typed.c_str());
    }
}
} // namespace

int main(int argc, char **argv)
{
    int flags = R7F_USE_KEYBOARD | R7F_USE_MOUSE | R7F_RESIZABLE | R7F_FORCE_ASPECT;
    if (argc > 1 && std::strcmp(argv[1], "--crop") == 0) {
        flags |= R7F_FILL_SCREEN;
    }
    Demo demo;
    if (!r7f_initialize("R7F Demo", VIRTUAL_WIDTH, VIRTUAL_HEIGHT, 60.0, logic, render, flags, &demo)) {
        return 1;
    }
    demo.font = al_create_builtin_font();
    r7f_set_event_handler(handle_event);
    r7f_run();
    al_destroy_font(demo.font);
    r7f_finish();
    return 0;
}
