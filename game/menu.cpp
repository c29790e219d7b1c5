// menu.cpp - menu records, hit geometry, the two logic variants and drawing.
#include "game/menu.h"

#include <cstring>

#include "game/data.h"
#include "r7f/r7f.h"

QUIB_MENU quib_menu[QUIB_MAX_MENUS];
QUIB_MENU quib_game_menu[QUIB_MAX_MENUS];
int quib_current_menu = QUIB_MENU_MAIN;
int quib_current_game_menu = QUIB_GAME_MENU_PLAY;

namespace {

// The menu whose hover the keys set last, and where the mouse was then: until
// the mouse moves, its position does not take the selection back.
const QUIB_MENU *keyboard_menu = nullptr;
float keyboard_mouse_x = 0.0f;
float keyboard_mouse_y = 0.0f;

void copy_text(char *destination, size_t size, const char *source)
{
    if (!source) {
        source = "";
    }
    size_t length = strnlen(source, size - 1);
    std::memcpy(destination, source, length);
    destination[length] = 0;
}

bool valid_item(const QUIB_MENU *menu, int item)
{
    return menu && item >= 0 && item < menu->items && item < QUIB_MENU_MAX_ITEMS;
}

bool valid_menu_index(int index)
{
    return index >= 0 && index < QUIB_MAX_MENUS;
}

// Hit tests run every tick, so widths are measured when a text is set, not
// each time they are needed.
int measure_text(const QUIB_MENU_ITEM &item)
{
    return item.font ? al_get_text_width(item.font, item.name) : 0;
}

int text_width(const QUIB_MENU_ITEM &item)
{
    return item.width;
}

int line_height(const QUIB_MENU_ITEM &item)
{
    return item.font ? al_get_font_line_height(item.font) : 0;
}

// Recomputes the hovered item and plays the hover sound when it changed.
void update_hover(QUIB_MENU *menu, bool static_items)
{
    if (quib_menu_selected_by_keys(menu)) {
        return;
    }
    keyboard_menu = nullptr;
    int previous = menu->hover;
    menu->hover = -1;
    int hovered = quib_menu_item_at(menu, r7f_mouse_x, r7f_mouse_y, static_items);
    if (hovered >= 0) {
        if (hovered != previous) {
            quib_play_sample(QUIB_SAMPLE_HOVER);
        }
        menu->hover = (short)hovered;
    }
}

// A new press of the primary button over an item; a press that already
// acted, or one made over empty space, is not a click.
bool click_pending(const QUIB_MENU *menu)
{
    return r7f_mouse_button[0] && quib_mouse_clicked == 0 && menu->hover >= 0;
}

void open_child_menu(QUIB_MENU *menus, int *current, int child)
{
    if (!valid_menu_index(child)) {
        return;
    }
    *current = child;
    menus[child].hover = -1;
}

// What a click on the hovered item does, in either variant.
void activate_hovered(QUIB_MENU *menus, int *current, bool title_variant)
{
    QUIB_MENU *menu = &menus[*current];
    const QUIB_MENU_ITEM &item = menu->item[menu->hover];
    if (title_variant) {
        if (item.proc) {
            quib_play_sample(QUIB_SAMPLE_CLICK);
            item.proc();
        } else if (item.child_menu != -1) {
            quib_play_sample(QUIB_SAMPLE_CLICK);
            open_child_menu(menus, current, item.child_menu);
        }
        return;
    }
    QUIB_MENU_PROC proc = item.proc;
    if (proc) {
        proc();
    }
    // The procedure may have switched menus; follow the child of whatever is
    // hovered in the menu that is current now.
    if (valid_menu_index(*current)) {
        QUIB_MENU *now = &menus[*current];
        if (valid_item(now, now->hover) && now->item[now->hover].child_menu != -1) {
            open_child_menu(menus, current, now->item[now->hover].child_menu);
        }
    }
}

} // namespace

void quib_menu_create(QUIB_MENU *menu, const char *name, int extra, int x, int y, unsigned int flags)
{
    if (!menu) {
        return;
    }
    menu->items = 0;
    menu->x = x;
    menu->y = y;
    copy_text(menu->name, sizeof(menu->name), name);
    menu->hover = -1;
    menu->extra = extra;
    menu->flags = flags;
}

bool quib_menu_add_item(QUIB_MENU *menu, ALLEGRO_FONT *font, const char *name, int child_menu,
                        QUIB_MENU_PROC proc, int x, int y, unsigned int flags)
{
    if (!menu || menu->items < 0 || menu->items >= QUIB_MENU_MAX_ITEMS) {
        return false;
    }
    QUIB_MENU_ITEM &item = menu->item[menu->items];
    item.font = font;
    copy_text(item.name, sizeof(item.name), name);
    item.width = measure_text(item);
    item.child_menu = child_menu;
    item.proc = proc;
    item.x = x;
    item.y = y;
    item.flags = flags;
    menu->items++;
    return true;
}

void quib_menu_set_item_name(QUIB_MENU *menu, int item, const char *name)
{
    if (!menu || item < 0 || item >= QUIB_MENU_MAX_ITEMS) {
        return;
    }
    QUIB_MENU_ITEM &it = menu->item[item];
    // The name field is rewritten every tick for its caret; only a text that
    // really changed is measured again.
    if (name && std::strncmp(it.name, name, sizeof(it.name) - 1) == 0) {
        return;
    }
    copy_text(it.name, sizeof(it.name), name);
    it.width = measure_text(it);
}

int quib_menu_item_left(const QUIB_MENU *menu, int item)
{
    if (!valid_item(menu, item)) {
        return 0;
    }
    const QUIB_MENU_ITEM &it = menu->item[item];
    int left = menu->x + it.x;
    if (it.flags & QUIB_MENU_ITEM_FLAG_CENTER) {
        left -= text_width(it) / 2;
    }
    return left;
}

QUIB_MENU_BOX quib_menu_item_box(const QUIB_MENU *menu, int item)
{
    QUIB_MENU_BOX box = {0.0f, 0.0f, -1.0f, -1.0f};
    if (!valid_item(menu, item)) {
        return box;
    }
    const QUIB_MENU_ITEM &it = menu->item[item];
    int width = text_width(it);
    int left = quib_menu_item_left(menu, item);
    // A centred item reaches half its width to the right of its centre, with
    // the same truncation as on the left.
    int right = (it.flags & QUIB_MENU_ITEM_FLAG_CENTER) ? menu->x + it.x + width / 2 : left + width;
    int top = menu->y + it.y;
    box.left = (float)left;
    box.top = (float)top;
    box.right = (float)right;
    box.bottom = (float)(top + line_height(it));
    return box;
}

int quib_menu_item_at(const QUIB_MENU *menu, float x, float y, bool static_items)
{
    if (!menu) {
        return -1;
    }
    for (int i = 0; i < menu->items && i < QUIB_MENU_MAX_ITEMS; i++) {
        if (!static_items && !menu->item[i].proc) {
            continue;
        }
        QUIB_MENU_BOX box = quib_menu_item_box(menu, i);
        if (x >= box.left && x <= box.right && y >= box.top && y <= box.bottom) {
            return i;
        }
    }
    return -1;
}

void quib_menu_title_logic(QUIB_MENU *menus, int *current)
{
    if (!menus || !current || !valid_menu_index(*current)) {
        return;
    }
    QUIB_MENU *menu = &menus[*current];
    update_hover(menu, false);
    if (!click_pending(menu)) {
        return;
    }
    activate_hovered(menus, current, true);
    quib_mouse_clicked = 1;
}

void quib_menu_screen_logic(QUIB_MENU *menus, int *current)
{
    if (!menus || !current || !valid_menu_index(*current)) {
        return;
    }
    QUIB_MENU *menu = &menus[*current];
    update_hover(menu, true);
    if (!click_pending(menu)) {
        return;
    }
    activate_hovered(menus, current, false);
    quib_mouse_clicked = 1;
}

int quib_menu_next_item(const QUIB_MENU *menu, int from, int step)
{
    if (!menu || menu->items <= 0) {
        return -1;
    }
    const int count = menu->items < QUIB_MENU_MAX_ITEMS ? menu->items : QUIB_MENU_MAX_ITEMS;
    // From nothing, Down starts at the first item and Up at the last.
    int at = (from < 0 || from >= count) ? (step > 0 ? -1 : count) : from;
    const int direction = step >= 0 ? 1 : -1;
    for (int moved = 0; moved < count; moved++) {
        at = ((at + direction) % count + count) % count;
        if (menu->item[at].proc) {
            return at;
        }
    }
    return -1;
}

bool quib_menu_key(QUIB_MENU *menus, int *current, int key, bool title_variant)
{
    if (!menus || !current || !valid_menu_index(*current)) {
        return false;
    }
    QUIB_MENU *menu = &menus[*current];
    if (key == QUIB_MENU_KEY_ENTER) {
        if (!valid_item(menu, menu->hover) || !menu->item[menu->hover].proc) {
            return false;
        }
        keyboard_menu = nullptr;
        activate_hovered(menus, current, title_variant);
        return true;
    }
    int step = key == QUIB_MENU_KEY_UP ? -1 : (key == QUIB_MENU_KEY_DOWN || key == QUIB_MENU_KEY_TAB) ? 1 : 0;
    if (step == 0) {
        return false;
    }
    int next = quib_menu_next_item(menu, menu->hover, step);
    if (next < 0) {
        return false;
    }
    if (next != menu->hover) {
        quib_play_sample(QUIB_SAMPLE_HOVER);
    }
    menu->hover = (short)next;
    keyboard_menu = menu;
    keyboard_mouse_x = r7f_mouse_x;
    keyboard_mouse_y = r7f_mouse_y;
    return true;
}

bool quib_menu_selected_by_keys(const QUIB_MENU *menu)
{
    return menu && menu == keyboard_menu && r7f_mouse_x == keyboard_mouse_x &&
           r7f_mouse_y == keyboard_mouse_y;
}

void quib_menu_draw(const QUIB_MENU *menu, QUIB_MENU_COLOR_PROC color)
{
    if (!menu) {
        return;
    }
    const ALLEGRO_COLOR shadow = al_map_rgba(0, 0, 0, 128);
    const ALLEGRO_COLOR white = al_map_rgba(255, 255, 255, 255);
    for (int i = 0; i < menu->items && i < QUIB_MENU_MAX_ITEMS; i++) {
        const QUIB_MENU_ITEM &item = menu->item[i];
        if (!item.font) {
            continue;
        }
        float x = (float)quib_menu_item_left(menu, i);
        float y = (float)(menu->y + item.y);
        quib_draw_text(item.font, x + 2, y + 2, shadow, item.name);
        if (i == menu->hover) {
            quib_draw_text(item.font, x - 2, y - 2, white, item.name);
        } else {
            quib_draw_text(item.font, x, y, color ? color(&item) : white, item.name);
        }
    }
}
