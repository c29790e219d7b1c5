// R7F controllers: application-defined inputs bound to keys, joystick buttons,
// joystick axis directions or mouse buttons, sampled once per tick.
//
// Usage:
//   R7F_CONTROLLER * pad = r7f_create_controller(4);        // four inputs
//   if(!r7f_read_controller_config(r7f_config, "Player 1", pad))
//       r7f_bind_controller(pad, 0);                          // waits for the user
//   // every tick, after the framework handled the events:
//   r7f_read_controller(pad); r7f_update_controller(pad);
//   if(pad->state[0].pressed) jump();
//   r7f_write_controller_config(r7f_config, "Player 1", pad);
//   r7f_destroy_controller(pad);
// Sampling reads the framework's r7f_key, r7f_mouse_button and
// r7f_joystick_state, so the framework's event handler must keep them current.
// r7f_bind_controller blocks on a queue of its own until the user presses
// something; r7f_bind_controller_event does one step of it for applications
// that bind from their own event loop. The name functions return shared
// buffers overwritten by the next call. Main thread only.
#pragma once

#include <allegro5/allegro.h>

#define R7F_MAX_CONTROLLER_BINDINGS 32
#define R7F_CONTROLLER_NAME_SIZE 256

// Binding types
#define R7F_CONTROLLER_BINDING_KEY 0             // button is an Allegro key code
#define R7F_CONTROLLER_BINDING_JOYSTICK_BUTTON 1 // button of joystick slot `joystick`
#define R7F_CONTROLLER_BINDING_JOYSTICK_AXIS 2   // one direction of (stick, axis) of joystick slot `joystick`
#define R7F_CONTROLLER_BINDING_MOUSE_BUTTON 3    // button is the Allegro mouse button number (1 is primary)

// Binding flags
#define R7F_CONTROLLER_FLAG_AXIS_NEGATIVE 0x1  // down while the axis is below -0.3
#define R7F_CONTROLLER_FLAG_AXIS_POSITIVE 0x2  // down while the axis is above 0.3
#define R7F_CONTROLLER_FLAG_AXIS_INVERT 0x8    // pos is the negated axis value
#define R7F_CONTROLLER_FLAG_AXIS_NO_SCALE 0x10 // pos is not scaled by the calibration

// Results of r7f_bind_controller_event()
#define R7F_CONTROLLER_BIND_WAITING 0   // the event binds nothing; keep waiting
#define R7F_CONTROLLER_BIND_DONE 1      // the binding was set
#define R7F_CONTROLLER_BIND_CANCELLED 2 // Escape was pressed; the binding is unchanged

// What one input is bound to.
struct R7F_CONTROLLER_BINDING {
    int type;     // R7F_CONTROLLER_BINDING_*
    int sub_type; // the application's; stored and saved only
    int button;   // key code, joystick button or mouse button number
    int joystick; // slot of r7f_joystick (joystick bindings)
    int stick;    // joystick stick (axis bindings; also filled for buttons)
    int axis;     // joystick axis (axis bindings)
    float min;    // axis calibration: value at full negative deflection
    float mid;    // value at rest
    float max;    // value at full positive deflection
    int flags;    // R7F_CONTROLLER_FLAG_*
};

// One input's state, refreshed by r7f_read_controller() and r7f_update_controller().
struct R7F_CONTROLLER_STATE {
    float pos;     // axis value, inverted and scaled as the flags say
    bool was_held; // held before the last update
    bool down;     // the bound input is down now
    bool held;     // down at the last update
    bool pressed;  // went down at the last update
    bool released; // went up at the last update
};

struct R7F_CONTROLLER {
    R7F_CONTROLLER_BINDING binding[R7F_MAX_CONTROLLER_BINDINGS];
    R7F_CONTROLLER_STATE state[R7F_MAX_CONTROLLER_BINDINGS];
    int bindings;                               // inputs in use, set at creation
    char device_name[R7F_CONTROLLER_NAME_SIZE]; // joystick all inputs use, "" when none
};

// Shared result buffers of the two name functions.
extern char r7f_controller_return_name[R7F_CONTROLLER_NAME_SIZE];
extern char r7f_binding_return_name[R7F_CONTROLLER_NAME_SIZE];

// Creation
R7F_CONTROLLER *r7f_create_controller(int bindings); // zero-filled; null when bindings is outside 0 ... 32
void r7f_destroy_controller(R7F_CONTROLLER *controller); // accepts null

// Binding
bool r7f_bind_controller(
    R7F_CONTROLLER *controller,
    int binding); // wait for the user's input and bind it; false on Escape, a bad index or no queue
int r7f_bind_controller_event(R7F_CONTROLLER *controller, int binding,
                              const ALLEGRO_EVENT *event); // one binding step: R7F_CONTROLLER_BIND_*

// Sampling
void r7f_read_controller(R7F_CONTROLLER *controller);   // sample every bound input into state down and pos
void r7f_update_controller(R7F_CONTROLLER *controller); // derive held, pressed and released from down
void r7f_clear_controller_state(
    R7F_CONTROLLER *controller); // clear was_held, down, held, pressed, released (pos stays)

// Settings
bool r7f_write_controller_config(ALLEGRO_CONFIG *config, const char *section,
                                 const R7F_CONTROLLER *controller); // false on a null argument
bool r7f_read_controller_config(
    ALLEGRO_CONFIG *config, const char *section,
    R7F_CONTROLLER *controller); // false when a key is missing (earlier bindings stay loaded)

// Names for the user
const char *r7f_get_controller_name(const R7F_CONTROLLER *controller,
                                    int binding); // "Keyboard", "<joystick> (<slot>)", "N/A", "Mouse" or ""
const char *
r7f_get_controller_binding_name(const R7F_CONTROLLER *controller,
                                int binding); // key, button or axis name; "Unknown" when there is none
