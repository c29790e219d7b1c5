// Reading and writing animations, and animations made from one bitmap file.
#include "r7f/animation.h"

#include "r7f/binary_io.h"
#include "r7f/bitmap.h"
#include "r7f/file.h"
#include "r7f/file_utils.h"
#include "r7f/owned.h"
#include "r7f/resource.h"

#include <allegro5/allegro_image.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// The 12-byte header: the name, zeros, and the version in the last byte;
// everything but the version must match.
constexpr char HEADER_NAME[] = "ZQXAS";
constexpr size_t HEADER_SIZE = 12;
constexpr size_t HEADER_COMPARED = HEADER_SIZE - 1;
constexpr int VERSION_PNG = 0;      // bitmaps as PNG images back to back
constexpr int VERSION_EMBEDDED = 1; // bitmaps as length-prefixed PNG data; what is saved

// Images read from a file are refused beyond these sizes before any pixel
// memory is asked for: a PNG header can claim any size at all.
constexpr uint32_t MAX_IMAGE_SIDE = 32768;
constexpr uint64_t MAX_IMAGE_PIXELS = uint64_t(1) << 27;
// Deflate cannot expand data by more than about 1032 to 1, so an image whose
// rows need more bytes than that times what the file holds is a lie.
constexpr uint64_t MAX_DEFLATE_RATIO = 1032;

using animation_ptr = r7f_owned<R7F_ANIMATION, r7f_destroy_animation>;

using r7f_io::bytes_left;
using r7f_io::file_ptr;
using r7f_io::read_exactly;
using r7f_io::read_float;
using r7f_io::read_int16;
using r7f_io::read_int32;
using r7f_io::write_int16;
using r7f_io::write_int32;

uint32_t big_endian32(const unsigned char *bytes)
{
    return static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
           static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
}

// Reads ahead and moves back; false when the bytes are not there or the file
// cannot move back.
bool peek(ALLEGRO_FILE *file, unsigned char *buffer, size_t size)
{
    const int64_t start = al_ftell(file);
    const bool got = start >= 0 && read_exactly(file, buffer, size);
    return al_fseek(file, start, ALLEGRO_SEEK_SET) && got;
}

// Whether `png` starts like a PNG image whose size the `stored` bytes (the
// image's own length when known, else what the file holds; -1 unknown) can
// back. Allegro sizes the bitmap from the header before it reads any pixel.
bool plausible_png(const unsigned char *png, int64_t stored)
{
    static constexpr unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (std::memcmp(png, signature, sizeof(signature)) != 0 || std::memcmp(png + 12, "IHDR", 4) != 0) {
        return false;
    }
    const uint64_t width = big_endian32(png + 16);
    const uint64_t height = big_endian32(png + 20);
    if (width == 0 || height == 0 || width > MAX_IMAGE_SIDE || height > MAX_IMAGE_SIDE ||
        width * height > MAX_IMAGE_PIXELS) {
        return false;
    }
    const uint64_t depth = png[24];
    const int type = png[25];
    const uint64_t samples = type == 2 ? 3 : type == 4 ? 2 : type == 6 ? 4 : 1;
    const uint64_t row_bytes = 1 + (width * samples * depth + 7) / 8;
    return stored < 0 || row_bytes * height <= static_cast<uint64_t>(stored) * MAX_DEFLATE_RATIO;
}

constexpr size_t PNG_PEEK = 26; // signature, IHDR length and type, width, height, depth, colour type

// An embedded bitmap ahead: a length the file holds, then a plausible PNG.
// The length is returned for skipping to the next record.
bool plausible_embedded(ALLEGRO_FILE *file, int &length)
{
    unsigned char ahead[4 + PNG_PEEK];
    if (!peek(file, ahead, sizeof(ahead))) {
        return false;
    }
    length = r7f_io::decode_int32(ahead);
    const int64_t left = bytes_left(file);
    if (length < static_cast<int>(PNG_PEEK) || (left >= 0 && length > left - 4)) {
        return false;
    }
    return plausible_png(ahead + 4, length);
}

// A file name the resource manager can record; without one the bitmaps are
// plain and cannot be reloaded after a display loss.
bool can_manage(const char *file_name)
{
    return file_name && std::strlen(file_name) < R7F_RESOURCE_FILENAME_SIZE;
}

// Replaces *slot, a memory bitmap, by a display-ready copy that fits the
// display's largest bitmap. A managed slot stays managed: the manager knows
// it by the variable, and reloads it from the file.
void squeeze_into(ALLEGRO_BITMAP **slot)
{
    ALLEGRO_BITMAP *squeezed = r7f_squeeze_bitmap(*slot, nullptr, nullptr);
    if (squeezed) {
        ALLEGRO_BITMAP *memory = *slot;
        *slot = squeezed;
        al_destroy_bitmap(memory);
    }
}

// One version 1 bitmap into *slot. A bitmap the display cannot take (too
// large) is read again into memory and squeezed to the display's size.
bool read_embedded_bitmap(ALLEGRO_FILE *file, const char *file_name, ALLEGRO_BITMAP **slot)
{
    int length = 0;
    const int64_t start = al_ftell(file);
    if (start < 0 || !plausible_embedded(file, length)) {
        return false;
    }
    const int64_t next = start + 4 + length;
    if (can_manage(file_name)) {
        r7f_load_resource_f(reinterpret_cast<void **>(slot), R7F_RESOURCE_TYPE_BITMAP, file, file_name, 0, 0);
    } else {
        *slot = r7f_load_bitmap_f(file);
    }
    if (*slot) {
        if (al_get_bitmap_flags(*slot) & ALLEGRO_MEMORY_BITMAP) {
            squeeze_into(slot);
        }
        return al_fseek(file, next, ALLEGRO_SEEK_SET);
    }
    if (!al_fseek(file, start, ALLEGRO_SEEK_SET)) {
        return false;
    }
    ALLEGRO_STATE state;
    al_store_state(&state, ALLEGRO_STATE_NEW_BITMAP_PARAMETERS);
    al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
    *slot = r7f_load_bitmap_f(file);
    al_restore_state(&state);
    if (!*slot) {
        return false;
    }
    squeeze_into(slot);
    return al_fseek(file, next, ALLEGRO_SEEK_SET);
}

// One version 0 bitmap into *slot. An image that does not decode leaves the
// slot empty; one whose header claims more than the file can hold fails.
bool read_png_bitmap(ALLEGRO_FILE *file, const char *file_name, ALLEGRO_BITMAP **slot)
{
    unsigned char ahead[PNG_PEEK];
    if (!peek(file, ahead, sizeof(ahead)) || !plausible_png(ahead, bytes_left(file))) {
        return false;
    }
    if (can_manage(file_name)) {
        r7f_load_resource_f(reinterpret_cast<void **>(slot), R7F_RESOURCE_TYPE_BITMAP, file, file_name, 1, 0);
    } else {
        *slot = al_load_bitmap_f(file, ".png");
    }
    return true;
}

bool read_frame(ALLEGRO_FILE *file, R7F_ANIMATION_FRAME &frame)
{
    if (!read_int16(file, frame.bitmap)) {
        return false;
    }
    for (float *value : {&frame.x, &frame.y, &frame.z, &frame.width, &frame.height, &frame.angle}) {
        if (!read_float(file, *value)) {
            return false;
        }
    }
    return read_int32(file, frame.ticks) && read_int32(file, frame.flags);
}

bool fits_int16(int value)
{
    return value >= INT16_MIN && value <= INT16_MAX;
}

// Everything the format can hold, checked before the first byte is written.
bool can_save(const R7F_ANIMATION *animation)
{
    const R7F_ANIMATION_BITMAPS *list = animation->bitmaps;
    if (!list || list->count < 0 || list->count > R7F_ANIMATION_MAX_BITMAPS || animation->frames < 0 ||
        animation->frames > R7F_ANIMATION_MAX_FRAMES) {
        return false;
    }
    for (int i = 0; i < animation->frames; i++) {
        const R7F_ANIMATION_FRAME *f = animation->frame[i];
        if (!f || !fits_int16(f->bitmap)) {
            return false;
        }
        for (float value : {f->x, f->y, f->z, f->width, f->height, f->angle}) {
            if (!std::isfinite(value)) {
                return false;
            }
        }
    }
    return true;
}

bool write_animation(R7F_ANIMATION *animation, ALLEGRO_FILE *file)
{
    const R7F_ANIMATION_BITMAPS *list = animation->bitmaps;
    if (!r7f_io::write_header(file, HEADER_NAME, HEADER_SIZE, VERSION_EMBEDDED) ||
        !write_int16(file, list->count)) {
        return false;
    }
    for (int i = 0; i < list->count; i++) {
        if (!list->bitmap[i] || !r7f_save_bitmap_f(file, list->bitmap[i])) {
            std::printf("failed to save bitmap\n");
            return false;
        }
    }
    if (!write_int16(file, animation->frames)) {
        return false;
    }
    for (int i = 0; i < animation->frames; i++) {
        const R7F_ANIMATION_FRAME *f = animation->frame[i];
        if (!write_int16(file, f->bitmap)) {
            return false;
        }
        for (float value : {f->x, f->y, f->z, f->width, f->height, f->angle}) {
            if (!r7f_fwrite_float(file, value)) {
                return false;
            }
        }
        if (!write_int32(file, f->ticks) || !write_int32(file, f->flags)) {
            return false;
        }
    }
    return write_int32(file, animation->flags);
}

} // namespace

R7F_ANIMATION *r7f_load_animation(const char *file_name)
{
    if (!file_name) {
        return nullptr;
    }
    file_ptr file(al_fopen(file_name, "rb"));
    return file ? r7f_load_animation_f(file.get(), file_name) : nullptr;
}

R7F_ANIMATION *r7f_load_animation_f(ALLEGRO_FILE *file, const char *file_name)
{
    int version = 0;
    if (!file || !r7f_io::read_header(file, HEADER_NAME, HEADER_SIZE, HEADER_COMPARED, version)) {
        return nullptr;
    }
    if (version & 0x80) {
        return nullptr;
    }
    animation_ptr animation(r7f_create_animation());
    if (!animation || (version != VERSION_PNG && version != VERSION_EMBEDDED)) {
        return animation.release();
    }
    int count = 0;
    if (!read_int16(file, count) || count < 0 || count > R7F_ANIMATION_MAX_BITMAPS) {
        return nullptr;
    }
    R7F_ANIMATION_BITMAPS *list = animation->bitmaps;
    for (int i = 0; i < count; i++) {
        // Counted before reading, so that a failure releases what was read.
        list->count = i + 1;
        const bool read = version == VERSION_EMBEDDED
                              ? read_embedded_bitmap(file, file_name, &list->bitmap[i])
                              : read_png_bitmap(file, file_name, &list->bitmap[i]);
        if (!read) {
            return nullptr;
        }
    }
    int frames = 0;
    if (!read_int16(file, frames) || frames < 0 || frames > R7F_ANIMATION_MAX_FRAMES) {
        return nullptr;
    }
    int64_t ticks = 0;
    for (int i = 0; i < frames; i++) {
        R7F_ANIMATION_FRAME frame;
        if (!read_frame(file, frame)) {
            return nullptr;
        }
        // A pass longer than the frame list would be cut short silently.
        ticks += frame.ticks > 0 ? frame.ticks : 0;
        if (ticks > R7F_ANIMATION_MAX_FRAME_LIST) {
            return nullptr;
        }
        animation->frame[i] = static_cast<R7F_ANIMATION_FRAME *>(std::malloc(sizeof(R7F_ANIMATION_FRAME)));
        if (!animation->frame[i]) {
            return nullptr;
        }
        *animation->frame[i] = frame;
        animation->frames = i + 1;
    }
    if (!read_int32(file, animation->flags)) {
        return nullptr;
    }
    // The bitmaps just read are this animation's own: a file that claims they
    // are shared would have them never released. Only a clone shares a list.
    animation->flags &= ~R7F_ANIMATION_FLAG_SHARED_BITMAPS;
    r7f_animation_build_frame_list(animation.get());
    return animation.release();
}

bool r7f_save_animation(R7F_ANIMATION *animation, const char *file_name)
{
    if (!animation || !can_save(animation)) {
        return false;
    }
    return r7f_io::save_atomically(
        file_name, [animation](ALLEGRO_FILE *file) { return write_animation(animation, file); });
}

bool r7f_save_animation_f(R7F_ANIMATION *animation, ALLEGRO_FILE *file)
{
    if (!animation || !file || !can_save(animation)) {
        return false;
    }
    return write_animation(animation, file);
}

R7F_ANIMATION *r7f_load_animation_from_bitmap(const char *file_name)
{
    if (!file_name) {
        return nullptr;
    }
    animation_ptr animation(r7f_create_animation());
    if (!animation) {
        return nullptr;
    }
    ALLEGRO_BITMAP **slot = &animation->bitmaps->bitmap[0];
    if (can_manage(file_name)) {
        r7f_load_resource(reinterpret_cast<void **>(slot), R7F_RESOURCE_TYPE_BITMAP, file_name, 0, 0, 0);
    } else {
        *slot = al_load_bitmap(file_name);
    }
    if (!*slot) {
        return nullptr;
    }
    animation->bitmaps->count = 1;
    if (!r7f_animation_add_frame(animation.get(), 0, 0.0f, 0.0f, 0.0f, -1.0f, -1.0f, 0.0f, 1, 0)) {
        return nullptr;
    }
    return animation.release();
}
