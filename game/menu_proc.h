// menu_proc.h - every menu of the game and the procedures its items run.
//
// Usage: quib_initialize calls quib_title_initialize once, after the fonts are
// loaded, to fill quib_menu and quib_game_menu (menu.h); the menu logic of
// each screen then runs these procedures on clicks. app_logic hands the keys
// typed into the name entry to quib_title_name_entry_key, whose Enter runs
// quib_menu_proc_main_start_game. Procedures change screens only by
// assigning quib_state and the current menu indices. Main thread only; the
// leaderboard procedure starts a fetch (leaderboard_fetch.h) that
// quib_title_leaderboard_logic follows tick by tick.
#pragma once

void quib_title_initialize(void); // builds every menu of the title, game and leaderboard screens

// Title screen
void quib_menu_proc_main_play(void);       // opens the name entry
void quib_menu_proc_main_start_game(void); // starts a game with the typed (or default) name and slides it in
void quib_title_name_entry_key(
    int character); // one key of the name entry (0: none); Enter starts the game unless the arrows chose another item
void quib_menu_proc_main_cancel(void);      // leaves the name entry for the main menu
void quib_menu_proc_main_options(void);     // opens the options with the upload setting shown
void quib_menu_proc_options_upload(void);   // toggles score uploading and stores it in the settings
void quib_menu_proc_options_back(void);     // back to the main menu
void quib_menu_proc_main_leaderboard(void); // starts loading the leaderboard; ignored while it loads
void quib_title_leaderboard_logic(
    void); // once per title tick: shows the table when it came, or says it could not
void quib_menu_proc_main_tutorial(void); // starts the tutorial and slides it in
void quib_menu_proc_main_quit(void);     // fades the title out; the program then ends

// Game and leaderboard screens
void quib_menu_proc_game_main_bonus_letter(void); // "Use Hint": quib_game_request_hint, as Tab does
void quib_menu_proc_game_main_quit(void);         // click sound; the game screen slides out
void quib_menu_proc_game_over_play_again(void);   // click sound; a new game starts at once
void quib_menu_proc_game_over_exit(void);         // as quib_menu_proc_game_main_quit
void quib_menu_proc_leaderboard_play_again(void); // as quib_menu_proc_game_over_play_again
void quib_menu_proc_leaderboard_exit(void);       // as quib_menu_proc_game_main_quit
void quib_menu_proc_leaderboard_back(void);       // click sound; back to the title's main menu
