// R7F texture atlases: many small bitmaps packed onto one page bitmap.
//
// Usage:
//   R7F_ATLAS * atlas = r7f_create_atlas(256, 64);
//   ALLEGRO_BITMAP * tile = al_load_bitmap("tile.png");
//   r7f_add_bitmap_to_atlas(atlas, &tile, R7F_ATLAS_EXTEND_EDGES); // tile is now a sub-bitmap of the page
//   ... draw tile as before ...
// The atlas remembers the address of the caller's variable, so the variable
// must live as long as the atlas. The framework keeps every atlas in a
// registry so that when the display loses its textures the pages can be
// dropped (r7f_unload_atlases) and drawn again (r7f_rebuild_atlases). Each
// packed bitmap is also kept as a private memory copy: when a page is dropped,
// the variables that held its sub-bitmaps get a plain bitmap made from that
// copy, so a rebuild never reads a sub-bitmap of a destroyed page, whether or
// not the bitmap is a managed resource. Main thread only (display bitmaps).
#pragma once

#include <allegro5/allegro.h>

#define R7F_MAX_ATLASES 32
#define R7F_ATLAS_MAX_BITMAPS 1024
#define R7F_ATLAS_EXTEND_EDGES 0 // the border repeats the bitmap's outermost pixels
#define R7F_ATLAS_CLEAR_BORDER 1 // the border stays transparent

// One page and the callers' bitmap variables packed onto it.
struct R7F_ATLAS {
    ALLEGRO_BITMAP *page; // null while unloaded
    int x;                // next free slot in the current row
    int y;                // top of the current row
    int width;            // page size, kept to recreate the page
    int height;
    int line_height;                                // tallest slot placed since the page was cleared
    ALLEGRO_BITMAP **bitmap[R7F_ATLAS_MAX_BITMAPS]; // the callers' variables
    int bitmap_type[R7F_ATLAS_MAX_BITMAPS];         // border type of each
    int bitmaps;                                    // registered bitmaps
    ALLEGRO_BITMAP *copy[R7F_ATLAS_MAX_BITMAPS];    // private memory copy of each packed bitmap, or null
    ALLEGRO_BITMAP *stale[R7F_ATLAS_MAX_BITMAPS]; // sub-bitmap left in a variable by an unload without a copy
};

// Atlases
R7F_ATLAS *r7f_create_atlas(int width,
                            int height);  // cleared page, registered; null on failure or with 32 atlases
void r7f_destroy_atlas(R7F_ATLAS *atlas); // page and record; later registry entries move down; accepts null
ALLEGRO_BITMAP *
r7f_put_bitmap_on_atlas(R7F_ATLAS *atlas, ALLEGRO_BITMAP **bitmap,
                        int type); // copy onto the page; the sub-bitmap, or null when it does not fit
bool r7f_add_bitmap_to_atlas(
    R7F_ATLAS *atlas, ALLEGRO_BITMAP **bitmap,
    int type); // pack and replace *bitmap; true when *bitmap is usable (packed or not)

// Display loss
void r7f_unload_atlases(void); // destroy every page; the registrations stay
bool r7f_rebuild_atlases(
    void); // recreate every page and pack its bitmaps again; false when a page cannot be made

// Registry (read-only)
int r7f_get_atlas_count(void);       // atlases in the registry
R7F_ATLAS *r7f_get_atlas(int index); // the atlas at a registry position, in creation order; null out of range
