// Bitmap font sheets in the layout that al_grab_font_from_bitmap reads.
//
// A sheet is a grid of glyph boxes, characters 32 to 126 in order, every box
// framed by one pixel of the separator colour (yellow, also the top-left pixel)
// and all boxes of a sheet the same height. The game loads the sheets with a
// colour key: yellow stays the separator, magenta becomes transparent and any
// other colour becomes white whose opacity is its red value. Glyphs are
// therefore drawn as grey coverage on black: black turns into transparent
// ground and the anti-aliased edges keep their exact coverage. PCX keeps no
// alpha, which is why the key, not the file, makes the ground transparent.

#include "tools/assets/art.h"
#include "tools/assets/asset_list.h"
#include "tools/assets/generator.h"
#include "tools/assets/raster.h"

#include <allegro5/allegro_ttf.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace vantle_assets {

namespace {

// How one sheet is made from a TrueType face.
struct SheetSpec {
    FontIndex index;
    bool display_face; // the display face, else Liberation Sans Bold
    int size;          // TrueType size in pixels per em
    int cap_top;       // row of the box where capital letters begin
    int tracking;      // extra advance after every glyph, in pixels
    bool centre_ink;   // centre each glyph's ink in its advance (single letters)
    int ink_shift;     // horizontal nudge of centred ink, in pixels
};

// The board letters are drawn 2 pixels up and left of their shadow with the
// text top 34 pixels above the centre of their cell, so the capitals of
// font_arial36 are centred on row 34 of their 56-pixel box and their ink is
// centred one pixel left of the box centre (the centre of the box lands one
// pixel right of the cell centre). The sprint sheets leave room above the
// capitals so that a line sits evenly in the 20-pixel rows of the tutorial
// box and in the 32-pixel rows of the menus.
constexpr SheetSpec kSheets[] = {
    {kFontSprint10, true, 13, 3, 1, false, 0},
    {kFontSprint20, true, 24, 4, 1, false, 0},
    {kFontSprint36, true, 42, 6, 1, false, 0},
    {kFontArial36, false, 36, -1, 0, true, -1},
};

constexpr int kCapCentreArial = 34;
constexpr int kGlyphsPerRow = 16;

struct Glyph {
    int ch;
    int box_w; // box width = advance in the bitmap font
    int pen_x; // pen position inside the box
};

bool make_sheet(const SheetSpec &spec, const GeneratorInput &in)
{
    const FontFile &file = kFonts[spec.index];
    const std::string &face = spec.display_face ? in.display_bold : in.bold_sans;
    // Bitmap fonts have no kerning: the sheet's boxes carry all the spacing.
    FontPtr font(al_load_ttf_font(face.c_str(), spec.size, ALLEGRO_TTF_NO_KERNING));
    if (!font) {
        std::printf("assets: cannot load font %s\n", face.c_str());
        return false;
    }
    int bx, by, bw, bh;
    if (!al_get_glyph_dimensions(font.get(), 'H', &bx, &by, &bw, &bh))
        return false;
    const int cap_height = bh;
    const int cap_top = spec.cap_top >= 0 ? spec.cap_top : kCapCentreArial - cap_height / 2;
    const int box_h = file.line_height;
    // Pen y (top of the TrueType line) relative to the top of the box.
    const int pen_y = cap_top - by;

    std::vector<Glyph> glyphs;
    int ink_top = box_h, ink_bottom = 0;
    for (int ch = kFirstChar; ch <= kLastChar; ++ch) {
        const int advance = al_get_glyph_advance(font.get(), ch, ALLEGRO_NO_KERNING) + spec.tracking;
        Glyph g{ch, std::max(1, advance), 0};
        if (al_get_glyph_dimensions(font.get(), ch, &bx, &by, &bw, &bh) && bw > 0 && bh > 0) {
            ink_top = std::min(ink_top, by + pen_y);
            ink_bottom = std::max(ink_bottom, by + bh + pen_y);
            if (spec.centre_ink) {
                g.box_w = std::max(g.box_w, bw + 2);
                const int ink_left = std::clamp((g.box_w - bw) / 2 + spec.ink_shift, 0, g.box_w - bw);
                g.pen_x = ink_left - bx;
            } else {
                g.pen_x = std::max(0, -bx);
                g.box_w = std::max(g.box_w, g.pen_x + bx + bw);
            }
        }
        glyphs.push_back(g);
    }
    // Digits share one width so that scores and the clock keep their place as
    // their values change.
    int digit_w = 0;
    for (const Glyph &g : glyphs)
        if (g.ch >= '0' && g.ch <= '9')
            digit_w = std::max(digit_w, g.box_w);
    for (Glyph &g : glyphs) {
        if (g.ch < '0' || g.ch > '9' || g.box_w == digit_w)
            continue;
        g.pen_x += (digit_w - g.box_w) / 2;
        g.box_w = digit_w;
    }
    if (ink_top < 0 || ink_bottom > box_h) {
        std::printf("assets: %s: glyphs span rows %d to %d, the box has %d (capitals from row %d, %d high)\n",
                    file.path, ink_top, ink_bottom - 1, box_h, cap_top, cap_height);
        return false;
    }

    const int rows = (static_cast<int>(glyphs.size()) + kGlyphsPerRow - 1) / kGlyphsPerRow;
    int sheet_w = 0;
    for (int r = 0; r < rows; ++r) {
        int w = 1;
        for (int i = r * kGlyphsPerRow; i < std::min<int>((r + 1) * kGlyphsPerRow, glyphs.size()); ++i)
            w += glyphs[i].box_w + 1;
        sheet_w = std::max(sheet_w, w);
    }
    // One spare separator column on the right keeps the grab's edge scan inside the sheet.
    sheet_w += 1;
    const int sheet_h = rows * (box_h + 1) + 1;

    BitmapPtr sheet(al_create_bitmap(sheet_w, sheet_h));
    if (!sheet)
        return false;
    ALLEGRO_STATE state;
    al_store_state(&state, ALLEGRO_STATE_TARGET_BITMAP | ALLEGRO_STATE_BLENDER);
    al_set_target_bitmap(sheet.get());
    al_clear_to_color(al_map_rgb(255, 255, 0));
    al_set_blender(ALLEGRO_ADD, ALLEGRO_ONE, ALLEGRO_INVERSE_ALPHA);
    for (int r = 0; r < rows; ++r) {
        int x = 1;
        const int y = 1 + r * (box_h + 1);
        for (int i = r * kGlyphsPerRow; i < std::min<int>((r + 1) * kGlyphsPerRow, glyphs.size()); ++i) {
            const Glyph &g = glyphs[i];
            al_set_clipping_rectangle(x, y, g.box_w, box_h);
            al_clear_to_color(al_map_rgb(0, 0, 0));
            al_draw_glyph(font.get(), al_map_rgb(255, 255, 255), x + g.pen_x, y + pen_y, g.ch);
            x += g.box_w + 1;
        }
    }
    al_reset_clipping_rectangle();
    al_restore_state(&state);
    return save_bitmap_atomically(sheet.get(), in.root + "/" + file.path, ".pcx");
}

} // namespace

bool write_fonts(const GeneratorInput &in)
{
    bool ok = true;
    for (const SheetSpec &spec : kSheets)
        ok = make_sheet(spec, in) && ok;
    return ok;
}

} // namespace vantle_assets
