// Glyph-sheet fonts: generating a sheet from a TrueType or colour-keyed
// bitmap font, loading colour-keyed font images, and releasing fonts.
#include "r7f/font.h"

#include "r7f/file_utils.h"
#include "r7f/owned.h"

#include <allegro5/allegro_ttf.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <strings.h>
#include <vector>

namespace {

constexpr int FIRST_PAGE_SIZE = 256;
// A sheet this large already holds 256 glyphs of well over 300 pixels; a
// bigger request is a mistake, not a font, and would only exhaust memory.
constexpr int LARGEST_PAGE_SIZE = 8192;
constexpr int SUPERSCRIPT_THREE = 179;
// The glyphs a colour-keyed font image holds, in order.
constexpr int BITMAP_FONT_FIRST = 32;
constexpr int BITMAP_FONT_LAST = 126;
// Smallest width and height of a sheet that fonts are grabbed from.
constexpr int MIN_FONT_SHEET_SIDE = 2;

using bitmap_ptr = r7f_owned<ALLEGRO_BITMAP, al_destroy_bitmap>;
using allegro_font_ptr = r7f_owned<ALLEGRO_FONT, al_destroy_font>;
using font_ptr = r7f_owned<R7F_FONT, r7f_destroy_font>;
using path_ptr = r7f_owned<ALLEGRO_PATH, al_destroy_path>;

// Keeps the caller's drawing state across a function that changes it.
class saved_state {
public:
    explicit saved_state(int flags) { al_store_state(&state, flags); }
    ~saved_state() { al_restore_state(&state); }
    saved_state(const saved_state &) = delete;
    saved_state &operator=(const saved_state &) = delete;

private:
    ALLEGRO_STATE state;
};

bool is_truetype_name(const char *file_name)
{
    path_ptr path(al_create_path(file_name));
    return path && strcasecmp(al_get_path_extension(path.get()), ".ttf") == 0;
}

// The code points a font has glyphs for, as inclusive ranges.
std::vector<int> font_coverage(ALLEGRO_FONT *font)
{
    const int count = al_get_font_ranges(font, 0, nullptr);
    if (count <= 0) {
        return {};
    }
    std::vector<int> ranges(static_cast<size_t>(count) * 2);
    const int filled = std::clamp(al_get_font_ranges(font, count, ranges.data()), 0, count);
    ranges.resize(static_cast<size_t>(filled) * 2);
    return ranges;
}

bool covers(const std::vector<int> &ranges, int code_point)
{
    for (size_t i = 0; i + 1 < ranges.size(); i += 2) {
        if (code_point >= ranges[i] && code_point <= ranges[i + 1]) {
            return true;
        }
    }
    return false;
}

bool is_control_code(int byte)
{
    return byte < 32 || (byte >= 127 && byte < 160);
}

// What one byte's cell shows: a text drawn with one of the source fonts, or
// nothing. Bytes are taken as Latin-1, so byte 233 shows the font's "é".
struct glyph_source {
    ALLEGRO_FONT *font; // null: an empty glyph
    char text[8];
};

glyph_source choose_source(int byte, ALLEGRO_FONT *full, ALLEGRO_FONT *half,
                           const std::vector<int> &full_coverage, const std::vector<int> &half_coverage)
{
    glyph_source source = {nullptr, {}};
    if (is_control_code(byte)) {
        return source;
    }
    al_utf8_encode(source.text, byte);
    if (covers(full_coverage, byte) && al_get_text_width(full, source.text) > 0) {
        source.font = full;
        return source;
    }
    // Fonts without a superscript three get a half-size three instead.
    if (byte == SUPERSCRIPT_THREE && covers(half_coverage, '3')) {
        std::strcpy(source.text, "3");
        source.font = half;
    }
    return source;
}

// A glyph's cell on the sheet. The glyph is drawn with its origin one pixel
// in from the cell's corner (plus shift for ink left of the origin); the
// glyph's rectangle is the drawn advance and line with a margin of adjust
// pixels on every side, which the outline needs.
struct cell {
    const glyph_source *source;
    int advance; // source width, 0 for an empty glyph
    int line_height;
    int shift; // ink left of the origin, drawn inside the cell
    int width; // cell size including the spacing
    int height;
    int x = 0; // placed position
    int y = 0;
};

cell measure_cell(const glyph_source &source, ALLEGRO_FONT *full, int pad)
{
    cell c = {&source, 0, al_get_font_line_height(full), 0, 0, 0};
    if (source.font) {
        c.advance = std::max(0, al_get_text_width(source.font, source.text));
        c.line_height = al_get_font_line_height(source.font);
        int bx, by, bw, bh;
        al_get_text_dimensions(source.font, source.text, &bx, &by, &bw, &bh);
        c.shift = bx < 0 ? -bx : 0;
    }
    c.line_height = std::max(0, c.line_height);
    c.width = c.advance + pad + c.shift;
    c.height = c.line_height + pad;
    return c;
}

// Places the cells row by row from (1, 1) on a square sheet of the given
// size. A row is as tall as its tallest cell, so a smaller cell that opens a
// row never lets the next row overlap it. False when they do not all fit.
bool lay_out_cells(std::vector<cell> &cells, int size)
{
    int x = 1;
    int y = 1;
    int row_height = 0;
    for (cell &c : cells) {
        if (x + c.width > size) {
            x = 1;
            y += row_height;
            row_height = 0;
        }
        if (x + c.width > size || y + c.height >= size) {
            return false;
        }
        c.x = x;
        c.y = y;
        x += c.width;
        row_height = std::max(row_height, c.height);
    }
    return true;
}

// The largest sheet worth trying: textures the display cannot hold would
// fail later, when drawn.
int largest_page_size()
{
    int largest = LARGEST_PAGE_SIZE;
    ALLEGRO_DISPLAY *display = al_get_current_display();
    if (display && !(al_get_new_bitmap_flags() & ALLEGRO_MEMORY_BITMAP)) {
        const int display_largest = al_get_display_option(display, ALLEGRO_MAX_BITMAP_SIZE);
        if (display_largest > 0) {
            largest = std::min(largest, display_largest);
        }
    }
    return largest;
}

void draw_cell(const cell &c, bool outline)
{
    if (!c.source->font) {
        return;
    }
    const float x = static_cast<float>(c.x + c.shift + 1);
    const float y = static_cast<float>(c.y + 1);
    ALLEGRO_FONT *font = c.source->font;
    const char *text = c.source->text;
    if (outline) {
        const ALLEGRO_COLOR black = al_map_rgba_f(0.0f, 0.0f, 0.0f, 1.0f);
        al_draw_text(font, black, x, y - 1.0f, 0, text);
        al_draw_text(font, black, x, y + 1.0f, 0, text);
        al_draw_text(font, black, x - 1.0f, y, 0, text);
        al_draw_text(font, black, x + 1.0f, y, 0, text);
    }
    al_draw_text(font, al_map_rgba_f(1.0f, 1.0f, 1.0f, 1.0f), x, y, 0, text);
}

// Fills the glyph records from the placed cells; false (with the line on
// standard output) when a sub-bitmap cannot be made.
bool cut_glyphs(R7F_FONT *font, const std::vector<cell> &cells, int margin)
{
    for (int i = 0; i < R7F_FONT_GLYPHS; i++) {
        const cell &c = cells[static_cast<size_t>(i)];
        R7F_FONT_GLYPH &glyph = font->glyph[i];
        glyph.x = c.x + 1 - margin;
        glyph.y = c.y + 1 - margin;
        // An empty glyph is exactly one margin wide, so that neither measuring
        // nor drawing gives it any advance.
        glyph.width = c.source->font ? c.advance + c.shift + 2 * margin : margin;
        glyph.height = c.line_height + 2 * margin;
        glyph.bitmap = al_create_sub_bitmap(font->page, glyph.x, glyph.y, glyph.width, glyph.height);
        if (!glyph.bitmap) {
            std::puts("could not create sub-bitmap");
            return false;
        }
    }
    return true;
}

} // namespace

void r7f_key_font_color(unsigned char *r, unsigned char *g, unsigned char *b, unsigned char *a)
{
    if (*r == 255 && *g == 0 && *b == 255) {
        *r = *g = *b = *a = 0; // the ground: fully transparent
    } else if ((*r == 255 && *g == 255 && *b == 0) || *a == 0) {
        // the separator the grabber looks for, and pixels already transparent
    } else {
        *g = *b = *a = *r; // white ink whose opacity is its red value, premultiplied
    }
}

bool r7f_key_font_bitmap(ALLEGRO_BITMAP *bitmap)
{
    if (!bitmap) {
        return false;
    }
    // One lock in a byte order of our choosing (Allegro converts to and from
    // the bitmap's own format) instead of a call per pixel: font sheets run to
    // hundreds of thousands of pixels and start-up waits for them.
    ALLEGRO_LOCKED_REGION *region =
        al_lock_bitmap(bitmap, ALLEGRO_PIXEL_FORMAT_ABGR_8888_LE, ALLEGRO_LOCK_READWRITE);
    if (!region) {
        return false;
    }
    const int width = al_get_bitmap_width(bitmap);
    const int height = al_get_bitmap_height(bitmap);
    for (int y = 0; y < height; y++) {
        // Bytes in memory order R, G, B, A; the pitch may be negative.
        unsigned char *pixel =
            static_cast<unsigned char *>(region->data) + static_cast<ptrdiff_t>(y) * region->pitch;
        for (int x = 0; x < width; x++, pixel += 4) {
            r7f_key_font_color(&pixel[0], &pixel[1], &pixel[2], &pixel[3]);
        }
    }
    al_unlock_bitmap(bitmap);
    return true;
}

bool r7f_can_grab_font(ALLEGRO_BITMAP *sheet)
{
    // Allegro's glyph-box scan compares every pixel with its right and lower
    // neighbours without checking that they exist, so an image less than two
    // pixels wide or tall (a damaged file can say 1000 x 0) is read outside
    // its pixels.
    return sheet && al_get_bitmap_width(sheet) >= MIN_FONT_SHEET_SIDE &&
           al_get_bitmap_height(sheet) >= MIN_FONT_SHEET_SIDE;
}

ALLEGRO_BITMAP *r7f_load_keyed_font_sheet(const char *file_name, int sheet_flags)
{
    if (!file_name || !al_is_font_addon_initialized()) {
        return nullptr;
    }
    saved_state state(ALLEGRO_STATE_NEW_BITMAP_PARAMETERS);
    al_set_new_bitmap_flags(sheet_flags);
    bitmap_ptr image(r7f_load_bitmap_buffered(file_name));
    if (!r7f_can_grab_font(image.get())) {
        return nullptr;
    }
    // A sheet that cannot be locked is used as loaded.
    r7f_key_font_bitmap(image.get());
    return image.release();
}

ALLEGRO_FONT *r7f_grab_keyed_font(ALLEGRO_BITMAP *sheet)
{
    if (!r7f_can_grab_font(sheet) || !al_is_font_addon_initialized()) {
        return nullptr;
    }
    // The glyphs become bitmaps under the caller's own parameters.
    int range[2] = {BITMAP_FONT_FIRST, BITMAP_FONT_LAST};
    return al_grab_font_from_bitmap(sheet, 1, range);
}

ALLEGRO_FONT *r7f_load_keyed_font(const char *file_name, int sheet_flags)
{
    bitmap_ptr sheet(r7f_load_keyed_font_sheet(file_name, sheet_flags));
    return r7f_grab_keyed_font(sheet.get());
}

ALLEGRO_FONT *r7f_load_bitmap_font(const char *file_name)
{
    return r7f_load_keyed_font(file_name, ALLEGRO_MEMORY_BITMAP);
}

R7F_FONT *r7f_generate_font(const char *file_name, int size, int flags)
{
    const bool outline = (flags & R7F_FONT_OUTLINE) != 0;
    const int pad = outline ? 4 : 1;
    const int margin = outline ? 1 : 0;
    if (!file_name) {
        std::puts("font did not load");
        return nullptr;
    }
    font_ptr font(new (std::nothrow) R7F_FONT{});
    if (!font) {
        return nullptr;
    }

    // A bitmap font has one size; it serves as its own half-size font.
    allegro_font_ptr full;
    allegro_font_ptr half_owned;
    ALLEGRO_FONT *half = nullptr;
    if (is_truetype_name(file_name)) {
        if (al_is_ttf_addon_initialized()) {
            full.reset(al_load_ttf_font(file_name, size, 0));
            half_owned.reset(al_load_ttf_font(file_name, size / 2, 0));
        }
        half = half_owned.get();
    } else {
        full.reset(r7f_load_bitmap_font(file_name));
        half = full.get();
    }
    if (!full || !half) {
        std::puts("font did not load");
        return nullptr;
    }

    const std::vector<int> full_coverage = font_coverage(full.get());
    const std::vector<int> half_coverage = half == full.get() ? full_coverage : font_coverage(half);
    std::array<glyph_source, R7F_FONT_GLYPHS> sources;
    std::vector<cell> cells;
    cells.reserve(R7F_FONT_GLYPHS);
    for (int i = 0; i < R7F_FONT_GLYPHS; i++) {
        sources[static_cast<size_t>(i)] = choose_source(i, full.get(), half, full_coverage, half_coverage);
        cells.push_back(measure_cell(sources[static_cast<size_t>(i)], full.get(), pad));
    }

    // The sheet doubles from 256 x 256 until every cell fits.
    int size_of_page = FIRST_PAGE_SIZE;
    const int largest = largest_page_size();
    while (!lay_out_cells(cells, size_of_page)) {
        if (size_of_page > largest / 2) {
            return nullptr;
        }
        size_of_page *= 2;
    }
    font->page = al_create_bitmap(size_of_page, size_of_page);
    if (!font->page) {
        return nullptr;
    }
    {
        saved_state state(ALLEGRO_STATE_TARGET_BITMAP | ALLEGRO_STATE_TRANSFORM);
        al_set_target_bitmap(font->page);
        ALLEGRO_TRANSFORM identity;
        al_identity_transform(&identity);
        al_use_transform(&identity);
        al_clear_to_color(al_map_rgba_f(0.0f, 0.0f, 0.0f, 0.0f));
        for (const cell &c : cells) {
            draw_cell(c, outline);
        }
    }
    if (!cut_glyphs(font.get(), cells, margin)) {
        return nullptr;
    }
    font->scale = 1.0f;
    font->adjust = static_cast<float>(margin);
    return font.release();
}

void r7f_destroy_font(R7F_FONT *font)
{
    if (!font) {
        return;
    }
    for (R7F_FONT_GLYPH &glyph : font->glyph) {
        al_destroy_bitmap(glyph.bitmap);
        glyph.bitmap = nullptr;
    }
    al_destroy_bitmap(font->page);
    delete font;
}
