// Input queries (key buffer, mouse, touch, joysticks) and the drawing-state stack.
#include <allegro5/allegro.h>

#include <cstring>

#include "r7f/r7f.h"
#include "r7f/view.h"

// Keeps input state in plain globals and works on them without locking. Typed characters pass from
// r7f_add_key through a fixed array to r7f_read_key, and r7f_key_buffer_keys alone says how many
// entries are valid. Mouse movement is worked out as the difference between the current position
// and a stored reference. r7f_push_state and r7f_pop_state form a bounded last-in, first-out stack
// of Allegro states; the two view-copying functions do not touch that stack.
bool r7f_key[ALLEGRO_KEY_MAX] = {};
int r7f_key_buffer[R7F_KEY_BUFFER_SIZE] = {};
int r7f_key_buffer_keys = 0;

int r7f_real_mouse_x = 0;
int r7f_real_mouse_y = 0;
float r7f_mouse_x = 0.0f;
float r7f_mouse_y = 0.0f;
int r7f_mouse_z = 0;
int r7f_mouse_dx = 0;
int r7f_mouse_dy = 0;
int r7f_mouse_dz = 0;
bool r7f_mouse_button[R7F_MAX_MOUSE_BUTTONS] = {};
bool r7f_mouse_hidden = false;
bool r7f_mouse_moved = false;

R7F_TOUCH r7f_touch[R7F_MAX_TOUCHES] = {};
ALLEGRO_JOYSTICK *r7f_joystick[R7F_MAX_JOYSTICKS] = {};
ALLEGRO_JOYSTICK_STATE r7f_joystick_state[R7F_MAX_JOYSTICKS] = {};

ALLEGRO_STATE r7f_state[R7F_MAX_STATES];
int r7f_states = 0;

int r7f_read_key(int flags)
{
    // An empty buffer reads as 0, just as a stored 0 would; r7f_key_pressed tells the two apart.
    if (r7f_key_buffer_keys <= 0) {
        return 0;
    }
    // Oldest first, so keys that arrive between two reads keep the order they
    // were typed in. The buffer is small enough that closing the gap is cheaper
    // than keeping a ring's two indices in step with the public count.
    int character = r7f_key_buffer[0];
    // Lowered before the move so that it counts the survivors: with 3 keys it becomes 2, and
    // entries 1 and 2 slide down to 0 and 1.
    r7f_key_buffer_keys--;
    std::memmove(r7f_key_buffer, r7f_key_buffer + 1,
                 sizeof(r7f_key_buffer[0]) * static_cast<size_t>(r7f_key_buffer_keys));
    // Lower case wins when both flags are given, and only A-Z or a-z change; other characters pass
    // through as stored.
    if (flags & R7F_READ_KEY_LOWER) {
        if (character >= 'A' && character <= 'Z') {
            character += 'a' - 'A';
        }
    } else if (flags & R7F_READ_KEY_UPPER) {
        if (character >= 'a' && character <= 'z') {
            character -= 'a' - 'A';
        }
    }
    return character;
}

bool r7f_add_key(int character)
{
    // A full buffer refuses the new key and keeps the older ones.
    if (r7f_key_buffer_keys >= R7F_KEY_BUFFER_SIZE) {
        return false;
    }
    r7f_key_buffer[r7f_key_buffer_keys++] = character;
    return true;
}

void r7f_clear_keys(void)
{
    r7f_key_buffer_keys = 0;
}

bool r7f_key_pressed(void)
{
    return r7f_key_buffer_keys > 0;
}

// r7f_mouse_dx/dy/dz hold the position this reported last; the movement is
// measured from there.
bool r7f_get_mouse_mickeys(int *dx, int *dy, int *dz)
{
    if (!r7f_mouse_moved) {
        return false;
    }
    // A null pointer skips its axis and leaves the reference alone, so that movement is still
    // included the next time the axis is reported.
    if (dx) {
        *dx = static_cast<int>(r7f_mouse_dx - r7f_mouse_x);
        r7f_mouse_dx = static_cast<int>(r7f_mouse_x);
    }
    if (dy) {
        *dy = static_cast<int>(r7f_mouse_dy - r7f_mouse_y);
        r7f_mouse_dy = static_cast<int>(r7f_mouse_y);
    }
    if (dz) {
        *dz = r7f_mouse_dz - r7f_mouse_z;
        r7f_mouse_dz = r7f_mouse_z;
    }
    r7f_mouse_moved = false;
    return true;
}

void r7f_set_mouse_xy(float x, float y)
{
    if (!r7f_display) {
        return;
    }
    // The point is given in view coordinates, or in those of the current transform without a view,
    // while Allegro expects display pixels.
    ALLEGRO_TRANSFORM transform = r7f_current_view ? r7f_current_view->transform : r7f_current_transform;
    al_transform_coordinates(&transform, &x, &y);
    al_set_mouse_xy(r7f_display, static_cast<int>(x), static_cast<int>(y));
}

void r7f_clear_touch_data(void)
{
    for (R7F_TOUCH &touch : r7f_touch) {
        touch.active = false;
        touch.released = false;
    }
}

int r7f_get_joystick_number(ALLEGRO_JOYSTICK *joystick)
{
    // Unused slots hold null, so without this test a null joystick would match the first of them.
    if (!joystick) {
        return -1;
    }
    for (int i = 0; i < R7F_MAX_JOYSTICKS; i++) {
        if (r7f_joystick[i] == joystick) {
            return i;
        }
    }
    return -1;
}

bool r7f_push_state(int flags)
{
    // A refused push stores nothing, so the caller must not pair it with a pop, which would
    // restore an outer state.
    if (r7f_states >= R7F_MAX_STATES) {
        return false;
    }
    al_store_state(&r7f_state[r7f_states], flags);
    r7f_states++;
    return true;
}

bool r7f_pop_state(void)
{
    if (r7f_states <= 0) {
        return false;
    }
    // The count is one past the newest entry, so it drops first: with 2 stored, slot 1 is
    // restored.
    r7f_states--;
    al_restore_state(&r7f_state[r7f_states]);
    return true;
}

void r7f_store_state(R7F_VIEW *view)
{
    if (view && r7f_current_view) {
        *view = *r7f_current_view;
    }
}

void r7f_restore_state(R7F_VIEW *view)
{
    if (view && r7f_current_view) {
        *r7f_current_view = *view;
    }
}
