// R7F application framework: start-up, settings, display, main loop and input.
//
// Usage:
//   r7f_initialize("Name", 640, 480, 60.0, logic, render, flags, data);
//   r7f_run();       // calls logic() once per timer tick, render() when caught up
// A frame is drawn after every tick unless the logic procedure sets
// r7f_frame_unchanged to say that its tick changed nothing on screen; a resize,
// an expose, a found display and a resumed display always bring a new frame.
//   r7f_finish();
// The application (or the window's close box) calls r7f_exit() to save the
// settings and end r7f_run(). Everything here runs on the thread that calls
// r7f_run(); nothing is locked. Globals live for the whole run. The input
// state (r7f_key, the key buffer, the mouse and touch globals) is written by
// the event handler and read by the logic procedure.
// With the environment variable R7F_REPORT_FIRST_FRAME set, the first flipped
// frame prints "first frame <seconds since the epoch>" on standard error, for
// start-up benchmarks.
#pragma once

#include <allegro5/allegro.h>

struct R7F_VIEW;

// Start-up flags, given to r7f_initialize() and r7f_set_gfx_mode().
#define R7F_USE_KEYBOARD 0x1    // install the keyboard
#define R7F_USE_MOUSE 0x2       // install the mouse; positions projected through views
#define R7F_USE_JOYSTICK 0x4    // install joysticks and fill r7f_joystick
#define R7F_USE_SOUND 0x8       // install audio, 16 sample voices and the codecs
#define R7F_USE_FULLSCREEN 0x10 // full-screen display
#define R7F_RESIZABLE 0x20      // resizable window
#define R7F_FORCE_ASPECT 0x40   // views keep the virtual aspect ratio
#define R7F_NO_DISPLAY 0x80     // no display and no default view
#define R7F_USE_TOUCH 0x100     // install touch input
#define R7F_USE_OPENGL 0x200    // OpenGL display
#define R7F_FILL_SCREEN 0x400   // with R7F_FORCE_ASPECT: fill and crop instead of letterboxing

// Results of r7f_set_gfx_mode().
#define R7F_GFX_FAILED 0   // no display was made or changed
#define R7F_GFX_OK 1       // display created or changed as asked
#define R7F_GFX_RECREATE 2 // the display cannot change like that; destroy and create it again
#define R7F_GFX_FALLBACK 3 // created, but only as a plain window

// Option slots, loaded from section "Options" of the settings file.
#define R7F_MAX_OPTIONS 64
#define R7F_OPTION_ALWAYS_CLEAR 0 // slot holding 1: clear the display before every frame

#define R7F_REPORT_FIRST_FRAME_ENV "R7F_REPORT_FIRST_FRAME" // set: the first frame's time goes to stderr

#define R7F_KEY_BUFFER_SIZE 256 // typed characters kept unread at most
#define R7F_READ_KEY_LOWER 1    // r7f_read_key(): return 'A'-'Z' as 'a'-'z'
#define R7F_READ_KEY_UPPER 2    // r7f_read_key(): return 'a'-'z' as 'A'-'Z'
#define R7F_MAX_MOUSE_BUTTONS 16
#define R7F_MAX_TOUCHES 64 // slot 0 mirrors the mouse, touch id n uses slot n + 1
#define R7F_MAX_JOYSTICKS 16
#define R7F_MAX_STATES 16 // depth of the drawing-state stack

// One touch point (or the mouse, in slot 0).
struct R7F_TOUCH {
    bool active;   // the touch is down
    bool released; // it went up since the slot was last cleared
    float real_x;  // position in display pixels
    float real_y;
    float x; // position in the input view's virtual space
    float y;
    bool primary; // the primary touch (always true for the mouse slot)
};

typedef void (*R7F_PROC)(void *data);                             // logic, render and deferred calls
typedef void (*R7F_EVENT_PROC)(ALLEGRO_EVENT *event, void *data); // a custom event handler

// Start-up globals
extern int r7f_flags;                   // facilities actually in force
extern int r7f_option[R7F_MAX_OPTIONS]; // application option slots
extern ALLEGRO_CONFIG *r7f_config;      // settings.ini in memory
extern char r7f_config_filename[1024];  // full name of settings.ini
extern ALLEGRO_PATH *r7f_config_path;   // per-user settings directory
extern ALLEGRO_PATH *r7f_data_path;     // per-user data directory
extern ALLEGRO_PATH *r7f_temp_path;     // temporary directory
extern char r7f_window_title[1024];     // the application name
extern int r7f_virtual_display_width;   // virtual size given at start-up
extern int r7f_virtual_display_height;
extern ALLEGRO_DISPLAY *r7f_display;   // the display, or null
extern ALLEGRO_EVENT_QUEUE *r7f_queue; // the one event queue
extern ALLEGRO_TIMER *r7f_timer;       // the logic timer
extern R7F_PROC r7f_logic_proc;        // called once per tick
extern R7F_PROC r7f_render_proc;       // called once per drawn frame
extern void *r7f_user_data;            // handed to every application procedure
extern ALLEGRO_COLOR r7f_color_white;  // (1, 1, 1, 1)
extern ALLEGRO_COLOR r7f_color_black;  // (0, 0, 0, 1)
extern char *r7f_package_name;         // "vantle"
extern char *r7f_developer_name;       // "r7-ox"

// Start-up, settings and display
bool r7f_initialize(const char *name, int width, int height, double fps, R7F_PROC logic_proc,
                    R7F_PROC render_proc, int flags,
                    void *user_data); // start everything; false (one line printed) on failure
int r7f_set_gfx_mode(int width, int height, int flags); // create or change the display; one of R7F_GFX_*
void r7f_set_option(int option, int value);             // set an option slot and its settings key
bool r7f_save_config(void);                             // write settings.ini
void r7f_exit(void);   // save the window position and settings, end r7f_run()
void r7f_finish(void); // release what r7f_initialize() made
char *r7f_get_filename(
    const ALLEGRO_PATH *directory, const char *file_name, char *buffer,
    int buffer_size); // directory + name into buffer (left unchanged when too small); null when the path cannot be made
ALLEGRO_FILE *r7f_open_file(const ALLEGRO_PATH *directory, const char *file_name,
                            const char *mode);        // open directory + name; null on failure
void r7f_setup_directories(const ALLEGRO_PATH *path); // create the directory and its missing ancestors

// Main loop globals
extern bool r7f_quit;        // ends r7f_run() at its next check
extern bool r7f_need_redraw; // a frame is due: a tick ran (or the display changed) since the last one
extern bool
    r7f_frame_unchanged; // set by the logic procedure: its tick changed nothing on screen, so it asks for no frame; cleared before every tick
extern int r7f_halted;   // 0 drawing, 1 halt asked, 2 halt acknowledged
extern R7F_PROC r7f_queued_call_proc; // the deferred call, or null
extern void *r7f_queued_call_data;
extern R7F_EVENT_PROC r7f_event_handler_proc; // replaces r7f_event_handler() when set

// Keyboard
extern bool r7f_key[ALLEGRO_KEY_MAX];           // true while the key is held
extern int r7f_key_buffer[R7F_KEY_BUFFER_SIZE]; // typed characters, oldest at index 0
extern int r7f_key_buffer_keys;                 // entries in use

// Mouse (valid with R7F_USE_MOUSE in r7f_flags)
extern int r7f_real_mouse_x; // display pixels
extern int r7f_real_mouse_y;
extern float r7f_mouse_x; // in the input view's virtual space
extern float r7f_mouse_y;
extern int r7f_mouse_z;  // wheel position
extern int r7f_mouse_dx; // position at the last r7f_get_mouse_mickeys() (x, y truncated)
extern int r7f_mouse_dy;
extern int r7f_mouse_dz;
extern bool r7f_mouse_button[R7F_MAX_MOUSE_BUTTONS]; // index 0 is the primary button
extern bool r7f_mouse_hidden;                        // the pointer is outside the display
extern bool r7f_mouse_moved;                         // moved since the last r7f_get_mouse_mickeys()

// Touch and joysticks
extern R7F_TOUCH r7f_touch[R7F_MAX_TOUCHES];
extern ALLEGRO_JOYSTICK *r7f_joystick[R7F_MAX_JOYSTICKS];            // in the order reported at start-up
extern ALLEGRO_JOYSTICK_STATE r7f_joystick_state[R7F_MAX_JOYSTICKS]; // refreshed by joystick events

// Drawing-state stack
extern ALLEGRO_STATE r7f_state[R7F_MAX_STATES];
extern int r7f_states;

// Main loop and events
void r7f_run(void);                              // run until r7f_quit
void r7f_process_events(bool discard);           // handle (or drop) every queued event, without waiting
void r7f_event_handler(ALLEGRO_EVENT *event);    // the default event handling
void r7f_set_event_handler(R7F_EVENT_PROC proc); // use proc instead (null: the default again)
void r7f_render(bool flip);                      // draw one frame, flip when asked
bool r7f_queue_call(R7F_PROC proc,
                    void *data); // run proc(data) at the next loop iteration; false if one waits

// Input
int r7f_read_key(int flags);     // oldest typed character not yet read, 0 when none
bool r7f_add_key(int character); // append a character; false when full (the new one is dropped)
void r7f_clear_keys(void);       // empty the key buffer
bool r7f_key_pressed(void);      // the key buffer is not empty
bool r7f_get_mouse_mickeys(int *dx, int *dy,
                           int *dz);     // previous minus current position; false when not moved
void r7f_set_mouse_xy(float x, float y); // warp the pointer to a point of the current view
void r7f_clear_touch_data(void);         // clear active and released in every slot
int r7f_get_joystick_number(ALLEGRO_JOYSTICK *joystick); // slot of a joystick, -1 when none

// Drawing state
bool r7f_push_state(int flags);         // save the Allegro state (ALLEGRO_STATE_* flags); false when full
bool r7f_pop_state(void);               // restore the last saved state; false when empty
void r7f_store_state(R7F_VIEW *view);   // copy the current view record into view
void r7f_restore_state(R7F_VIEW *view); // copy view over the current view record

#include "r7f/view.h"
