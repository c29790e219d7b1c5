// menu_proc.cpp - builds every menu of the game and holds the procedures the
// menu items run.
#include "game/menu_proc.h"

#include <cstring>

#include "game/data.h"
#include "game/engine.h"
#include "game/game.h"
#include "game/leaderboard_fetch.h"
#include "game/menu.h"
#include "game/message.h"
#include "game/player.h"
#include "game/settings.h"
#include "game/tutorial.h"
#include "r7f/r7f.h"

namespace {

// Builds each menu from small tables of rows and supplies the functions those rows run when
// clicked or chosen by key. The functions draw nothing: they assign quib_state and
// quib_current_menu, which later ticks act on, or change the player's name and options and refresh
// the item that shows them. Loading the leaderboard spans many ticks, so the click only starts the
// fetch and quib_title_leaderboard_logic follows it to its end.
constexpr unsigned int CENTERED = QUIB_MENU_ITEM_FLAG_CENTER;
constexpr unsigned int INPUT_FIELD = QUIB_MENU_ITEM_FLAG_CENTER | QUIB_MENU_ITEM_FLAG_INPUT;

// The player-name field among the items of the name entry.
constexpr int NAME_FIELD_ITEM = 1;

// One row of a menu table. The text need only live until build_menu returns, since
// quib_menu_add_item copies it into the item.
struct ITEM_SPEC {
    const char *text;
    int x;
    int y;
    QUIB_MENU_PROC proc;
    unsigned int flags;
};

// Rows become items in table order, so a row's position is the item index that NAME_FIELD_ITEM and
// show_upload_option rely on; inserting a row above them means changing those indices. Child menus
// are always -1, so clicks act only through proc. The font must be loaded by now, because each
// text is measured as it is added.
template <size_t N>
void build_menu(QUIB_MENU *menu, int x, int y, const ITEM_SPEC (&items)[N])
{
    quib_menu_create(menu, "", -1, x, y, 0);
    for (const ITEM_SPEC &item : items) {
        quib_menu_add_item(menu, quib_font[QUIB_FONT_SPRINT20], item.text, -1, item.proc, item.x, item.y,
                           item.flags);
    }
}

// Changes only the configuration held in memory, and does nothing when there is none.
void set_config(const char *key, const char *value)
{
    if (r7f_config) {
        al_set_config_value(r7f_config, QUIB_SETTINGS_SECTION, key, value);
    }
}

void show_player_name()
{
    quib_menu_set_item_name(&quib_menu[QUIB_MENU_PLAYER_NAME], NAME_FIELD_ITEM, quib_player[0].name);
}

// Item 1 is the value line below "Upload Scores". Setting the text through the menu call also
// remeasures it, which keeps "Yes" and "No" centred and their hit box right.
void show_upload_option()
{
    quib_menu_set_item_name(&quib_menu[QUIB_MENU_OPTIONS], 1,
                            quib_option[QUIB_OPTION_UPLOAD_SCORES] ? "Yes" : "No");
}

} // namespace

void quib_title_initialize(void)
{
    const ITEM_SPEC main_items[] = {
        {"Play", 0, 0, quib_menu_proc_main_play, CENTERED},
        {"Options", 0, 32, quib_menu_proc_main_options, CENTERED},
        {"Leaderboard", 0, 64, quib_menu_proc_main_leaderboard, CENTERED},
        {"Tutorial", 0, 96, quib_menu_proc_main_tutorial, CENTERED},
        {"Quit", 0, 128, quib_menu_proc_main_quit, CENTERED},
    };
    const ITEM_SPEC leaderboard_game_over_items[] = {
        {"Play Again", 320, 402, quib_menu_proc_leaderboard_play_again, CENTERED},
        {"Exit", 320, 438, quib_menu_proc_leaderboard_exit, CENTERED},
    };
    // The prompt and the name field have no procedure, so the title logic never hovers them and
    // the arrow keys step over them. The name is copied here, and later edits reach the item
    // through show_player_name.
    const ITEM_SPEC player_name_items[] = {
        {"Enter Name", 320, 252, nullptr, CENTERED},
        {quib_player[0].name, 320, 288, nullptr, INPUT_FIELD},
        {"Start Game", 320, 324, quib_menu_proc_main_start_game, CENTERED},
        {"Cancel", 320, 360, quib_menu_proc_main_cancel, CENTERED},
    };
    const ITEM_SPEC leaderboard_items[] = {
        {"Back", 320, 438, quib_menu_proc_leaderboard_back, CENTERED},
    };
    const ITEM_SPEC options_items[] = {
        {"Upload Scores", 0, 0, nullptr, CENTERED},
        {"", 0, 32, quib_menu_proc_options_upload, CENTERED},
        {"Back", 0, 64, quib_menu_proc_options_back, CENTERED},
    };
    const ITEM_SPEC game_play_items[] = {
        {"Use Hint", 150, 324, quib_menu_proc_game_main_bonus_letter, CENTERED},
        {"Exit Game", 150, 418, quib_menu_proc_game_main_quit, CENTERED},
    };
    const ITEM_SPEC game_over_items[] = {
        {"Play Again", 150, 382, quib_menu_proc_game_over_play_again, CENTERED},
        {"Exit", 150, 418, quib_menu_proc_game_over_exit, CENTERED},
    };
    // Same texts and places as game_play_items but without procedures, so a click runs nothing and
    // the arrow keys find no item to select.
    const ITEM_SPEC game_inactive_items[] = {
        {"Use Hint", 150, 324, nullptr, CENTERED},
        {"Exit Game", 150, 418, nullptr, CENTERED},
    };
    // With the origin at 320, 230 the rows hold offsets: "Leaderboard" at 0, 64 is drawn centred
    // on x 320 with its top at y 294. Menus with origin 0, 0 hold final positions in their rows.
    build_menu(&quib_menu[QUIB_MENU_MAIN], 320, 230, main_items);
    build_menu(&quib_menu[QUIB_MENU_LEADERBOARD_GAME_OVER], 0, 0, leaderboard_game_over_items);
    build_menu(&quib_menu[QUIB_MENU_PLAYER_NAME], 0, 0, player_name_items);
    build_menu(&quib_menu[QUIB_MENU_LEADERBOARD], 0, 0, leaderboard_items);
    build_menu(&quib_menu[QUIB_MENU_OPTIONS], 320, 230, options_items);
    build_menu(&quib_game_menu[QUIB_GAME_MENU_PLAY], 0, 0, game_play_items);
    build_menu(&quib_game_menu[QUIB_GAME_MENU_GAME_OVER], 0, 0, game_over_items);
    build_menu(&quib_game_menu[QUIB_GAME_MENU_INACTIVE], 0, 0, game_inactive_items);
}

// Plays no click sound itself, since the title variant of the menu logic plays it before running a
// procedure.
void quib_menu_proc_main_play(void)
{
    quib_current_menu = QUIB_MENU_PLAYER_NAME;
    quib_text_buffer_state = 1;
    // Editing continues behind the existing name: "Ann" gives position 3.
    quib_text_buffer_pos = (int)strnlen(quib_player[0].name, QUIB_PLAYER_NAME_SIZE - 1);
    show_player_name();
    // Keys pressed on the title before the entry opened must not become the name.
    r7f_clear_keys();
}

void quib_menu_proc_main_start_game(void)
{
    quib_text_buffer_state = 0;
    quib_game_start(QUIB_GAME_MODE_NORMAL);
    quib_game_place_off_screen(QUIB_GAME_SLIDING_MENUS);
    quib_state = QUIB_STATE_GAME_IN;
    // A name of spaces alone would be uploaded and shown as a blank.
    quib_trim_player_name(quib_player[0].name);
    // Runs after the trim, so a name of spaces alone is already empty here and gets the default
    // too.
    if (!quib_player_name_is_printable(quib_player[0].name) || !quib_player[0].name[0]) {
        quib_set_player_name(&quib_player[0], QUIB_DEFAULT_PLAYER_NAME);
    }
    // Stored last, so the settings receive the name actually used, after trimming and any
    // fallback.
    set_config(QUIB_SETTING_PLAYER_NAME, quib_player[0].name);
}

void quib_title_name_entry_key(int character)
{
    if (character == 0) {
        return;
    }
    // Enter starts the game unless the arrows chose another item.
    if (quib_player_name_entry_key(character) == QUIB_NAME_KEY_ENTER) {
        // Without a key selection the first test is true and the game starts at once. With
        // "Cancel" selected by the arrows, quib_menu_key runs it and returns true, so no game
        // starts. If it finds nothing to run it returns false and Enter starts the game after all.
        if (!quib_menu_selected_by_keys(&quib_menu[QUIB_MENU_PLAYER_NAME]) ||
            !quib_menu_key(quib_menu, &quib_current_menu, QUIB_MENU_KEY_ENTER, true)) {
            quib_menu_proc_main_start_game();
        }
    }
    // Any key refreshes the name field, so the title shows the name as it is.
    show_player_name();
}

void quib_menu_proc_main_cancel(void)
{
    quib_current_menu = QUIB_MENU_MAIN;
    quib_text_buffer_state = 0;
}

void quib_menu_proc_main_options(void)
{
    show_upload_option();
    quib_current_menu = QUIB_MENU_OPTIONS;
}

void quib_menu_proc_options_upload(void)
{
    quib_option[QUIB_OPTION_UPLOAD_SCORES] = quib_option[QUIB_OPTION_UPLOAD_SCORES] ? 0 : 1;
    show_upload_option();
    set_config(QUIB_SETTING_UPLOAD_SCORES, quib_option[QUIB_OPTION_UPLOAD_SCORES] ? "Yes" : "No");
}

void quib_menu_proc_options_back(void)
{
    quib_current_menu = QUIB_MENU_MAIN;
}

void quib_menu_proc_main_leaderboard(void)
{
    // A click while the table is still loading would only ask again.
    if (quib_leaderboard_fetch_waiting()) {
        return;
    }
    // Only a failure to start is reported here; the outcome of a started fetch is handled by
    // quib_title_leaderboard_logic.
    if (!quib_leaderboard_fetch_start(nullptr, 0)) {
        quib_show_message(QUIB_MESSAGE_LEADERBOARD_FAILED);
    }
}

// The check for having left the menu comes before the poll, so a table that arrives late cannot
// pull the player out of another screen. An unfinished fetch is simply polled again next tick.
void quib_title_leaderboard_logic(void)
{
    if (!quib_leaderboard_fetch_waiting()) {
        return;
    }
    // Leaving the main menu (or the title) means the table is no longer wanted.
    if (quib_state != QUIB_STATE_TITLE || quib_current_menu != QUIB_MENU_MAIN) {
        quib_leaderboard_fetch_abandon();
        return;
    }
    QUIB_LEADERBOARD_FETCH_RESULT result = quib_leaderboard_fetch_poll();
    if (result.status != QUIB_LEADERBOARD_FETCH_DONE) {
        return;
    }
    if (result.table_loaded) {
        quib_leaderboard_place = -1;
        quib_state = QUIB_STATE_LEADERBOARD;
        quib_current_menu = QUIB_MENU_LEADERBOARD;
    } else {
        quib_show_message(QUIB_MESSAGE_LEADERBOARD_FAILED);
    }
}

void quib_menu_proc_main_tutorial(void)
{
    quib_tutorial_start(QUIB_GAME_MODE_NORMAL);
    quib_game_place_off_screen(QUIB_TUTORIAL_SLIDING_MENUS);
    quib_state = QUIB_STATE_TUTORIAL_IN;
}

void quib_menu_proc_main_quit(void)
{
    quib_state = QUIB_STATE_TITLE_OUT;
}

void quib_menu_proc_game_main_bonus_letter(void)
{
    quib_game_request_hint();
}

void quib_menu_proc_game_main_quit(void)
{
    quib_game_leave();
}

// Goes straight to QUIB_STATE_GAME, without the slide-in that quib_menu_proc_main_start_game sets
// up. It plays the click itself because the screen variant of the menu logic leaves sounds to the
// procedures.
void quib_menu_proc_game_over_play_again(void)
{
    quib_play_sample(QUIB_SAMPLE_CLICK);
    quib_game_start(QUIB_GAME_MODE_NORMAL);
    quib_state = QUIB_STATE_GAME;
}

void quib_menu_proc_game_over_exit(void)
{
    quib_menu_proc_game_main_quit();
}

void quib_menu_proc_leaderboard_play_again(void)
{
    quib_menu_proc_game_over_play_again();
}

void quib_menu_proc_leaderboard_exit(void)
{
    quib_menu_proc_game_main_quit();
}

// Both assignments are needed: the leaderboard made its own menu current in the same array the
// title uses, so changing the state alone would leave the title with the "Back" menu.
void quib_menu_proc_leaderboard_back(void)
{
    quib_play_sample(QUIB_SAMPLE_CLICK);
    quib_state = QUIB_STATE_TITLE;
    quib_current_menu = QUIB_MENU_MAIN;
}
