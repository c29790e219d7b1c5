// Creating and changing the display, and fitting the default view to it.
#include <allegro5/allegro.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "r7f/binary_io.h"
#include "r7f/core_internal.h"
#include "r7f/display_settings.h"
#include "r7f/r7f.h"
#include "r7f/view.h"
#include "r7f/windows.h"

namespace {
// Turns a requested size and flags into a display the default view fits. r7f_set_gfx_mode applies
// the forced flags, then either changes the existing display in place or creates one from the plan
// r7f_plan_display works out of the settings. The plan touches no globals; create_display commits
// it to r7f_flags. Both paths, and the resize event, refit the view through fit_default_view,
// which reads the real display size and the virtual size, so both must be current before it runs.
const char *setting(const ALLEGRO_CONFIG *config, const char *key)
{
    return config ? al_get_config_value(config, "R7F", key) : nullptr;
}

// Either fullscreen mode counts, since the plan can pick both, depending on "real_fullscreen".
bool display_is_fullscreen(ALLEGRO_DISPLAY *display)
{
    return al_get_display_flags(display) & (ALLEGRO_FULLSCREEN | ALLEGRO_FULLSCREEN_WINDOW);
}

// The change path: what an existing display can do in place.
int change_display(int width, int height, int flags)
{
    // A differing resizable state is reported before anything is touched, so the caller still has
    // the old display intact when it gets R7F_GFX_RECREATE.
    bool resizable = al_get_display_flags(r7f_display) & ALLEGRO_RESIZABLE;
    if (static_cast<bool>(flags & R7F_RESIZABLE) != resizable) {
        return R7F_GFX_RECREATE;
    }
    if (flags & R7F_USE_FULLSCREEN) {
        if (!display_is_fullscreen(r7f_display)) {
            if (!al_set_display_flag(r7f_display, ALLEGRO_FULLSCREEN_WINDOW, true)) {
                return R7F_GFX_RECREATE;
            }
            r7f_flags |= R7F_USE_FULLSCREEN;
        }
    } else {
        // Fullscreen is left before resizing, so that the new size applies to a window. On the
        // fullscreen branch width and height are not used at all.
        if (display_is_fullscreen(r7f_display)) {
            if (!al_set_display_flag(r7f_display, ALLEGRO_FULLSCREEN_WINDOW, false)) {
                return R7F_GFX_RECREATE;
            }
            r7f_flags &= ~R7F_USE_FULLSCREEN;
        }
        if (!al_resize_display(r7f_display, width, height)) {
            return R7F_GFX_FAILED;
        }
    }
    r7f_core::fit_default_view();
    // Written from r7f_flags, the mode now in effect, not from the request. r7f_plan_display reads
    // this key when it next plans a display.
    al_set_config_value(r7f_config, "R7F", "force_fullscreen",
                        (r7f_flags & R7F_USE_FULLSCREEN) ? "true" : "false");
    r7f_core::store_display_size();
    if (r7f_default_view) {
        r7f_default_view->need_update = true;
        r7f_select_view(r7f_default_view);
    }
    return R7F_GFX_OK;
}

int create_display(int width, int height, int flags)
{
    // The current flags go in as the starting point, so bits the plan neither sets nor clears
    // survive into the new r7f_flags.
    R7F_DISPLAY_SETTINGS plan = r7f_plan_display(r7f_config, width, height, flags, r7f_flags);
    r7f_flags = plan.flags;
    // Decided by the requested size, not the saved one: 640x480 asks for landscape, and a square
    // size counts as portrait. Display options only affect displays created afterwards.
    al_set_new_display_option(ALLEGRO_SUPPORTED_ORIENTATIONS,
                              width > height ? ALLEGRO_DISPLAY_ORIENTATION_LANDSCAPE
                                             : ALLEGRO_DISPLAY_ORIENTATION_PORTRAIT,
                              ALLEGRO_REQUIRE);
    // Expose events let the loop redraw a window uncovered while the
    // application skips unchanged frames.
    al_set_new_display_flags(plan.display_flags | ALLEGRO_GENERATE_EXPOSE_EVENTS);
    // Only suggested, so a driver that cannot offer vsync does not make creation fail.
    al_set_new_display_option(ALLEGRO_VSYNC, 1, ALLEGRO_SUGGEST);
    if (plan.use_position) {
        al_set_new_window_position(plan.x, plan.y);
    }
    int result = R7F_GFX_OK;
    r7f_display = al_create_display(plan.width, plan.height);
    if (!r7f_display) {
        // The second attempt drops everything the plan added, fullscreen and OpenGL included, and
        // keeps only the resizable request and the expose events. The size stays the planned one.
        al_set_new_display_flags(((flags & R7F_RESIZABLE) ? ALLEGRO_RESIZABLE : 0) |
                                 ALLEGRO_GENERATE_EXPOSE_EVENTS);
        r7f_display = al_create_display(plan.width, plan.height);
        if (!r7f_display) {
            return R7F_GFX_FAILED;
        }
        r7f_flags &= ~R7F_USE_FULLSCREEN;
        result = R7F_GFX_FALLBACK;
    }
    // Each display has its own event source; until it is registered, no resize, expose or close
    // event of the new display reaches the queue.
    if (r7f_queue) {
        al_register_event_source(r7f_queue, al_get_display_event_source(r7f_display));
    }
    // The virtual size is the requested one even when the settings chose another window: a 640x480
    // request in a saved 1280x960 window still gives a 640x480 virtual space. It must be set
    // before fit_default_view uses it.
    r7f_virtual_display_width = width;
    r7f_virtual_display_height = height;
    al_set_window_title(r7f_display, r7f_window_title);
    if (plan.use_position) {
        al_set_window_position(r7f_display, plan.x, plan.y);
    }
    if (r7f_default_view) {
        r7f_core::fit_default_view();
    }
    return result;
}
} // namespace

// A null config or a missing key gives false, and the comparison is case-sensitive, so "True" and
// "1" are false as well.
bool r7f_config_is_true(const ALLEGRO_CONFIG *config, const char *section, const char *key)
{
    const char *value = config ? al_get_config_value(config, section, key) : nullptr;
    return value && std::strcmp(value, "true") == 0;
}

// Runs before r7f_set_gfx_mode picks a path, so change_display also compares against the forced
// value; otherwise a plain request on a display forced resizable would ask for a new one.
int r7f_apply_forced_flags(const ALLEGRO_CONFIG *config, int flags)
{
    if (r7f_config_is_true(config, "R7F", "force_resizable")) {
        flags |= R7F_RESIZABLE;
    }
    return flags;
}

R7F_DISPLAY_SETTINGS r7f_plan_display(const ALLEGRO_CONFIG *config, int width, int height, int flags,
                                      int current_flags)
{
    R7F_DISPLAY_SETTINGS plan{};
    int in_force = current_flags;
    if (flags & 0x800) {
        in_force |= 0x800;
    }

    // "force_window" is tested last and therefore wins over both the request and
    // "force_fullscreen".
    bool fullscreen = (flags & R7F_USE_FULLSCREEN) || r7f_config_is_true(config, "R7F", "force_fullscreen");
    if (r7f_config_is_true(config, "R7F", "force_window")) {
        fullscreen = false;
    }
    if (fullscreen) {
        plan.display_flags |= r7f_config_is_true(config, "R7F", "real_fullscreen")
                                  ? ALLEGRO_FULLSCREEN
                                  : ALLEGRO_FULLSCREEN_WINDOW;
        in_force |= R7F_USE_FULLSCREEN;
    } else {
        in_force &= ~R7F_USE_FULLSCREEN;
    }

    if (flags & R7F_RESIZABLE) {
        plan.display_flags |= ALLEGRO_RESIZABLE;
        in_force |= R7F_RESIZABLE;
    } else {
        in_force &= ~R7F_RESIZABLE;
    }

    if (r7f_config_is_true(config, "R7F", "force_opengl") || (flags & R7F_USE_OPENGL)) {
        plan.display_flags |= ALLEGRO_OPENGL;
        in_force |= R7F_USE_OPENGL;
    }

    // A present key overrides the request in both directions: "false" removes R7F_FORCE_ASPECT
    // even when asked for. Only without the key does the request decide.
    const char *aspect = setting(config, "force_aspect_ratio");
    bool force_aspect = aspect ? std::strcmp(aspect, "true") == 0 : (flags & R7F_FORCE_ASPECT) != 0;
    in_force = force_aspect ? (in_force | R7F_FORCE_ASPECT) : (in_force & ~R7F_FORCE_ASPECT);

    if (flags & R7F_FILL_SCREEN) {
        in_force |= R7F_FILL_SCREEN;
    }
    // Comes after the fill request, so it also clears a fill bit carried over from current_flags.
    if (r7f_config_is_true(config, "R7F", "force_letterbox")) {
        in_force &= ~R7F_FILL_SCREEN;
    }

    const char *saved_width = setting(config, "display_width");
    const char *saved_height = setting(config, "display_height");
    plan.width = width;
    plan.height = height;
    // A saved size counts only as a pair; a lone width would be mixed with a requested height.
    if (saved_width && saved_height) {
        // The lower bound is left open so that zero and negative sizes reach the check below and
        // are rejected, not raised to a tiny valid size. Only the top is clamped: 9000 becomes
        // 8192.
        const int w = r7f_io::parse_clamped_int(saved_width, INT_MIN, R7F_DISPLAY_SIZE_MAX);
        const int h = r7f_io::parse_clamped_int(saved_height, INT_MIN, R7F_DISPLAY_SIZE_MAX);
        // A hand-edited size of zero or less cannot make a display; the
        // requested size is used instead of failing start-up.
        if (w > 0 && h > 0) {
            plan.width = w;
            plan.height = h;
        }
    }

    const char *x = setting(config, "window_pos_x");
    const char *y = setting(config, "window_pos_y");
    if (r7f_config_is_true(config, "R7F", "save_window_pos") && x && y) {
        plan.use_position = true;
        plan.x = r7f_io::parse_clamped_int(x, -R7F_WINDOW_POSITION_LIMIT, R7F_WINDOW_POSITION_LIMIT);
        plan.y = r7f_io::parse_clamped_int(y, -R7F_WINDOW_POSITION_LIMIT, R7F_WINDOW_POSITION_LIMIT);
    }
    plan.flags = in_force;
    return plan;
}

int r7f_set_gfx_mode(int width, int height, int flags)
{
    flags = r7f_apply_forced_flags(r7f_config, flags);
    int result = r7f_display ? change_display(width, height, flags) : create_display(width, height, flags);
    if (r7f_display) {
        r7f_set_windows_icon("allegro_icon");
        // INT_MAX hands placement back to the window system; a restored position would otherwise
        // also apply to the next window created.
        al_set_new_window_position(INT_MAX, INT_MAX);
    }
    return result;
}

namespace r7f_core {
void fit_default_view()
{
    if (!r7f_display) {
        return;
    }
    if (r7f_default_view) {
        // The middle of the virtual space is passed along, for example (320, 240) for 640x480.
        r7f_adjust_view(r7f_default_view, 0.0f, 0.0f, al_get_display_width(r7f_display),
                        al_get_display_height(r7f_display), r7f_virtual_display_width / 2,
                        r7f_virtual_display_height / 2, r7f_flags);
        r7f_select_view(r7f_default_view);
    }
    // Clearing needs the backbuffer as target, so a caller drawing into another bitmap gets its
    // target back afterwards.
    ALLEGRO_BITMAP *previous_target = al_get_target_bitmap();
    al_set_target_backbuffer(r7f_display);
    // Clearing respects the clipping rectangle, so it is opened to the whole display; otherwise
    // the area outside the view would keep old pixels.
    al_set_clipping_rectangle(0, 0, al_get_display_width(r7f_display), al_get_display_height(r7f_display));
    al_clear_to_color(al_map_rgb(0, 0, 0));
    al_flip_display();
    // Cleared again because the flip brings up another buffer, which may still hold an old
    // picture.
    al_clear_to_color(al_map_rgb(0, 0, 0));
    if (previous_target) {
        al_set_target_bitmap(previous_target);
    }
    if (r7f_current_view) {
        r7f_select_view(r7f_current_view);
    }
}
} // namespace r7f_core
