// Views: mapping a virtual screen onto a rectangle, selection, clipping and
// depth projection.
#include "r7f/view.h"

#include <new>

// Places virtual screens on the display: a view maps its own space into the default view's space,
// and the two mappings are combined into one transform to display pixels. Changing a view's
// placement or virtual size only stores values and marks it; selecting it for drawing or input
// does the recomputing. Selection for drawing also publishes the view and a copy of its transform
// in globals, which clipping and depth projection read, so a view has to be selected first. Input
// runs the opposite way, from real device positions back to virtual coordinates.
R7F_VIEW *r7f_default_view = nullptr;
R7F_VIEW *r7f_current_view = nullptr;
ALLEGRO_TRANSFORM r7f_current_transform = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

namespace {
constexpr float BEHIND_VIEWER = -65536.0f;

// Mapping of a view straight to display pixels.
struct Mapping {
    float translate_x;
    float translate_y;
    float scale_x;
    float scale_y;
};

// Chains the two mappings, display = base translate + base scale * (view translate + view scale *
// virtual). With a base scale of 2 and no base offset, a view at translate 100 and scale 0.5 gives
// translate 200 and scale 1. The default view, or a view without one, already maps to the display
// and must not be composed with itself.
Mapping compose(const R7F_VIEW *view)
{
    const R7F_VIEW *base = r7f_default_view;
    if (!base || view == base) {
        return {view->translate_x, view->translate_y, view->scale_x, view->scale_y};
    }
    return {base->translate_x + view->translate_x * base->scale_x,
            base->translate_y + view->translate_y * base->scale_y, base->scale_x * view->scale_x,
            base->scale_y * view->scale_y};
}

// Brings the default view's and this view's mappings up to date and
// rebuilds the cached transform when either changed. The default view
// stays marked unless it is the view refreshed, so that other views keep
// noticing the change until it is selected itself.
void refresh(R7F_VIEW *view)
{
    bool rebuild = false;
    R7F_VIEW *base = r7f_default_view;
    if (base && base->need_update) {
        r7f_update_view_mapping(base);
        rebuild = true;
    }
    if (view->need_update) {
        r7f_update_view_mapping(view);
        view->need_update = false;
        rebuild = true;
    }
    if (rebuild) {
        Mapping m = compose(view);
        al_identity_transform(&view->transform);
        // Scale goes before translate: Allegro applies the steps in call order, and the
        // translation is already in display pixels, so it must not be scaled.
        al_scale_transform(&view->transform, m.scale_x, m.scale_y);
        al_translate_transform(&view->transform, m.translate_x, m.translate_y);
    }
}
} // namespace

R7F_VIEW *r7f_create_view(float offset_x, float offset_y, float width, float height, float vp_x, float vp_y,
                          int flags)
{
    R7F_VIEW *view = new (std::nothrow) R7F_VIEW{};
    if (!view) {
        return nullptr;
    }
    view->virtual_width = r7f_virtual_display_width;
    view->virtual_height = r7f_virtual_display_height;
    al_identity_transform(&view->transform);
    r7f_adjust_view(view, offset_x, offset_y, width, height, vp_x, vp_y, flags);
    return view;
}

void r7f_destroy_view(R7F_VIEW *view)
{
    delete view;
}

// The virtual size is kept. A view that is already selected goes on drawing with the old transform
// until it is selected again.
void r7f_adjust_view(R7F_VIEW *view, float offset_x, float offset_y, float width, float height, float vp_x,
                     float vp_y, int flags)
{
    if (!view) {
        return;
    }
    view->offset_x = offset_x;
    view->offset_y = offset_y;
    view->width = width;
    view->height = height;
    view->vp_x = vp_x;
    view->vp_y = vp_y;
    view->flags = flags;
    view->need_update = true;
}

void r7f_set_view_virtual_dimensions(R7F_VIEW *view, int width, int height)
{
    if (!view) {
        return;
    }
    view->virtual_width = width;
    view->virtual_height = height;
    view->need_update = true;
}

void r7f_set_view_focus(R7F_VIEW *view, float vp_x, float vp_y)
{
    if (!view) {
        return;
    }
    // Needs no update mark: the focus is no part of the mapping, and the projection functions read
    // it afresh on every call.
    view->vp_x = vp_x;
    view->vp_y = vp_y;
}

void r7f_update_view_mapping(R7F_VIEW *view)
{
    // Sizes of zero or less would break the divisions below, so the previous mapping stays in
    // place.
    if (!view || view->virtual_width <= 0 || view->virtual_height <= 0) {
        return;
    }
    const float vw = static_cast<float>(view->virtual_width);
    const float vh = static_cast<float>(view->virtual_height);
    const float w = view->width;
    const float h = view->height;
    const float ox = view->offset_x;
    const float oy = view->offset_y;
    const float r = vh / vw;

    view->top = 0.0f;
    view->bottom = vh;
    view->left = 0.0f;
    view->right = vw;
    if (!(view->flags & R7F_FORCE_ASPECT)) {
        // A stretched view fills its parent from the parent's origin.
        view->translate_x = 0.0f;
        view->translate_y = 0.0f;
        view->scale_x = w / vw;
        view->scale_y = h / vh;
        return;
    }
    // Fits the whole virtual screen inside the rectangle and centres it, leaving bars on one axis.
    // For 640x480 in 800x480, h/w is 0.6 and r is 0.75, so the height decides: s is 1 and
    // translate_x is ox + 80.
    if (!(view->flags & R7F_FILL_SCREEN)) {
        float s;
        if (h / w > r) {
            s = w / vw;
            view->translate_x = ox;
            view->translate_y = oy + (h - w * r) / 2.0f;
        } else {
            s = h / vh;
            view->translate_x = ox + (w - h / r) / 2.0f;
            view->translate_y = oy;
        }
        view->scale_x = view->scale_y = s;
        return;
    }
    float s;
    // Covers the whole rectangle and crops the overflow, d display-side units on each side;
    // dividing by s turns d into virtual units for the visible part. For 640x480 in 800x480, s is
    // 1.25 and d is 60, so top becomes 48 and bottom 432.
    if (r < h / w) {
        s = h / vh;
        float d = (h / r - w) / 2.0f;
        view->translate_x = ox - d;
        view->translate_y = oy;
        view->left = d / s;
        view->right = vw - d / s;
    } else {
        s = w / vw;
        float d = (w * r - h) / 2.0f;
        view->translate_x = ox;
        view->translate_y = oy - d;
        view->top = d / s;
        view->bottom = vh - d / s;
    }
    view->scale_x = view->scale_y = s;
}

void r7f_select_view(R7F_VIEW *view)
{
    // Ending the hold flushes the bitmaps batched so far, so they are drawn under the old
    // transform; the hold is then resumed for the caller.
    if (al_is_bitmap_drawing_held()) {
        al_hold_bitmap_drawing(false);
        al_hold_bitmap_drawing(true);
    }
    if (!view) {
        view = r7f_default_view;
    }
    if (!view) {
        return;
    }
    refresh(view);
    r7f_current_view = view;
    r7f_current_transform = view->transform;
    if (al_get_target_bitmap()) {
        al_use_transform(&r7f_current_transform);
    }
    // The zero size resets clipping to the visible part of the view. It comes last because it
    // reads the current view and transform set above.
    r7f_set_clipping_rectangle(0, 0, 0, 0);
}

R7F_VIEW *r7f_get_current_view(void)
{
    return r7f_current_view;
}

void r7f_select_input_view(R7F_VIEW *view)
{
    if (!view) {
        view = r7f_default_view;
    }
    if (!view) {
        return;
    }
    // Only the mapping is brought up to date: projecting input must not
    // change what is being drawn.
    refresh(view);
    Mapping m = compose(view);
    // A zero scale cannot be inverted, so the mouse and touch positions keep their last values.
    if (m.scale_x == 0.0f || m.scale_y == 0.0f) {
        return;
    }
    if (r7f_flags & R7F_USE_MOUSE) {
        // Starts from the real position each time, so repeated calls for different views do not
        // accumulate. With translate 80 and scale 2, a real x of 280 becomes 100.
        r7f_mouse_x = (r7f_real_mouse_x - m.translate_x) / m.scale_x;
        r7f_mouse_y = (r7f_real_mouse_y - m.translate_y) / m.scale_y;
    }
    // Slot 0 mirrors the mouse, so the slots follow either device.
    if (r7f_flags & (R7F_USE_TOUCH | R7F_USE_MOUSE)) {
        for (R7F_TOUCH &touch : r7f_touch) {
            touch.x = (touch.real_x - m.translate_x) / m.scale_x;
            touch.y = (touch.real_y - m.translate_y) / m.scale_y;
        }
    }
}

void r7f_set_clipping_rectangle(int x, int y, int w, int h)
{
    const R7F_VIEW *view = r7f_current_view;
    if (!view || !al_get_target_bitmap()) {
        return;
    }
    if (x < view->left) {
        x = static_cast<int>(view->left);
    } else if (x > view->right) {
        x = static_cast<int>(view->right);
    }
    if (y < view->top) {
        y = static_cast<int>(view->top);
    } else if (y > view->bottom) {
        y = static_cast<int>(view->bottom);
    }
    float x1, y1, x2, y2;
    if (w != 0 && h != 0) {
        x1 = static_cast<float>(x);
        y1 = static_cast<float>(y);
        x2 = static_cast<float>(x + w);
        y2 = static_cast<float>(y + h);
    } else {
        x1 = view->left;
        y1 = view->top;
        x2 = view->right;
        y2 = view->bottom;
    }
    // Allegro's clipping rectangle ignores the drawing transform and takes target pixels, so both
    // corners are converted here and the size is their difference.
    al_transform_coordinates(&r7f_current_transform, &x1, &y1);
    al_transform_coordinates(&r7f_current_transform, &x2, &y2);
    al_set_clipping_rectangle(static_cast<int>(x1), static_cast<int>(y1), static_cast<int>(x2 - x1),
                              static_cast<int>(y2 - y1));
}

float r7f_project_x(float x, float z)
{
    const R7F_VIEW *view = r7f_current_view;
    if (!view) {
        return x;
    }
    float projected = x;
    // The virtual width serves as the focal length for both axes, so x and y shrink by the same
    // factor at a given depth.
    if (!r7f_project_coordinates(static_cast<float>(view->virtual_width), view->vp_x, view->vp_y, &projected,
                                 nullptr, z)) {
        return BEHIND_VIEWER;
    }
    return projected;
}

float r7f_project_y(float y, float z)
{
    const R7F_VIEW *view = r7f_current_view;
    if (!view) {
        return y;
    }
    float projected = y;
    if (!r7f_project_coordinates(static_cast<float>(view->virtual_width), view->vp_x, view->vp_y, nullptr,
                                 &projected, z)) {
        return BEHIND_VIEWER;
    }
    return projected;
}

// Moves a point toward the focus as z grows; z 0 leaves it unchanged. With focal length 640 and
// focus 320, x 520 at z 640 has factor 0.5 and becomes 420, while z -320 doubles the distance from
// the focus. Either pointer may be null to skip that axis.
bool r7f_project_coordinates(float focal_length, float vp_x, float vp_y, float *x, float *y, float z)
{
    float depth = focal_length + z;
    // At or behind the viewer the division would fail or mirror the point, so both coordinates are
    // left untouched.
    if (depth <= 0.0f) {
        return false;
    }
    float factor = focal_length / depth;
    if (x) {
        *x = vp_x + (*x - vp_x) * factor;
    }
    if (y) {
        *y = vp_y + (*y - vp_y) * factor;
    }
    return true;
}
