// title.cpp - the title screen: logo, menus and the fades in and out.
#include "game/title.h"

#include <cstdio>

#include "game/board.h"
#include "game/data.h"
#include "game/leaderboard_fetch.h"
#include "game/menu.h"
#include "game/menu_proc.h"
#include "game/message.h"
#include "r7f/draw.h"
#include "r7f/r7f.h"
#include "r7f/view.h"

namespace {

// The logo moves this far toward the viewer (or away) per tick; -640 is invisible.
constexpr float logo_step = 20.0f;
constexpr float logo_far = -640.0f;

// The player-name field of the name menu.
constexpr int name_field_item = 1;

// The message line sits under the main menu's last item.
constexpr float message_x = 320.0f;
constexpr float message_y = 410.0f;

// Background over the whole window, then the logo in the game's view at the
// title's depth, tinted by `fade` (premultiplied: 0 invisible, 1 opaque).
void draw_background_and_logo(float fade)
{
    r7f_select_view(r7f_default_view);
    if (quib_image[QUIB_IMAGE_BG]) {
        r7f_draw_bitmap(quib_image[QUIB_IMAGE_BG], al_map_rgba_f(1, 1, 1, 1), 0, 0, 0, 0);
    }
    quib_select_view();
    if (ALLEGRO_BITMAP *logo = quib_image[QUIB_IMAGE_LOGO]) {
        r7f_draw_bitmap(logo, al_map_rgba_f(fade, fade, fade, fade), 320 - al_get_bitmap_width(logo) / 2, 70,
                        quib_title_logo_z, 0);
    }
}

void draw_fading_title()
{
    draw_background_and_logo(quib_title_logo_z / 640.0f + 1.0f);
}

} // namespace

void quib_title_logic(void)
{
    if (quib_current_menu >= 0 && quib_current_menu < QUIB_MAX_MENUS) {
        quib_menu_title_logic(quib_menu, &quib_current_menu);
    }
    quib_title_leaderboard_logic();
    char field[QUIB_MENU_NAME_SIZE];
    quib_title_format_name_field(field, sizeof(field), quib_player[0].name, quib_logic_counter);
    quib_menu_set_item_name(&quib_menu[QUIB_MENU_PLAYER_NAME], name_field_item, field);
}

void quib_title_render(void)
{
    draw_background_and_logo(1.0f);
    if (quib_current_menu >= 0 && quib_current_menu < QUIB_MAX_MENUS) {
        quib_menu_draw(&quib_menu[quib_current_menu], quib_board_title_item_color);
    }
    // Under the leaderboard screen the title is only a background.
    if (quib_state != QUIB_STATE_TITLE) {
        return;
    }
    if (quib_leaderboard_fetch_waiting()) {
        char line[QUIB_MESSAGE_SIZE];
        quib_format_waiting(line, sizeof(line), QUIB_WAITING_LOADING, quib_logic_counter);
        quib_draw_notice(message_x, message_y, line, 1.0f);
    } else {
        quib_message_draw(message_x, message_y);
    }
}

void quib_title_transition_in_logic(void)
{
    if (quib_title_logo_z < 0.0f) {
        quib_title_logo_z += logo_step;
    }
    // Checked on its own so that a logo already in place still leads to the title.
    if (quib_title_logo_z >= 0.0f) {
        quib_play_sample(QUIB_SAMPLE_LOGO);
        quib_state = QUIB_STATE_TITLE;
    }
}

void quib_title_transition_out_logic(void)
{
    if (quib_title_logo_z > logo_far) {
        quib_title_logo_z -= logo_step;
    }
    // Checked on its own so that a logo already gone still ends the program.
    if (quib_title_logo_z <= logo_far) {
        r7f_exit();
    }
}

void quib_title_transition_in_render(void)
{
    draw_fading_title();
}

void quib_title_transition_out_render(void)
{
    draw_fading_title();
}

void quib_title_format_name_field(char *out, int out_size, const char *name, int logic_counter)
{
    if (!out || out_size <= 0) {
        return;
    }
    std::snprintf(out, static_cast<size_t>(out_size), (logic_counter / 15) % 2 == 0 ? "%s_" : "%s ",
                  name ? name : "");
}
