// Texture atlases: packing small bitmaps onto page bitmaps, and the registry
// of pages the framework drops and rebuilds when the display loses its textures.
#include "r7f/atlas.h"

#include <cstring>
#include <new>

#include "r7f/core_internal.h"

namespace {

R7F_ATLAS *r7f_atlas[R7F_MAX_ATLASES] = {};
int r7f_atlases = 0;

// Pages are recreated from the registry after a display loss, so Allegro need
// not keep a copy of their textures.
constexpr int PAGE_FLAGS = ALLEGRO_MIN_LINEAR | ALLEGRO_MAG_LINEAR | ALLEGRO_NO_PRESERVE_TEXTURE;

ALLEGRO_BITMAP *create_page(int width, int height)
{
    ALLEGRO_STATE state;
    al_store_state(&state, ALLEGRO_STATE_NEW_BITMAP_PARAMETERS);
    al_set_new_bitmap_flags(PAGE_FLAGS);
    ALLEGRO_BITMAP *page = al_create_bitmap(width, height);
    al_restore_state(&state);
    return page;
}

void clear_page(ALLEGRO_BITMAP *page)
{
    ALLEGRO_STATE state;
    al_store_state(&state, ALLEGRO_STATE_TARGET_BITMAP | ALLEGRO_STATE_BLENDER);
    al_set_target_bitmap(page);
    al_set_blender(ALLEGRO_ADD, ALLEGRO_ONE, ALLEGRO_ZERO);
    al_clear_to_color(al_map_rgba_f(0, 0, 0, 0));
    al_restore_state(&state);
}

// A plain memory bitmap with the same pixels, independent of any display, so
// it survives the loss of every texture.
ALLEGRO_BITMAP *memory_copy(ALLEGRO_BITMAP *bitmap)
{
    if (!bitmap) {
        return nullptr;
    }
    ALLEGRO_STATE state;
    al_store_state(&state, ALLEGRO_STATE_NEW_BITMAP_PARAMETERS);
    al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
    al_set_new_bitmap_format(al_get_bitmap_format(bitmap));
    ALLEGRO_BITMAP *copy = al_clone_bitmap(bitmap);
    al_restore_state(&state);
    return copy;
}

void draw_with_border(ALLEGRO_BITMAP *bitmap, int x, int y, int type)
{
    if (type == R7F_ATLAS_EXTEND_EDGES) {
        // Eight offset copies leave the outermost pixels in the border; the
        // last draw puts the bitmap itself in the middle.
        static const int offsets[9][2] = {{0, 0}, {2, 0}, {0, 2}, {2, 2}, {1, 0},
                                          {1, 2}, {0, 1}, {2, 1}, {1, 1}};
        for (const auto &offset : offsets) {
            al_draw_bitmap(bitmap, (float)(x + offset[0]), (float)(y + offset[1]), 0);
        }
    } else if (type == R7F_ATLAS_CLEAR_BORDER) {
        al_draw_bitmap(bitmap, (float)(x + 1), (float)(y + 1), 0);
    }
}

// Drops one atlas's page. Variables that hold sub-bitmaps of it get a fresh
// memory bitmap from the private copy, so nothing keeps pointing into the
// destroyed page; without a copy the sub-bitmap is remembered as stale and
// the rebuild will not draw it.
void unload_atlas(R7F_ATLAS *atlas)
{
    if (!atlas->page) {
        return;
    }
    for (int i = 0; i < atlas->bitmaps; i++) {
        ALLEGRO_BITMAP **variable = atlas->bitmap[i];
        if (!*variable || al_get_parent_bitmap(*variable) != atlas->page) {
            continue;
        }
        ALLEGRO_BITMAP *replacement = memory_copy(atlas->copy[i]);
        if (replacement) {
            al_destroy_bitmap(*variable);
            *variable = replacement;
        } else {
            atlas->stale[i] = *variable;
        }
    }
    al_destroy_bitmap(atlas->page);
    atlas->page = nullptr;
}

bool rebuild_atlas(R7F_ATLAS *atlas)
{
    unload_atlas(atlas);
    atlas->page = create_page(atlas->width, atlas->height);
    if (!atlas->page) {
        return false;
    }
    clear_page(atlas->page);
    atlas->x = 1;
    atlas->y = 1;
    atlas->line_height = 0;
    for (int i = 0; i < atlas->bitmaps; i++) {
        ALLEGRO_BITMAP **variable = atlas->bitmap[i];
        ALLEGRO_BITMAP *held = *variable;
        bool stale = held && held == atlas->stale[i];
        atlas->stale[i] = nullptr;
        if (!held || stale) {
            continue; // nothing to draw, or only what is left of the old page
        }
        ALLEGRO_BITMAP *sub = r7f_put_bitmap_on_atlas(atlas, variable, atlas->bitmap_type[i]);
        if (!sub) {
            continue;
        }
        if (!atlas->copy[i]) {
            atlas->copy[i] = memory_copy(held);
        }
        al_destroy_bitmap(held);
        *variable = sub;
    }
    return true;
}

} // namespace

R7F_ATLAS *r7f_create_atlas(int width, int height)
{
    if (r7f_atlases >= R7F_MAX_ATLASES || width <= 0 || height <= 0) {
        return nullptr;
    }
    R7F_ATLAS *atlas = new (std::nothrow) R7F_ATLAS();
    if (!atlas) {
        return nullptr;
    }
    atlas->page = create_page(width, height);
    if (!atlas->page) {
        delete atlas;
        return nullptr;
    }
    clear_page(atlas->page);
    atlas->x = 1;
    atlas->y = 1;
    atlas->width = width;
    atlas->height = height;
    atlas->line_height = 0;
    atlas->bitmaps = 0;
    r7f_atlas[r7f_atlases++] = atlas;
    return atlas;
}

void r7f_destroy_atlas(R7F_ATLAS *atlas)
{
    if (!atlas) {
        return;
    }
    for (int i = 0; i < r7f_atlases; i++) {
        if (r7f_atlas[i] == atlas) {
            for (int j = i; j < r7f_atlases - 1; j++) {
                r7f_atlas[j] = r7f_atlas[j + 1];
            }
            r7f_atlases--;
            r7f_atlas[r7f_atlases] = nullptr;
            break;
        }
    }
    for (int i = 0; i < atlas->bitmaps; i++) {
        al_destroy_bitmap(atlas->copy[i]);
    }
    al_destroy_bitmap(atlas->page);
    delete atlas;
}

ALLEGRO_BITMAP *r7f_put_bitmap_on_atlas(R7F_ATLAS *atlas, ALLEGRO_BITMAP **bitmap, int type)
{
    if (!atlas || !atlas->page || !bitmap || !*bitmap) {
        return nullptr;
    }
    int w = al_get_bitmap_width(*bitmap);
    int h = al_get_bitmap_height(*bitmap);
    if (atlas->y >= atlas->height) {
        return nullptr;
    }
    // A bitmap too wide for even an empty row is refused outright, rather than
    // placed on a new row and clipped at the page edge.
    if (1 + w + 2 >= atlas->width) {
        return nullptr;
    }
    ALLEGRO_STATE state;
    al_store_state(&state, ALLEGRO_STATE_TARGET_BITMAP | ALLEGRO_STATE_BLENDER | ALLEGRO_STATE_TRANSFORM);
    al_set_target_bitmap(atlas->page);
    al_set_blender(ALLEGRO_ADD, ALLEGRO_ONE, ALLEGRO_ZERO);
    ALLEGRO_TRANSFORM identity;
    al_identity_transform(&identity);
    al_use_transform(&identity);
    if (atlas->x + w + 2 >= atlas->width) {
        atlas->x = 1;
        atlas->y += atlas->line_height;
    }
    // Every placement, in a new row or the current one, must leave a free row
    // below its border, so nothing is drawn past the bottom of the page.
    if (atlas->y + h + 2 >= atlas->height) {
        al_restore_state(&state);
        return nullptr;
    }
    draw_with_border(*bitmap, atlas->x, atlas->y, type);
    ALLEGRO_BITMAP *sub = al_create_sub_bitmap(atlas->page, atlas->x + 1, atlas->y + 1, w, h);
    atlas->x += w + 2;
    if (h + 1 >= atlas->line_height) {
        atlas->line_height = h + 2;
    }
    al_restore_state(&state);
    return sub;
}

bool r7f_add_bitmap_to_atlas(R7F_ATLAS *atlas, ALLEGRO_BITMAP **bitmap, int type)
{
    if (!bitmap || !*bitmap) {
        return false;
    }
    // Without an atlas, or with a full list, the caller keeps its own bitmap:
    // a bitmap packed without being registered could not be rebuilt.
    if (!atlas || atlas->bitmaps >= R7F_ATLAS_MAX_BITMAPS) {
        return true;
    }
    ALLEGRO_BITMAP *copy = memory_copy(*bitmap);
    ALLEGRO_BITMAP *sub = r7f_put_bitmap_on_atlas(atlas, bitmap, type);
    if (!sub) {
        al_destroy_bitmap(copy);
        return true;
    }
    al_destroy_bitmap(*bitmap);
    *bitmap = sub;
    int i = atlas->bitmaps++;
    atlas->bitmap[i] = bitmap;
    atlas->bitmap_type[i] = type;
    atlas->copy[i] = copy;
    atlas->stale[i] = nullptr;
    return true;
}

void r7f_unload_atlases(void)
{
    for (int i = 0; i < r7f_atlases; i++) {
        unload_atlas(r7f_atlas[i]);
    }
}

bool r7f_rebuild_atlases(void)
{
    for (int i = 0; i < r7f_atlases; i++) {
        if (!rebuild_atlas(r7f_atlas[i])) {
            return false;
        }
    }
    return true;
}

int r7f_get_atlas_count(void)
{
    return r7f_atlases;
}

R7F_ATLAS *r7f_get_atlas(int index)
{
    if (index < 0 || index >= r7f_atlases) {
        return nullptr;
    }
    return r7f_atlas[index];
}

namespace {

// Pages live in display memory: the event loop drops them when the display
// loses its textures and has them drawn again once it is back.
[[maybe_unused]] const bool hooks_registered =
    r7f_core::register_subsystem_hooks({r7f_core::HOOK_ORDER_ATLASES, r7f_unload_atlases,
                                        [] { r7f_rebuild_atlases(); }, nullptr, nullptr, nullptr});

} // namespace
