// tutorial.cpp - the scripted tutorial: a game on a fixed word whose guesses and
// hint are entered for the player, one click at a time, with a message per step.
#include "game/tutorial.h"

#include <allegro5/allegro_font.h>
#include <allegro5/allegro_primitives.h>

#include <cstdio>
#include <iterator>

#include "game/board.h"
#include "game/data.h"
#include "game/engine.h"
#include "game/game.h"
#include "game/menu.h"
#include "r7f/r7f.h"
#include "r7f/view.h"

int quib_tutorial_step = 0;
char quib_tutorial_message[QUIB_TUTORIAL_MESSAGE_LINES][QUIB_TUTORIAL_MESSAGE_LINE_SIZE] = {};
void (*quib_tutorial_proc)(void) = nullptr;
int quib_tutorial_show_text = 0;
int quib_tutorial_ticker = 0;
int quib_tutorial_timer = 0;
int quib_tutorial_freeze_clock = 0;
int quib_tutorial_rtlx = 0, quib_tutorial_rtly = 0;
int quib_tutorial_rbrx = 0, quib_tutorial_rbry = 0;

namespace {

constexpr const char *secret_word = "WORDS";
constexpr const char *next_word = "PLAYS"; // follows the solved secret word

// Ticks after the hint before its explanation appears.
constexpr int hint_message_delay = 30;

// The last step: its procedure leaves the tutorial and no message follows it.
// The message box, in the game's 640x480 space: centred on this point (a
// little up and left of the screen's centre, which leaves room for its
// shadow), one line every 20 pixels, text inset from the top-left corner with
// a shadow 2 pixels further, and a blinking square in the bottom-right corner.
constexpr int message_center_x = 312;
constexpr int message_center_y = 232;
constexpr int message_line_height = 20;
constexpr int message_padding = 15; // added to the text's width and height
constexpr float message_text_inset = 8.0f;
constexpr float message_shadow_offset = 2.0f;
constexpr float blink_square_far = 10.0f; // its corners from the box's bottom-right corner
constexpr float blink_square_near = 4.0f;
constexpr int blink_ticks = 10; // the square is shown and hidden for this many ticks each
// Black at these opacities: the dimmed screen behind the box, the box's
// fill and its frame.
constexpr unsigned char screen_dim_alpha = 64;
constexpr unsigned char message_fill_alpha = 128;
constexpr unsigned char message_frame_alpha = 255;

constexpr int last_step = 8;
constexpr int finished_step = 9;

// Steps whose message waits for the end of a wrong guess's evaluation.
constexpr int first_wrong_guess_step = 2;
constexpr int second_wrong_guess_step = 4;

// The game's rules with the tutorial's differences: the word after the
// secret is always the same, the high score is left alone, and losing the
// last chance ends the game at once, with no upload.
constexpr QUIB_GAME_RULES tutorial_rules = {next_word, false, false, QUIB_GAME_MENU_GAME_OVER};

struct MessageLine {
    int line;
    const char *text;
};

struct Step {
    int step;
    void (*proc)(void);
    const MessageLine *lines;
    int line_count;
};

constexpr MessageLine step0_lines[] = {
    {0, "Welcome to Vantle!"},
    {2, "This tutorial will teach you how"},
    {3, "to play the game."},
    {5, "Click anywhere to proceed."},
};
constexpr MessageLine step1_lines[] = {
    {0, "The object of the game is to try"},
    {1, "to guess the word so we start by"},
    {2, "taking a guess."},
    {4, "Note that entering an invalid"},
    {5, "word will cost you a chance and"},
    {6, "will not reveal anything about"},
    {7, "the word."},
};
constexpr MessageLine step2_lines[] = {
    {0, "Notice the highlighted areas of"},   {1, "the game board. Correct letters"},
    {2, "are highlighted in red. Letters"},   {3, "that are in the word but not in"},
    {4, "the correct place are highlighted"}, {5, "in yellow."},
};
constexpr MessageLine step3_lines[] = {
    {0, "Using this information we can"},
    {1, "narrow down the possible words"},
    {2, "until we find the correct word."},
};
constexpr MessageLine step4_lines[] = {
    {0, "If you are drawing a blank you"}, {1, "might want to use a Hint. A"},
    {2, "Hint will fill in the next"},     {3, "unknown letter for you. You"},
    {4, "only have 5 Hints so use them"},  {5, "wisely."},
};
constexpr MessageLine step5_lines[] = {
    {0, "You only have 5 guesses to"},    {1, "figure out the word. If you"},
    {2, "do not successfully guess the"}, {3, "word you lose 1 chance. The"},
    {4, "game ends when you have lost"},  {5, "all 5 of your chances."},
};
constexpr MessageLine step6_lines[] = {
    {0, "The timer in the lower-right"},   {1, "corner of the screen tells you"},
    {2, "how much time you have left to"}, {3, "make a guess. If the timer"},
    {4, "reaches 0 you not only lose a"},  {5, "chance, but a new word is chosen"},
    {6, "as well so act quickly."},        {8, "Lets take another guess."},
};
constexpr MessageLine step8_lines[] = {
    {0, "Excellent, we guessed the"},   {1, "correct word!"},
    {3, "Each correct word earns you"}, {4, "25 points and a new word to"},
    {5, "guess. Try and get the high"}, {6, "score!"},
    {8, "Have fun and thank you for"},  {9, "playing :)"},
};

// Step 6 already invites the last guess, so its click runs the procedure that
// enters it; there is no step 7 message.
const Step steps[] = {
    {0, quib_tutorial_proc_step_0, step0_lines, static_cast<int>(std::size(step0_lines))},
    {1, quib_tutorial_proc_step_1, step1_lines, static_cast<int>(std::size(step1_lines))},
    {2, quib_tutorial_proc_step_2, step2_lines, static_cast<int>(std::size(step2_lines))},
    {3, quib_tutorial_proc_step_3, step3_lines, static_cast<int>(std::size(step3_lines))},
    {4, quib_tutorial_proc_step_4, step4_lines, static_cast<int>(std::size(step4_lines))},
    {5, quib_tutorial_proc_step_5, step5_lines, static_cast<int>(std::size(step5_lines))},
    {6, quib_tutorial_proc_step_7, step6_lines, static_cast<int>(std::size(step6_lines))},
    {8, quib_tutorial_proc_step_8, step8_lines, static_cast<int>(std::size(step8_lines))},
};

const Step *find_step(int step)
{
    for (const Step &s : steps) {
        if (s.step == step) {
            return &s;
        }
    }
    return nullptr;
}

ALLEGRO_COLOR white()
{
    return al_map_rgba(255, 255, 255, 255);
}

// Every step moves on the same way; `hide` keeps the message back until the
// action it started has finished.
void advance(int next_step, bool hide)
{
    quib_tutorial_step = next_step;
    quib_tutorial_freeze_clock = 1;
    quib_tutorial_update_message();
    quib_tutorial_center_message();
    if (hide) {
        quib_tutorial_show_text = 0;
    }
}

// What Enter does during entry, with the word already typed.
void enter_guess(const char *word)
{
    QUIB_PLAYER &player = quib_player[0];
    std::snprintf(player.guess, sizeof(player.guess), "%s", word);
    quib_game_enter_guess();
}

} // namespace

void quib_tutorial_start(int mode)
{
    quib_game_start_with_word(mode, secret_word);
    quib_tutorial_step = 0;
    quib_tutorial_show_text = 1;
    quib_tutorial_freeze_clock = 1;
    quib_tutorial_timer = 0;
    quib_tutorial_update_message();
    quib_tutorial_center_message();
}

void quib_tutorial_transition_in_logic(void)
{
    if (!quib_game_slide_in(QUIB_TUTORIAL_SLIDING_MENUS)) {
        quib_state = QUIB_STATE_TUTORIAL;
    }
}

void quib_tutorial_transition_out_logic(void)
{
    if (!quib_game_slide_out(QUIB_TUTORIAL_SLIDING_MENUS)) {
        quib_state = QUIB_STATE_TITLE;
    }
}

void quib_tutorial_logic(void)
{
    if (quib_current_game_menu >= 0 && quib_current_game_menu < QUIB_MAX_MENUS) {
        quib_game_menu[quib_current_game_menu].hover = -1;
    }
    // A click anywhere advances, but only while a message waits for it; a press
    // while the message is hidden is used up all the same.
    if (r7f_mouse_button[0] && quib_mouse_clicked == 0) {
        quib_mouse_clicked = 1;
        if (quib_tutorial_proc && quib_tutorial_show_text) {
            quib_play_sample(QUIB_SAMPLE_HOVER);
            quib_tutorial_proc();
        }
    }
    if (quib_tutorial_timer > 0) {
        quib_tutorial_timer--;
        if (quib_tutorial_timer == 0) {
            quib_tutorial_show_text = 1;
        }
    }
    quib_tutorial_ticker++;
    quib_tutorial_core_logic();
    quib_tutorial_mode_logic();
}

void quib_tutorial_core_logic(void)
{
    // The clock never runs and no key is read while the script holds it.
    if (quib_game_state == QUIB_GAME_STATE_ENTRY && quib_tutorial_freeze_clock) {
        return;
    }
    quib_game_core_logic();
}

void quib_tutorial_mode_logic(void)
{
    const int reported = quib_game_state;
    const int menu = quib_current_game_menu;
    quib_game_apply_rules(&tutorial_rules);
    const bool last_chance_lost = quib_current_game_menu != menu;
    const bool waiting_step =
        quib_tutorial_step == first_wrong_guess_step || quib_tutorial_step == second_wrong_guess_step;
    if (reported == QUIB_GAME_STATE_WRONG && !last_chance_lost && waiting_step) {
        quib_tutorial_show_text = 1;
    }
    // The last message waits for the word after the solved secret.
    if (reported == QUIB_GAME_STATE_WORD_OVER && quib_game_state == QUIB_GAME_STATE_NEW_WORD &&
        quib_tutorial_step == last_step) {
        quib_tutorial_show_text = 1;
    }
}

void quib_tutorial_update_message(void)
{
    if (quib_tutorial_step > last_step) {
        return;
    }
    quib_tutorial_clear_message();
    const Step *step = find_step(quib_tutorial_step);
    if (!step) {
        return;
    }
    for (int i = 0; i < step->line_count; i++) {
        std::snprintf(quib_tutorial_message[step->lines[i].line], QUIB_TUTORIAL_MESSAGE_LINE_SIZE, "%s",
                      step->lines[i].text);
    }
    quib_tutorial_proc = step->proc;
}

void quib_tutorial_clear_message(void)
{
    for (auto &line : quib_tutorial_message) {
        line[0] = 0;
    }
}

void quib_tutorial_center_message(void)
{
    const ALLEGRO_FONT *font = quib_font[QUIB_FONT_SPRINT10];
    int w = 0;
    int last_line = -1;
    for (int i = 0; i < QUIB_TUTORIAL_MESSAGE_LINES; i++) {
        const char *line = quib_tutorial_message[i];
        if (line[0] == 0) {
            continue;
        }
        last_line = i;
        if (font) {
            const int width = al_get_text_width(font, line);
            w = width > w ? width : w;
        }
    }
    const int h = message_line_height * (last_line + 1);
    quib_tutorial_rtlx = message_center_x - w / 2;
    quib_tutorial_rbrx = quib_tutorial_rtlx + w + message_padding;
    quib_tutorial_rtly = message_center_y - h / 2;
    quib_tutorial_rbry = quib_tutorial_rtly + h + message_padding;
}

void quib_tutorial_proc_step_0(void)
{
    advance(1, false);
}

void quib_tutorial_proc_step_1(void)
{
    enter_guess("WEIRD");
    advance(2, true);
}

void quib_tutorial_proc_step_2(void)
{
    advance(3, false);
}

void quib_tutorial_proc_step_3(void)
{
    enter_guess("WATER");
    advance(4, true);
}

void quib_tutorial_proc_step_4(void)
{
    quib_game_request_hint();
    quib_tutorial_timer = hint_message_delay;
    advance(5, true);
}

void quib_tutorial_proc_step_5(void)
{
    advance(6, false);
}

void quib_tutorial_proc_step_7(void)
{
    enter_guess("WORDS");
    advance(last_step, true);
}

void quib_tutorial_proc_step_8(void)
{
    quib_game_leave();
    advance(finished_step, false);
}

void quib_tutorial_render(void)
{
    // The views are chosen afresh each frame, as on the game screen: the
    // framework selects its own view when the window is resized, and the
    // tutorial drawn through that one was cropped.
    const QUIB_BOARD_RENDER_OPTIONS options = {true, false, QUIB_STATE_TUTORIAL};
    quib_board_render(&options);
    al_hold_bitmap_drawing(false);
    if (quib_state == QUIB_STATE_TUTORIAL && quib_tutorial_show_text) {
        quib_tutorial_render_message();
    }
}

void quib_tutorial_render_message(void)
{
    const float l = static_cast<float>(quib_tutorial_rtlx);
    const float t = static_cast<float>(quib_tutorial_rtly);
    const float r = static_cast<float>(quib_tutorial_rbrx);
    const float b = static_cast<float>(quib_tutorial_rbry);
    // The whole window dims, drawn through the framework's view, which covers
    // it however the window is shaped; the box goes back to the game's view.
    if (const R7F_VIEW *window = r7f_default_view) {
        R7F_VIEW *game_view = r7f_get_current_view();
        r7f_select_view(r7f_default_view);
        al_draw_filled_rectangle(window->left, window->top, window->right, window->bottom,
                                 al_map_rgba(0, 0, 0, screen_dim_alpha));
        r7f_select_view(game_view);
    }
    al_draw_rectangle(l, t, r, b, al_map_rgba(0, 0, 0, message_frame_alpha), 0);
    al_draw_filled_rectangle(l, t, r, b, al_map_rgba(0, 0, 0, message_fill_alpha));
    const ALLEGRO_FONT *font = quib_font[QUIB_FONT_SPRINT10];
    for (int i = 0; i < QUIB_TUTORIAL_MESSAGE_LINES; i++) {
        const char *line = quib_tutorial_message[i];
        if (line[0] == 0 || !font) {
            continue;
        }
        const float x = l + message_text_inset;
        const float y = t + message_text_inset + static_cast<float>(message_line_height * i);
        quib_draw_text(font, x + message_shadow_offset, y + message_shadow_offset, quib_board_shadow_color(),
                       line);
        quib_draw_text(font, x, y, white(), line);
    }
    if ((quib_tutorial_ticker / blink_ticks) % 2 == 0) {
        al_draw_filled_rectangle(r - blink_square_far, b - blink_square_far, r - blink_square_near,
                                 b - blink_square_near, white());
    }
}
