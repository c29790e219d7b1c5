// Projecting and drawing vector objects and vector text.
#include "r7f/vector.h"

#include "r7f/view.h"

#include <allegro5/allegro_primitives.h>

#include <algorithm>
#include <cmath>

namespace {

int segments_in_use(const R7F_VECTOR_OBJECT *object)
{
    return std::clamp<int32_t>(object->segments, 0, R7F_MAX_VECTOR_SEGMENTS);
}

// A point of the current view's virtual space at a depth, projected, plus
// half a pixel so that lines on whole coordinates cover whole pixels.
// Behind the viewer the projection has no answer; the -65536 it reports would
// otherwise become a line across the whole screen. Points that project to no
// finite position (huge or non-finite input) are not drawn either.
bool project_point(float x, float y, float z, float &screen_x, float &screen_y)
{
    const R7F_VIEW *view = r7f_current_view;
    if (view && !(static_cast<float>(view->virtual_width) + z > 0.0f)) {
        return false;
    }
    screen_x = r7f_project_x(x, z) + 0.5f;
    screen_y = r7f_project_y(y, z) + 0.5f;
    return std::isfinite(screen_x) && std::isfinite(screen_y);
}

// Both ends of the line, or false (line untouched) when either is undrawable.
bool project_line(float x1, float y1, float z1, float x2, float y2, float z2, float line[4])
{
    float projected[4];
    if (!project_point(x1, y1, z1, projected[0], projected[1]) ||
        !project_point(x2, y2, z2, projected[2], projected[3])) {
        return false;
    }
    std::copy(projected, projected + 4, line);
    return true;
}

// What one call draws: the placement shared by all segments, and either each
// segment's own colour or one tint.
struct placement {
    float x, y, z;
    float scale_x, scale_y, scale_z;
    float thickness_scale;
    const ALLEGRO_COLOR *tint;
};

// How far beyond the visible area, in visible-area sizes, lines are drawn as
// they are. Farther out they are cut: Allegro's software rasteriser steps
// along a thin line's whole length and across a thick line's whole width,
// visible or not, so a loaded object's absurd size would stall the frame.
constexpr float OFF_SCREEN_REACH = 4.0f;

// The target's clipping rectangle taken back through the current
// transformation, in drawing coordinates. False without a target or with a
// transformation that cannot be inverted.
bool visible_area(float &left, float &top, float &right, float &bottom)
{
    if (!al_get_target_bitmap()) {
        return false;
    }
    int clip_x, clip_y, clip_width, clip_height;
    al_get_clipping_rectangle(&clip_x, &clip_y, &clip_width, &clip_height);
    ALLEGRO_TRANSFORM inverse;
    al_copy_transform(&inverse, al_get_current_transform());
    if (!al_check_inverse(&inverse, 1e-7f)) {
        return false;
    }
    al_invert_transform(&inverse);
    left = top = INFINITY;
    right = bottom = -INFINITY;
    for (int corner = 0; corner < 4; corner++) {
        float x = static_cast<float>(clip_x + (corner & 1 ? clip_width : 0));
        float y = static_cast<float>(clip_y + (corner & 2 ? clip_height : 0));
        al_transform_coordinates(&inverse, &x, &y);
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    return std::isfinite(left) && std::isfinite(top) && std::isfinite(right) && std::isfinite(bottom);
}

// Cuts the line to the part inside the rectangle (Liang-Barsky); false when
// no part of it is inside.
bool clip_line(float line[4], float left, float top, float right, float bottom)
{
    const double dx = static_cast<double>(line[2]) - line[0];
    const double dy = static_cast<double>(line[3]) - line[1];
    double enter = 0.0;
    double leave = 1.0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {static_cast<double>(line[0]) - left, right - static_cast<double>(line[0]),
                         static_cast<double>(line[1]) - top, bottom - static_cast<double>(line[1])};
    for (int i = 0; i < 4; i++) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0) {
                return false;
            }
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0.0) {
            enter = std::max(enter, t);
        } else {
            leave = std::min(leave, t);
        }
    }
    if (enter > leave) {
        return false;
    }
    const float x1 = line[0];
    const float y1 = line[1];
    line[0] = static_cast<float>(x1 + enter * dx);
    line[1] = static_cast<float>(y1 + enter * dy);
    line[2] = static_cast<float>(x1 + leave * dx);
    line[3] = static_cast<float>(y1 + leave * dy);
    return true;
}

void draw_segment_line(const R7F_VECTOR_SEGMENT *segment, const placement &p, const float given[4])
{
    float line[4] = {given[0], given[1], given[2], given[3]};
    float thickness = p.thickness_scale * segment->thickness;
    if (!std::isfinite(thickness)) {
        return;
    }
    float left, top, right, bottom;
    if (visible_area(left, top, right, bottom)) {
        const float reach = OFF_SCREEN_REACH * std::max(right - left, bottom - top);
        // Thicker than this, a line already covers all of the visible area
        // that lies alongside it.
        thickness = std::min(thickness, 2.0f * reach);
        const float margin = reach + std::max(thickness, 0.0f) / 2.0f;
        if (!clip_line(line, left - margin, top - margin, right + margin, bottom + margin)) {
            return;
        }
    }
    al_draw_line(line[0], line[1], line[2], line[3], p.tint ? *p.tint : segment->color, thickness);
}

void draw_object(const R7F_VECTOR_OBJECT *object, const placement &p)
{
    if (!object) {
        return;
    }
    const int segments = segments_in_use(object);
    for (int i = 0; i < segments; i++) {
        const R7F_VECTOR_SEGMENT *segment = object->segment[i];
        float line[4];
        if (segment &&
            r7f_project_vector_segment(segment, p.x, p.y, p.z, p.scale_x, p.scale_y, p.scale_z, line)) {
            draw_segment_line(segment, p, line);
        }
    }
}

void draw_object_extrusion(const R7F_VECTOR_OBJECT *object, const placement &p, float depth)
{
    if (!object) {
        return;
    }
    const int segments = segments_in_use(object);
    for (int i = 0; i < segments; i++) {
        const R7F_VECTOR_SEGMENT *segment = object->segment[i];
        float line[4];
        if (segment && r7f_project_vector_extrusion(segment, p.x, p.y, p.z, p.scale_x, p.scale_y, p.scale_z,
                                                    depth, line)) {
            draw_segment_line(segment, p, line);
        }
    }
}

// Draws each character of the text at the pen and moves the pen right by
// the character's width times scale x. Bytes are taken unsigned, so every
// byte value reaches its own slot of the font.
template <typename DrawCharacter>
void draw_text(const R7F_VECTOR_FONT *font, const char *text, placement p, DrawCharacter draw_character)
{
    if (!font || !text) {
        return;
    }
    for (const unsigned char *c = reinterpret_cast<const unsigned char *>(text); *c; c++) {
        const R7F_VECTOR_CHARACTER *record = font->character[*c];
        if (!record) {
            continue;
        }
        draw_character(record->object, p);
        p.x += p.scale_x * record->width;
    }
}

} // namespace

bool r7f_project_vector_segment(const R7F_VECTOR_SEGMENT *segment, float x, float y, float z, float scale_x,
                                float scale_y, float scale_z, float line[4])
{
    if (!segment || !line) {
        return false;
    }
    const R7F_VECTOR_SEGMENT &s = *segment;
    return project_line(x + scale_x * s.x1, y + scale_y * s.y1, z + scale_z * s.z1, x + scale_x * s.x2,
                        y + scale_y * s.y2, z + scale_z * s.z2, line);
}

bool r7f_project_vector_extrusion(const R7F_VECTOR_SEGMENT *segment, float x, float y, float z, float scale_x,
                                  float scale_y, float scale_z, float depth, float line[4])
{
    if (!segment || !line) {
        return false;
    }
    const float px = x + scale_x * segment->x1;
    const float py = y + scale_y * segment->y1;
    const float pz = z + scale_z * segment->z1;
    return project_line(px, py, pz, px, py, pz + depth, line);
}

void r7f_draw_vector_object(const R7F_VECTOR_OBJECT *object, float x, float y, float z, float thickness_scale)
{
    r7f_draw_morphed_vector_object(object, x, y, z, 1.0f, 1.0f, 1.0f, thickness_scale);
}

void r7f_draw_morphed_vector_object(const R7F_VECTOR_OBJECT *object, float x, float y, float z, float scale_x,
                                    float scale_y, float scale_z, float thickness_scale)
{
    draw_object(object, placement{x, y, z, scale_x, scale_y, scale_z, thickness_scale, nullptr});
}

void r7f_draw_tinted_vector_object(const R7F_VECTOR_OBJECT *object, float x, float y, float z,
                                   float thickness_scale, ALLEGRO_COLOR color)
{
    r7f_draw_tinted_morphed_vector_object(object, x, y, z, 1.0f, 1.0f, 1.0f, thickness_scale, color);
}

void r7f_draw_tinted_morphed_vector_object(const R7F_VECTOR_OBJECT *object, float x, float y, float z,
                                           float scale_x, float scale_y, float scale_z, float thickness_scale,
                                           ALLEGRO_COLOR color)
{
    draw_object(object, placement{x, y, z, scale_x, scale_y, scale_z, thickness_scale, &color});
}

void r7f_draw_morphed_vector_object_extrusion(const R7F_VECTOR_OBJECT *object, float x, float y, float z,
                                              float scale_x, float scale_y, float scale_z, float depth,
                                              float thickness_scale)
{
    draw_object_extrusion(object, placement{x, y, z, scale_x, scale_y, scale_z, thickness_scale, nullptr},
                          depth);
}

void r7f_draw_tinted_morphed_vector_object_extrusion(const R7F_VECTOR_OBJECT *object, float x, float y,
                                                     float z, float scale_x, float scale_y, float scale_z,
                                                     float depth, float thickness_scale, ALLEGRO_COLOR color)
{
    draw_object_extrusion(object, placement{x, y, z, scale_x, scale_y, scale_z, thickness_scale, &color},
                          depth);
}

void r7f_draw_vector_text(const R7F_VECTOR_FONT *font, ALLEGRO_COLOR color, float x, float y, float z,
                          float thickness_scale, const char *text)
{
    r7f_draw_morphed_vector_text(font, color, x, y, z, 1.0f, 1.0f, 1.0f, thickness_scale, text);
}

void r7f_draw_morphed_vector_text(const R7F_VECTOR_FONT *font, ALLEGRO_COLOR color, float x, float y, float z,
                                  float scale_x, float scale_y, float scale_z, float thickness_scale,
                                  const char *text)
{
    draw_text(font, text, placement{x, y, z, scale_x, scale_y, scale_z, thickness_scale, &color},
              [](const R7F_VECTOR_OBJECT *object, const placement &p) { draw_object(object, p); });
}

void r7f_draw_morphed_vector_text_extrusion(const R7F_VECTOR_FONT *font, ALLEGRO_COLOR color, float x,
                                            float y, float z, float scale_x, float scale_y, float scale_z,
                                            float depth, float thickness_scale, const char *text)
{
    draw_text(font, text, placement{x, y, z, scale_x, scale_y, scale_z, thickness_scale, &color},
              [depth](const R7F_VECTOR_OBJECT *object, const placement &p) {
                  draw_object_extrusion(object, p, depth);
              });
}
