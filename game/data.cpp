// data.cpp - the game's global records and the small helpers every screen uses.
#include "game/data.h"

#include <cstdio>
#include <cstring>

#include "r7f/r7f.h"
#include "r7f/view.h"

// Screens and players
int quib_state = QUIB_STATE_TITLE_IN;
QUIB_PLAYER quib_player[QUIB_MAX_PLAYERS];
int quib_current_player = 0;
QUIB_GAME_SETTINGS quib_game_settings = {QUIB_GAME_MODE_NORMAL, 1};

// Board and word
char quib_gameboard[QUIB_BOARD_SIZE][QUIB_BOARD_SIZE];
unsigned char quib_gameboard_color[QUIB_BOARD_SIZE][QUIB_BOARD_SIZE];
ALLEGRO_COLOR quib_gameboard_font_color[QUIB_BOARD_SIZE][QUIB_BOARD_SIZE];
char quib_word[QUIB_WORD_BUFFER_SIZE];
char quib_last_word[QUIB_WORD_BUFFER_SIZE];
unsigned char quib_game_is_correct[QUIB_WORD_LENGTH];
unsigned char quib_game_check_used[QUIB_WORD_LENGTH];
int quib_game_check_pos = 0;
int quib_game_check_correct = 0;
int quib_game_check_current_guess = 0;
int quib_game_state = QUIB_GAME_STATE_NEW_WORD;
int quib_game_ticker = 0;
int quib_game_clock = QUIB_GAME_CLOCK_TICKS;
int quib_game_board_z = -640;
int quib_game_logo_y = 70;
int quib_game_stats_x = -320;
int quib_high_score = 0;

// Assets and shared objects
R7F_VIEW *quib_view = nullptr;
R7F_ATLAS *quib_atlas = nullptr;
ALLEGRO_BITMAP *quib_image[QUIB_IMAGES];
ALLEGRO_SAMPLE *quib_sample[QUIB_SAMPLES];
ALLEGRO_FONT *quib_font[QUIB_FONTS];
QUIB_DICTIONARY *quib_dictionary = nullptr;
int quib_option[QUIB_MAX_OPTIONS];
unsigned int quib_sample_requests[QUIB_SAMPLES];

// Input, counters and the leaderboard
int quib_text_buffer_state = 0;
int quib_text_buffer_pos = 0;
int quib_mouse_clicked = 0;
int quib_leave_prompt = 0;
int quib_logic_counter = 0;
float quib_title_logo_z = -640.0f;
R7NET_LEADERBOARD *quib_leaderboard = nullptr;
int quib_leaderboard_place = -1;
char quib_leaderboard_server[QUIB_LEADERBOARD_URL_SIZE] = QUIB_LEADERBOARD_DEFAULT_SERVER;

void quib_draw_text(const ALLEGRO_FONT *font, float x, float y, ALLEGRO_COLOR color, const char *text)
{
    al_draw_text(font, color, x, y, 0, text);
}

void quib_draw_text_center(const ALLEGRO_FONT *font, float x, float y, ALLEGRO_COLOR color, const char *text)
{
    // Integer halving keeps glyphs on whole pixels, as the bitmap fonts expect.
    int half = al_get_text_width(font, text) / 2;
    al_draw_text(font, color, x - half, y, 0, text);
}

void quib_select_view(void)
{
    if (!quib_view || !r7f_default_view) {
        return;
    }
    // The game screen is fitted into the part of the default view that shows,
    // so backgrounds can fill the window while no game element is cropped.
    R7F_VIEW *base = r7f_default_view;
    float left = base->left;
    float top = base->top;
    float right = base->right;
    float bottom = base->bottom;
    r7f_adjust_view(quib_view, (int)left, (int)top, (int)(right - left), (int)(bottom - top), 320, 240,
                    R7F_FORCE_ASPECT);
    r7f_select_view(quib_view);
    if (r7f_display) {
        al_set_clipping_rectangle(0, 0, al_get_display_width(r7f_display),
                                  al_get_display_height(r7f_display));
    }
}

unsigned long quib_encode_score(int score)
{
    // Scores are never negative in play; a negative one is sent as 0 points
    // rather than wrapping into a huge unsigned value.
    unsigned long points = score > 0 ? (unsigned long)score : 0UL;
    return points * QUIB_SCORE_MULTIPLIER + QUIB_SCORE_OFFSET;
}

bool quib_leaderboard_address(const char *path, char *buffer, int buffer_size)
{
    if (!path || !buffer || buffer_size <= 0) {
        return false;
    }
    int length = std::snprintf(buffer, (size_t)buffer_size, "%s%s", quib_leaderboard_server, path);
    return length >= 0 && length < buffer_size;
}

ALLEGRO_COLOR quib_board_shadow_color(void)
{
    return al_map_rgba(0, 0, 0, 128);
}
ALLEGRO_COLOR quib_board_label_color(void)
{
    return al_map_rgba(96, 255, 96, 255);
}
ALLEGRO_COLOR quib_board_value_color(void)
{
    return al_map_rgba(255, 255, 255, 255);
}
ALLEGRO_COLOR quib_board_item_color(void)
{
    return al_map_rgba(255, 244, 141, 255);
}
