// leaderboard.cpp - the global leaderboard screen.
#include "game/leaderboard.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include <allegro5/allegro_font.h>
#include <allegro5/allegro_primitives.h>

#include "game/board.h"
#include "game/data.h"
#include "game/menu.h"
#include "game/message.h"
#include "game/title.h"
#include "r7net/leaderboard.h"

namespace {

constexpr float first_row_y = 64.0f;
constexpr float row_height = 32.0f;

// Columns: the rank ends at rank_right, the name starts at name_left and ends
// name_gap before the score, which ends at score_right.
constexpr float rank_right = 106.0f;
constexpr float name_left = 116.0f;
constexpr float score_right = 560.0f;
constexpr float name_gap = 16.0f;

// The panel behind the rows, the own row's band and the lines around the table.
constexpr float panel_left = 64.0f;
constexpr float panel_right = 576.0f;
constexpr float panel_padding = 6.0f;
constexpr float empty_text_y = 200.0f;
constexpr float your_score_y = 376.0f;
constexpr float message_y = 34.0f;

// The player's own row alternates every 6 ticks between these two colours.
ALLEGRO_COLOR row_color(int row)
{
    return quib_leaderboard_row_highlighted(row, quib_leaderboard_place, quib_logic_counter)
               ? quib_board_item_color()
               : quib_board_value_color();
}

ALLEGRO_COLOR panel_color()
{
    return al_map_rgba_f(0.0f, 0.0f, 0.0f, 0.7f);
}
ALLEGRO_COLOR own_band_color()
{
    return al_map_rgba_f(0.35f, 0.27f, 0.0f, 0.6f);
}

void draw_shadowed(const ALLEGRO_FONT *font, float x, float y, ALLEGRO_COLOR color, int flags,
                   const char *text)
{
    al_draw_text(font, quib_board_shadow_color(), x + 2, y + 2, flags, text);
    al_draw_text(font, color, x, y, flags, text);
}

void draw_centered_line(const ALLEGRO_FONT *font, float y, ALLEGRO_COLOR color, const char *text)
{
    quib_draw_text_center(font, 322, y + 2, quib_board_shadow_color(), text);
    quib_draw_text_center(font, 320, y, color, text);
}

// Primitives under text: held bitmap drawing is flushed first.
void draw_box(float left, float top, float right, float bottom, ALLEGRO_COLOR color)
{
    al_hold_bitmap_drawing(false);
    al_draw_filled_rectangle(left, top, right, bottom, color);
    al_hold_bitmap_drawing(true);
}

void draw_row(const ALLEGRO_FONT *font, int i, const QUIB_LEADERBOARD_ROW &row)
{
    const float y = first_row_y + row_height * static_cast<float>(i);
    const ALLEGRO_COLOR color = row_color(i);
    if (!row.filled) {
        draw_centered_line(font, y, color, "...");
        return;
    }
    if (i == quib_leaderboard_place) {
        draw_box(panel_left, y - 3, panel_right, y + row_height - 3, own_band_color());
    }
    char rank[16];
    std::snprintf(rank, sizeof(rank), "%d.", i + 1);
    draw_shadowed(font, rank_right, y, quib_board_label_color(), ALLEGRO_ALIGN_RIGHT, rank);
    char shown[sizeof(row.name)];
    char fitted[sizeof(row.name)];
    quib_printable_text(row.name, shown, sizeof(shown));
    const float name_right = score_right - static_cast<float>(al_get_text_width(font, row.score)) - name_gap;
    quib_fit_text(font, shown, static_cast<int>(name_right - name_left), fitted, sizeof(fitted));
    draw_shadowed(font, name_left, y, color, ALLEGRO_ALIGN_LEFT, fitted);
    draw_shadowed(font, score_right, y, color, ALLEGRO_ALIGN_RIGHT, row.score);
}

void draw_table()
{
    const ALLEGRO_FONT *font = quib_font[QUIB_FONT_SPRINT20];
    quib_draw_text_center(font, 322, 10, quib_board_shadow_color(), "Global Leaderboard");
    quib_draw_text_center(font, 320, 8, quib_board_label_color(), "Global Leaderboard");
    draw_box(panel_left, first_row_y - panel_padding, panel_right,
             first_row_y + row_height * QUIB_LEADERBOARD_ROWS - panel_padding, panel_color());
    if (quib_leaderboard_is_empty()) {
        draw_centered_line(font, empty_text_y, quib_board_value_color(), QUIB_LEADERBOARD_EMPTY_TEXT);
    } else {
        for (int i = 0; i < QUIB_LEADERBOARD_ROWS; i++) {
            draw_row(font, i, quib_leaderboard_row(i));
        }
    }
    // After a game, a score outside the table is still shown.
    if (quib_current_menu == QUIB_MENU_LEADERBOARD_GAME_OVER && quib_leaderboard_place < 0) {
        char line[QUIB_MESSAGE_SIZE];
        std::snprintf(line, sizeof(line), "Your score: %d", quib_player[quib_current_player].score);
        draw_centered_line(font, your_score_y, quib_board_value_color(), line);
    }
}

// Bytes of the UTF-8 sequence a lead byte starts and the smallest code point
// it may encode (longer forms of smaller ones are broken); 0 when it is no lead.
struct Utf8Lead {
    int length;
    unsigned long minimum;
};

Utf8Lead utf8_lead(unsigned char byte)
{
    if (byte < 0x80)
        return {1, 0};
    if ((byte & 0xE0) == 0xC0)
        return {2, 0x80};
    if ((byte & 0xF0) == 0xE0)
        return {3, 0x800};
    if ((byte & 0xF8) == 0xF0)
        return {4, 0x10000};
    return {0, 0};
}

// Length of the well-formed character at text, or 0 when the bytes there are broken.
int utf8_character(const unsigned char *text, unsigned long *code)
{
    const Utf8Lead lead = utf8_lead(text[0]);
    if (lead.length == 0) {
        return 0;
    }
    unsigned long value = lead.length == 1 ? text[0] : text[0] & (0x7Fu >> lead.length);
    for (int k = 1; k < lead.length; k++) {
        if ((text[k] & 0xC0) != 0x80) {
            return 0;
        }
        value = (value << 6) | (text[k] & 0x3Fu);
    }
    if (value < lead.minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return 0;
    }
    *code = value;
    return lead.length;
}

} // namespace

void quib_leaderboard_logic(void)
{
    if (quib_current_menu >= 0 && quib_current_menu < QUIB_MAX_MENUS) {
        quib_menu_screen_logic(quib_menu, &quib_current_menu);
    }
}

void quib_leaderboard_render(void)
{
    if (quib_current_menu == QUIB_MENU_LEADERBOARD) {
        quib_title_render();
    } else {
        quib_game_render();
    }
    // The overlay is a primitive: held bitmap drawing must be flushed under it.
    al_hold_bitmap_drawing(false);
    al_draw_filled_rectangle(0, 0, 640, 480, al_map_rgba_f(0, 0, 0, 0.75f));
    draw_table();
    quib_message_draw(320, message_y);
    if (quib_current_menu >= 0 && quib_current_menu < QUIB_MAX_MENUS) {
        quib_menu_draw(&quib_menu[quib_current_menu], quib_board_screen_item_color);
    }
}

QUIB_LEADERBOARD_ROW quib_leaderboard_row(int row)
{
    QUIB_LEADERBOARD_ROW result{};
    const R7NET_LEADERBOARD *board = quib_leaderboard;
    // Only rows the server sent hold data; the rest of the table may be unallocated.
    if (!board || !board->entry || row < 0 || row >= board->entries || row >= QUIB_LEADERBOARD_ROWS) {
        return result;
    }
    const R7NET_LEADERBOARD_ENTRY *entry = board->entry[row];
    if (!entry) {
        return result;
    }
    const size_t length = strnlen(entry->name, sizeof(entry->name));
    if (length == 0) {
        return result;
    }
    result.filled = true;
    std::snprintf(result.name, sizeof(result.name), "%.*s", static_cast<int>(length), entry->name);
    std::snprintf(result.score, sizeof(result.score), "%lu", quib_leaderboard_decode_score(entry->score));
    return result;
}

unsigned long quib_leaderboard_decode_score(int encoded)
{
    // Scores travel as 32-bit values and are decoded in their unsigned form, so a
    // row below the offset wraps within 32 bits instead of printing 20 digits.
    const auto value = static_cast<std::uint32_t>(encoded);
    const auto offset = static_cast<std::uint32_t>(QUIB_SCORE_OFFSET);
    return static_cast<std::uint32_t>(value - offset) / QUIB_SCORE_MULTIPLIER;
}

bool quib_leaderboard_row_highlighted(int row, int place, int logic_counter)
{
    return place >= 0 && row == place && (logic_counter / 6) % 2 == 0;
}

bool quib_leaderboard_is_empty(void)
{
    for (int i = 0; i < QUIB_LEADERBOARD_ROWS; i++) {
        if (quib_leaderboard_row(i).filled) {
            return false;
        }
    }
    return true;
}

void quib_printable_text(const char *text, char *out, int out_size)
{
    if (!out || out_size <= 0) {
        return;
    }
    const auto *p = reinterpret_cast<const unsigned char *>(text ? text : "");
    int n = 0;
    while (*p && n < out_size - 1) {
        unsigned long code = 0;
        const int length = utf8_character(p, &code);
        // A broken byte is skipped on its own, so the next one may start a character.
        out[n++] = (length > 0 && code >= 32 && code <= 126) ? static_cast<char>(code) : '?';
        p += length > 0 ? length : 1;
    }
    out[n] = 0;
}

void quib_fit_text(const ALLEGRO_FONT *font, const char *text, int max_width, char *out, int out_size)
{
    if (!out || out_size <= 0) {
        return;
    }
    std::snprintf(out, static_cast<size_t>(out_size), "%s", text ? text : "");
    if (!font || al_get_text_width(font, out) <= max_width) {
        return;
    }
    const size_t ellipsis = std::strlen(QUIB_TEXT_ELLIPSIS);
    size_t length = std::strlen(out);
    while (length > 0) {
        length--;
        // Trailing spaces before the ellipsis would only look like a gap.
        while (length > 0 && out[length - 1] == ' ') {
            length--;
        }
        if (length + ellipsis + 1 > static_cast<size_t>(out_size)) {
            continue;
        }
        std::memcpy(out + length, QUIB_TEXT_ELLIPSIS, ellipsis + 1);
        if (al_get_text_width(font, out) <= max_width) {
            return;
        }
    }
    // Not even the ellipsis alone fits: nothing is drawn rather than an overlap.
    out[0] = 0;
    if (ellipsis + 1 <= static_cast<size_t>(out_size)) {
        std::memcpy(out, QUIB_TEXT_ELLIPSIS, ellipsis + 1);
        if (al_get_text_width(font, out) > max_width) {
            out[0] = 0;
        }
    }
}
