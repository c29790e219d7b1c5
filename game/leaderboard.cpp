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
#include "game/title.h"
#include "r7net/leaderboard.h"

namespace {

constexpr float first_row_y = 64.0f;
constexpr float row_height = 32.0f;

// The player's own row alternates every 6 ticks between these two colours.
ALLEGRO_COLOR row_color(int row)
{
    return quib_leaderboard_row_highlighted(row, quib_leaderboard_place, quib_logic_counter)
               ? quib_board_item_color()
               : quib_board_value_color();
}

void draw_shadowed(const ALLEGRO_FONT *font, float x, float y, ALLEGRO_COLOR color, int flags, const char *text)
{
    al_draw_text(font, quib_board_shadow_color(), x + 2, y + 2, flags, text);
    al_draw_text(font, color, x, y, flags, text);
}

void draw_table()
{
    const ALLEGRO_FONT *font = quib_font[QUIB_FONT_SPRINT20];
    quib_draw_text_center(font, 322, 10, quib_board_shadow_color(), "Global Leaderboard");
    quib_draw_text_center(font, 320, 8, quib_board_label_color(), "Global Leaderboard");
    for (int i = 0; i < QUIB_LEADERBOARD_ROWS; i++) {
        const float y = first_row_y + row_height * static_cast<float>(i);
        const ALLEGRO_COLOR color = row_color(i);
        const QUIB_LEADERBOARD_ROW row = quib_leaderboard_row(i);
        if (row.filled) {
            draw_shadowed(font, 80, y, color, ALLEGRO_ALIGN_LEFT, row.name);
            draw_shadowed(font, 560, y, color, ALLEGRO_ALIGN_RIGHT, row.score);
        } else {
            quib_draw_text_center(font, 322, y + 2, quib_board_shadow_color(), "...");
            quib_draw_text_center(font, 320, y, color, "...");
        }
    }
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
