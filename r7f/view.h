// R7F views: a virtual screen mapped onto a rectangle of its parent.
//
// Usage:
//   R7F_VIEW * view = r7f_create_view(0, 0, 640, 480, 320, 240, R7F_FORCE_ASPECT);
//   r7f_select_view(view);        // drawing now in the view's virtual space
//   r7f_select_input_view(view);  // r7f_mouse_x/y and touch x/y in it too
//   r7f_destroy_view(view);
// The default view (made by r7f_initialize) maps the virtual screen onto the
// whole display; every other view lies in the default view's virtual space and
// is composed with it. The computed fields are valid only after the view was
// selected. Main thread only.
#pragma once

#include <allegro5/allegro.h>

#include "r7f/r7f.h"

// A view. Set the first seven fields through r7f_create_view()/r7f_adjust_view().
struct R7F_VIEW {
    int virtual_width; // size of the virtual space
    int virtual_height;
    float offset_x; // rectangle in the parent space
    float offset_y;
    float width;
    float height;
    float vp_x; // focus point for depth projection (virtual coordinates)
    float vp_y;
    int flags;         // R7F_FORCE_ASPECT, R7F_FILL_SCREEN
    bool need_update;  // the fields below must be recomputed
    float translate_x; // mapping from the virtual space to the parent space
    float translate_y;
    float scale_x;
    float scale_y;
    ALLEGRO_TRANSFORM transform; // virtual space to display pixels, cached
    float top;                   // visible part of the virtual space
    float bottom;
    float left;
    float right;
};

extern R7F_VIEW *r7f_default_view;              // the virtual screen on the whole display
extern R7F_VIEW *r7f_current_view;              // the last selected view
extern ALLEGRO_TRANSFORM r7f_current_transform; // the drawing transformation in use

// Creation
R7F_VIEW *r7f_create_view(float offset_x, float offset_y, float width, float height, float vp_x, float vp_y,
                          int flags);  // null when out of memory
void r7f_destroy_view(R7F_VIEW *view); // accepts null
void r7f_adjust_view(R7F_VIEW *view, float offset_x, float offset_y, float width, float height, float vp_x,
                     float vp_y, int flags);                                 // replace the placement
void r7f_set_view_virtual_dimensions(R7F_VIEW *view, int width, int height); // replace the virtual size
void r7f_set_view_focus(R7F_VIEW *view, float vp_x, float vp_y);             // replace the focus point

// Selection
void r7f_select_view(R7F_VIEW *view);       // draw through view (null: the default view)
R7F_VIEW *r7f_get_current_view(void);       // the view selected last
void r7f_select_input_view(R7F_VIEW *view); // project mouse and touch positions into view
void r7f_set_clipping_rectangle(int x, int y, int w,
                                int h); // clip in the current view; w or h 0: its visible part

// Depth projection toward the current view's focus point
float r7f_project_x(float x, float z); // -65536.0 behind the viewer
float r7f_project_y(float y, float z); // -65536.0 behind the viewer
bool r7f_project_coordinates(float focal_length, float vp_x, float vp_y, float *x, float *y,
                             float z); // in place; false behind the viewer

// Computes a view's mapping (translate, scale, visible part) without a
// display; r7f_select_view() does this when the view needs updating.
void r7f_update_view_mapping(R7F_VIEW *view);
