// title.cpp - the title screen.
#include "game/title.h"

#include <cstdio>

void quib_title_logic(void) {}
void quib_title_render(void) {}
void quib_title_transition_in_logic(void) {}
void quib_title_transition_out_logic(void) {}
void quib_title_transition_in_render(void) {}
void quib_title_transition_out_render(void) {}

void quib_title_format_name_field(char *out, int out_size, const char *name, int logic_counter)
{
    std::snprintf(out, out_size, (logic_counter / 15) % 2 == 0 ? "%s_" : "%s ", name);
}
