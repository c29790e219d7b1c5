// board.cpp - drawing of the game screen.
#include "game/board.h"

#include <cstdio>

#include <allegro5/allegro_font.h>
#include <allegro5/allegro_primitives.h>

#include "game/data.h"
#include "game/game.h"
#include "game/menu.h"
#include "game/message.h"
#include "r7f/draw.h"
#include "r7f/view.h"

namespace {

// The typed guess and the clock at 5 seconds and less.
ALLEGRO_COLOR guess_color()
{
    return al_map_rgba(255, 255, 0, 255);
}
ALLEGRO_COLOR alarm_color()
{
    return al_map_rgba(255, 0, 0, 255);
}
// A lost chance, and the pips of chances and hints already spent.
ALLEGRO_COLOR flash_color()
{
    return al_map_rgba(255, 64, 64, 255);
}
ALLEGRO_COLOR spent_pip_color()
{
    // Black has no colour to premultiply, so only the alpha counts here: a spent pip darkens what
    // lies under it instead of hiding it.
    return al_map_rgba(0, 0, 0, 110);
}
// Input fields of the title's menus.
ALLEGRO_COLOR input_color()
{
    return al_map_rgba(255, 255, 0, 255);
}

// The screen reads element 0 directly and does not follow quib_current_player.
const QUIB_PLAYER &shown_player()
{
    return quib_player[0];
}

// A text drawn as every text of the game screens is: its shadow first.
void draw_shadowed_center(const ALLEGRO_FONT *font, float x, float y, float shadow_dx, float shadow_dy,
                          ALLEGRO_COLOR color, const char *text)
{
    // Both calls centre the same string in the same font, so the halved width is equal and the
    // shadow keeps its exact offset. The shadow has to come first or it would darken the text.
    quib_draw_text_center(font, x + shadow_dx, y + shadow_dy, quib_board_shadow_color(), text);
    quib_draw_text_center(font, x, y, color, text);
}

// "Hints: 5" centred on x as one text although label and number differ in colour.
void draw_counter_line(float x, float y, const char *label, int value, ALLEGRO_COLOR value_color)
{
    const ALLEGRO_FONT *font = quib_font[QUIB_FONT_SPRINT10];
    char whole[64];
    char number[32];
    std::snprintf(whole, sizeof(whole), "%s %d", label, value);
    std::snprintf(number, sizeof(number), "%d", value);
    // The width of the whole line fixes its left edge, and the number is then set flush with its
    // right edge. With x = 156, w = 60 and n = 8, the label starts at 126 and the number at 126 +
    // 60 - 8 = 178, so the gap is the font's own space.
    const int w = al_get_text_width(font, whole);
    const int n = al_get_text_width(font, number);
    const int left = static_cast<int>(x) - w / 2;
    quib_draw_text(font, left + 1, y + 1, quib_board_shadow_color(), label);
    quib_draw_text(font, left, y, quib_board_label_color(), label);
    quib_draw_text(font, left + w - n + 1, y + 1, quib_board_shadow_color(), number);
    quib_draw_text(font, left + w - n, y, value_color, number);
}

void draw_statistics()
{
    const ALLEGRO_FONT *font = quib_font[QUIB_FONT_SPRINT20];
    // The column follows quib_game_stats_x, so the score, the counters and the guess slide in and
    // out together.
    const float x = static_cast<float>(quib_game_stats_x);
    char text[32];
    draw_shadowed_center(font, x, 170, 2, 2, quib_board_label_color(), "Score");
    // Four digits are a minimum: 75 prints as 0075, while 12345 prints in full.
    std::snprintf(text, sizeof(text), "%04d", shown_player().score);
    draw_shadowed_center(font, x, 194, 2, 2, quib_board_value_color(), text);
    draw_counter_line(x, 230, "Hints:", shown_player().hints, quib_board_value_color());
    draw_counter_line(x, 242, "Chances:", shown_player().chances,
                      quib_chance_flash_on(quib_chance_flash_ticks) ? flash_color()
                                                                    : quib_board_value_color());
    draw_shadowed_center(font, x, 264, 2, 2, quib_board_label_color(), "High");
    std::snprintf(text, sizeof(text), "%04d", quib_high_score);
    draw_shadowed_center(font, x, 288, 2, 2, quib_board_value_color(), text);
}

void draw_guess()
{
    // The guess makes way for the title and result that draw_game_over puts just above it in the
    // same column. Testing the menu as well hides it whenever that menu is up, whatever the
    // sub-state.
    if (quib_game_state == QUIB_GAME_STATE_OVER || quib_current_game_menu == QUIB_GAME_MENU_GAME_OVER) {
        return;
    }
    const ALLEGRO_FONT *font = quib_font[QUIB_FONT_SPRINT20];
    const float x = static_cast<float>(quib_game_stats_x);
    draw_shadowed_center(font, x, 350, 2, 2, quib_board_label_color(), "Guess");
    draw_shadowed_center(font, x, 377, 2, 2, guess_color(), shown_player().guess);
}

void draw_clock()
{
    // Outside guess entry no clock is drawn, so none shows while a guess is checked or a word is
    // revealed.
    if (quib_game_state != QUIB_GAME_STATE_ENTRY) {
        return;
    }
    const QUIB_BOARD_CLOCK clock = quib_board_clock(quib_game_clock);
    const ALLEGRO_FONT *font = quib_font[QUIB_FONT_SPRINT20];
    quib_draw_text(font, clock.x + 2, clock.y + 2, quib_board_shadow_color(), clock.text);
    quib_draw_text(font, clock.x, clock.y, clock.alarm ? alarm_color() : quib_board_value_color(),
                   clock.text);
}

void draw_board_letters()
{
    const ALLEGRO_FONT *font = quib_font[QUIB_FONT_ARIAL36];
    // The records are 6 by 6, but only the 5 by 5 cells on show are visited; the spare row and
    // column are not drawn.
    for (int r = 0; r < QUIB_BOARD_ROWS; r++) {
        for (int c = 0; c < QUIB_WORD_LENGTH; c++) {
            const char letter = quib_gameboard[r][c];
            // Only 0 counts as empty. The '.' placeholder passes this test and is drawn like a
            // letter.
            if (letter == 0) {
                continue;
            }
            const float x = quib_board_cell_x(c);
            const float y = quib_board_cell_y(r);
            ALLEGRO_BITMAP *mark = nullptr;
            if (quib_gameboard_color[r][c] == QUIB_CELL_RIGHT) {
                mark = quib_image[QUIB_IMAGE_RIGHT];
            } else if (quib_gameboard_color[r][c] == QUIB_CELL_PRESENT) {
                mark = quib_image[QUIB_IMAGE_PRESENT];
            }
            // A plain cell has no mark, and neither has one whose image failed to load; the letter
            // is drawn either way.
            if (mark) {
                // Cell coordinates give the text's centre and top, so the mark is shifted to its
                // own corner. Cell 0, 0 is at 327, 166, which puts the mark at 297, 171, one pixel
                // inside the board bitmap drawn at 296, 170.
                al_draw_bitmap(mark, x - 30, y + 5, 0);
            }
            const char text[2] = {letter, 0};
            quib_draw_text_center(font, x, y, quib_board_shadow_color(), text);
            // Here the shadow sits on the cell position and the letter moves up and left, the
            // reverse of draw_shadowed_center.
            quib_draw_text_center(font, x - 2, y - 2, quib_gameboard_font_color[r][c], text);
        }
    }
}

// Messages go between the logo and the board, centred over the board's cells,
// where they cover neither a cell nor the typed guess.
constexpr float message_x = 439.0f;
constexpr float message_y = 142.0f;
// The leave question needs two lines; the first goes over the logo's tagline.
constexpr float leave_question_y = 114.0f;

// The chances and hints as pips in the margin right of the board, big enough
// to read at a glance; the count lines in the statistics stay as they are.
constexpr float pip_column_x = 611.0f;
constexpr float pip_size = 14.0f;
// A step of 18 leaves 4 pixels between pips of 14, and the shadow takes 2 of them.
constexpr float pip_step = 18.0f;
constexpr float chances_label_y = 176.0f;
// The chances' last pip ends at 176 + 14 + 4 * 18 + 14 = 276, which leaves 20 pixels above this
// label. Moving a label or changing the pip sizes means redoing this sum.
constexpr float hints_label_y = 296.0f;
constexpr float pip_gap_below_label = 14.0f;
constexpr int pips_shown = 5;
constexpr float game_over_title_y = 316.0f;
constexpr float game_over_line_y = 342.0f;

void draw_pips(float label_y, const char *label, int value, ALLEGRO_COLOR full, bool flash)
{
    const ALLEGRO_FONT *font = quib_font[QUIB_FONT_SPRINT10];
    draw_shadowed_center(font, pip_column_x, label_y, 1, 1, flash ? flash_color() : quib_board_label_color(),
                         label);
    // Allegro allows only bitmap and text drawing while drawing is held, so the hold is released
    // before the rectangles; that also flushes the label.
    al_hold_bitmap_drawing(false);
    for (int i = 0; i < pips_shown; i++) {
        const float top = label_y + pip_gap_below_label + pip_step * static_cast<float>(i);
        const float left = pip_column_x - pip_size / 2;
        // Pips empty from the top, so the ones left sit together at the bottom.
        const bool kept = i >= pips_shown - value;
        al_draw_filled_rectangle(left + 2, top + 2, left + pip_size + 2, top + pip_size + 2,
                                 quib_board_shadow_color());
        al_draw_filled_rectangle(left, top, left + pip_size, top + pip_size, kept ? full : spent_pip_color());
        // This picks the pip just lost, the lowest of the empty ones. With 3 left, pips 2 to 4 are
        // full, 0 and 1 are spent, and 5 - 3 - 1 = 1 flashes. With 5 left the index is -1 and no
        // pip matches.
        if (flash && i == pips_shown - value - 1) {
            al_draw_filled_rectangle(left, top, left + pip_size, top + pip_size, flash_color());
        }
    }
    // The caller draws the whole frame with the hold on, so it is restored for what follows.
    al_hold_bitmap_drawing(true);
}

void draw_pip_column()
{
    // They belong to the board and come with it once it has slid into place.
    if (quib_game_board_z != 0) {
        return;
    }
    const bool flash = quib_chance_flash_on(quib_chance_flash_ticks);
    draw_pips(chances_label_y, "Chances", shown_player().chances, quib_board_label_color(), flash);
    draw_pips(hints_label_y, "Hints", shown_player().hints, quib_board_item_color(), false);
}

void draw_game_over()
{
    if (quib_game_state != QUIB_GAME_STATE_OVER) {
        return;
    }
    const ALLEGRO_FONT *font = quib_font[QUIB_FONT_SPRINT20];
    const float x = static_cast<float>(quib_game_stats_x);
    const bool beaten = quib_game_beat_high_score();
    char line[QUIB_MESSAGE_SIZE];
    quib_outcome_message(line, sizeof(line), QUIB_OUTCOME_GAME_OVER, nullptr, shown_player().score, beaten);
    draw_shadowed_center(font, x, game_over_title_y, 2, 2, quib_board_label_color(), QUIB_GAME_OVER_TITLE);
    draw_shadowed_center(font, x, game_over_line_y, 2, 2, beaten ? guess_color() : quib_board_value_color(),
                         line);
}

void draw_game_message()
{
    // These texts share the same place, so exactly one branch draws. The leave question outranks
    // the sending notice, and both outrank ordinary messages.
    if (quib_leave_prompt) {
        quib_draw_notice(message_x, leave_question_y, QUIB_LEAVE_QUESTION, 1.0f);
        quib_draw_notice(message_x, message_y, QUIB_LEAVE_ANSWERS, 1.0f);
    } else if (quib_game_state == QUIB_GAME_STATE_SENDING) {
        char line[QUIB_MESSAGE_SIZE];
        quib_format_waiting(line, sizeof(line), QUIB_WAITING_SENDING, quib_logic_counter);
        quib_draw_notice(message_x, message_y, line, 1.0f);
    } else {
        quib_message_draw(message_x, message_y);
    }
}

} // namespace

void quib_game_render(void)
{
    // With this play state the clock and letters appear only in QUIB_STATE_GAME, so the slides and
    // the leaderboard's background show the board without them.
    const QUIB_BOARD_RENDER_OPTIONS options = {true, true, QUIB_STATE_GAME};
    quib_board_render(&options);
    draw_pip_column();
    // Under the leaderboard screen the game is only a background.
    if (quib_state == QUIB_STATE_GAME) {
        draw_game_over();
        draw_game_message();
    }
}

// Layers go from back to front, with the menu last so that it lies on top. An image that is null
// is skipped and the rest is still drawn.
void quib_board_render(const QUIB_BOARD_RENDER_OPTIONS *options)
{
    const ALLEGRO_COLOR white = al_map_rgba_f(1, 1, 1, 1);
    if (options->select_views) {
        r7f_select_view(r7f_default_view);
    }
    if (quib_image[QUIB_IMAGE_BG]) {
        r7f_draw_bitmap(quib_image[QUIB_IMAGE_BG], white, 0, 0, 0, 0);
    }
    // This must follow the background, since all later coordinates are those of the game's 640x480
    // screen. When select_views is false, the caller's current view serves for everything.
    if (options->select_views) {
        quib_select_view();
    }
    if (ALLEGRO_BITMAP *logo = quib_image[QUIB_IMAGE_LOGO]) {
        r7f_draw_bitmap(logo, white, 320 - al_get_bitmap_width(logo) / 2, quib_game_logo_y, 0, 0);
    }
    if (ALLEGRO_BITMAP *board = quib_image[QUIB_IMAGE_GAMEBOARD]) {
        // Depth -640 gives 0, -320 gives 0.5 and 0 gives 1. Colour and alpha are scaled alike, as
        // premultiplied blending needs for an even fade.
        const float f = options->fade_board ? static_cast<float>(quib_game_board_z) / 640.0f + 1.0f : 1.0f;
        r7f_draw_bitmap(board, al_map_rgba_f(f, f, f, f), 296, 170, static_cast<float>(quib_game_board_z), 0);
    }
    draw_statistics();
    draw_guess();
    if (quib_state == options->play_state) {
        draw_clock();
        draw_board_letters();
    }
    // An index outside the table means no menu is shown, and the test also guards the array
    // access.
    if (quib_current_game_menu >= 0 && quib_current_game_menu < QUIB_MAX_MENUS) {
        quib_menu_draw(&quib_game_menu[quib_current_game_menu], quib_board_screen_item_color);
    }
}

QUIB_BOARD_CLOCK quib_board_clock(int clock)
{
    QUIB_BOARD_CLOCK result{};
    // Rounding up keeps a started second on show: 1200 ticks give 20, 301 give 6, 300 give 5 and 1
    // gives 1. The alarm below therefore begins on the very tick the text turns to 5.
    std::snprintf(result.text, sizeof(result.text), "%2d", (clock + 59) / 60);
    result.alarm = clock <= 300;
    result.x = result.alarm ? 596.0f : 592.0f;
    result.y = 444.0f;
    return result;
}

float quib_board_cell_x(int column)
{
    // Columns are 56 pixels apart, from 327 to 551. The index is not checked.
    return 327.0f + 56.0f * static_cast<float>(column);
}

float quib_board_cell_y(int row)
{
    return 166.0f + 56.0f * static_cast<float>(row);
}

ALLEGRO_COLOR quib_board_screen_item_color(const QUIB_MENU_ITEM *)
{
    return quib_board_item_color();
}

ALLEGRO_COLOR quib_board_title_item_color(const QUIB_MENU_ITEM *item)
{
    // The procedure is tested first, so an input field that also has one gets the item colour, not
    // the input colour.
    if (item->proc) {
        return quib_board_item_color();
    }
    if (item->flags & QUIB_MENU_ITEM_FLAG_INPUT) {
        return input_color();
    }
    return quib_board_label_color();
}
