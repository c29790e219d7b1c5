// frame.cpp - the key of what the screens show, built every tick and compared
// with the previous one. Each screen's function below reads the records its
// drawing code reads and writes them as they appear on screen.
#include "game/frame.h"

#include <cstring>
#include <vector>

#include <allegro5/allegro.h>

#include "game/board.h"
#include "game/data.h"
#include "game/game.h"
#include "game/leaderboard.h"
#include "game/leaderboard_fetch.h"
#include "game/menu.h"
#include "game/message.h"
#include "game/tutorial.h"

namespace {

// Blink periods in ticks, as the screens draw them.
constexpr int TUTORIAL_MARK_BLINK_TICKS = 10;

// Bytes that describe one picture. Values go in by their bytes, texts with
// their terminator, so that two different pictures cannot give one key.
class FrameKey {
public:
    void clear() { bytes.clear(); }

    template <typename T>
    void add(const T &value)
    {
        // Grown, then copied into: GCC 12 at -O2 misreads an insert from a small
        // object's address as an out-of-bounds move.
        const size_t at = bytes.size();
        bytes.resize(at + sizeof(value));
        std::memcpy(bytes.data() + at, &value, sizeof(value));
    }

    void add_text(const char *text)
    {
        if (!text) {
            text = "";
        }
        bytes.insert(bytes.end(), text, text + std::strlen(text) + 1);
    }

    void add_color(ALLEGRO_COLOR color)
    {
        unsigned char r, g, b, a;
        al_unmap_rgba(color, &r, &g, &b, &a);
        add(r);
        add(g);
        add(b);
        add(a);
    }

    bool operator==(const FrameKey &other) const { return bytes == other.bytes; }
    size_t size() const { return bytes.size(); }
    void swap(FrameKey &other) { bytes.swap(other.bytes); }

private:
    std::vector<unsigned char> bytes;
};

FrameKey last_key;
FrameKey next_key;
bool have_last_key = false;
bool marked_dirty = false;

bool valid_menu(int index)
{
    return index >= 0 && index < QUIB_MAX_MENUS;
}

// A menu as quib_menu_draw shows it; the title's colour rule also depends on
// whether an item has a procedure and on its flags.
void describe_menu(FrameKey &key, const QUIB_MENU *menus, int index)
{
    key.add(index);
    if (!valid_menu(index)) {
        return;
    }
    const QUIB_MENU &menu = menus[index];
    key.add(menu.x);
    key.add(menu.y);
    key.add(menu.hover);
    key.add(quib_menu_selected_by_keys(&menu));
    key.add(menu.items);
    for (int i = 0; i < menu.items && i < QUIB_MENU_MAX_ITEMS; i++) {
        const QUIB_MENU_ITEM &item = menu.item[i];
        key.add(item.x);
        key.add(item.y);
        key.add(item.flags);
        key.add(item.font);
        key.add(item.proc != nullptr);
        key.add_text(item.name);
    }
}

void describe_title(FrameKey &key)
{
    describe_menu(key, quib_menu, quib_current_menu);
}

void describe_title_fade(FrameKey &key)
{
    key.add(quib_title_logo_z);
}

// The board screen shared by the game and the tutorial; the clock and the
// board letters only show in `play_state`.
void describe_board(FrameKey &key, int play_state)
{
    const QUIB_PLAYER &player = quib_player[0];
    key.add(quib_game_logo_y);
    key.add(quib_game_board_z);
    key.add(quib_game_stats_x);
    key.add(player.score);
    key.add(player.hints);
    key.add(player.chances);
    key.add(quib_high_score);
    key.add(quib_chance_flash_on(quib_chance_flash_ticks));
    // The game-over block, the waiting line and the leave question replace
    // parts of the statistics and the message line.
    key.add(quib_game_state == QUIB_GAME_STATE_OVER);
    key.add(quib_game_state == QUIB_GAME_STATE_OVER && quib_game_beat_high_score());
    key.add(quib_game_state == QUIB_GAME_STATE_SENDING);
    key.add(quib_leave_prompt);
    const bool guess_shown =
        quib_game_state != QUIB_GAME_STATE_OVER && quib_current_game_menu != QUIB_GAME_MENU_GAME_OVER;
    key.add(guess_shown);
    if (guess_shown) {
        key.add_text(player.guess);
    }
    if (quib_state == play_state) {
        const bool clock_shown = quib_game_state == QUIB_GAME_STATE_ENTRY;
        key.add(clock_shown);
        if (clock_shown) {
            // The clock shows whole seconds: the ticks between two steps
            // change nothing.
            const QUIB_BOARD_CLOCK clock = quib_board_clock(quib_game_clock);
            key.add_text(clock.text);
            key.add(clock.alarm);
        }
        for (int r = 0; r < QUIB_BOARD_ROWS; r++) {
            for (int c = 0; c < QUIB_WORD_LENGTH; c++) {
                key.add(quib_gameboard[r][c]);
                if (quib_gameboard[r][c] != 0) {
                    key.add(quib_gameboard_color[r][c]);
                    key.add_color(quib_gameboard_font_color[r][c]);
                }
            }
        }
    }
    describe_menu(key, quib_game_menu, quib_current_game_menu);
}

void describe_tutorial(FrameKey &key)
{
    describe_board(key, QUIB_STATE_TUTORIAL);
    const bool message_shown = quib_state == QUIB_STATE_TUTORIAL && quib_tutorial_show_text;
    key.add(message_shown);
    if (!message_shown) {
        return;
    }
    key.add(quib_tutorial_rtlx);
    key.add(quib_tutorial_rtly);
    key.add(quib_tutorial_rbrx);
    key.add(quib_tutorial_rbry);
    for (const auto &line : quib_tutorial_message) {
        key.add_text(line);
    }
    key.add((quib_tutorial_ticker / TUTORIAL_MARK_BLINK_TICKS) % 2);
}

void describe_leaderboard(FrameKey &key)
{
    if (quib_current_menu == QUIB_MENU_LEADERBOARD) {
        describe_title(key);
    } else {
        describe_board(key, QUIB_STATE_GAME);
        describe_menu(key, quib_menu, quib_current_menu);
    }
    for (int i = 0; i < QUIB_LEADERBOARD_ROWS; i++) {
        const QUIB_LEADERBOARD_ROW row = quib_leaderboard_row(i);
        key.add(row.filled);
        if (row.filled) {
            key.add_text(row.name);
            key.add_text(row.score);
        }
        key.add(quib_leaderboard_row_highlighted(i, quib_leaderboard_place, quib_logic_counter));
    }
    key.add(quib_leaderboard_place);
}

// What every screen may show on top: the message line as it fades, and the
// dots of a waiting line.
void describe_overlays(FrameKey &key)
{
    const bool message_shown = quib_message_ticks > 0 && quib_message_screen == quib_state;
    key.add(message_shown);
    if (message_shown) {
        key.add_text(quib_message_text);
        key.add(quib_message_opacity(quib_message_ticks));
    }
    const bool waiting = quib_leaderboard_fetch_waiting();
    key.add(waiting);
    if (waiting) {
        char dots[QUIB_MESSAGE_SIZE];
        quib_format_waiting(dots, sizeof(dots), "", quib_logic_counter);
        key.add_text(dots);
    }
}

void describe_screen(FrameKey &key)
{
    key.add(quib_state);
    switch (quib_state) {
    case QUIB_STATE_TITLE:
        describe_title(key);
        break;
    case QUIB_STATE_TITLE_IN:
    case QUIB_STATE_TITLE_OUT:
        describe_title_fade(key);
        break;
    case QUIB_STATE_GAME:
    case QUIB_STATE_GAME_IN:
    case QUIB_STATE_GAME_OUT:
        describe_board(key, QUIB_STATE_GAME);
        break;
    case QUIB_STATE_TUTORIAL:
    case QUIB_STATE_TUTORIAL_IN:
        describe_tutorial(key);
        break;
    case QUIB_STATE_LEADERBOARD:
        describe_leaderboard(key);
        break;
    default:
        return; // no screen: nothing is drawn
    }
    describe_overlays(key);
}

} // namespace

bool quib_frame_changed(void)
{
    next_key.clear();
    describe_screen(next_key);
    const bool changed = marked_dirty || !have_last_key || !(next_key == last_key);
    // The buffers are swapped, not copied, so a tick allocates nothing once
    // both have grown to a screen's size.
    last_key.swap(next_key);
    have_last_key = true;
    marked_dirty = false;
    return changed;
}

void quib_frame_mark_dirty(void)
{
    marked_dirty = true;
}

void quib_frame_forget(void)
{
    have_last_key = false;
}

size_t quib_frame_key_size(void)
{
    return last_key.size();
}
