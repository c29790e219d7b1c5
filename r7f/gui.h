// R7F GUI: a minimal menu-style interface of up to 128 text or image
// elements at fixed positions, each with an optional activation procedure.
// Every tick r7f_process_gui finds the element under the mouse pointer or a
// touch and activates it; every frame r7f_render_gui draws the elements, the
// hovered one lifted further off its shadow. The keyboard moves the selection
// with r7f_select_next_gui_element / r7f_select_previous_gui_element and
// activates it with r7f_activate_selected_gui_element.
//
// Usage:
//   r7f_set_gui_driver(nullptr);                    // the built-in Allegro driver
//   R7F_GUI * gui = r7f_create_gui(0, 0);
//   r7f_add_gui_text_element(gui, start_proc, "Start", &font, 320, 100, white, R7F_GUI_CENTRE | R7F_GUI_SHADOW);
//   r7f_center_gui(gui, 0, 480);
//   ... logic: r7f_process_gui(gui, app); render: r7f_render_gui(gui);
//   r7f_destroy_gui(gui);
// Elements keep the address of the caller's font or bitmap variable (and,
// without R7F_GUI_OWN_DATA, of the caller's texts), so a managed resource
// reloaded after a display loss is drawn as it is now; those variables and
// texts must outlive the GUI. With R7F_GUI_OWN_DATA the texts are copied and
// the bitmap is cloned as a managed resource of the GUI's own, all released
// with the GUI. Positions are in the space of the input view (r7f_mouse_x,
// the touch slots' x and y). Main thread only.
#pragma once

#include <allegro5/allegro.h>
#include <allegro5/allegro_font.h>

#define R7F_MAX_GUI_ELEMENTS 128

// Element types
#define R7F_GUI_ELEMENT_TEXT 0
#define R7F_GUI_ELEMENT_IMAGE 1

// Element flags
#define R7F_GUI_NO_SELECT 0x1     // never hovered, selected or activated
#define R7F_GUI_CENTRE 0x2        // x is the centre, not the left edge
#define R7F_GUI_SHADOW 0x4        // drawn over a half-transparent black shadow
#define R7F_GUI_HOVER_ONLY 0x8    // drawn only while the hover line lies in its vertical band
#define R7F_GUI_OWN_DATA 0x10     // texts copied and the bitmap cloned, released with the GUI
#define R7F_GUI_TOUCH_REPEAT 0x20 // activated on every pass while a touch is down on it

struct R7F_GUI;

// Activation procedure: (user data, element index, GUI) -> anything the application likes.
typedef int (*R7F_GUI_PROC)(void *data, int index, R7F_GUI *gui);

// One element.
struct R7F_GUI_ELEMENT {
    int type;                // R7F_GUI_ELEMENT_TEXT or R7F_GUI_ELEMENT_IMAGE
    const char *text;        // the text (text elements)
    void *data;              // ALLEGRO_FONT ** (text) or ALLEGRO_BITMAP ** (image): the variable holding it
    ALLEGRO_COLOR color;     // text colour
    int flags;               // R7F_GUI_* element flags
    R7F_GUI_PROC proc;       // activation procedure, or null
    const char *description; // optional description, or null
    int x;                   // left edge, or the centre with R7F_GUI_CENTRE
    int y;                   // top
    int shadow_x;            // how far the element is drawn left of its shadow (doubled while hovered)
    int shadow_y;            // how far the element is drawn above its shadow
};

// A GUI.
struct R7F_GUI {
    R7F_GUI_ELEMENT element[R7F_MAX_GUI_ELEMENTS];
    int elements; // in use
    int offset_x; // added to every element position
    int offset_y;
    int selected;  // the hovered or selected element, -1 none
    int hover_top; // margins that shrink every element's hover band (0 at creation)
    int hover_bottom;
    int hover_left; // margins that shrink the hover width of non-centred elements
    int hover_right;
};

// Measuring and drawing procedures.
struct R7F_GUI_DRIVER {
    float (*element_width)(R7F_GUI_ELEMENT *element); // 0 for unknown types
    float (*element_height)(R7F_GUI_ELEMENT *element);
    void (*render_element)(R7F_GUI *gui, int index, bool hovered);
};

extern R7F_GUI_DRIVER *
    r7f_gui_current_driver; // the driver in use; null until r7f_set_gui_driver (the built-in one is used meanwhile)
extern R7F_GUI_DRIVER r7f_gui_allegro_driver; // built-in: Allegro fonts and bitmaps
extern float r7f_gui_mouse_x;                 // mouse position seen by the last processing pass
extern float r7f_gui_mouse_y;
extern float r7f_gui_hover_y;     // pointer y of hover tests and of R7F_GUI_HOVER_ONLY
extern bool r7f_gui_left_clicked; // activation latch: set by an activation, cleared once the button is up

// Driver
void r7f_set_gui_driver(R7F_GUI_DRIVER *driver); // select a driver; null selects r7f_gui_allegro_driver

// GUIs and elements
R7F_GUI *r7f_create_gui(int offset_x, int offset_y); // empty, nothing selected; null when out of memory
void r7f_destroy_gui(R7F_GUI *gui); // releases own-data copies and clones, then the GUI; accepts null
// Appends a text element drawn in *font (shadow offset 2, 2); false when the GUI is full or a copy fails.
bool r7f_add_gui_text_element(R7F_GUI *gui, R7F_GUI_PROC proc, const char *text, ALLEGRO_FONT **font, int x,
                              int y, ALLEGRO_COLOR color, int flags);
// Appends an image element drawing *bitmap (shadow offset 2, 2); false when the GUI is full or, with
// R7F_GUI_OWN_DATA, when *bitmap is not a managed resource that can be cloned.
bool r7f_add_gui_image_element(R7F_GUI *gui, R7F_GUI_PROC proc, ALLEGRO_BITMAP **bitmap, int x, int y,
                               int flags);
bool r7f_describe_last_gui_element(
    R7F_GUI *gui, const char *text); // set the last element's description; false without elements
void r7f_set_gui_shadow(R7F_GUI *gui, float x, float y); // every element's shadow offset, truncated
void r7f_center_gui(R7F_GUI *gui, float top,
                    float bottom); // offset_y centring the elements' extent between two lines

// Selection and activation
void r7f_select_next_gui_element(
    R7F_GUI *gui); // next selectable element, wrapping; -1 when none is selectable
void r7f_select_previous_gui_element(
    R7F_GUI *gui); // previous selectable element, wrapping; -1 when none is selectable
void r7f_activate_selected_gui_element(R7F_GUI *gui,
                                       void *data); // call the selected element's procedure, if any
void r7f_process_gui(R7F_GUI *gui,
                     void *data); // hover and activation from the mouse and touches, once per tick

// Drawing
void r7f_render_gui(R7F_GUI *gui); // every element in order, the selected one hovered
void r7f_render_gui_element(R7F_GUI *gui, int index,
                            bool hovered); // one element through the driver (hover-only rules applied)
