// dispatch.cpp - the per-tick and per-frame dispatch on quib_state.
#include "game/dispatch.h"

#include <allegro5/allegro.h>

#include "game/board.h"
#include "game/data.h"
#include "game/frame.h"
#include "game/game.h"
#include "game/keyboard.h"
#include "game/leaderboard.h"
#include "game/menu_proc.h"
#include "game/message.h"
#include "game/player.h"
#include "game/title.h"
#include "game/tutorial.h"
#include "r7f/r7f.h"
#include "r7f/view.h"

namespace {

// The state arrives by value and the switch tests it once, so one screen's logic runs per call
// even if that logic changes quib_state.
void run_state_logic(int state)
{
    switch (state) {
    case QUIB_STATE_TITLE:
        quib_title_logic();
        break;
    case QUIB_STATE_GAME:
        quib_game_logic();
        break;
    case QUIB_STATE_GAME_IN:
        quib_game_transition_in_logic();
        break;
    case QUIB_STATE_GAME_OUT:
        quib_game_transition_out_logic();
        break;
    case QUIB_STATE_TUTORIAL:
        quib_tutorial_logic();
        break;
    case QUIB_STATE_TUTORIAL_IN:
        quib_tutorial_transition_in_logic();
        break;
    case QUIB_STATE_TITLE_IN:
        quib_title_transition_in_logic();
        break;
    case QUIB_STATE_TITLE_OUT:
        quib_title_transition_out_logic();
        break;
    case QUIB_STATE_LEADERBOARD:
        quib_leaderboard_logic();
        break;
    default:
        break; // no screen: nothing runs
    }
}

void run_state_render(int state)
{
    switch (state) {
    case QUIB_STATE_TITLE:
        quib_title_render();
        break;
    case QUIB_STATE_GAME:
    // The three game states have separate logic but share this render, so it also draws both
    // transitions; the title's transitions have renders of their own.
    case QUIB_STATE_GAME_IN:
    case QUIB_STATE_GAME_OUT:
        quib_game_render();
        break;
    case QUIB_STATE_TUTORIAL:
    case QUIB_STATE_TUTORIAL_IN:
        quib_tutorial_render();
        break;
    case QUIB_STATE_TITLE_IN:
        quib_title_transition_in_render();
        break;
    case QUIB_STATE_TITLE_OUT:
        quib_title_transition_out_render();
        break;
    case QUIB_STATE_LEADERBOARD:
        quib_leaderboard_render();
        break;
    default:
        break; // no screen: nothing is drawn
    }
}

} // namespace

void app_logic(void *data)
{
    (void)data;
    r7f_select_input_view(quib_view);
    // The latch survives while button 0 is held and clears on the first tick that finds it up,
    // before the screen logic runs.
    if (!r7f_mouse_button[0]) {
        quib_mouse_clicked = 0;
    }
    // Reads at most one key per tick, ahead of the key handling below, and passes the result on
    // even when no key was waiting.
    if (quib_text_buffer_state == 1) {
        quib_title_name_entry_key(r7f_read_key(0));
    }
    quib_keyboard_logic();
    // Read after quib_keyboard_logic, so a state set there takes effect this tick. One set by the
    // screen logic itself gets its logic next tick, though a frame drawn in between already shows
    // it.
    run_state_logic(quib_state);
    quib_message_logic();
    quib_logic_counter++;
    // A tick that changed nothing on screen asks for no frame: an idle screen
    // then costs the ticks alone instead of a software-rendered frame each.
    r7f_frame_unchanged = !quib_frame_changed();
}

void app_render(void *data)
{
    (void)data;
    // Allegro defers bitmap and text draws until the hold ends. Other drawing, such as primitives,
    // or a blender change is not allowed in between, which binds every screen's render.
    al_hold_bitmap_drawing(true);
    run_state_render(quib_state);
    al_hold_bitmap_drawing(false);
}
