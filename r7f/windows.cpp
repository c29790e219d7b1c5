// Desktop glue: the embedded window icon, Latin-1 to UTF-8, opening URLs.
#include "r7f/windows.h"

#include <allegro5/allegro.h>
#include <allegro5/allegro_image.h>
#include <allegro5/allegro_memfile.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <memory>
#include <string>

#include "r7f/owned.h"
#include "r7f/r7f.h"

extern char **environ;

namespace {
constexpr int MAX_EMBEDDED_RESOURCES = 64;

struct EmbeddedResource {
    const char *name;
    const unsigned char *data;
    size_t size;
};

// Filled by static initialisers before main(); a function-local table
// so it exists whichever translation unit registers first.
struct EmbeddedTable {
    EmbeddedResource entry[MAX_EMBEDDED_RESOURCES];
    int count;
};

EmbeddedTable &embedded_table()
{
    static EmbeddedTable table{};
    return table;
}

// Decodes as a memory bitmap: the window system copies the pixels, so the
// icon need not live on the display.
ALLEGRO_BITMAP *decode_png(const unsigned char *data, size_t size)
{
    r7f_owned<ALLEGRO_FILE, al_fclose> file(
        al_open_memfile(const_cast<unsigned char *>(data), static_cast<int64_t>(size), "r"));
    if (!file) {
        return nullptr;
    }
    int saved_flags = al_get_new_bitmap_flags();
    al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
    ALLEGRO_BITMAP *bitmap = al_load_bitmap_f(file.get(), ".png");
    al_set_new_bitmap_flags(saved_flags);
    return bitmap;
}

size_t utf8_length(unsigned char byte)
{
    return byte < 0x80 ? 1 : 2;
}
} // namespace

bool r7f_register_embedded_resource(const char *name, const unsigned char *data, size_t size)
{
    EmbeddedTable &table = embedded_table();
    if (!name || !data || table.count >= MAX_EMBEDDED_RESOURCES) {
        return false;
    }
    table.entry[table.count++] = {name, data, size};
    return true;
}

const unsigned char *r7f_find_embedded_resource(const char *name, size_t *size)
{
    if (!name) {
        return nullptr;
    }
    const EmbeddedTable &table = embedded_table();
    for (int i = 0; i < table.count; i++) {
        if (std::strcmp(table.entry[i].name, name) == 0) {
            if (size) {
                *size = table.entry[i].size;
            }
            return table.entry[i].data;
        }
    }
    return nullptr;
}

void r7f_set_windows_icon(const char *name)
{
    if (!r7f_display) {
        return;
    }
    size_t size = 0;
    const unsigned char *data = r7f_find_embedded_resource(name, &size);
    if (!data) {
        return;
    }
    r7f_owned<ALLEGRO_BITMAP, al_destroy_bitmap> icon(decode_png(data, size));
    if (icon) {
        al_set_display_icon(r7f_display, icon.get());
    }
}

char *r7f_windows_text_to_utf8(const char *text, char *buffer, int size)
{
    if (!buffer || size <= 0) {
        return buffer;
    }
    std::string utf8;
    if (text) {
        for (const unsigned char *c = reinterpret_cast<const unsigned char *>(text); *c; c++) {
            if (*c < 0x80) {
                utf8 += static_cast<char>(*c);
            } else {
                utf8 += static_cast<char>(0xC0 | (*c >> 6));
                utf8 += static_cast<char>(0x80 | (*c & 0x3F));
            }
        }
    }
    // Cut only between characters: half a sequence at the end would make
    // the whole text invalid UTF-8 for whoever reads it next.
    size_t room = static_cast<size_t>(size) - 1;
    size_t length = 0;
    while (length < utf8.size()) {
        size_t next = length + utf8_length(static_cast<unsigned char>(utf8[length]));
        if (next > room) {
            break;
        }
        length = next;
    }
    std::memcpy(buffer, utf8.data(), length);
    buffer[length] = '\0';
    buffer[size - 1] = '\0';
    return buffer;
}

void r7f_open_url(const char *url)
{
    // A leading '-' would be read by the opener as one of its options.
    if (!url || url[0] == '\0' || url[0] == '-') {
        return;
    }
    bool was_running = r7f_timer && al_get_timer_started(r7f_timer);
    if (was_running) {
        al_stop_timer(r7f_timer);
    }
    // Handed to the desktop's opener as one argument, never through a shell,
    // so nothing in the URL is interpreted as a command.
    char opener[] = "xdg-open";
    std::string argument = url;
    char *argv[] = {opener, argument.data(), nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, opener, nullptr, nullptr, argv, environ) == 0) {
        int status = 0;
        waitpid(child, &status, 0);
    }
    if (was_running) {
        al_start_timer(r7f_timer);
    }
}
