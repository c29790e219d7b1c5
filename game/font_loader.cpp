// font_loader.cpp - the game's colour-keyed bitmap fonts.
#include "game/font_loader.h"

#include "r7f/font.h"

void quib_font_key_color(unsigned char *r, unsigned char *g, unsigned char *b, unsigned char *a)
{
    r7f_key_font_color(r, g, b, a);
}

ALLEGRO_FONT *load_font(const char *file_name)
{
    // Uses the same flags as quib_load_font_sheet, so the one-call and the split route read a
    // sheet's pixels alike.
    return r7f_load_keyed_font(file_name, QUIB_FONT_SHEET_FLAGS);
}

ALLEGRO_BITMAP *quib_load_font_sheet(const char *file_name)
{
    return r7f_load_keyed_font_sheet(file_name, QUIB_FONT_SHEET_FLAGS);
}

ALLEGRO_FONT *quib_grab_font(ALLEGRO_BITMAP *sheet)
{
    // No flags are passed here, because they took effect when the sheet was read.
    return r7f_grab_keyed_font(sheet);
}
