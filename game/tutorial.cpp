// tutorial.cpp - the scripted tutorial.
#include "game/tutorial.h"

int quib_tutorial_step = 0;
char quib_tutorial_message[QUIB_TUTORIAL_MESSAGE_LINES][QUIB_TUTORIAL_MESSAGE_LINE_SIZE] = {};
void (*quib_tutorial_proc)(void) = nullptr;
int quib_tutorial_show_text = 0;
int quib_tutorial_ticker = 0;
int quib_tutorial_timer = 0;
int quib_tutorial_freeze_clock = 0;
int quib_tutorial_rtlx = 0, quib_tutorial_rtly = 0;
int quib_tutorial_rbrx = 0, quib_tutorial_rbry = 0;

void quib_tutorial_start(int) {}
void quib_tutorial_transition_in_logic(void) {}
void quib_tutorial_transition_out_logic(void) {}
void quib_tutorial_logic(void) {}
void quib_tutorial_core_logic(void) {}
void quib_tutorial_mode_logic(void) {}
void quib_tutorial_update_message(void) {}
void quib_tutorial_clear_message(void) {}
void quib_tutorial_center_message(void) {}
void quib_tutorial_proc_step_0(void) {}
void quib_tutorial_proc_step_1(void) {}
void quib_tutorial_proc_step_2(void) {}
void quib_tutorial_proc_step_3(void) {}
void quib_tutorial_proc_step_4(void) {}
void quib_tutorial_proc_step_5(void) {}
void quib_tutorial_proc_step_7(void) {}
void quib_tutorial_proc_step_8(void) {}
void quib_tutorial_render(void) {}
void quib_tutorial_render_message(void) {}
