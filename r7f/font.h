// R7F glyph-sheet fonts and text: one page bitmap with a cell for every byte
// value, made from a TrueType or colour-keyed bitmap font, saved and loaded as
// an image with a settings file beside it, measured, word-wrapped and drawn
// through the current view's depth projection.
//
// Usage:
//   R7F_FONT * font = r7f_generate_font("sans.ttf", 20, R7F_FONT_OUTLINE);
//   r7f_draw_text(font, r7f_color_white, 320, 10, 0, 0, 0, R7F_FONT_ALIGN_CENTER, "Title");
//   r7f_draw_text(font, r7f_color_white, 10, 40, 0, 300, 16, 0, long_text); // wrapped at 300 pixels
//   r7f_save_font(font, "sans20.png");   // writes sans20.png and sans20.ini
//   r7f_destroy_font(font);
//   font = r7f_load_font("sans20.png");
// Texts are byte strings: each byte selects the glyph of that value, there is
// no multi-byte decoding. Generated fonts take bytes 160 to 255 from the
// source font's Latin-1 characters; control characters and characters the
// source font lacks get an empty glyph that draws nothing and takes no room.
// Fonts belong to their creator (r7f_destroy_font); their bitmaps are made
// with the caller's new-bitmap parameters. Needs Allegro's font, TTF and image
// add-ons started (r7f_initialize does). Every call belongs on the thread that
// owns the display; the caller's target bitmap, transformation and new-bitmap
// parameters are kept.
//
// Saved font: the page in the image format of the name's extension (straight,
// not premultiplied, alpha, as image files hold it), and the same name with
// the extension ".ini" in Allegro's settings format:
//   [Settings]   adjust, scale (six decimals)
//   [glyph N]    x, y, width, height of glyph N (N = 0 ... 255)
// Loading reads through the current file interface; saving writes both files
// on the file system, each beside its target, and renames them over the targets.
#pragma once

#include <allegro5/allegro.h>
#include <allegro5/allegro_font.h>
#include <cstdint>

#define R7F_FONT_GLYPHS 256    // one glyph per byte value
#define R7F_TEXT_MAX_LINES 64  // lines one line data record holds
#define R7F_TEXT_LINE_SIZE 256 // bytes per line, terminator included

// r7f_generate_font() flags
#define R7F_FONT_OUTLINE 1 // every glyph gets a one-pixel black outline

// r7f_draw_text() flags (0: the text starts at x)
#define R7F_FONT_ALIGN_RIGHT 1  // the text ends at x
#define R7F_FONT_ALIGN_CENTER 2 // the text is centred on x (wins over R7F_FONT_ALIGN_RIGHT)

// One glyph: its cell on the page.
struct R7F_FONT_GLYPH {
    ALLEGRO_BITMAP *bitmap; // sub-bitmap of the page at the rectangle below
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
};

// A glyph-sheet font.
struct R7F_FONT {
    ALLEGRO_BITMAP *page;                  // the glyph sheet
    R7F_FONT_GLYPH glyph[R7F_FONT_GLYPHS]; // indexed by byte value
    float adjust; // margin around every glyph beyond its advance: 1 outlined, 0 plain
    float scale;  // drawing scale, 1 for generated fonts
};

// A word-wrapped text; a plain value that owns nothing.
struct R7F_TEXT_LINE_DATA {
    R7F_FONT *font;                                    // the font the lines were measured with
    char line[R7F_TEXT_MAX_LINES][R7F_TEXT_LINE_SIZE]; // zero-terminated; a line ended by a newline keeps it
    int32_t lines;                                     // lines in use
    float tab;                                         // indent of every line after the first
};

// Fonts
bool r7f_can_grab_font(
    ALLEGRO_BITMAP
        *sheet); // sheet is large enough for al_grab_font_from_bitmap to scan (at least 2 x 2 pixels)
ALLEGRO_FONT *r7f_load_keyed_font(
    const char *file_name,
    int sheet_flags); // colour-keyed font image read with these new-bitmap flags (ALLEGRO_MEMORY_BITMAP, plus ALLEGRO_NO_PREMULTIPLIED_ALPHA to key the pixels as stored), keyed, characters 32-126 grabbed under the caller's parameters; null on failure
// The two halves of r7f_load_keyed_font, so that the sheet can be read and
// keyed on a worker thread (it is a memory bitmap; the calling thread's own
// new-bitmap parameters and target are kept) and grabbed on the display's thread.
ALLEGRO_BITMAP *r7f_load_keyed_font_sheet(
    const char *file_name,
    int sheet_flags); // the keyed sheet (the caller's, al_destroy_bitmap); null when unreadable or too small to scan
ALLEGRO_FONT *r7f_grab_keyed_font(
    ALLEGRO_BITMAP *
        sheet); // characters 32-126 of a keyed sheet, under the caller's parameters; the sheet stays the caller's; null on failure
ALLEGRO_FONT *r7f_load_bitmap_font(
    const char *
        file_name); // colour-keyed font image (magenta clear, yellow separators, red = coverage) as an Allegro font of characters 32-126; null on failure
void r7f_key_font_color(
    unsigned char *r, unsigned char *g, unsigned char *b,
    unsigned char *
        a); // one pixel of the font colour key, in place: magenta to clear, yellow and clear pixels kept, other ink to white with red as opacity (premultiplied)
bool r7f_key_font_bitmap(
    ALLEGRO_BITMAP *
        bitmap); // applies the font colour key to every pixel through one lock; false (pixels unchanged) when it cannot be locked
R7F_FONT *r7f_generate_font(
    const char *file_name, int size,
    int flags); // from a ".ttf" at size pixels, or from a colour-keyed font image (size unused); null on failure
R7F_FONT *r7f_load_font(
    const char *
        file_name); // a font saved by r7f_save_font; null when either file is missing, malformed or a glyph lies off the page
bool r7f_save_font(
    R7F_FONT *font,
    const char
        *file_name); // page as file_name, settings beside it; false when either file could not be written
void r7f_destroy_font(R7F_FONT *font); // glyphs, page and record; accepts null

// Measuring
float r7f_get_text_width(R7F_FONT *font,
                         const char *text); // sum of (glyph width - adjust) * scale, plus 2; 0 without a font
float r7f_get_font_line_height(
    R7F_FONT *font); // (height of the space glyph - 2 * adjust) * scale; 0 without a font

// Wrapping and drawing
// Breaks text into lines no wider than width (the first) and width - tab (the
// others): at the last space that fits (the space is dropped), after every
// newline, and inside a word that is wider than a whole line. Text beyond
// R7F_TEXT_MAX_LINES lines is dropped; a line is also broken when it reaches
// R7F_TEXT_LINE_SIZE - 1 bytes. An empty text gives no lines.
void r7f_create_text_line_data(R7F_TEXT_LINE_DATA *data, R7F_FONT *font, float width, float tab,
                               const char *text);
// Draws text with its top-left at (x, y) at depth z; width > 0 wraps it (left-aligned) as above.
void r7f_draw_text(R7F_FONT *font, ALLEGRO_COLOR color, float x, float y, float z, float width, float tab,
                   int flags, const char *text);
// Draws wrapped lines one line height apart, every line after the first indented by the data's tab.
void r7f_draw_text_lines(R7F_TEXT_LINE_DATA *data, ALLEGRO_COLOR color, float x, float y, float z);
// r7f_draw_text() of printf-style output, cut at 1023 bytes.
void r7f_draw_textf(R7F_FONT *font, ALLEGRO_COLOR color, float x, float y, float z, float width, float tab,
                    int flags, const char *format, ...) __attribute__((format(printf, 9, 10)));
