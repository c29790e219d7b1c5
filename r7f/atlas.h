// R7F texture atlases: many small bitmaps packed onto one page bitmap.
//
// The framework keeps every atlas in a registry so that when the display loses
// its textures the pages can be dropped (r7f_unload_atlases) and drawn again
// from the callers' bitmaps (r7f_rebuild_atlases). Main thread only.
#pragma once

#include <allegro5/allegro.h>

#define R7F_MAX_ATLASES 32
#define R7F_ATLAS_MAX_BITMAPS 1024
#define R7F_ATLAS_EXTEND_EDGES 0 // the border repeats the bitmap's outermost pixels
#define R7F_ATLAS_CLEAR_BORDER 1 // the border stays transparent

// One page and the callers' bitmap variables packed onto it.
struct R7F_ATLAS
{
	ALLEGRO_BITMAP * page;                           // null while unloaded
	int x;                                           // next free slot in the current row
	int y;                                           // top of the current row
	int width;                                       // page size, kept to recreate the page
	int height;
	int line_height;                                 // tallest slot placed since the page was cleared
	ALLEGRO_BITMAP ** bitmap[R7F_ATLAS_MAX_BITMAPS]; // the callers' variables
	int bitmap_type[R7F_ATLAS_MAX_BITMAPS];          // border type of each
	int bitmaps;                                     // registered bitmaps
};

void r7f_unload_atlases(void);   // destroy every page; the registrations stay
bool r7f_rebuild_atlases(void);  // recreate every page and pack its bitmaps again; false when a page cannot be made
