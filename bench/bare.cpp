// bare.cpp - the yardstick of the benchmark: the least a program that looks like
// the game can do. It starts Allegro with the add-ons the game starts, opens the
// same resizable 640x480 window with vsync suggested, installs the same input
// devices and audio, and runs a 60 Hz timer whose every tick clears and flips
// the display. Nothing is loaded and nothing is drawn.
//
// With --draw-bitmap it also draws one small bitmap each frame: the floor of
// any program that shows a picture, since a software GL driver compiles its
// textured drawing path (and pages in its compiler) at the first such draw.
//
// Usage: bench_bare [--draw-bitmap]
// It runs until the window is closed or it is sent SIGTERM. With
// R7F_REPORT_FIRST_FRAME set it prints "first frame <seconds since the epoch>" on
// standard error after its first flip, as the framework does, so that the
// benchmark measures both programs' start-up the same way.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <allegro5/allegro.h>
#include <allegro5/allegro_acodec.h>
#include <allegro5/allegro_audio.h>
#include <allegro5/allegro_font.h>
#include <allegro5/allegro_image.h>
#include <allegro5/allegro_native_dialog.h>
#include <allegro5/allegro_primitives.h>
#include <allegro5/allegro_ttf.h>

namespace {

constexpr int WIDTH = 640;
constexpr int HEIGHT = 480;
constexpr double TICKS_PER_SECOND = 60.0;
constexpr int SAMPLE_VOICES = 16;
constexpr int PICTURE_SIZE = 64;

volatile std::sig_atomic_t stop_requested = 0;

void request_stop(int)
{
    stop_requested = 1;
}

// Kept out of line so that instruction counts can be taken per frame and per tick.
__attribute__((noinline)) void bare_frame(ALLEGRO_BITMAP *picture)
{
    al_clear_to_color(al_map_rgb(0, 0, 0));
    if (picture) {
        al_draw_bitmap(picture, 0, 0, 0);
    }
    al_flip_display();
}

__attribute__((noinline)) void bare_tick(bool *redraw)
{
    *redraw = true;
}

void report_first_frame(void)
{
    if (!std::getenv("R7F_REPORT_FIRST_FRAME")) {
        return;
    }
    auto now = std::chrono::system_clock::now().time_since_epoch();
    double seconds = std::chrono::duration<double>(now).count();
    std::fprintf(stderr, "first frame %.6f\n", seconds);
    std::fflush(stderr);
}

} // namespace

int main(int argc, char **argv)
{
    bool draw_bitmap = argc > 1 && std::strcmp(argv[1], "--draw-bitmap") == 0;
    std::signal(SIGTERM, request_stop);
    if (!al_init()) {
        std::puts("bench_bare: no Allegro");
        return 1;
    }
    al_init_image_addon();
    al_init_font_addon();
    al_init_ttf_addon();
    al_install_keyboard();
    al_install_mouse();
    al_install_joystick();
    if (std::getenv("DISPLAY")) {
        al_install_touch_input();
    }
    if (al_install_audio()) {
        al_reserve_samples(SAMPLE_VOICES);
        al_init_acodec_addon();
    }
    al_init_primitives_addon();
    al_init_native_dialog_addon();

    al_set_new_display_flags(ALLEGRO_RESIZABLE);
    al_set_new_display_option(ALLEGRO_VSYNC, 1, ALLEGRO_SUGGEST);
    ALLEGRO_DISPLAY *display = al_create_display(WIDTH, HEIGHT);
    if (!display) {
        std::puts("bench_bare: no display");
        return 1;
    }
    al_set_window_title(display, "Bare");
    ALLEGRO_BITMAP *picture = nullptr;
    if (draw_bitmap) {
        picture = al_create_bitmap(PICTURE_SIZE, PICTURE_SIZE);
        ALLEGRO_BITMAP *screen = al_get_target_bitmap();
        al_set_target_bitmap(picture);
        al_clear_to_color(al_map_rgb(255, 255, 255));
        al_set_target_bitmap(screen);
    }
    ALLEGRO_TIMER *timer = al_create_timer(1.0 / TICKS_PER_SECOND);
    ALLEGRO_EVENT_QUEUE *queue = al_create_event_queue();
    al_register_event_source(queue, al_get_display_event_source(display));
    al_register_event_source(queue, al_get_keyboard_event_source());
    al_register_event_source(queue, al_get_mouse_event_source());
    al_register_event_source(queue, al_get_timer_event_source(timer));

    al_start_timer(timer);
    bool redraw = false;
    bool first = true;
    while (!stop_requested) {
        ALLEGRO_EVENT event;
        al_wait_for_event(queue, &event);
        if (event.type == ALLEGRO_EVENT_DISPLAY_CLOSE) {
            break;
        }
        if (event.type == ALLEGRO_EVENT_DISPLAY_RESIZE) {
            al_acknowledge_resize(display);
        }
        if (event.type == ALLEGRO_EVENT_TIMER) {
            bare_tick(&redraw);
        }
        if (redraw && al_is_event_queue_empty(queue)) {
            bare_frame(picture);
            redraw = false;
            if (first) {
                report_first_frame();
                first = false;
            }
        }
    }
    al_destroy_bitmap(picture);
    al_destroy_event_queue(queue);
    al_destroy_timer(timer);
    al_destroy_display(display);
    return 0;
}
