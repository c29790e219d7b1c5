// The fixed-rate main loop, the default event handler and frame drawing.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <allegro5/allegro.h>

#include "r7f/android.h"
#include "r7f/core_internal.h"
#include "r7f/menu.h"
#include "r7f/r7f.h"
#include "r7f/view.h"

// Drives the program from one event queue. r7f_run waits for an event and dispatches it to the
// application's handler or to r7f_event_handler, which keeps the shared input state current and
// runs the logic on timer events. Logic and display events only request a frame through
// r7f_need_redraw; the loop draws it once the queue is empty. Halting and resuming are passed
// between handler and loop in r7f_halted. The queue and the logic timer must exist before r7f_run
// starts.
bool r7f_quit = false;
// Raised by ticks and display events, lowered only by an r7f_render call that flips.
bool r7f_need_redraw = false;
bool r7f_frame_unchanged = false;
// 0 while drawing is allowed, 1 when a halt was handled but not yet acknowledged, 2 once r7f_run
// acknowledged it. A resume sets it back to 0.
int r7f_halted = 0;
// One slot, not a list; null means it is free.
R7F_PROC r7f_queued_call_proc = nullptr;
void *r7f_queued_call_data = nullptr;
R7F_EVENT_PROC r7f_event_handler_proc = nullptr;

namespace {
// Short enough that the logic timer's first tick is at most this much early.
constexpr double TIMER_PACING_SECONDS = 0.001;
ALLEGRO_TIMER *pacing_timer = nullptr;

// An application handler replaces the default one completely. It has to pass events on to
// r7f_event_handler itself, or input state, logic ticks and display handling stop.
void dispatch(ALLEGRO_EVENT *event)
{
    if (r7f_event_handler_proc) {
        r7f_event_handler_proc(event, r7f_user_data);
    } else {
        r7f_event_handler(event);
    }
}

// Guards the r7f_key index. Code 0 is refused too, so keys without a code never mark an entry.
bool key_in_table(int keycode)
{
    return keycode > 0 && keycode < ALLEGRO_KEY_MAX;
}

// Touch id n lives in slot n + 1; ids without a slot (negative, or too
// large for the table) are dropped rather than written out of bounds.
R7F_TOUCH *touch_slot(int id)
{
    // Slot 0 belongs to the mouse, which is why ids are shifted by one. The largest accepted id,
    // R7F_MAX_TOUCHES - 2, lands in slot R7F_MAX_TOUCHES - 1.
    if (id < 0 || id > R7F_MAX_TOUCHES - 2) {
        return nullptr;
    }
    return &r7f_touch[id + 1];
}

// Allegro counts buttons from 1 and the table from 0, so button 1 is stored at index 0. Buttons
// beyond the table are ignored.
void set_mouse_button(int button, bool held)
{
    if (button >= 1 && button <= R7F_MAX_MOUSE_BUTTONS) {
        r7f_mouse_button[button - 1] = held;
    }
}

void move_mouse_slot(float x, float y)
{
    r7f_touch[0].real_x = x;
    r7f_touch[0].real_y = y;
}

void handle_mouse(const ALLEGRO_EVENT *event)
{
    const ALLEGRO_MOUSE_EVENT &mouse = event->mouse;
    switch (event->type) {
    case ALLEGRO_EVENT_MOUSE_AXES:
        r7f_real_mouse_x = mouse.x;
        r7f_real_mouse_y = mouse.y;
        r7f_mouse_z = mouse.z;
        // The mouse slot follows the pointer only while pressed, so after a release it keeps the
        // point where the button went up.
        if (r7f_touch[0].active) {
            move_mouse_slot(mouse.x, mouse.y);
        }
        r7f_mouse_moved = true;
        break;
    case ALLEGRO_EVENT_MOUSE_BUTTON_DOWN:
    case ALLEGRO_EVENT_MOUSE_BUTTON_UP: {
        bool down = event->type == ALLEGRO_EVENT_MOUSE_BUTTON_DOWN;
        if (down) {
            r7f_touch[0].active = true;
            r7f_touch[0].primary = true;
        } else {
            r7f_touch[0].active = false;
            // released is only raised here, never lowered, so a click that begins and ends between
            // two ticks still leaves a trace after active is false again.
            r7f_touch[0].released = true;
        }
        set_mouse_button(static_cast<int>(mouse.button), down);
        r7f_real_mouse_x = mouse.x;
        r7f_real_mouse_y = mouse.y;
        r7f_mouse_z = mouse.z;
        move_mouse_slot(mouse.x, mouse.y);
        break;
    }
    case ALLEGRO_EVENT_MOUSE_ENTER_DISPLAY:
        r7f_mouse_hidden = false;
        break;
    case ALLEGRO_EVENT_MOUSE_LEAVE_DISPLAY:
        r7f_mouse_hidden = true;
        break;
    // A warp updates the position but leaves r7f_mouse_moved alone, so it does not count as
    // movement.
    case ALLEGRO_EVENT_MOUSE_WARPED:
        r7f_real_mouse_x = mouse.x;
        r7f_real_mouse_y = mouse.y;
        if (r7f_touch[0].active) {
            move_mouse_slot(mouse.x, mouse.y);
        }
        break;
    default:
        break;
    }
}

void handle_touch(const ALLEGRO_EVENT *event)
{
    R7F_TOUCH *slot = touch_slot(event->touch.id);
    if (!slot) {
        return;
    }
    // Stored before the switch because every touch event carries a position; a move needs nothing
    // more and falls to the default case.
    slot->real_x = event->touch.x;
    slot->real_y = event->touch.y;
    switch (event->type) {
    case ALLEGRO_EVENT_TOUCH_BEGIN:
        slot->active = true;
        slot->primary = event->touch.primary;
        break;
    case ALLEGRO_EVENT_TOUCH_END:
    case ALLEGRO_EVENT_TOUCH_CANCEL:
        slot->active = false;
        slot->released = true;
        break;
    default:
        break;
    }
}

// Start-up benchmarks need the moment the first picture reached the
// screen; the clock is the wall clock so that a script can compare it with
// the moment it started the program.
void report_first_frame()
{
    // Marked only when the variable is set and the line is printed, so the report appears at most
    // once per process. The time is in seconds since the clock's epoch, with six decimals.
    static bool reported = false;
    if (reported || !std::getenv(R7F_REPORT_FIRST_FRAME_ENV)) {
        return;
    }
    reported = true;
    auto now = std::chrono::system_clock::now().time_since_epoch();
    std::fprintf(stderr, "first frame %.6f\n", std::chrono::duration<double>(now).count());
    std::fflush(stderr);
}

void handle_timer()
{
    r7f_android_support_helper();
    r7f_update_menus(r7f_user_data);
    if (r7f_default_view) {
        // Selected before the logic runs, so each tick starts with input mapped to the default
        // view, whichever view the previous tick left selected.
        r7f_select_input_view(r7f_default_view);
    }
    // Cleared first so that an application that never sets it gets a
    // frame after every tick.
    r7f_frame_unchanged = false;
    if (r7f_logic_proc) {
        r7f_logic_proc(r7f_user_data);
    }
    // Only ever raises the request: an unchanged tick does not cancel a frame that an expose event
    // or an earlier tick still waits for.
    if (!r7f_frame_unchanged) {
        r7f_need_redraw = true;
    }
}

void handle_display(const ALLEGRO_EVENT *event)
{
    switch (event->type) {
    case ALLEGRO_EVENT_DISPLAY_RESIZE:
        if (r7f_display && event->display.source == r7f_display) {
            // Allegro updates the display's size only on this acknowledgement, so it must come
            // before the view is fitted and the size stored.
            al_acknowledge_resize(r7f_display);
            r7f_core::fit_default_view();
            r7f_core::store_display_size();
            r7f_need_redraw = true;
        }
        break;
    case ALLEGRO_EVENT_DISPLAY_EXPOSE:
        // The window system lost part of the picture; an application
        // that skips unchanged frames would otherwise leave it so.
        r7f_need_redraw = true;
        break;
    case ALLEGRO_EVENT_DISPLAY_CLOSE:
        if (r7f_display && event->display.source == r7f_display) {
            r7f_exit();
        }
        break;
    case ALLEGRO_EVENT_DISPLAY_FOUND:
        // The old textures are dropped and everything is made again at once, with no halt in
        // between.
        r7f_core::release_subsystems();
        r7f_core::restore_subsystems();
        r7f_need_redraw = true;
        break;
    case ALLEGRO_EVENT_DISPLAY_HALT_DRAWING:
        // The timer stops first, so no ticks pile up in the queue while drawing is halted.
        if (r7f_timer) {
            al_stop_timer(r7f_timer);
        }
        r7f_core::release_subsystems();
        // Only noted here. r7f_run acknowledges the halt after this handler returns, when display
        // memory has been released and the subsystems paused.
        r7f_halted = 1;
        r7f_core::pause_subsystems();
        r7f_save_config();
        break;
    case ALLEGRO_EVENT_DISPLAY_RESUME_DRAWING:
        if (r7f_display) {
            // Acknowledged before the restore hooks run, because they create textures on this
            // display.
            al_acknowledge_drawing_resume(r7f_display);
        }
        r7f_halted = 0;
        r7f_core::restore_subsystems();
        r7f_core::resume_subsystems();
        if (r7f_current_view) {
            r7f_set_clipping_rectangle(0, 0, 0, 0);
        }
        // Started last, so the first tick after a resume finds its resources restored.
        if (r7f_timer) {
            al_start_timer(r7f_timer);
        }
        r7f_need_redraw = true;
        break;
    default:
        break;
    }
}
} // namespace

void r7f_core::start_timer_pacing()
{
    if (pacing_timer) {
        return;
    }
    // Its ticks go to no queue; it only keeps Allegro's timer thread awake.
    pacing_timer = al_create_timer(TIMER_PACING_SECONDS);
    if (pacing_timer) {
        al_start_timer(pacing_timer);
    }
}

// Clearing the pointer makes a second call harmless and lets start_timer_pacing make a new timer
// later.
void r7f_core::stop_timer_pacing()
{
    if (pacing_timer) {
        al_destroy_timer(pacing_timer);
        pacing_timer = nullptr;
    }
}

void r7f_run(void)
{
    // The logic timer is started before the pacing timer goes away, so Allegro's timer thread
    // never finds itself without a running timer and does not fall back to its long sleep.
    al_start_timer(r7f_timer);
    r7f_core::stop_timer_pacing();
    while (!r7f_quit) {
        // Queued calls run here, outside any event handler. One queued during a tick waits until
        // that event is finished, including a frame drawn for it, and runs at the start of the
        // next pass.
        if (r7f_queued_call_proc) {
            R7F_PROC proc = r7f_queued_call_proc;
            void *data = r7f_queued_call_data;
            // Forgotten before it runs, so the call may queue its successor.
            r7f_queued_call_proc = nullptr;
            r7f_queued_call_data = nullptr;
            proc(data);
        }
        ALLEGRO_EVENT event;
        al_wait_for_event(r7f_queue, &event);
        dispatch(&event);
        // Drawing waits for an empty queue so that logic can catch up: with three timer events
        // waiting, three ticks run and one frame is drawn.
        if (r7f_need_redraw && al_is_event_queue_empty(r7f_queue)) {
            r7f_render(true);
        }
        // Moving on to 2 makes sure each halt is acknowledged once, not after every later event.
        if (r7f_halted == 1) {
            al_acknowledge_drawing_halt(r7f_display);
            r7f_halted = 2;
        }
    }
    al_stop_timer(r7f_timer);
    // Throws away what is still queued, so leftover ticks or input are not handled after the loop
    // ends.
    r7f_process_events(true);
}

// Empties the queue without waiting. Dispatched events may request a frame, but none is drawn
// here. Without a queue nothing happens.
void r7f_process_events(bool discard)
{
    if (!r7f_queue) {
        return;
    }
    ALLEGRO_EVENT event;
    while (al_get_next_event(r7f_queue, &event)) {
        if (!discard) {
            dispatch(&event);
        }
    }
}

void r7f_event_handler(ALLEGRO_EVENT *event)
{
    if (!event) {
        return;
    }
    switch (event->type) {
    case ALLEGRO_EVENT_JOYSTICK_AXIS:
    case ALLEGRO_EVENT_JOYSTICK_BUTTON_DOWN:
    case ALLEGRO_EVENT_JOYSTICK_BUTTON_UP: {
        int slot = r7f_get_joystick_number(event->joystick.id);
        // A negative number means the joystick has no slot. Otherwise its whole state is read
        // again, so the same code serves axis and button events.
        if (slot >= 0) {
            al_get_joystick_state(r7f_joystick[slot], &r7f_joystick_state[slot]);
        }
        break;
    }
    case ALLEGRO_EVENT_KEY_DOWN:
        if (key_in_table(event->keyboard.keycode)) {
            r7f_key[event->keyboard.keycode] = true;
        }
        break;
    case ALLEGRO_EVENT_KEY_CHAR:
        if (event->keyboard.unichar != -1) {
            r7f_add_key(event->keyboard.unichar);
        }
        // Repeats mark the key down again, so an entry the application cleared becomes true once
        // more while the key is held.
        if (event->keyboard.repeat && key_in_table(event->keyboard.keycode)) {
            r7f_key[event->keyboard.keycode] = true;
        }
        break;
    case ALLEGRO_EVENT_KEY_UP:
        if (key_in_table(event->keyboard.keycode)) {
            r7f_key[event->keyboard.keycode] = false;
        }
        break;
    case ALLEGRO_EVENT_MOUSE_AXES:
    case ALLEGRO_EVENT_MOUSE_BUTTON_DOWN:
    case ALLEGRO_EVENT_MOUSE_BUTTON_UP:
    case ALLEGRO_EVENT_MOUSE_ENTER_DISPLAY:
    case ALLEGRO_EVENT_MOUSE_LEAVE_DISPLAY:
    case ALLEGRO_EVENT_MOUSE_WARPED:
        handle_mouse(event);
        break;
    case ALLEGRO_EVENT_TIMER:
        handle_timer();
        break;
    case ALLEGRO_EVENT_DISPLAY_RESIZE:
    case ALLEGRO_EVENT_DISPLAY_EXPOSE:
    case ALLEGRO_EVENT_DISPLAY_CLOSE:
    case ALLEGRO_EVENT_DISPLAY_FOUND:
    case ALLEGRO_EVENT_DISPLAY_HALT_DRAWING:
    case ALLEGRO_EVENT_DISPLAY_RESUME_DRAWING:
        handle_display(event);
        break;
    case ALLEGRO_EVENT_TOUCH_BEGIN:
    case ALLEGRO_EVENT_TOUCH_END:
    case ALLEGRO_EVENT_TOUCH_CANCEL:
    case ALLEGRO_EVENT_TOUCH_MOVE:
        handle_touch(event);
        break;
    case ALLEGRO_EVENT_MENU_CLICK:
        r7f_process_menu_click(static_cast<int>(event->user.data1), r7f_user_data);
        break;
    default:
        break;
    }
}

void r7f_set_event_handler(R7F_EVENT_PROC proc)
{
    r7f_event_handler_proc = proc;
}

void r7f_render(bool flip)
{
    // The clipping is opened to the whole display so that areas outside the view are cleared as
    // well; selecting the view again puts its own drawing area back.
    if (r7f_display && r7f_option[R7F_OPTION_ALWAYS_CLEAR] == 1) {
        al_set_clipping_rectangle(0, 0, al_get_display_width(r7f_display),
                                  al_get_display_height(r7f_display));
        al_clear_to_color(al_map_rgb(0, 0, 0));
        if (r7f_current_view) {
            r7f_select_view(r7f_current_view);
        }
    }
    // A transformation belongs to the target bitmap, so there is nothing to set without one.
    if (al_get_target_bitmap()) {
        al_use_transform(&r7f_current_transform);
    }
    if (r7f_display && r7f_render_proc && r7f_halted == 0) {
        r7f_render_proc(r7f_user_data);
    }
    if (flip) {
        if (r7f_display) {
            al_flip_display();
            report_first_frame();
        }
        // Drawing without a flip leaves the request standing, as nothing has reached the screen
        // yet.
        r7f_need_redraw = false;
    }
}

// Refuses a second call while one is waiting and leaves the first in place. r7f_run frees the slot
// before it makes the call, so queueing from inside the called procedure succeeds.
bool r7f_queue_call(R7F_PROC proc, void *data)
{
    if (r7f_queued_call_proc) {
        return false;
    }
    r7f_queued_call_proc = proc;
    r7f_queued_call_data = data;
    return true;
}
