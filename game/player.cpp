// player.cpp - player records and the player-name entry.
#include "game/player.h"

#include <cstring>

namespace {

// Keys of the name entry, as r7f_read_key returns them unchanged.
constexpr int KEY_BACKSPACE = 8;
constexpr int KEY_ENTER = 13;
constexpr int KEY_DELETE = 127;
constexpr int MAX_NAME_LENGTH = QUIB_PLAYER_NAME_SIZE - 1;

bool is_printable(int character)
{
    return character >= 32 && character <= 126;
}

// Names are UTF-8 (the server refuses any other), and a name from the
// settings file may hold characters of several bytes: a cut or a backspace
// never leaves part of one behind.
constexpr int MAX_CONTINUATION_BYTES = 3;

bool is_continuation(char byte)
{
    return ((unsigned char)byte & 0xC0) == 0x80;
}

bool is_lead(char byte)
{
    return (unsigned char)byte >= 0xC0;
}

// Where the last character before `end` starts.
size_t last_character_start(const char *name, size_t end)
{
    size_t start = end - 1;
    int continuation = 0;
    while (start > 0 && is_continuation(name[start]) && continuation < MAX_CONTINUATION_BYTES) {
        start--;
        continuation++;
    }
    return continuation > 0 && is_lead(name[start]) ? start : end - 1;
}

} // namespace

void quib_reset_player(QUIB_PLAYER *player)
{
    if (!player) {
        return;
    }
    player->guess[0] = 0;
    player->guess_pos = 0;
    player->key = 0;
    player->score = 0;
    player->current_guess = 0;
}

void quib_set_player_name(QUIB_PLAYER *player, const char *name)
{
    if (!player) {
        return;
    }
    if (!name) {
        name = "";
    }
    size_t length = strnlen(name, MAX_NAME_LENGTH);
    // Cut inside a character: the whole character goes.
    if (length == MAX_NAME_LENGTH && is_continuation(name[length])) {
        length = last_character_start(name, length + 1);
    }
    std::memcpy(player->name, name, length);
    player->name[length] = 0;
}

bool quib_player_name_is_printable(const char *name)
{
    if (!name) {
        return false;
    }
    for (const char *c = name; *c; c++) {
        if (is_printable((unsigned char)*c)) {
            return true;
        }
    }
    return false;
}

void quib_trim_player_name(char *name)
{
    if (!name) {
        return;
    }
    size_t length = strnlen(name, QUIB_PLAYER_NAME_SIZE - 1);
    size_t first = 0;
    while (first < length && name[first] == ' ') {
        first++;
    }
    while (length > first && name[length - 1] == ' ') {
        length--;
    }
    std::memmove(name, name + first, length - first);
    name[length - first] = 0;
}

int quib_player_name_entry_key(int character)
{
    if (character == 0) {
        return QUIB_NAME_KEY_IGNORED;
    }
    if (quib_current_player < 0 || quib_current_player >= QUIB_MAX_PLAYERS) {
        return QUIB_NAME_KEY_IGNORED;
    }
    char *name = quib_player[quib_current_player].name;
    // The insertion point is kept by the menu procedures; clamp it so a stale
    // value can never index past the name.
    if (quib_text_buffer_pos < 0) {
        quib_text_buffer_pos = 0;
    }
    if (quib_text_buffer_pos > MAX_NAME_LENGTH) {
        quib_text_buffer_pos = MAX_NAME_LENGTH;
    }
    if (character == KEY_ENTER) {
        // What confirming the name does is the menus' to say.
        return QUIB_NAME_KEY_ENTER;
    }
    bool changed = false;
    if (character == KEY_BACKSPACE || character == KEY_DELETE) {
        if (quib_text_buffer_pos > 0) {
            quib_play_sample(QUIB_SAMPLE_TYPE);
            quib_text_buffer_pos = (int)last_character_start(name, (size_t)quib_text_buffer_pos);
            name[quib_text_buffer_pos] = 0;
            changed = true;
        }
    } else if (is_printable(character)) {
        // A full name takes no more keys, silently: the field holds 31
        // characters and a terminator.
        if (quib_text_buffer_pos < MAX_NAME_LENGTH) {
            quib_play_sample(QUIB_SAMPLE_TYPE);
            name[quib_text_buffer_pos] = (char)character;
            quib_text_buffer_pos++;
            name[quib_text_buffer_pos] = 0;
            changed = true;
        }
    }
    return changed ? QUIB_NAME_KEY_CHANGED : QUIB_NAME_KEY_IGNORED;
}
