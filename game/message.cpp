// message.cpp - the player's message line and the waiting line.
#include "game/message.h"

#include <cstdio>
#include <cstring>

#include <allegro5/allegro_font.h>
#include <allegro5/allegro_primitives.h>

#include "game/data.h"

// Keeps one timed message line and a separate lost-chance flash as countdowns in plain globals. An
// outcome of play is worded in a local buffer, then shown by the same routine as any other line,
// which stamps it with the current screen. The logic tick runs the countdowns; drawing only reads
// them and takes the fade from the ticks left. Band placement and the waiting line do not touch
// this state.
char quib_message_text[QUIB_MESSAGE_SIZE] = {};
int quib_message_ticks = 0;
int quib_message_screen = QUIB_STATE_NONE;
int quib_chance_flash_ticks = 0;

namespace {

constexpr float BAND_PADDING_X = 10.0f;
constexpr float BAND_PADDING_Y = 1.0f;
constexpr float BAND_OPACITY = 0.7f;
constexpr int FLASH_PHASE_TICKS = 6;   // lit and dark phases of the lost-chance flash
constexpr float SCREEN_WIDTH = 640.0f; // the game's logical screen
constexpr float SCREEN_MARGIN = 4.0f;  // kept clear between a band and the screen's edge

} // namespace

// Null or empty text gets zero ticks, so it takes down the line shown. The text must not point
// into quib_message_text, since snprintf may not copy between overlapping buffers.
void quib_show_message(const char *text)
{
    std::snprintf(quib_message_text, sizeof(quib_message_text), "%s", text ? text : "");
    quib_message_ticks = quib_message_text[0] ? QUIB_MESSAGE_TICKS : 0;
    // The countdown runs on other screens too, so the line reappears if the player returns to this
    // one in time.
    quib_message_screen = quib_state;
}

void quib_clear_message(void)
{
    quib_message_text[0] = 0;
    quib_message_ticks = 0;
}

void quib_message_logic(void)
{
    // The text is emptied on the tick that reaches zero, so text and ticks run out together.
    if (quib_message_ticks > 0 && --quib_message_ticks == 0) {
        quib_message_text[0] = 0;
    }
    if (quib_chance_flash_ticks > 0) {
        quib_chance_flash_ticks--;
    }
}

float quib_message_opacity(int ticks_left)
{
    if (ticks_left <= 0) {
        return 0.0f;
    }
    if (ticks_left >= QUIB_MESSAGE_FADE_TICKS) {
        return 1.0f;
    }
    // With a 20-tick fade, 10 ticks left give 0.5 and the last tick 0.05.
    return static_cast<float>(ticks_left) / static_cast<float>(QUIB_MESSAGE_FADE_TICKS);
}

void quib_outcome_message(char *out, int out_size, int outcome, const char *word, int value, bool flag)
{
    if (!out || out_size <= 0) {
        return;
    }
    const size_t size = static_cast<size_t>(out_size);
    // The secret is at most five letters; anything longer is cut, never overrun.
    const int word_length = word ? static_cast<int>(strnlen(word, QUIB_WORD_LENGTH)) : 0;
    // The precision stops printing after word_length bytes, so word needs no terminator within its
    // first QUIB_WORD_LENGTH bytes; a null word prints as nothing.
    const char *secret = word ? word : "";
    switch (outcome) {
    case QUIB_OUTCOME_NOT_A_WORD:
        std::snprintf(out, size, "Not in the word list");
        break;
    case QUIB_OUTCOME_TOO_FEW_LETTERS:
        std::snprintf(out, size, "Too few letters");
        break;
    case QUIB_OUTCOME_TIME_UP:
        std::snprintf(out, size, "Time is up! It was %.*s", word_length, secret);
        break;
    case QUIB_OUTCOME_OUT_OF_ROWS:
        std::snprintf(out, size, "Out of rows! It was %.*s", word_length, secret);
        break;
    case QUIB_OUTCOME_SOLVED:
        std::snprintf(out, size, "Solved! +%d", value);
        break;
    case QUIB_OUTCOME_HINT_GIVEN:
        std::snprintf(out, size, "Hint given: %d left", value);
        break;
    case QUIB_OUTCOME_NO_HINTS_LEFT:
        std::snprintf(out, size, "No hints left");
        break;
    case QUIB_OUTCOME_NO_HINT_POSSIBLE:
        std::snprintf(out, size, "No hint for the last letter");
        break;
    case QUIB_OUTCOME_GAME_OVER:
        std::snprintf(out, size, flag ? "New high score: %d" : "Final score: %d", value);
        break;
    default:
        // An unknown outcome gives an empty line, so quib_tell_outcome then clears whatever was
        // up.
        out[0] = 0;
        break;
    }
}

void quib_tell_outcome(int outcome, const char *word, int value, bool flag)
{
    char line[QUIB_MESSAGE_SIZE];
    quib_outcome_message(line, sizeof(line), outcome, word, value, flag);
    quib_show_message(line);
}

void quib_flash_lost_chance(void)
{
    quib_chance_flash_ticks = QUIB_CHANCE_FLASH_TICKS;
}

bool quib_chance_flash_on(int ticks_left)
{
    // Counting down from 60: 60 is lit (60 / 6 = 10, even), 59 to 54 are dark, 53 to 48 lit, and
    // the last five ticks are lit.
    return ticks_left > 0 && (ticks_left / FLASH_PHASE_TICKS) % 2 == 0;
}

void quib_format_waiting(char *out, int out_size, const char *text, int logic_counter)
{
    if (!out || out_size <= 0) {
        return;
    }
    // Counter 35 gives 35 / 15 = 2 dots and one space; 60 wraps back to none.
    int dots = logic_counter < 0 ? 0 : (logic_counter / QUIB_WAITING_DOT_TICKS) % (QUIB_WAITING_DOTS + 1);
    // The dots are padded with spaces so the centred line keeps its place.
    std::snprintf(out, static_cast<size_t>(out_size), "%s%.*s%*s", text ? text : "", dots, "...",
                  QUIB_WAITING_DOTS - dots, "");
}

float quib_notice_center(float x, float text_width)
{
    const float half_band = text_width / 2 + BAND_PADDING_X;
    const float lowest = SCREEN_MARGIN + half_band;
    const float highest = SCREEN_WIDTH - SCREEN_MARGIN - half_band;
    // Text wider than 612 pixels cannot keep both margins, so it is centred at 320. A 200-pixel
    // line has a half band of 110 and is held between 114 and 526.
    if (lowest > highest) {
        return SCREEN_WIDTH / 2;
    }
    return x < lowest ? lowest : (x > highest ? highest : x);
}

void quib_draw_notice(float x, float y, const char *text, float opacity)
{
    const ALLEGRO_FONT *font = quib_font[QUIB_FONT_SPRINT20];
    if (!font || !text || !text[0] || opacity <= 0.0f) {
        return;
    }
    const float half = static_cast<float>(al_get_text_width(font, text) / 2);
    x = quib_notice_center(x, 2 * half);
    const float height = static_cast<float>(al_get_font_line_height(font));
    // The band is a primitive: held bitmap drawing must be flushed under it.
    al_hold_bitmap_drawing(false);
    al_draw_filled_rectangle(x - half - BAND_PADDING_X, y - BAND_PADDING_Y, x + half + BAND_PADDING_X,
                             y + height + BAND_PADDING_Y, al_map_rgba_f(0, 0, 0, BAND_OPACITY * opacity));
    al_hold_bitmap_drawing(true);
    ALLEGRO_COLOR shadow = quib_board_shadow_color();
    ALLEGRO_COLOR color = quib_board_value_color();
    // All four channels are scaled because Allegro's default blender expects premultiplied alpha;
    // the black band needs only its alpha scaled.
    shadow = al_map_rgba_f(shadow.r * opacity, shadow.g * opacity, shadow.b * opacity, shadow.a * opacity);
    color = al_map_rgba_f(color.r * opacity, color.g * opacity, color.b * opacity, color.a * opacity);
    quib_draw_text_center(font, x + 2, y + 2, shadow, text);
    quib_draw_text_center(font, x, y, color, text);
}

void quib_message_draw(float x, float y)
{
    if (quib_message_ticks > 0 && quib_message_screen == quib_state) {
        quib_draw_notice(x, y, quib_message_text, quib_message_opacity(quib_message_ticks));
    }
}
