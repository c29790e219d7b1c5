// menu.h - mouse-driven text menus: records, building, hit geometry, logic and drawing.
//
// Usage: menus live in two fixed arrays (quib_menu for the title and
// leaderboard screens, quib_game_menu for the game and tutorial screens),
// built once at start-up with quib_menu_create / quib_menu_add_item and never
// freed. Item texts change only through quib_menu_set_item_name, which keeps
// the measured width in step with the text. Each tick a screen runs one of the two logic variants on its current
// menu, after app_logic has projected the mouse into the game's view and reset
// the click latch; drawing reads the menu and a per-screen colour rule.
// The keyboard moves the same hover with quib_menu_key; a selection made by
// keys stays until the mouse moves. Main thread only.
#pragma once

#include <allegro5/allegro.h>
#include <allegro5/allegro_font.h>

#define QUIB_MAX_MENUS 32
#define QUIB_MENU_MAX_ITEMS 32
#define QUIB_MENU_NAME_SIZE 128

// Item flags.
#define QUIB_MENU_ITEM_FLAG_CENTER 1 // x is the centre of the text
#define QUIB_MENU_ITEM_FLAG_INPUT 4  // a text-entry field

// Indices in quib_menu.
#define QUIB_MENU_MAIN 0
#define QUIB_MENU_LEADERBOARD_GAME_OVER 2
#define QUIB_MENU_PLAYER_NAME 3
#define QUIB_MENU_LEADERBOARD 4
#define QUIB_MENU_OPTIONS 5

// Indices in quib_game_menu.
#define QUIB_GAME_MENU_PLAY 0
#define QUIB_GAME_MENU_GAME_OVER 1
#define QUIB_GAME_MENU_INACTIVE 2

typedef void (*QUIB_MENU_PROC)(void);

// One line of a menu.
struct QUIB_MENU_ITEM {
    int x;                          // relative to the menu's x
    int y;                          // top of the line, relative to the menu's y
    char name[QUIB_MENU_NAME_SIZE]; // the text shown
    QUIB_MENU_PROC proc;            // run on a click; null for a static line
    ALLEGRO_FONT *font;             // measured and drawn with
    int width;                      // text width in font, measured when the text is set
    int child_menu;                 // menu opened on a click, -1 none
    unsigned int flags;             // QUIB_MENU_ITEM_FLAG_*
};

struct QUIB_MENU {
    int x;                          // origin added to every item's x
    int y;                          // origin added to every item's y
    char name[QUIB_MENU_NAME_SIZE]; // stored, never shown
    QUIB_MENU_ITEM item[QUIB_MENU_MAX_ITEMS];
    short items;        // items in use
    short hover;        // item under the mouse, -1 none
    int extra;          // stored, never read
    unsigned int flags; // stored, never read
};

// An item's hit box in the game's view; all four edges belong to it.
struct QUIB_MENU_BOX {
    float left;
    float top;
    float right;
    float bottom;
};

// Returns the colour of an item that is not hovered.
typedef ALLEGRO_COLOR (*QUIB_MENU_COLOR_PROC)(const QUIB_MENU_ITEM *item);

extern QUIB_MENU quib_menu[QUIB_MAX_MENUS];      // title and leaderboard menus
extern QUIB_MENU quib_game_menu[QUIB_MAX_MENUS]; // game and tutorial menus
extern int quib_current_menu;                    // index into quib_menu, starts at QUIB_MENU_MAIN
extern int quib_current_game_menu;               // index into quib_game_menu

// Building
void quib_menu_create(QUIB_MENU *menu, const char *name, int extra, int x, int y,
                      unsigned int flags); // empties the menu and sets its origin
bool quib_menu_add_item(QUIB_MENU *menu, ALLEGRO_FONT *font, const char *name, int child_menu,
                        QUIB_MENU_PROC proc, int x, int y,
                        unsigned int flags); // appends an item; false when the menu is full
void quib_menu_set_item_name(QUIB_MENU *menu, int item,
                             const char *name); // replaces an item's text (truncated to fit)

// Geometry
int quib_menu_item_left(const QUIB_MENU *menu, int item);          // x where the item's text starts
QUIB_MENU_BOX quib_menu_item_box(const QUIB_MENU *menu, int item); // hit box of an item
int quib_menu_item_at(
    const QUIB_MENU *menu, float x, float y,
    bool
        static_items); // first item containing the point, -1 none; static_items: lines without a procedure count too

// Logic, once per tick on menus[*current]; mouse from r7f_mouse_x/y and r7f_mouse_button[0]
void quib_menu_title_logic(QUIB_MENU *menus,
                           int *current); // title variant: only items with a procedure, click sound here
void quib_menu_screen_logic(
    QUIB_MENU *menus,
    int *current); // game/leaderboard variant: every item hovers, procedures sound themselves

// Keyboard: keys for quib_menu_key (Enter, Tab and Escape are their characters).
#define QUIB_MENU_KEY_UP 1
#define QUIB_MENU_KEY_DOWN 2
#define QUIB_MENU_KEY_TAB 3
#define QUIB_MENU_KEY_ENTER 4

// The item `step` places from `from` (-1: none yet) among those with a
// procedure, wrapping around; -1 when the menu has none. Pure.
int quib_menu_next_item(const QUIB_MENU *menu, int from, int step);
// Up/Down/Tab move the selection (the hover, so it looks the same), Enter
// runs the selected item as a click would. title_variant: the title's click
// sound and child menus. True when the key did something.
bool quib_menu_key(QUIB_MENU *menus, int *current, int key, bool title_variant);
bool quib_menu_selected_by_keys(
    const QUIB_MENU *menu); // the hover was set by keys and the mouse has not moved since

// Drawing: shadow, then the hovered item raised in white or the item in its colour
void quib_menu_draw(const QUIB_MENU *menu, QUIB_MENU_COLOR_PROC color);
