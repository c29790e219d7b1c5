// Text with glyph-sheet fonts: measuring, word wrapping into line data and
// drawing glyph by glyph through the depth-projected bitmap drawing.
#include "r7f/font.h"

#include "r7f/draw.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

constexpr size_t FORMAT_BUFFER_SIZE = 1024;
constexpr size_t LINE_CAPACITY = R7F_TEXT_LINE_SIZE - 1;

float glyph_width(const R7F_FONT *font, unsigned char byte)
{
    ALLEGRO_BITMAP *bitmap = font->glyph[byte].bitmap;
    return bitmap ? static_cast<float>(al_get_bitmap_width(bitmap)) : 0.0f;
}

float glyph_height(const R7F_FONT *font, unsigned char byte)
{
    ALLEGRO_BITMAP *bitmap = font->glyph[byte].bitmap;
    return bitmap ? static_cast<float>(al_get_bitmap_height(bitmap)) : 0.0f;
}

// Neighbouring glyphs overlap by their margins, so each counts its width less
// one margin; the 2 leaves room for the margins at the two ends.
float text_width(const R7F_FONT *font, std::string_view text)
{
    float width = 2.0f;
    for (char c : text) {
        width += (glyph_width(font, static_cast<unsigned char>(c)) - font->adjust) * font->scale;
    }
    return width;
}

// How many lines of a record can be drawn: callers may hand in records they
// filled themselves.
int lines_in(const R7F_TEXT_LINE_DATA *data)
{
    return std::clamp(static_cast<int>(data->lines), 0, R7F_TEXT_MAX_LINES);
}

std::string_view line_text(const R7F_TEXT_LINE_DATA *data, int k)
{
    const char *line = data->line[k];
    return std::string_view(line, strnlen(line, R7F_TEXT_LINE_SIZE - 1));
}

void draw_glyphs(R7F_FONT *font, ALLEGRO_COLOR color, float x, float y, float z, int flags,
                 std::string_view text)
{
    const float a = font->adjust * font->scale;
    float pen = x - a;
    if (flags & R7F_FONT_ALIGN_CENTER) {
        pen -= text_width(font, text) * 0.5f;
    } else if (flags & R7F_FONT_ALIGN_RIGHT) {
        pen -= text_width(font, text);
    }
    for (char c : text) {
        if (c == '\n') {
            continue;
        }
        const unsigned char byte = static_cast<unsigned char>(c);
        const float w = glyph_width(font, byte) * font->scale;
        const float h = glyph_height(font, byte) * font->scale;
        r7f_draw_scaled_bitmap(font->glyph[byte].bitmap, color, pen, y - a, z, w, h, 0);
        pen += w - a;
    }
}

void draw_lines(const R7F_TEXT_LINE_DATA *data, ALLEGRO_COLOR color, float x, float y, float z)
{
    R7F_FONT *font = data->font;
    const float line_height = r7f_get_font_line_height(font);
    const int lines = lines_in(data);
    for (int k = 0; k < lines; k++) {
        const float line_x = k == 0 ? x : x + data->tab;
        draw_glyphs(font, color, line_x, y + static_cast<float>(k) * line_height, z, 0, line_text(data, k));
    }
}

// Holds bitmap drawing for its lifetime unless the caller already holds it,
// so that the glyphs of one page are drawn as one batch.
class held_drawing {
public:
    held_drawing() : was_held(al_is_bitmap_drawing_held())
    {
        if (!was_held) {
            al_hold_bitmap_drawing(true);
        }
    }
    ~held_drawing()
    {
        if (!was_held) {
            al_hold_bitmap_drawing(false);
        }
    }
    held_drawing(const held_drawing &) = delete;
    held_drawing &operator=(const held_drawing &) = delete;

private:
    bool was_held;
};

// Collects wrapped lines into a record, dropping those beyond its capacity.
class line_writer {
public:
    explicit line_writer(R7F_TEXT_LINE_DATA *data) : data(data) {}

    void add(std::string_view line)
    {
        if (data->lines >= R7F_TEXT_MAX_LINES) {
            return;
        }
        const size_t length = std::min(line.size(), LINE_CAPACITY);
        std::memcpy(data->line[data->lines], line.data(), length);
        data->line[data->lines][length] = '\0';
        data->lines++;
    }

    bool full() const { return data->lines >= R7F_TEXT_MAX_LINES; }

private:
    R7F_TEXT_LINE_DATA *data;
};

} // namespace

float r7f_get_text_width(R7F_FONT *font, const char *text)
{
    if (!font) {
        return 0.0f;
    }
    return text_width(font, text ? std::string_view(text) : std::string_view());
}

float r7f_get_font_line_height(R7F_FONT *font)
{
    if (!font) {
        return 0.0f;
    }
    return (glyph_height(font, ' ') - 2.0f * font->adjust) * font->scale;
}

void r7f_create_text_line_data(R7F_TEXT_LINE_DATA *data, R7F_FONT *font, float width, float tab,
                               const char *text)
{
    if (!data) {
        return;
    }
    data->font = font;
    data->tab = tab;
    data->lines = 0;
    data->line[0][0] = '\0';
    if (!font || !text || !*text) {
        return;
    }

    line_writer out(data);
    const std::string_view all(text);
    size_t start = 0;                      // first byte of the line being built
    size_t end = 0;                        // one past its last byte
    size_t space = std::string_view::npos; // position of its last space
    float allowed = width;
    // A break never makes an empty line (a space alone, or a space before a
    // word too wide for the line); only a newline can end one.
    auto finish_line = [&](size_t line_end, size_t next) {
        if (line_end > start) {
            out.add(all.substr(start, line_end - start));
        }
        start = next;
        end = next;
        space = std::string_view::npos;
        allowed = width - tab;
    };
    while (end < all.size() && !out.full()) {
        const char c = all[end];
        // A line that has reached the record's capacity is broken as if the
        // next byte had made it too wide.
        const bool capacity_reached = end - start >= LINE_CAPACITY;
        if (!capacity_reached) {
            end++;
            if (c == '\n') {
                finish_line(end, end);
                continue;
            }
            if (c == ' ') {
                space = end - 1;
            }
            if (text_width(font, all.substr(start, end - start)) <= allowed) {
                continue;
            }
        }
        const size_t overflow = capacity_reached ? end : end - 1; // the byte that did not fit
        if (c == ' ' || c == '\n') {
            // Break on the space (or newline) itself and drop it.
            finish_line(overflow, overflow + 1);
        } else if (space != std::string_view::npos) {
            // Break at the last space; the overflowing word starts the next line.
            finish_line(space, space + 1);
        } else if (overflow > start) {
            // A word wider than a whole line: it is broken where it overflows.
            finish_line(overflow, overflow);
        } else {
            // A single glyph wider than a whole line still takes one line.
            finish_line(overflow + 1, overflow + 1);
        }
    }
    if (end > start && !out.full()) {
        out.add(all.substr(start, end - start));
    }
}

void r7f_draw_text(R7F_FONT *font, ALLEGRO_COLOR color, float x, float y, float z, float width, float tab,
                   int flags, const char *text)
{
    if (!font || !text || !*text) {
        return;
    }
    held_drawing hold;
    if (width > 0.0f) {
        R7F_TEXT_LINE_DATA data;
        r7f_create_text_line_data(&data, font, width, tab, text);
        draw_lines(&data, color, x, y, z);
        return;
    }
    draw_glyphs(font, color, x, y, z, flags, text);
}

void r7f_draw_text_lines(R7F_TEXT_LINE_DATA *data, ALLEGRO_COLOR color, float x, float y, float z)
{
    if (!data || !data->font) {
        return;
    }
    held_drawing hold;
    draw_lines(data, color, x, y, z);
}

void r7f_draw_textf(R7F_FONT *font, ALLEGRO_COLOR color, float x, float y, float z, float width, float tab,
                    int flags, const char *format, ...)
{
    if (!format) {
        return;
    }
    char buffer[FORMAT_BUFFER_SIZE];
    va_list arguments;
    va_start(arguments, format);
    const int written = std::vsnprintf(buffer, sizeof(buffer), format, arguments);
    va_end(arguments);
    if (written < 0) {
        return;
    }
    r7f_draw_text(font, color, x, y, z, width, tab, flags, buffer);
}
