// R7F native menus: ties window-bar menu items to procedures.
//
// Usage:
//   ALLEGRO_MENU * bar = al_create_menu(), * file = al_create_menu();
//   r7f_add_menu_item(file, "Quit", 0, nullptr, quit_proc, nullptr);
//   r7f_add_menu_item(bar, "File", 0, file, nullptr, nullptr);
//   r7f_attach_menu(bar);
// Clicks reach the procedures through the main loop; r7f_refresh_menus()
// asks for the update procedures to run on the next tick. Item ids run from
// 1 to 511. Main thread only.
#pragma once

#include <allegro5/allegro.h>
#include <allegro5/allegro_native_dialog.h>

#define R7F_MAX_MENU_ITEMS 512

typedef int (*R7F_MENU_PROC)(int id, void *data);                             // runs a clicked item
typedef void (*R7F_MENU_UPDATE_PROC)(ALLEGRO_MENU *menu, int id, void *data); // refreshes an item's state

extern ALLEGRO_MENU *r7f_menu[R7F_MAX_MENU_ITEMS];                    // parent menu per item id
extern R7F_MENU_PROC r7f_menu_proc[R7F_MAX_MENU_ITEMS];               // click procedure per item id
extern R7F_MENU_UPDATE_PROC r7f_menu_update_proc[R7F_MAX_MENU_ITEMS]; // update procedure per item id
extern int r7f_current_menu_id;                                       // next id to give out
extern bool r7f_menus_allowed;                                        // clicks run procedures
extern bool r7f_refresh_menus_needed;                                 // an update was requested

int r7f_add_menu_item(ALLEGRO_MENU *parent, const char *title, int flags, ALLEGRO_MENU *submenu,
                      R7F_MENU_PROC proc,
                      R7F_MENU_UPDATE_PROC update_proc); // item id; -1 for a separator or when ids ran out
void r7f_set_menu_item_flags(ALLEGRO_MENU *menu, int position,
                             int flags);        // change flags only when they differ (checkbox bit ignored)
int r7f_process_menu_click(int id, void *data); // run the item's procedure; 0 when not run
void r7f_refresh_menus(void);                   // request an update on the next tick
void r7f_update_menus(void *data);              // run the update procedures if requested
bool r7f_attach_menu(ALLEGRO_MENU *menu);       // show menu on r7f_display and feed its clicks to the queue
void r7f_enable_menus(bool allowed);            // allow or block click procedures
bool r7f_menus_enabled(void);                   // clicks run procedures
void r7f_reset_menus(void);                     // give out ids from 1 again
