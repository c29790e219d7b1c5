// Byte checksum, file copy, distance, bitmaps embedded in data files and
// bitmap files decoded from memory.
#include "r7f/file_utils.h"

#include <allegro5/allegro_image.h>
#include <allegro5/allegro_memfile.h>

#include <cmath>
#include <cstring>
#include <cstdint>
#include <memory>
#include <vector>

#include "r7f/owned.h"
#include "r7f/r7f.h"

namespace {
// The checksum and copy loops each work through a stack buffer of this size, so the length of a
// file does not affect their memory use.
constexpr size_t CHUNK = 4096;
// An embedded image larger than this is taken as a corrupt length field.
constexpr int32_t MAX_EMBEDDED_BITMAP = 256 * 1024 * 1024;
// A bitmap file larger than this is not read into memory.
constexpr int64_t MAX_BUFFERED_BITMAP = MAX_EMBEDDED_BITMAP;

using FilePtr = r7f_owned<ALLEGRO_FILE, al_fclose>;
} // namespace

// Adds up byte values without regard to their position: bytes 1, 2 and 255 give 258 in any order.
// An empty file gives 0, the same result as one that cannot be opened.
int r7f_checksum_file(const char *file_name)
{
    if (!file_name) {
        return 0;
    }
    FilePtr file(al_fopen(file_name, "rb"));
    if (!file) {
        return 0;
    }
    unsigned char buffer[CHUNK];
    // Unsigned, so a large file wraps the sum modulo 2^32 instead of running into signed overflow.
    unsigned int sum = 0;
    size_t got;
    while ((got = al_fread(file.get(), buffer, sizeof(buffer))) > 0) {
        for (size_t i = 0; i < got; i++) {
            sum += buffer[i];
        }
    }
    return static_cast<int>(sum);
}

// Opening the destination with "wb" empties it before the first read, so a copy that fails later
// leaves a partial file behind.
bool r7f_copy_file(const char *source, const char *destination)
{
    if (!source || !destination) {
        return false;
    }
    FilePtr in(al_fopen(source, "rb"));
    if (!in) {
        return false;
    }
    FilePtr out(al_fopen(destination, "wb"));
    if (!out) {
        return false;
    }
    unsigned char buffer[CHUNK];
    size_t got;
    while ((got = al_fread(in.get(), buffer, sizeof(buffer))) > 0) {
        if (al_fwrite(out.get(), buffer, got) != got) {
            return false;
        }
    }
    // Buffered bytes may only reach the disk on closing, so the close result is part of the
    // answer. release() gives up ownership first, which prevents a second close; after a read
    // error it is not reached and the owner closes the file.
    return !al_ferror(in.get()) && al_fclose(out.release());
}

float r7f_distance(float x1, float y1, float x2, float y2)
{
    return std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
}

// Encodes through a temporary PNG file, because the length must be known before the image bytes
// are written. Until that length is written, a failure leaves the caller's file untouched.
bool r7f_save_bitmap_f(ALLEGRO_FILE *file, ALLEGRO_BITMAP *bitmap)
{
    if (!file || !bitmap || !r7f_data_path) {
        return false;
    }
    char name[1024] = "";
    if (!r7f_get_filename(r7f_data_path, "r7saver.png", name, sizeof(name)) || name[0] == '\0') {
        return false;
    }
    if (!al_save_bitmap(name, bitmap)) {
        return false;
    }
    std::vector<unsigned char> png;
    {
        FilePtr saved(al_fopen(name, "rb"));
        if (!saved) {
            al_remove_filename(name);
            return false;
        }
        int64_t size = al_fsize(saved.get());
        // The same limit as in r7f_load_bitmap_f, so an image the loader would refuse for its size
        // is never written.
        if (size <= 0 || size > MAX_EMBEDDED_BITMAP) {
            // Closed before removal, since some systems refuse to delete an open file.
            saved.reset();
            al_remove_filename(name);
            return false;
        }
        png.resize(static_cast<size_t>(size));
        if (al_fread(saved.get(), png.data(), png.size()) != png.size()) {
            saved.reset();
            al_remove_filename(name);
            return false;
        }
    }
    al_remove_filename(name);
    if (al_fwrite32le(file, static_cast<int32_t>(png.size())) != 4) {
        return false;
    }
    return al_fwrite(file, png.data(), png.size()) == png.size();
}

ALLEGRO_BITMAP *r7f_load_bitmap_f(ALLEGRO_FILE *file)
{
    if (!file) {
        return nullptr;
    }
    int32_t size = al_fread32le(file);
    // The size is checked before it is used to allocate, so a corrupt length cannot request a huge
    // buffer.
    if (al_feof(file) || size <= 0 || size > MAX_EMBEDDED_BITMAP) {
        return nullptr;
    }
    std::vector<unsigned char> png(static_cast<size_t>(size));
    if (al_fread(file, png.data(), png.size()) != png.size()) {
        return nullptr;
    }
    // The memory file reads straight from png without copying it. png is declared first and
    // therefore outlives it.
    FilePtr memory(al_open_memfile(png.data(), static_cast<int64_t>(png.size()), "r"));
    if (!memory) {
        return nullptr;
    }
    return al_load_bitmap_f(memory.get(), ".png");
}

ALLEGRO_BITMAP *r7f_load_bitmap_buffered(const char *file_name)
{
    if (!file_name) {
        return nullptr;
    }
    std::vector<unsigned char> bytes;
    {
        FilePtr file(al_fopen(file_name, "rb"));
        if (!file) {
            return nullptr;
        }
        int64_t size = al_fsize(file.get());
        if (size < 0 || size > MAX_BUFFERED_BITMAP) {
            // al_load_bitmap opens the name itself, so this handle is closed first.
            file.reset();
            return al_load_bitmap(file_name);
        }
        bytes.resize(static_cast<size_t>(size));
        if (al_fread(file.get(), bytes.data(), bytes.size()) != bytes.size()) {
            return nullptr;
        }
    }
    // An empty file has no bytes to open and ends as null below.
    FilePtr memory(bytes.empty() ? nullptr
                                 : al_open_memfile(bytes.data(), static_cast<int64_t>(bytes.size()), "r"));
    if (!memory) {
        return nullptr;
    }
    // As al_load_bitmap_flags chooses: by the contents, else by the extension.
    const char *type = al_identify_bitmap_f(memory.get());
    if (!type) {
        // The dot stays in the result, so "font.pcx" gives ".pcx"; a name without a dot gives
        // null.
        type = std::strrchr(file_name, '.');
    }
    if (!type) {
        return nullptr;
    }
    // al_load_bitmap takes this one flag from the new-bitmap flags, too.
    const int flags = al_get_new_bitmap_flags() & ALLEGRO_NO_PREMULTIPLIED_ALPHA;
    return al_load_bitmap_flags_f(memory.get(), type, flags);
}
