// keyboard.cpp - navigation presses and what each screen does with them.
#include "game/keyboard.h"

#include "game/data.h"
#include "game/menu.h"
#include "game/menu_proc.h"
#include "game/tutorial.h"
#include "r7f/r7f.h"

int quib_keyboard_press[QUIB_KEYBOARD_PRESSES] = {};
int quib_keyboard_presses = 0;

namespace {

int menu_key(int press)
{
    switch (press) {
    case QUIB_NAV_UP:
        return QUIB_MENU_KEY_UP;
    case QUIB_NAV_DOWN:
        return QUIB_MENU_KEY_DOWN;
    case QUIB_NAV_TAB:
        return QUIB_MENU_KEY_TAB;
    case QUIB_NAV_ENTER:
        return QUIB_MENU_KEY_ENTER;
    default:
        return 0;
    }
}

void title_key(int press)
{
    if (quib_text_buffer_state == 1) {
        // Enter comes through the typed name (it starts the game or runs the
        // item chosen with the arrows), so only moves and Escape are taken here.
        if (press == QUIB_NAV_ESCAPE) {
            quib_play_sample(QUIB_SAMPLE_CLICK);
            quib_menu_proc_main_cancel();
        } else if (press != QUIB_NAV_ENTER) {
            quib_menu_key(quib_menu, &quib_current_menu, menu_key(press), true);
        }
        return;
    }
    if (press != QUIB_NAV_ESCAPE) {
        quib_menu_key(quib_menu, &quib_current_menu, menu_key(press), true);
        return;
    }
    quib_play_sample(QUIB_SAMPLE_CLICK);
    if (quib_current_menu == QUIB_MENU_MAIN) {
        quib_menu_proc_main_quit();
    } else {
        quib_menu_proc_options_back();
    }
}

void leaderboard_key(int press)
{
    if (press != QUIB_NAV_ESCAPE) {
        quib_menu_key(quib_menu, &quib_current_menu, menu_key(press), false);
    } else if (quib_current_menu == QUIB_MENU_LEADERBOARD_GAME_OVER) {
        quib_menu_proc_leaderboard_exit();
    } else {
        quib_menu_proc_leaderboard_back();
    }
}

void game_key(int press)
{
    if (quib_leave_prompt) {
        if (press == QUIB_NAV_ENTER) {
            quib_leave_prompt = 0;
            quib_menu_proc_game_main_quit();
        } else if (press == QUIB_NAV_ESCAPE) {
            quib_leave_prompt = 0;
        }
        return;
    }
    if (quib_game_state == QUIB_GAME_STATE_OVER) {
        if (press == QUIB_NAV_ESCAPE) {
            quib_menu_proc_game_over_exit();
        } else {
            quib_menu_key(quib_game_menu, &quib_current_game_menu, menu_key(press), false);
        }
        return;
    }
    // While a word is played, Enter and Tab are the guess and the hint, read
    // from the typed keys; Escape asks first, as the game would be lost.
    if (press == QUIB_NAV_ESCAPE) {
        quib_play_sample(QUIB_SAMPLE_HOVER);
        quib_leave_prompt = 1;
    }
}

void tutorial_key(int press)
{
    if (press == QUIB_NAV_ESCAPE) {
        quib_tutorial_proc_step_8();
    } else if (press == QUIB_NAV_ENTER && quib_tutorial_proc && quib_tutorial_show_text) {
        // Enter turns the page as a click does.
        quib_play_sample(QUIB_SAMPLE_HOVER);
        quib_tutorial_proc();
    }
}

} // namespace

int quib_keyboard_nav_key(int keycode)
{
    switch (keycode) {
    case ALLEGRO_KEY_UP:
        return QUIB_NAV_UP;
    case ALLEGRO_KEY_DOWN:
        return QUIB_NAV_DOWN;
    case ALLEGRO_KEY_TAB:
        return QUIB_NAV_TAB;
    case ALLEGRO_KEY_ENTER:
    case ALLEGRO_KEY_PAD_ENTER:
        return QUIB_NAV_ENTER;
    case ALLEGRO_KEY_ESCAPE:
        return QUIB_NAV_ESCAPE;
    default:
        return 0;
    }
}

void quib_keyboard_event_handler(ALLEGRO_EVENT *event, void *data)
{
    (void)data;
    // Character events come with auto-repeat, so a held arrow keeps moving.
    if (event && event->type == ALLEGRO_EVENT_KEY_CHAR) {
        int press = quib_keyboard_nav_key(event->keyboard.keycode);
        if (press && quib_keyboard_presses < QUIB_KEYBOARD_PRESSES) {
            quib_keyboard_press[quib_keyboard_presses++] = press;
        }
    }
    r7f_event_handler(event);
}

void quib_keyboard_logic(void)
{
    // The screen may change with a press; the next press goes to the new one.
    for (int i = 0; i < quib_keyboard_presses && i < QUIB_KEYBOARD_PRESSES; i++) {
        quib_keyboard_screen_key(quib_state, quib_keyboard_press[i]);
    }
    quib_keyboard_presses = 0;
}

void quib_keyboard_screen_key(int state, int press)
{
    switch (state) {
    case QUIB_STATE_TITLE:
        title_key(press);
        break;
    case QUIB_STATE_LEADERBOARD:
        leaderboard_key(press);
        break;
    case QUIB_STATE_GAME:
        game_key(press);
        break;
    case QUIB_STATE_TUTORIAL:
        tutorial_key(press);
        break;
    default:
        break; // slides and fades take no keys
    }
}
