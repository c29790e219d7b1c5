// The menu-style GUI: element list, layout, hover and activation from the
// mouse, touches and keys, and the built-in driver that measures and draws
// with Allegro fonts and bitmaps.
#include "r7f/gui.h"

#include "r7f/r7f.h"
#include "r7f/resource.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

constexpr int NEW_SHADOW = 2;      // shadow offset of new elements, text and image alike
constexpr float MOUSE_MOVE = 0.5f; // a smaller move leaves the mouse out of a pass

float builtin_width(R7F_GUI_ELEMENT *element);
float builtin_height(R7F_GUI_ELEMENT *element);
void builtin_render(R7F_GUI *gui, int index, bool hovered);

} // namespace

R7F_GUI_DRIVER r7f_gui_allegro_driver = {builtin_width, builtin_height, builtin_render};
R7F_GUI_DRIVER *r7f_gui_current_driver = nullptr;
float r7f_gui_mouse_x = 0.0f;
float r7f_gui_mouse_y = 0.0f;
float r7f_gui_hover_y = 0.0f;
bool r7f_gui_left_clicked = false;

namespace {

// Calls made before a driver is chosen use the built-in one instead of
// following a null table.
R7F_GUI_DRIVER &driver()
{
    return r7f_gui_current_driver ? *r7f_gui_current_driver : r7f_gui_allegro_driver;
}

ALLEGRO_FONT *font_of(const R7F_GUI_ELEMENT &element)
{
    return element.data ? *static_cast<ALLEGRO_FONT **>(element.data) : nullptr;
}

ALLEGRO_BITMAP *bitmap_of(const R7F_GUI_ELEMENT &element)
{
    return element.data ? *static_cast<ALLEGRO_BITMAP **>(element.data) : nullptr;
}

bool owns_data(const R7F_GUI_ELEMENT &element)
{
    return (element.flags & R7F_GUI_OWN_DATA) != 0;
}

// A heap copy of a text (null stays null); false when memory runs out.
bool copy_text(const char *text, const char **copy)
{
    *copy = nullptr;
    if (!text) {
        return true;
    }
    const size_t size = std::strlen(text) + 1;
    char *made = new (std::nothrow) char[size];
    if (!made) {
        return false;
    }
    std::memcpy(made, text, size);
    *copy = made;
    return true;
}

void free_text(const char *text)
{
    delete[] text;
}

void release_element(R7F_GUI_ELEMENT &element)
{
    if (!owns_data(element)) {
        return;
    }
    if (element.type == R7F_GUI_ELEMENT_TEXT) {
        free_text(element.text);
    } else if (element.type == R7F_GUI_ELEMENT_IMAGE && element.data) {
        // By the variable, so that a clone unloaded by a display halt is
        // forgotten too and no reload writes into the freed variable.
        auto holder = static_cast<ALLEGRO_BITMAP **>(element.data);
        r7f_destroy_resource_variable(reinterpret_cast<void **>(holder));
        delete holder;
    }
    free_text(element.description);
    element.text = nullptr;
    element.data = nullptr;
    element.description = nullptr;
}

// The next free element, blank; null when the GUI is full.
R7F_GUI_ELEMENT *new_element(R7F_GUI *gui)
{
    if (!gui || gui->elements < 0 || gui->elements >= R7F_MAX_GUI_ELEMENTS) {
        return nullptr;
    }
    R7F_GUI_ELEMENT *element = &gui->element[gui->elements];
    *element = R7F_GUI_ELEMENT();
    element->shadow_x = NEW_SHADOW;
    element->shadow_y = NEW_SHADOW;
    return element;
}

bool valid_index(const R7F_GUI *gui, int index)
{
    return gui && index >= 0 && index < gui->elements && index < R7F_MAX_GUI_ELEMENTS;
}

bool selectable(const R7F_GUI_ELEMENT &element)
{
    return (element.flags & R7F_GUI_NO_SELECT) == 0;
}

bool in_horizontal_band(R7F_GUI *gui, R7F_GUI_ELEMENT &element, float px)
{
    const float x0 = static_cast<float>(element.x + gui->offset_x);
    const float w = driver().element_width(&element);
    if (element.flags & R7F_GUI_CENTRE) {
        return px >= x0 - w / 2.0f && px < x0 + w / 2.0f;
    }
    return px >= x0 + static_cast<float>(gui->hover_left) &&
           px < x0 + w - static_cast<float>(gui->hover_right);
}

bool in_vertical_band(R7F_GUI *gui, R7F_GUI_ELEMENT &element, float py)
{
    const float y0 = static_cast<float>(element.y + gui->offset_y);
    const float h = driver().element_height(&element);
    return py >= y0 + static_cast<float>(gui->hover_top) &&
           py < y0 + h - static_cast<float>(gui->hover_bottom);
}

// Moves the selection step (+1 or -1) at a time to the next selectable
// element, wrapping; at most one full round, so a GUI with nothing
// selectable ends with nothing selected instead of searching forever.
void step_selection(R7F_GUI *gui, int step)
{
    if (!gui || gui->elements <= 0) {
        return;
    }
    const int count = gui->elements;
    int index = valid_index(gui, gui->selected) ? gui->selected : (step > 0 ? -1 : count);
    for (int tried = 0; tried < count; tried++) {
        index = (index + step + count) % count;
        if (selectable(gui->element[index])) {
            gui->selected = index;
            return;
        }
    }
    gui->selected = -1;
}

// Where the pointer is this pass, and what kind.
struct Pointer {
    bool present = false;
    float x = 0.0f;
    float y = 0.0f;
    int touch = -1;        // touch slot, or -1 for the mouse
    bool released = false; // a touch release
    bool down = false;     // a touch that is down
};

Pointer find_pointer()
{
    Pointer pointer;
    const bool moved = std::fabs(r7f_mouse_x - r7f_gui_mouse_x) >= MOUSE_MOVE ||
                       std::fabs(r7f_mouse_y - r7f_gui_mouse_y) >= MOUSE_MOVE;
    if (moved || r7f_mouse_button[0]) {
        pointer.present = true;
        pointer.x = r7f_mouse_x;
        pointer.y = r7f_mouse_y;
    }
    r7f_gui_mouse_x = r7f_mouse_x;
    r7f_gui_mouse_y = r7f_mouse_y;
    for (int slot = 1; slot < R7F_MAX_TOUCHES; slot++) {
        const R7F_TOUCH &touch = r7f_touch[slot];
        if (touch.active || touch.released) {
            pointer.present = true;
            pointer.x = touch.x;
            pointer.y = touch.y;
            pointer.touch = slot;
            // A finished tap is handled before a new touch in the same slot.
            pointer.released = touch.released;
            pointer.down = !touch.released;
            break;
        }
    }
    return pointer;
}

void call_proc(R7F_GUI *gui, int index, void *data)
{
    R7F_GUI_PROC proc = gui->element[index].proc;
    if (proc) {
        proc(data, index, gui);
    }
}

void draw_text_element(R7F_GUI *gui, R7F_GUI_ELEMENT &element, bool hovered)
{
    ALLEGRO_FONT *font = font_of(element);
    if (!font || !element.text) {
        return;
    }
    if ((element.flags & R7F_GUI_HOVER_ONLY) && !in_vertical_band(gui, element, r7f_gui_hover_y)) {
        return;
    }
    const int lift = hovered ? 2 : 1;
    const float x0 = static_cast<float>(element.x + gui->offset_x);
    const float y0 = static_cast<float>(element.y + gui->offset_y);
    const float dx = static_cast<float>(-element.shadow_x * lift);
    const float dy = static_cast<float>(-element.shadow_y * lift);
    const int align = (element.flags & R7F_GUI_CENTRE) ? ALLEGRO_ALIGN_CENTRE : ALLEGRO_ALIGN_LEFT;
    if (element.flags & R7F_GUI_SHADOW) {
        al_draw_text(font, al_map_rgba_f(0.0f, 0.0f, 0.0f, 0.5f), x0, y0, align, element.text);
    }
    al_draw_text(font, element.color, x0 + dx, y0 + dy, align, element.text);
}

void draw_image_element(R7F_GUI *gui, R7F_GUI_ELEMENT &element, bool hovered)
{
    ALLEGRO_BITMAP *bitmap = bitmap_of(element);
    if (!bitmap) {
        return;
    }
    const int lift = hovered ? 2 : 1;
    float x = static_cast<float>(element.x + gui->offset_x);
    const float y = static_cast<float>(element.y + gui->offset_y);
    if (element.flags & R7F_GUI_CENTRE) {
        // Centred across only: y stays the top, where the hover band starts.
        x -= static_cast<float>(al_get_bitmap_width(bitmap) / 2);
    }
    const float dx = static_cast<float>(-element.shadow_x * lift);
    const float dy = static_cast<float>(-element.shadow_y * lift);
    if (element.flags & R7F_GUI_SHADOW) {
        al_draw_tinted_bitmap(bitmap, al_map_rgba_f(0.0f, 0.0f, 0.0f, 0.5f), x, y, 0);
    }
    al_draw_bitmap(bitmap, x + dx, y + dy, 0);
}

float builtin_width(R7F_GUI_ELEMENT *element)
{
    if (!element) {
        return 0.0f;
    }
    if (element->type == R7F_GUI_ELEMENT_TEXT) {
        ALLEGRO_FONT *font = font_of(*element);
        return font && element->text ? static_cast<float>(al_get_text_width(font, element->text)) : 0.0f;
    }
    if (element->type == R7F_GUI_ELEMENT_IMAGE) {
        ALLEGRO_BITMAP *bitmap = bitmap_of(*element);
        return bitmap ? static_cast<float>(al_get_bitmap_width(bitmap)) : 0.0f;
    }
    return 0.0f;
}

float builtin_height(R7F_GUI_ELEMENT *element)
{
    if (!element) {
        return 0.0f;
    }
    if (element->type == R7F_GUI_ELEMENT_TEXT) {
        ALLEGRO_FONT *font = font_of(*element);
        return font ? static_cast<float>(al_get_font_line_height(font)) : 0.0f;
    }
    if (element->type == R7F_GUI_ELEMENT_IMAGE) {
        ALLEGRO_BITMAP *bitmap = bitmap_of(*element);
        return bitmap ? static_cast<float>(al_get_bitmap_height(bitmap)) : 0.0f;
    }
    return 0.0f;
}

void builtin_render(R7F_GUI *gui, int index, bool hovered)
{
    if (!valid_index(gui, index)) {
        return;
    }
    R7F_GUI_ELEMENT &element = gui->element[index];
    if (element.type == R7F_GUI_ELEMENT_TEXT) {
        draw_text_element(gui, element, hovered);
    } else if (element.type == R7F_GUI_ELEMENT_IMAGE) {
        draw_image_element(gui, element, hovered);
    }
}

} // namespace

void r7f_set_gui_driver(R7F_GUI_DRIVER *driver)
{
    r7f_gui_current_driver = driver ? driver : &r7f_gui_allegro_driver;
}

R7F_GUI *r7f_create_gui(int offset_x, int offset_y)
{
    R7F_GUI *gui = new (std::nothrow) R7F_GUI();
    if (!gui) {
        return nullptr;
    }
    gui->offset_x = offset_x;
    gui->offset_y = offset_y;
    gui->selected = -1;
    return gui;
}

void r7f_destroy_gui(R7F_GUI *gui)
{
    if (!gui) {
        return;
    }
    for (int i = 0; i < gui->elements && i < R7F_MAX_GUI_ELEMENTS; i++) {
        release_element(gui->element[i]);
    }
    delete gui;
}

bool r7f_add_gui_text_element(R7F_GUI *gui, R7F_GUI_PROC proc, const char *text, ALLEGRO_FONT **font, int x,
                              int y, ALLEGRO_COLOR color, int flags)
{
    R7F_GUI_ELEMENT *element = new_element(gui);
    if (!element) {
        return false;
    }
    element->type = R7F_GUI_ELEMENT_TEXT;
    element->text = text;
    if ((flags & R7F_GUI_OWN_DATA) && !copy_text(text, &element->text)) {
        return false;
    }
    element->data = font;
    element->color = color;
    element->flags = flags;
    element->proc = proc;
    element->x = x;
    element->y = y;
    gui->elements++;
    return true;
}

bool r7f_add_gui_image_element(R7F_GUI *gui, R7F_GUI_PROC proc, ALLEGRO_BITMAP **bitmap, int x, int y,
                               int flags)
{
    R7F_GUI_ELEMENT *element = new_element(gui);
    if (!element) {
        return false;
    }
    element->type = R7F_GUI_ELEMENT_IMAGE;
    element->data = bitmap;
    if (flags & R7F_GUI_OWN_DATA) {
        // The clone lives in a variable of the GUI's own, registered with the
        // resource manager so that it is reloaded after a display loss.
        auto holder = new (std::nothrow) ALLEGRO_BITMAP *(nullptr);
        if (!holder) {
            return false;
        }
        if (!bitmap || !*bitmap || !r7f_clone_resource(reinterpret_cast<void **>(holder), *bitmap)) {
            r7f_destroy_resource_variable(reinterpret_cast<void **>(holder));
            delete holder;
            return false;
        }
        element->data = holder;
    }
    element->flags = flags;
    element->proc = proc;
    element->x = x;
    element->y = y;
    gui->elements++;
    return true;
}

bool r7f_describe_last_gui_element(R7F_GUI *gui, const char *text)
{
    if (!gui || gui->elements <= 0 || gui->elements > R7F_MAX_GUI_ELEMENTS) {
        return false;
    }
    R7F_GUI_ELEMENT &element = gui->element[gui->elements - 1];
    if (!owns_data(element)) {
        element.description = text;
        return true;
    }
    const char *copy = nullptr;
    if (!copy_text(text, &copy)) {
        return false;
    }
    free_text(element.description);
    element.description = copy;
    return true;
}

void r7f_set_gui_shadow(R7F_GUI *gui, float x, float y)
{
    if (!gui) {
        return;
    }
    for (int i = 0; i < gui->elements && i < R7F_MAX_GUI_ELEMENTS; i++) {
        gui->element[i].shadow_x = static_cast<int>(x);
        gui->element[i].shadow_y = static_cast<int>(y);
    }
}

void r7f_center_gui(R7F_GUI *gui, float top, float bottom)
{
    // The extent is measured from the elements themselves: a fixed starting
    // bound would misplace layouts lying wholly below it. With no elements
    // there is nothing to centre and the offset stays.
    if (!gui || gui->elements <= 0) {
        return;
    }
    float lo = 0.0f;
    float hi = 0.0f;
    for (int i = 0; i < gui->elements && i < R7F_MAX_GUI_ELEMENTS; i++) {
        R7F_GUI_ELEMENT &element = gui->element[i];
        const float y = static_cast<float>(element.y);
        const float bottom_edge = y + driver().element_height(&element);
        lo = i == 0 ? y : std::fmin(lo, y);
        hi = i == 0 ? bottom_edge : std::fmax(hi, bottom_edge);
    }
    gui->offset_y = static_cast<int>(top + (bottom - top) / 2.0f - (hi - lo) / 2.0f - lo);
}

void r7f_select_next_gui_element(R7F_GUI *gui)
{
    step_selection(gui, 1);
}

void r7f_select_previous_gui_element(R7F_GUI *gui)
{
    step_selection(gui, -1);
}

void r7f_activate_selected_gui_element(R7F_GUI *gui, void *data)
{
    if (valid_index(gui, gui ? gui->selected : -1)) {
        call_proc(gui, gui->selected, data);
    }
}

void r7f_process_gui(R7F_GUI *gui, void *data)
{
    if (!gui) {
        return;
    }
    const Pointer pointer = find_pointer();
    if (!pointer.present) {
        if (valid_index(gui, gui->selected)) {
            r7f_gui_hover_y = static_cast<float>(gui->element[gui->selected].y + gui->offset_y);
        }
        r7f_gui_left_clicked = false;
        return;
    }

    r7f_gui_hover_y = pointer.y;
    gui->selected = -1;
    for (int i = 0; i < gui->elements && i < R7F_MAX_GUI_ELEMENTS; i++) {
        R7F_GUI_ELEMENT &element = gui->element[i];
        if (selectable(element) && in_horizontal_band(gui, element, pointer.x) &&
            in_vertical_band(gui, element, pointer.y)) {
            gui->selected = i;
            break;
        }
    }

    const int selected = gui->selected;
    if (r7f_mouse_button[0] || pointer.released) {
        if (!r7f_gui_left_clicked && selected >= 0) {
            r7f_gui_left_clicked = true;
            r7f_touch[pointer.released ? pointer.touch : 0].released = false;
            call_proc(gui, selected, data);
        }
    } else if (pointer.down && selected >= 0 && (gui->element[selected].flags & R7F_GUI_TOUCH_REPEAT) &&
               !r7f_gui_left_clicked) {
        call_proc(gui, selected, data);
        r7f_gui_left_clicked = false;
    } else {
        r7f_gui_left_clicked = false;
    }
    // A release is used up by the pass that saw it, whether or not it hit an
    // element: left standing, it would hold the pointer at that spot on
    // every later pass and fire whatever is placed there next.
    if (pointer.released) {
        r7f_touch[pointer.touch].released = false;
    }
}

void r7f_render_gui(R7F_GUI *gui)
{
    if (!gui) {
        return;
    }
    for (int i = 0; i < gui->elements && i < R7F_MAX_GUI_ELEMENTS; i++) {
        r7f_render_gui_element(gui, i, i == gui->selected);
    }
}

void r7f_render_gui_element(R7F_GUI *gui, int index, bool hovered)
{
    if (!valid_index(gui, index)) {
        return;
    }
    R7F_GUI_ELEMENT &element = gui->element[index];
    if (element.flags & R7F_GUI_HOVER_ONLY) {
        if (!selectable(element) || !in_vertical_band(gui, element, r7f_gui_hover_y)) {
            return;
        }
    }
    driver().render_element(gui, index, hovered);
}
