// Reading and writing vector objects and vector fonts.
#include "r7f/vector.h"

#include "r7f/binary_io.h"
#include "r7f/file.h"
#include "r7f/owned.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

namespace {

// 16-byte headers: the name, then zeros. They are compared one byte beyond
// their names, so that an object header ("R7FV" then zeros) is never taken
// for a font header ("R7FVF").
constexpr size_t header_size = 16;
constexpr char object_header[] = "R7FV";
constexpr size_t object_header_compared = 5;
constexpr char font_header[] = "R7FVF";
constexpr size_t font_header_compared = 6;

using object_ptr = r7f_owned<R7F_VECTOR_OBJECT, r7f_destroy_vector_object>;

using font_ptr = r7f_owned<R7F_VECTOR_FONT, r7f_destroy_vector_font>;

using r7f_io::file_ptr;
using r7f_io::read_exactly;
using r7f_io::read_float;
using r7f_io::read_int32;
using r7f_io::write_int32;

// The header's last byte is written as 0 and not checked on reading.
bool read_header(ALLEGRO_FILE *file, const char *name, size_t compared)
{
    int version = 0;
    return r7f_io::read_header(file, name, header_size, compared, version);
}

// Colour channels outside 0 ... 1 (possible with al_map_rgba_f) are clamped;
// rounding makes every colour made with al_map_rgba come back unchanged.
unsigned char channel_byte(float channel)
{
    const float clamped = std::isnan(channel) ? 0.0f : std::clamp(channel, 0.0f, 1.0f);
    return static_cast<unsigned char>(std::lround(clamped * 255.0f));
}

bool can_save(const R7F_VECTOR_OBJECT *object)
{
    if (object->segments < 0 || object->segments > R7F_MAX_VECTOR_SEGMENTS) {
        return false;
    }
    for (int i = 0; i < object->segments; i++) {
        const R7F_VECTOR_SEGMENT *s = object->segment[i];
        if (!s) {
            return false;
        }
        for (float value : {s->x1, s->y1, s->z1, s->x2, s->y2, s->z2, s->thickness}) {
            if (!std::isfinite(value)) {
                return false;
            }
        }
    }
    return true;
}

bool can_save(const R7F_VECTOR_FONT *font)
{
    for (const R7F_VECTOR_CHARACTER *record : font->character) {
        if (record && (!std::isfinite(record->width) || (record->object && !can_save(record->object)))) {
            return false;
        }
    }
    return true;
}

// Writes one object; the object has passed can_save. A blank character
// without an object is written as an object without segments.
bool write_object(const R7F_VECTOR_OBJECT *object, ALLEGRO_FILE *file)
{
    if (!r7f_io::write_header(file, object_header, header_size, 0)) {
        return false;
    }
    const int32_t segments = object ? object->segments : 0;
    if (!write_int32(file, segments)) {
        return false;
    }
    for (int i = 0; i < segments; i++) {
        const R7F_VECTOR_SEGMENT *s = object->segment[i];
        for (float value : {s->x1, s->y1, s->z1, s->x2, s->y2, s->z2}) {
            if (!r7f_fwrite_float(file, value)) {
                return false;
            }
        }
        const unsigned char color[4] = {channel_byte(s->color.r), channel_byte(s->color.g),
                                        channel_byte(s->color.b), channel_byte(s->color.a)};
        if (al_fwrite(file, color, sizeof(color)) != sizeof(color) || !r7f_fwrite_float(file, s->thickness)) {
            return false;
        }
    }
    return true;
}

} // namespace

R7F_VECTOR_OBJECT *r7f_load_vector_object(const char *file_name)
{
    if (!file_name) {
        return nullptr;
    }
    file_ptr file(al_fopen(file_name, "rb"));
    return file ? r7f_load_vector_object_f(file.get()) : nullptr;
}

R7F_VECTOR_OBJECT *r7f_load_vector_object_f(ALLEGRO_FILE *file)
{
    if (!file || !read_header(file, object_header, object_header_compared)) {
        return nullptr;
    }
    object_ptr object(r7f_create_vector_object());
    int32_t segments = 0;
    if (!object || !read_int32(file, segments)) {
        return nullptr;
    }
    // More segments than an object holds: refused before anything is read,
    // since the segment past the table could never be added.
    if (segments > R7F_MAX_VECTOR_SEGMENTS) {
        return nullptr;
    }
    for (int32_t i = 0; i < segments; i++) {
        float point[6];
        unsigned char color[4];
        float thickness = 0.0f;
        for (float &value : point) {
            if (!read_float(file, value)) {
                return nullptr;
            }
        }
        if (!read_exactly(file, color, sizeof(color)) || !read_float(file, thickness)) {
            return nullptr;
        }
        if (!r7f_add_vector_segment(object.get(), point[0], point[1], point[2], point[3], point[4], point[5],
                                    al_map_rgba(color[0], color[1], color[2], color[3]), thickness)) {
            return nullptr;
        }
    }
    return object.release();
}

bool r7f_save_vector_object(const R7F_VECTOR_OBJECT *object, const char *file_name)
{
    if (!object || !can_save(object)) {
        return false;
    }
    return r7f_io::save_atomically(file_name,
                                   [object](ALLEGRO_FILE *file) { return write_object(object, file); });
}

bool r7f_save_vector_object_f(const R7F_VECTOR_OBJECT *object, ALLEGRO_FILE *file)
{
    // Checked before the first byte is written, so a refused object leaves
    // nothing behind in the file.
    if (!object || !file || !can_save(object)) {
        return false;
    }
    return write_object(object, file);
}

R7F_VECTOR_FONT *r7f_load_vector_font(const char *file_name)
{
    if (!file_name) {
        return nullptr;
    }
    file_ptr file(al_fopen(file_name, "rb"));
    return file ? r7f_load_vector_font_f(file.get()) : nullptr;
}

R7F_VECTOR_FONT *r7f_load_vector_font_f(ALLEGRO_FILE *file)
{
    if (!file || !read_header(file, font_header, font_header_compared)) {
        return nullptr;
    }
    font_ptr font(r7f_create_vector_font());
    if (!font) {
        return nullptr;
    }
    // Any character that cannot be read fails the whole font: a font with
    // holes where the file has characters would draw wrong text silently,
    // and after a bad character the rest of the file cannot be found anyway.
    for (int character = 0; character < R7F_MAX_VECTOR_CHARACTERS; character++) {
        const int present = al_fgetc(file);
        if (present == EOF) {
            return nullptr;
        }
        if (present == 0) {
            continue;
        }
        object_ptr object(r7f_load_vector_object_f(file));
        float width = 0.0f;
        if (!object || !read_float(file, width)) {
            return nullptr;
        }
        if (!r7f_add_vector_character(font.get(), character, object.get(), width)) {
            return nullptr;
        }
        object.release();
    }
    // Adding raised the height to each character's largest y, from 0.
    return font.release();
}

bool r7f_save_vector_font(const R7F_VECTOR_FONT *font, const char *file_name)
{
    if (!font || !can_save(font)) {
        return false;
    }
    return r7f_io::save_atomically(file_name,
                                   [font](ALLEGRO_FILE *file) { return r7f_save_vector_font_f(font, file); });
}

bool r7f_save_vector_font_f(const R7F_VECTOR_FONT *font, ALLEGRO_FILE *file)
{
    if (!font || !file || !can_save(font)) {
        return false;
    }
    if (!r7f_io::write_header(file, font_header, header_size, 0)) {
        return false;
    }
    for (const R7F_VECTOR_CHARACTER *record : font->character) {
        if (al_fputc(file, record ? 1 : 0) == EOF) {
            return false;
        }
        if (record && (!write_object(record->object, file) || !r7f_fwrite_float(file, record->width))) {
            return false;
        }
    }
    return true;
}
