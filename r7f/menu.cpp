// Native menus: the item-id registry and its click and update dispatch.
#include "r7f/menu.h"

#include "r7f/r7f.h"

// Uses the id given to Allegro as the index into three parallel arrays, so a click or an update
// finds its parent menu and procedure without a search. Ids are handed out in rising order, and
// r7f_current_menu_id marks the end of those in use. Updates are deferred: r7f_refresh_menus only
// raises a flag, and the next r7f_update_menus call runs the procedures.
ALLEGRO_MENU *r7f_menu[R7F_MAX_MENU_ITEMS] = {};
R7F_MENU_PROC r7f_menu_proc[R7F_MAX_MENU_ITEMS] = {};
R7F_MENU_UPDATE_PROC r7f_menu_update_proc[R7F_MAX_MENU_ITEMS] = {};
int r7f_current_menu_id = 1;
bool r7f_menus_allowed = true;
bool r7f_refresh_menus_needed = false;

int r7f_add_menu_item(ALLEGRO_MENU *parent, const char *title, int flags, ALLEGRO_MENU *submenu,
                      R7F_MENU_PROC proc, R7F_MENU_UPDATE_PROC update_proc)
{
    if (!parent) {
        return -1;
    }
    // A null title makes a separator, which takes no id and ignores both procedures.
    if (!title) {
        al_append_menu_item(parent, nullptr, 0, flags, nullptr, submenu);
        return -1;
    }
    // Checked before appending, so running out of ids leaves the menu unchanged: 511 is the last
    // id that fits the arrays.
    if (r7f_current_menu_id < 1 || r7f_current_menu_id >= R7F_MAX_MENU_ITEMS) {
        return -1;
    }
    int id = r7f_current_menu_id;
    al_append_menu_item(parent, title, static_cast<uint16_t>(id), flags, nullptr, submenu);
    r7f_menu[id] = parent;
    r7f_menu_proc[id] = proc;
    r7f_menu_update_proc[id] = update_proc;
    r7f_current_menu_id++;
    return id;
}

void r7f_set_menu_item_flags(ALLEGRO_MENU *menu, int position, int flags)
{
    if (!menu) {
        return;
    }
    int current = al_get_menu_item_flags(menu, position);
    // A negative result means no such item was found, so there is nothing to compare or change.
    if (current < 0) {
        return;
    }
    // The checkbox bit is how the item was made, not its state: comparing it
    // would redraw every checkbox item on every update.
    if ((current & ~ALLEGRO_MENU_ITEM_CHECKBOX) != (flags & ~ALLEGRO_MENU_ITEM_CHECKBOX)) {
        al_set_menu_item_flags(menu, position, flags);
    }
}

int r7f_process_menu_click(int id, void *data)
{
    // Ids at or past r7f_current_menu_id are refused because their slots may hold procedures left
    // from before r7f_reset_menus.
    if (!r7f_menus_allowed || id < 0 || id >= r7f_current_menu_id || id >= R7F_MAX_MENU_ITEMS) {
        return 0;
    }
    if (!r7f_menu_proc[id]) {
        return 0;
    }
    return r7f_menu_proc[id](id, data);
}

void r7f_refresh_menus(void)
{
    r7f_refresh_menus_needed = true;
}

void r7f_update_menus(void *data)
{
    if (!r7f_refresh_menus_needed) {
        return;
    }
    for (int id = 0; id < r7f_current_menu_id && id < R7F_MAX_MENU_ITEMS; id++) {
        if (r7f_menu_update_proc[id]) {
            r7f_menu_update_proc[id](r7f_menu[id], id, data);
        }
    }
    r7f_refresh_menus_needed = false;
}

bool r7f_attach_menu(ALLEGRO_MENU *menu)
{
    // The queue and the display are each optional here, and a missing one is skipped while the
    // result stays true, so both must exist beforehand for clicks to arrive.
    if (r7f_queue) {
        al_register_event_source(r7f_queue, al_get_default_menu_event_source());
    }
    if (r7f_display) {
        al_set_display_menu(r7f_display, menu);
    }
    return true;
}

void r7f_enable_menus(bool allowed)
{
    r7f_menus_allowed = allowed;
}

bool r7f_menus_enabled(void)
{
    return r7f_menus_allowed;
}

void r7f_reset_menus(void)
{
    // Only the counter goes back; old table entries stay until r7f_add_menu_item overwrites them.
    r7f_current_menu_id = 1;
}
