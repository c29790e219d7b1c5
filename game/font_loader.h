// font_loader.h - the game's colour-keyed bitmap fonts: a sheet of glyphs for
// characters 32 to 126 in yellow separators on a magenta ground, whose ink
// becomes white with its red value as opacity.
//
// Usage: load_font reads, keys and grabs a font in one call after Allegro's
// image and font add-ons are started; the font belongs to the caller
// (al_destroy_font). The glyphs become bitmaps under the caller's new-bitmap
// parameters, which are kept. Start-up splits it: quib_load_font_sheet reads
// and keys the sheet, on any thread, and quib_grab_font makes the font from
// it on the main thread; the sheet stays the caller's. load_font and
// quib_grab_font belong on the main thread.
#pragma once

#include <allegro5/allegro_font.h>

// The sheet is read into a memory bitmap without Allegro's own alpha
// premultiplication, so that the key sees the pixels exactly as stored.
#define QUIB_FONT_SHEET_FLAGS ((int)ALLEGRO_MEMORY_BITMAP | (int)ALLEGRO_NO_PREMULTIPLIED_ALPHA)

ALLEGRO_FONT *
load_font(const char *file_name); // colour-keyed bitmap font, characters 32-126; null on failure
ALLEGRO_BITMAP *
quib_load_font_sheet(const char *file_name);         // the keyed sheet as a memory bitmap; null on failure
ALLEGRO_FONT *quib_grab_font(ALLEGRO_BITMAP *sheet); // characters 32-126 of a keyed sheet; null on failure
void quib_font_key_color(unsigned char *r, unsigned char *g, unsigned char *b,
                         unsigned char *a); // one pixel of the font keying, in place
