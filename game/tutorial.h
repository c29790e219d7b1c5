// tutorial.h - the scripted tutorial: a game on a fixed word that explains itself.
//
// Usage: quib_menu_proc_main_tutorial calls quib_tutorial_start(0), sets the slide-in
// start positions and QUIB_STATE_TUTORIAL_IN. app_logic then runs
// quib_tutorial_transition_in_logic and, once in QUIB_STATE_TUTORIAL, quib_tutorial_logic;
// app_render runs quib_tutorial_render in both. Each click while a message is shown
// runs the current step procedure; the last one leaves through QUIB_STATE_GAME_OUT.
// The tutorial drives the guess engine (engine.h) on the word "WORDS" and plays by
// the flow's rules and slides (game.h) with its own differences; it needs the
// words WEIRD, WATER and WORDS in the dictionary.
#pragma once

#define QUIB_TUTORIAL_MESSAGE_LINES 16      // lines of the message box
#define QUIB_TUTORIAL_MESSAGE_LINE_SIZE 128 // bytes per line, terminator included
#define QUIB_TUTORIAL_SLIDING_MENUS 2       // in-game menus 0 and 1 slide with the statistics column

// Tutorial records.
extern int quib_tutorial_step; // current step: 0-6, then 8; 9 when finishing
extern char quib_tutorial_message[QUIB_TUTORIAL_MESSAGE_LINES]
                                 [QUIB_TUTORIAL_MESSAGE_LINE_SIZE]; // message box text
extern void (*quib_tutorial_proc)(void);           // step procedure run by the next accepted click
extern int quib_tutorial_show_text;                // 1 while the message box is shown
extern int quib_tutorial_ticker;                   // ticks spent in the tutorial (blinks the mark)
extern int quib_tutorial_timer;                    // countdown; at 0 the message box is shown
extern int quib_tutorial_freeze_clock;             // while set the guess entry does nothing
extern int quib_tutorial_rtlx, quib_tutorial_rtly; // message box top-left corner
extern int quib_tutorial_rbrx, quib_tutorial_rbry; // message box bottom-right corner

// Script and logic.
void quib_tutorial_start(int mode);            // prepares the tutorial game and its first message
void quib_tutorial_transition_in_logic(void);  // slide-in; enters QUIB_STATE_TUTORIAL when in place
void quib_tutorial_transition_out_logic(void); // slide-out; returns to QUIB_STATE_TITLE when gone
void quib_tutorial_logic(void);                // one tick: clicks, message timer, engine and rules
void quib_tutorial_core_logic(void); // the guess engine's tick, with the clock frozen and a fixed next word
void quib_tutorial_mode_logic(void); // the rules after an evaluation, showing the next message
void quib_tutorial_update_message(void); // writes the message of the current step and installs its procedure
void quib_tutorial_clear_message(void);  // empties all message lines
void quib_tutorial_center_message(void); // computes the message box rectangle from the message

// Step procedures, run by clicks.
void quib_tutorial_proc_step_0(void); // shows the goal of the game
void quib_tutorial_proc_step_1(void); // enters the guess WEIRD
void quib_tutorial_proc_step_2(void); // explains how to use the marks
void quib_tutorial_proc_step_3(void); // enters the guess WATER
void quib_tutorial_proc_step_4(void); // asks for a hint
void quib_tutorial_proc_step_5(void); // explains the clock
void quib_tutorial_proc_step_7(void); // enters the guess WORDS
void quib_tutorial_proc_step_8(void); // leaves the tutorial

// Drawing.
void quib_tutorial_render(void);         // draws the tutorial screen and, when shown, the message box
void quib_tutorial_render_message(void); // draws the dimmed screen, the message box and its blinking mark
