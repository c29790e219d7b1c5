// Managed resources: typed load procedures, the registry of loaded objects
// with the way to load each again, and the unload/reload pair the event
// handler runs when the display loses its textures.
#include "r7f/resource.h"

#include "r7f/core_internal.h"
#include "r7f/debug.h"
#include "r7f/file_utils.h"
#include "r7f/font.h"
#include "r7f/owned.h"

#include <allegro5/allegro_font.h>
#include <allegro5/allegro_image.h>
#include <allegro5/allegro_ttf.h>

#include <cstring>
#include <memory>
#include <new>

R7F_RESOURCE_HANDLER r7f_resource_handler[R7F_MAX_RESOURCE_HANDLERS] = {
    {r7f_bitmap_resource_handler_proc, r7f_bitmap_resource_handler_destroy_proc},
    {r7f_font_resource_handler_proc, r7f_font_resource_handler_destroy_proc},
    {r7f_bitmap_font_resource_handler_proc, r7f_bitmap_font_resource_handler_destroy_proc},
    {r7f_r7f_font_gen_resource_handler_proc, r7f_r7f_font_gen_resource_handler_destroy_proc},
    {r7f_r7f_font_load_resource_handler_proc, r7f_r7f_font_load_resource_handler_destroy_proc},
};

namespace {

using FilePtr = r7f_owned<ALLEGRO_FILE, al_fclose>;
using BitmapPtr = r7f_owned<ALLEGRO_BITMAP, al_destroy_bitmap>;

// The registry, in load order. The records are freed with the program so
// that a leak checker does not report them; the objects are the callers'.
std::unique_ptr<R7F_RESOURCE> r7f_resource[R7F_MAX_RESOURCES];
int r7f_resources = 0;

// Objects made while this lives are created without texture preservation:
// the manager reloads them itself, so Allegro need not keep backup copies.
class NoPreservedTextures {
public:
    NoPreservedTextures()
    {
        al_store_state(&saved, ALLEGRO_STATE_NEW_BITMAP_PARAMETERS);
        al_set_new_bitmap_flags(al_get_new_bitmap_flags() | ALLEGRO_NO_PRESERVE_TEXTURE);
    }
    ~NoPreservedTextures() { al_restore_state(&saved); }
    NoPreservedTextures(const NoPreservedTextures &) = delete;
    NoPreservedTextures &operator=(const NoPreservedTextures &) = delete;

private:
    ALLEGRO_STATE saved;
};

// Makes a new-file interface current for as long as it lives.
class FileInterfaceScope {
public:
    explicit FileInterfaceScope(const ALLEGRO_FILE_INTERFACE *interface) : saved(al_get_new_file_interface())
    {
        if (interface) {
            al_set_new_file_interface(interface);
        }
    }
    ~FileInterfaceScope() { al_set_new_file_interface(saved); }
    FileInterfaceScope(const FileInterfaceScope &) = delete;
    FileInterfaceScope &operator=(const FileInterfaceScope &) = delete;

private:
    const ALLEGRO_FILE_INTERFACE *saved;
};

bool valid_type(int type)
{
    return type >= 0 && type < R7F_MAX_RESOURCE_HANDLERS;
}

R7F_RESOURCE_PROC load_proc_of(int type)
{
    return valid_type(type) ? r7f_resource_handler[type].proc : nullptr;
}

R7F_RESOURCE_DESTROY_PROC destroy_proc_of(int type)
{
    return valid_type(type) ? r7f_resource_handler[type].destroy_proc : nullptr;
}

// A record keeps the name in a fixed field; a longer name would be cut and
// then reload some other file, so it is refused instead.
bool valid_filename(const char *filename)
{
    return filename && std::strlen(filename) < R7F_RESOURCE_FILENAME_SIZE;
}

// Reads a bitmap at the file's current position: PNG data (option != 0) or
// an embedded bitmap record (length-prefixed PNG).
ALLEGRO_BITMAP *read_bitmap_at(ALLEGRO_FILE *file, int32_t option)
{
    if (option != 0) {
        return al_load_bitmap_f(file, ".png");
    }
    return r7f_load_bitmap_f(file);
}

// Opens a named file and moves to offset; null when either fails.
FilePtr open_at(const char *filename, uint32_t offset)
{
    FilePtr file(al_fopen(filename, "rb"));
    if (file && !al_fseek(file.get(), static_cast<int64_t>(offset), ALLEGRO_SEEK_SET)) {
        file.reset();
    }
    return file;
}

// Loads what a record describes, with the record's file interface current.
// A resource first read from an open file at its very start is read from the
// reopened file again: loading the whole file by name would read it in
// another format (an embedded bitmap record is no image file).
void *load_again(const R7F_RESOURCE &record)
{
    R7F_RESOURCE_PROC proc = load_proc_of(record.type);
    if (!proc) {
        return nullptr;
    }
    FileInterfaceScope scope(record.file_interface);
    if (record.from_file && record.offset == 0) {
        FilePtr file = open_at(record.filename, 0);
        if (!file) {
            return nullptr;
        }
        return proc(file.get(), record.filename, record.option, record.flags, 0);
    }
    return proc(nullptr, record.filename, record.option, record.flags, record.offset);
}

// Appends a record; false when the registry is full or memory runs out.
bool add_resource(void **ptr, int type, const char *filename, int option, int flags, uint32_t offset,
                  const ALLEGRO_FILE_INTERFACE *file_interface, bool from_file)
{
    if (r7f_resources >= R7F_MAX_RESOURCES) {
        return false;
    }
    std::unique_ptr<R7F_RESOURCE> record(new (std::nothrow) R7F_RESOURCE());
    if (!record) {
        return false;
    }
    record->type = type;
    // Bounded copy; the record was zero-filled, so the name stays terminated.
    const size_t length = strnlen(filename, R7F_RESOURCE_FILENAME_SIZE - 1);
    std::memcpy(record->filename, filename, length);
    record->offset = offset;
    record->option = option;
    record->flags = flags;
    record->file_interface = file_interface;
    record->ptr = ptr;
    record->from_file = from_file;
    r7f_resource[r7f_resources++] = std::move(record);
    return true;
}

// The first record whose variable holds object; -1 when none. A null object
// matches nothing, although every unloaded record's variable holds null.
int find_resource(void *object)
{
    if (!object) {
        return -1;
    }
    for (int i = 0; i < r7f_resources; i++) {
        if (*r7f_resource[i]->ptr == object) {
            return i;
        }
    }
    return -1;
}

} // namespace

bool r7f_register_resource_handler(int type, R7F_RESOURCE_PROC proc, R7F_RESOURCE_DESTROY_PROC destroy_proc)
{
    if (!valid_type(type)) {
        return false;
    }
    r7f_resource_handler[type].proc = proc;
    r7f_resource_handler[type].destroy_proc = destroy_proc;
    return true;
}

void *r7f_load_resource(void **ptr, int type, const char *filename, int option, int flags,
                        unsigned int offset)
{
    if (!ptr) {
        return nullptr;
    }
    R7F_RESOURCE_PROC proc = load_proc_of(type);
    if (!proc) {
        return *ptr;
    }
    if (!valid_filename(filename)) {
        *ptr = nullptr;
        return nullptr;
    }
    *ptr = proc(nullptr, filename, option, flags, offset);
    if (*ptr) {
        add_resource(ptr, type, filename, option, flags, offset, al_get_new_file_interface(), false);
    }
    return *ptr;
}

void *r7f_load_resource_f(void **ptr, int type, ALLEGRO_FILE *file, const char *filename, int option,
                          int flags)
{
    if (!ptr) {
        return nullptr;
    }
    R7F_RESOURCE_PROC proc = load_proc_of(type);
    if (!proc) {
        return *ptr;
    }
    // The position is what a reload seeks to, so it must fit the record.
    int64_t position = file ? al_ftell(file) : -1;
    if (!valid_filename(filename) || position < 0 || position > static_cast<int64_t>(UINT32_MAX)) {
        *ptr = nullptr;
        return nullptr;
    }
    *ptr = proc(file, filename, option, flags, static_cast<uint32_t>(position));
    if (*ptr) {
        add_resource(ptr, type, filename, option, flags, static_cast<uint32_t>(position),
                     al_get_new_file_interface(), true);
    }
    return *ptr;
}

void *r7f_clone_resource(void **ptr, void *object)
{
    if (!ptr) {
        return nullptr;
    }
    int index = find_resource(object);
    if (index < 0) {
        return *ptr;
    }
    const R7F_RESOURCE &record = *r7f_resource[index];
    // Cloning into the variable that holds the original would lose the
    // original without destroying it.
    if (record.ptr == ptr) {
        return *ptr;
    }
    *ptr = load_again(record);
    if (*ptr) {
        add_resource(ptr, record.type, record.filename, record.option, record.flags, record.offset,
                     record.file_interface, record.from_file);
    }
    return *ptr;
}

int r7f_unload_resource(void *object)
{
    int index = find_resource(object);
    if (index < 0) {
        return -1;
    }
    R7F_RESOURCE &record = *r7f_resource[index];
    R7F_RESOURCE_DESTROY_PROC destroy = destroy_proc_of(record.type);
    if (destroy) {
        destroy(object);
        *record.ptr = nullptr;
    }
    return index;
}

void r7f_remove_resource(int index)
{
    if (index < 0 || index >= r7f_resources) {
        return;
    }
    for (int i = index; i < r7f_resources - 1; i++) {
        r7f_resource[i] = std::move(r7f_resource[i + 1]);
    }
    r7f_resource[--r7f_resources].reset();
}

bool r7f_destroy_resource(void *object)
{
    int index = r7f_unload_resource(object);
    if (index < 0) {
        return false;
    }
    r7f_remove_resource(index);
    return true;
}

bool r7f_destroy_resource_variable(void **ptr)
{
    bool found = false;
    for (int i = 0; ptr && i < r7f_resources;) {
        R7F_RESOURCE &record = *r7f_resource[i];
        if (record.ptr != ptr) {
            i++;
            continue;
        }
        R7F_RESOURCE_DESTROY_PROC destroy = destroy_proc_of(record.type);
        if (*ptr && destroy) {
            destroy(*ptr);
            *ptr = nullptr;
        }
        r7f_remove_resource(i);
        found = true;
    }
    return found;
}

void r7f_unload_resources(void)
{
    for (int i = 0; i < r7f_resources; i++) {
        R7F_RESOURCE &record = *r7f_resource[i];
        R7F_RESOURCE_DESTROY_PROC destroy = destroy_proc_of(record.type);
        if (*record.ptr && destroy) {
            destroy(*record.ptr);
            *record.ptr = nullptr;
        }
    }
}

void r7f_reload_resources(void)
{
    for (int i = 0; i < r7f_resources; i++) {
        R7F_RESOURCE &record = *r7f_resource[i];
        if (!load_proc_of(record.type)) {
            continue;
        }
        // A variable still holding an object (a reload without an unload, or
        // two records sharing one variable) would otherwise lose it unfreed.
        R7F_RESOURCE_DESTROY_PROC destroy = destroy_proc_of(record.type);
        if (*record.ptr && destroy) {
            destroy(*record.ptr);
            *record.ptr = nullptr;
        }
        *record.ptr = load_again(record);
    }
}

int r7f_get_resource_count(void)
{
    return r7f_resources;
}

const R7F_RESOURCE *r7f_get_resource(int index)
{
    if (index < 0 || index >= r7f_resources) {
        return nullptr;
    }
    return r7f_resource[index].get();
}

void r7f_show_resources(void)
{
    r7f_debug_message("Total resources: %d\n", r7f_resources);
    for (int i = 0; i < r7f_resources; i++) {
        r7f_debug_message("Resource %d: %s\n", i, r7f_resource[i]->filename);
    }
}

void *r7f_bitmap_resource_handler_proc(ALLEGRO_FILE *file, const char *filename, int32_t option, int32_t,
                                       uint32_t offset)
{
    NoPreservedTextures no_preserve;
    if (file) {
        return read_bitmap_at(file, option);
    }
    if (!filename) {
        return nullptr;
    }
    if (offset == 0) {
        return al_load_bitmap(filename);
    }
    FilePtr named = open_at(filename, offset);
    return named ? read_bitmap_at(named.get(), option) : nullptr;
}

void r7f_bitmap_resource_handler_destroy_proc(void *object)
{
    al_destroy_bitmap(static_cast<ALLEGRO_BITMAP *>(object));
}

void *r7f_font_resource_handler_proc(ALLEGRO_FILE *file, const char *filename, int32_t option, int32_t flags,
                                     uint32_t offset)
{
    if (file || !filename) {
        return nullptr; // the TrueType reader keeps its file; an open file stays the caller's
    }
    NoPreservedTextures no_preserve;
    if (offset == 0) {
        return al_load_ttf_font(filename, option, flags);
    }
    FilePtr named = open_at(filename, offset);
    if (!named) {
        return nullptr;
    }
    // The font reads its glyphs from the file for as long as it lives, so the
    // file goes to the font: Allegro closes it when the font is destroyed,
    // and also when the load fails.
    return al_load_ttf_font_f(named.release(), filename, option, flags);
}

void r7f_font_resource_handler_destroy_proc(void *object)
{
    al_destroy_font(static_cast<ALLEGRO_FONT *>(object));
}

void *r7f_bitmap_font_resource_handler_proc(ALLEGRO_FILE *, const char *filename, int32_t option,
                                            int32_t flags, uint32_t)
{
    if (!filename) {
        return nullptr;
    }
    NoPreservedTextures no_preserve;
    if (option != 0) {
        return r7f_load_bitmap_font(filename);
    }
    // Allegro's loader grabs its glyphs without checking the image's size;
    // an image too small to scan is refused here first.
    BitmapPtr sheet(al_load_bitmap_flags(filename, ALLEGRO_MEMORY_BITMAP));
    if (!r7f_can_grab_font(sheet.get())) {
        return nullptr;
    }
    sheet.reset();
    return al_load_bitmap_font_flags(filename, flags);
}

void r7f_bitmap_font_resource_handler_destroy_proc(void *object)
{
    al_destroy_font(static_cast<ALLEGRO_FONT *>(object));
}

void *r7f_r7f_font_gen_resource_handler_proc(ALLEGRO_FILE *file, const char *filename, int32_t option,
                                             int32_t flags, uint32_t offset)
{
    if (file || offset != 0 || !filename) {
        return nullptr;
    }
    NoPreservedTextures no_preserve;
    return r7f_generate_font(filename, option, flags);
}

void r7f_r7f_font_gen_resource_handler_destroy_proc(void *object)
{
    r7f_destroy_font(static_cast<R7F_FONT *>(object));
}

void *r7f_r7f_font_load_resource_handler_proc(ALLEGRO_FILE *file, const char *filename, int32_t, int32_t,
                                              uint32_t offset)
{
    if (file || offset != 0 || !filename) {
        return nullptr;
    }
    NoPreservedTextures no_preserve;
    return r7f_load_font(filename);
}

void r7f_r7f_font_load_resource_handler_destroy_proc(void *object)
{
    r7f_destroy_font(static_cast<R7F_FONT *>(object));
}

namespace {

// Managed objects are made without texture preservation: the event loop
// has them destroyed and loaded again around a display loss.
[[maybe_unused]] const bool hooks_registered = r7f_core::register_subsystem_hooks(
    {r7f_core::HOOK_ORDER_RESOURCES, r7f_unload_resources, r7f_reload_resources, nullptr, nullptr, nullptr});

} // namespace
