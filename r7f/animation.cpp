// Animations: records, editing, the frame for a tick, cloning, atlas packing
// and drawing. Reading and writing the file format is in animation_file.cpp.
#include "r7f/animation.h"

#include "r7f/draw.h"
#include "r7f/resource.h"
#include "r7f/view.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int FLIP_BITS = ALLEGRO_FLIP_HORIZONTAL | ALLEGRO_FLIP_VERTICAL;

void **slot_of(ALLEGRO_BITMAP **bitmap)
{
    return reinterpret_cast<void **>(bitmap);
}

// Releases the bitmap in a slot, managed or plain, and empties the slot. A
// managed bitmap is forgotten by its variable, so this also works during a
// display loss, when the slot is empty but its record would otherwise be
// reloaded into it.
void release_bitmap(ALLEGRO_BITMAP **slot)
{
    if (!r7f_destroy_resource_variable(slot_of(slot)) && *slot) {
        al_destroy_bitmap(*slot);
    }
    *slot = nullptr;
}

// The registry record that writes to this very variable, or -1.
int record_of_slot(ALLEGRO_BITMAP **slot)
{
    for (int i = 0; i < r7f_get_resource_count(); i++) {
        const R7F_RESOURCE *record = r7f_get_resource(i);
        if (record && record->ptr == slot_of(slot)) {
            return i;
        }
    }
    return -1;
}

// Moves the bitmap in `from` to `to` (which is empty). The resource manager
// knows a managed bitmap by the address of its variable and would go on
// writing to `from` after a display loss, so a managed bitmap is loaded again
// as a new record for `to` and the old one released. When that reload fails
// the bitmap moves as it is and stops being managed.
void move_bitmap(ALLEGRO_BITMAP **from, ALLEGRO_BITMAP **to)
{
    const int record = record_of_slot(from);
    if (*from && record >= 0) {
        if (r7f_clone_resource(slot_of(to), *from)) {
            release_bitmap(from);
            return;
        }
        r7f_remove_resource(record);
    }
    *to = *from;
    *from = nullptr;
}

// Whether any atlas has a variable of the list from slot `first` on
// registered: moving those slots would make the atlas write to the wrong
// bitmaps after a display loss.
bool packed_from(const R7F_ANIMATION_BITMAPS *list, int first)
{
    const ALLEGRO_BITMAP *const *begin = list->bitmap + first;
    const ALLEGRO_BITMAP *const *end = list->bitmap + R7F_ANIMATION_MAX_BITMAPS;
    for (int a = 0; a < r7f_get_atlas_count(); a++) {
        const R7F_ATLAS *atlas = r7f_get_atlas(a);
        for (int i = 0; atlas && i < atlas->bitmaps; i++) {
            if (atlas->bitmap[i] >= begin && atlas->bitmap[i] < end) {
                return true;
            }
        }
    }
    return false;
}

// A copy of one bitmap for a clone: managed bitmaps are loaded again as new
// managed bitmaps; plain ones (built in code, squeezed, or whose file is gone)
// are copied pixel by pixel.
ALLEGRO_BITMAP *clone_bitmap(ALLEGRO_BITMAP **slot, ALLEGRO_BITMAP *source)
{
    *slot = nullptr;
    if (r7f_clone_resource(slot_of(slot), source)) {
        return *slot;
    }
    *slot = al_clone_bitmap(source);
    return *slot;
}

int64_t positive_ticks(const R7F_ANIMATION *animation)
{
    int64_t total = 0;
    for (int i = 0; i < animation->frames; i++) {
        if (animation->frame[i] && animation->frame[i]->ticks > 0) {
            total += animation->frame[i]->ticks;
        }
    }
    return total;
}

ALLEGRO_BITMAP *bitmap_at(const R7F_ANIMATION *animation, int index)
{
    const R7F_ANIMATION_BITMAPS *list = animation->bitmaps;
    if (!list || index < 0 || index >= list->count || index >= R7F_ANIMATION_MAX_BITMAPS) {
        return nullptr;
    }
    return list->bitmap[index];
}

int frames_in_use(const R7F_ANIMATION *animation)
{
    return animation->frames < 0 ? 0
                                 : (animation->frames > R7F_ANIMATION_MAX_FRAMES ? R7F_ANIMATION_MAX_FRAMES
                                                                                 : animation->frames);
}

// The frame for a tick, with its bitmap and how it is mirrored.
struct placement {
    const R7F_ANIMATION_FRAME *frame;
    ALLEGRO_BITMAP *bitmap;
    float dx; // extra offset that mirrors the frame inside the first frame's box
    float dy;
    int flags; // the flips to draw with
};

bool place_frame(R7F_ANIMATION *animation, int tick, int flags, placement &out)
{
    out.frame = r7f_animation_get_frame(animation, tick);
    if (!out.frame) {
        return false;
    }
    out.bitmap = bitmap_at(animation, out.frame->bitmap);
    if (!out.bitmap) {
        return false;
    }
    const R7F_ANIMATION_FRAME &f = *out.frame;
    const R7F_ANIMATION_FRAME &first = animation->frame[0] ? *animation->frame[0] : f;
    out.flags = (f.flags ^ flags) & FLIP_BITS;
    out.dx = 0.0f;
    out.dy = 0.0f;
    if (out.flags & ALLEGRO_FLIP_HORIZONTAL) {
        out.dx = (first.x + first.width) - (f.x + f.width) - (f.x - first.x);
    }
    if (out.flags & ALLEGRO_FLIP_VERTICAL) {
        out.dy = (first.y + first.height) - (f.y + f.height) - (f.y - first.y);
    }
    return true;
}

// How much the frame stretches its bitmap; false for a frame without area,
// which would put the pivot at infinity.
bool frame_scale(const placement &p, float &sx, float &sy)
{
    sx = p.frame->width / static_cast<float>(al_get_bitmap_width(p.bitmap));
    sy = p.frame->height / static_cast<float>(al_get_bitmap_height(p.bitmap));
    return std::isfinite(sx) && std::isfinite(sy) && sx != 0.0f && sy != 0.0f;
}

// Rotated drawing: the animation's point (cx, cy) lies inside the frame's
// drawn box at (cx - frame left, cy - frame top); divided by the stretch that
// is the pivot in the bitmap's own pixels, so frames with offsets, stretched
// and mirrored frames all turn about the same point.
void draw_rotated(R7F_ANIMATION *animation, ALLEGRO_COLOR tint, int tick, float cx, float cy, float x,
                  float y, float z, float angle, float scale, int flags)
{
    placement p;
    float sx, sy;
    if (!place_frame(animation, tick, flags, p) || !frame_scale(p, sx, sy)) {
        return;
    }
    const float pivot_x = (cx - p.frame->x - p.dx) / sx;
    const float pivot_y = (cy - p.frame->y - p.dy) / sy;
    r7f_draw_scaled_rotated_bitmap(p.bitmap, tint, pivot_x, pivot_y, x, y, z + p.frame->z, angle, sx * scale,
                                   sy * scale, p.flags);
}

} // namespace

R7F_ANIMATION *r7f_create_animation(void)
{
    auto *animation = static_cast<R7F_ANIMATION *>(std::calloc(1, sizeof(R7F_ANIMATION)));
    if (!animation) {
        return nullptr;
    }
    animation->bitmaps = static_cast<R7F_ANIMATION_BITMAPS *>(std::calloc(1, sizeof(R7F_ANIMATION_BITMAPS)));
    if (!animation->bitmaps) {
        std::free(animation);
        return nullptr;
    }
    return animation;
}

void r7f_destroy_animation(R7F_ANIMATION *animation)
{
    if (!animation) {
        return;
    }
    for (int i = 0; i < frames_in_use(animation); i++) {
        std::free(animation->frame[i]);
    }
    R7F_ANIMATION_BITMAPS *list = animation->bitmaps;
    if (list && !(animation->flags & R7F_ANIMATION_FLAG_SHARED_BITMAPS)) {
        for (int i = 0; i < list->count && i < R7F_ANIMATION_MAX_BITMAPS; i++) {
            release_bitmap(&list->bitmap[i]);
        }
        std::free(list);
    }
    std::free(animation);
}

bool r7f_animation_add_bitmap(R7F_ANIMATION *animation, ALLEGRO_BITMAP *bitmap)
{
    if (!animation || !animation->bitmaps || !bitmap) {
        return false;
    }
    R7F_ANIMATION_BITMAPS *list = animation->bitmaps;
    if (list->count < 0 || list->count >= R7F_ANIMATION_MAX_BITMAPS) {
        return false;
    }
    list->bitmap[list->count++] = bitmap;
    return true;
}

bool r7f_animation_delete_bitmap(R7F_ANIMATION *animation, int index)
{
    if (!animation || !animation->bitmaps) {
        return false;
    }
    R7F_ANIMATION_BITMAPS *list = animation->bitmaps;
    if (index < 0 || index >= list->count || list->count > R7F_ANIMATION_MAX_BITMAPS ||
        packed_from(list, index)) {
        return false;
    }
    release_bitmap(&list->bitmap[index]);
    for (int i = index; i < list->count - 1; i++) {
        move_bitmap(&list->bitmap[i + 1], &list->bitmap[i]);
    }
    list->count--;
    return true;
}

bool r7f_animation_add_frame(R7F_ANIMATION *animation, int bitmap, float x, float y, float z, float width,
                             float height, float angle, int ticks, int flags)
{
    if (!animation || animation->frames < 0 || animation->frames >= R7F_ANIMATION_MAX_FRAMES) {
        return false;
    }
    // A pass longer than the frame list could never be played whole.
    if (ticks > 0 && positive_ticks(animation) + ticks > R7F_ANIMATION_MAX_FRAME_LIST) {
        return false;
    }
    if (width < 0.0f || height < 0.0f) {
        ALLEGRO_BITMAP *own = bitmap_at(animation, bitmap);
        if (!own) {
            return false;
        }
        if (width < 0.0f) {
            width = static_cast<float>(al_get_bitmap_width(own));
        }
        if (height < 0.0f) {
            height = static_cast<float>(al_get_bitmap_height(own));
        }
    }
    auto *frame = static_cast<R7F_ANIMATION_FRAME *>(std::malloc(sizeof(R7F_ANIMATION_FRAME)));
    if (!frame) {
        return false;
    }
    *frame = {bitmap, x, y, z, width, height, angle, ticks, flags};
    animation->frame[animation->frames++] = frame;
    return r7f_animation_build_frame_list(animation);
}

bool r7f_animation_delete_frame(R7F_ANIMATION *animation, int index)
{
    if (!animation || index < 0 || index >= frames_in_use(animation)) {
        return false;
    }
    std::free(animation->frame[index]);
    for (int i = index; i < animation->frames - 1; i++) {
        animation->frame[i] = animation->frame[i + 1];
    }
    animation->frames--;
    animation->frame[animation->frames] = nullptr;
    return r7f_animation_build_frame_list(animation);
}

bool r7f_animation_build_frame_list(R7F_ANIMATION *animation)
{
    if (!animation) {
        return false;
    }
    int total = 0;
    for (int i = 0; i < frames_in_use(animation); i++) {
        const R7F_ANIMATION_FRAME *frame = animation->frame[i];
        for (int t = 0; frame && t < frame->ticks && total < R7F_ANIMATION_MAX_FRAME_LIST; t++) {
            animation->frame_list[total++] = i;
        }
    }
    animation->frame_list_total = total;
    return true;
}

R7F_ANIMATION *r7f_clone_animation(R7F_ANIMATION *animation)
{
    if (!animation || !animation->bitmaps) {
        return nullptr;
    }
    R7F_ANIMATION *clone = r7f_create_animation();
    if (!clone) {
        return nullptr;
    }
    if (animation->flags & R7F_ANIMATION_FLAG_SHARED_BITMAPS) {
        std::free(clone->bitmaps);
        clone->bitmaps = animation->bitmaps;
        clone->flags = R7F_ANIMATION_FLAG_SHARED_BITMAPS;
    } else {
        const R7F_ANIMATION_BITMAPS *source = animation->bitmaps;
        for (int i = 0; i < source->count && i < R7F_ANIMATION_MAX_BITMAPS; i++) {
            // An empty slot stays empty, so that frames keep their bitmaps.
            if (source->bitmap[i] && !clone_bitmap(&clone->bitmaps->bitmap[i], source->bitmap[i])) {
                std::printf("failed to clone bitmap\n");
                r7f_destroy_animation(clone);
                return nullptr;
            }
            clone->bitmaps->count = i + 1;
        }
    }
    for (int i = 0; i < frames_in_use(animation); i++) {
        const R7F_ANIMATION_FRAME *f = animation->frame[i];
        if (!f || !r7f_animation_add_frame(clone, f->bitmap, f->x, f->y, f->z, f->width, f->height, f->angle,
                                           f->ticks, f->flags)) {
            r7f_destroy_animation(clone);
            return nullptr;
        }
    }
    clone->flags = animation->flags;
    return clone;
}

bool r7f_add_animation_to_atlas(R7F_ATLAS *atlas, R7F_ANIMATION *animation, int type)
{
    if (!atlas || !animation || !animation->bitmaps) {
        return false;
    }
    R7F_ANIMATION_BITMAPS *list = animation->bitmaps;
    bool all = true;
    for (int i = 0; i < list->count && i < R7F_ANIMATION_MAX_BITMAPS; i++) {
        // A bitmap already on this page (a list shared by several animations)
        // is not packed twice: that would register the same variable again.
        ALLEGRO_BITMAP *bitmap = list->bitmap[i];
        if (bitmap && atlas->page && al_get_parent_bitmap(bitmap) == atlas->page) {
            continue;
        }
        if (!r7f_add_bitmap_to_atlas(atlas, &list->bitmap[i], type)) {
            all = false;
        }
    }
    return all;
}

R7F_ANIMATION_FRAME *r7f_animation_get_frame(R7F_ANIMATION *animation, int tick)
{
    if (!animation || frames_in_use(animation) == 0 || animation->frame_list_total <= 0) {
        return nullptr;
    }
    const int total = animation->frame_list_total > R7F_ANIMATION_MAX_FRAME_LIST
                          ? R7F_ANIMATION_MAX_FRAME_LIST
                          : animation->frame_list_total;
    int entry;
    if (tick >= total && (animation->flags & R7F_ANIMATION_FLAG_ONCE)) {
        entry = total - 1;
    } else {
        entry = tick % total;
        if (entry < 0) {
            entry += total;
        }
    }
    const int index = animation->frame_list[entry];
    if (index < 0 || index >= frames_in_use(animation)) {
        return nullptr;
    }
    return animation->frame[index];
}

ALLEGRO_BITMAP *r7f_animation_get_bitmap(R7F_ANIMATION *animation, int tick)
{
    const R7F_ANIMATION_FRAME *frame = r7f_animation_get_frame(animation, tick);
    return frame ? bitmap_at(animation, frame->bitmap) : nullptr;
}

void r7f_draw_animation(R7F_ANIMATION *animation, ALLEGRO_COLOR tint, int tick, float x, float y, float z,
                        int flags)
{
    placement p;
    if (!place_frame(animation, tick, flags, p)) {
        return;
    }
    const R7F_ANIMATION_FRAME &f = *p.frame;
    r7f_draw_scaled_bitmap(p.bitmap, tint, x + f.x + p.dx, y + f.y + p.dy, z + f.z, f.width, f.height,
                           p.flags);
}

void r7f_draw_scaled_animation(R7F_ANIMATION *animation, ALLEGRO_COLOR tint, int tick, float x, float y,
                               float z, float scale, int flags)
{
    placement p;
    if (!place_frame(animation, tick, flags, p)) {
        return;
    }
    const R7F_ANIMATION_FRAME &f = *p.frame;
    r7f_draw_scaled_bitmap(p.bitmap, tint, x + (f.x + p.dx) * scale, y + (f.y + p.dy) * scale, z + f.z,
                           f.width * scale, f.height * scale, p.flags);
}

void r7f_draw_rotated_animation(R7F_ANIMATION *animation, ALLEGRO_COLOR tint, int tick, float cx, float cy,
                                float x, float y, float z, float angle, int flags)
{
    draw_rotated(animation, tint, tick, cx, cy, x, y, z, angle, 1.0f, flags);
}

void r7f_draw_rotated_scaled_animation(R7F_ANIMATION *animation, ALLEGRO_COLOR tint, int tick, float cx,
                                       float cy, float x, float y, float z, float angle, float scale,
                                       int flags)
{
    draw_rotated(animation, tint, tick, cx, cy, x, y, z, angle, scale, flags);
}

void r7f_draw_scaled_rotated_animation_region(R7F_ANIMATION *animation, float sx, float sy, float sw,
                                              float sh, ALLEGRO_COLOR tint, int tick, float cx, float cy,
                                              float x, float y, float z, float scale, float angle, int flags)
{
    placement p;
    float stretch_x, stretch_y;
    // The region is cut from the frame as it is: no mirroring.
    if (!place_frame(animation, tick, 0, p) || !frame_scale(p, stretch_x, stretch_y)) {
        return;
    }
    const float depth = z + p.frame->z;
    const R7F_VIEW *view = r7f_current_view;
    if (view && static_cast<float>(view->virtual_width) + depth <= 0.0f) {
        return;
    }
    const float projection = r7f_project_x(1.0f, depth) - r7f_project_x(0.0f, depth);
    const float drawn_width = sw * projection * scale;
    const float drawn_height = sh * projection * scale;
    if (!r7f_fits_draw_extent(std::hypot(drawn_width, drawn_height), std::hypot(drawn_width, drawn_height))) {
        return;
    }
    const float pivot_x = (cx - p.frame->x) / stretch_x;
    const float pivot_y = (cy - p.frame->y) / stretch_y;
    al_draw_tinted_scaled_rotated_bitmap_region(
        p.bitmap, sx / stretch_x, sy / stretch_y, sw / stretch_x, sh / stretch_y, tint, pivot_x, pivot_y,
        r7f_project_x(x, depth), r7f_project_y(y, depth), projection * scale * stretch_x,
        projection * scale * stretch_y, angle, flags);
}
