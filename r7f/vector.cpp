#include "r7f/vector.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The count field is public and may have been set by hand; only the part of
// the table that exists is ever walked.
int segments_in_use(const R7F_VECTOR_OBJECT *object)
{
    return std::clamp<int32_t>(object->segments, 0, R7F_MAX_VECTOR_SEGMENTS);
}

bool is_character(int character)
{
    return character >= 0 && character < R7F_MAX_VECTOR_CHARACTERS;
}

// The largest y of the object's segments, 0 when none reaches below 0.
float lowest_point(const R7F_VECTOR_OBJECT *object)
{
    float lowest = 0.0f;
    if (!object) {
        return lowest;
    }
    const int segments = segments_in_use(object);
    for (int i = 0; i < segments; i++) {
        const R7F_VECTOR_SEGMENT *segment = object->segment[i];
        if (segment) {
            lowest = std::max({lowest, segment->y1, segment->y2});
        }
    }
    return lowest;
}

} // namespace

R7F_VECTOR_OBJECT *r7f_create_vector_object(void)
{
    return static_cast<R7F_VECTOR_OBJECT *>(std::calloc(1, sizeof(R7F_VECTOR_OBJECT)));
}

void r7f_destroy_vector_object(R7F_VECTOR_OBJECT *object)
{
    if (!object) {
        return;
    }
    // Every slot is cleared on removal, so freeing whatever the whole table
    // holds also catches segments left beyond a count lowered by hand.
    for (R7F_VECTOR_SEGMENT *segment : object->segment) {
        std::free(segment);
    }
    std::free(object);
}

bool r7f_add_vector_segment(R7F_VECTOR_OBJECT *object, float x1, float y1, float z1, float x2, float y2,
                            float z2, ALLEGRO_COLOR color, float thickness)
{
    if (!object || object->segments < 0 || object->segments >= R7F_MAX_VECTOR_SEGMENTS) {
        return false;
    }
    auto *segment = static_cast<R7F_VECTOR_SEGMENT *>(std::malloc(sizeof(R7F_VECTOR_SEGMENT)));
    if (!segment) {
        return false;
    }
    *segment = R7F_VECTOR_SEGMENT{x1, y1, z1, x2, y2, z2, color, thickness};
    // A slot beyond the count may still hold a segment when the count was
    // lowered by hand; it would otherwise be lost.
    std::free(object->segment[object->segments]);
    object->segment[object->segments] = segment;
    object->segments++;
    return true;
}

bool r7f_remove_vector_segment(R7F_VECTOR_OBJECT *object, int index)
{
    if (!object || index < 0 || index >= segments_in_use(object)) {
        return false;
    }
    const int segments = segments_in_use(object);
    std::free(object->segment[index]);
    std::move(object->segment + index + 1, object->segment + segments, object->segment + index);
    object->segment[segments - 1] = nullptr;
    object->segments = segments - 1;
    return true;
}

R7F_VECTOR_FONT *r7f_create_vector_font(void)
{
    return static_cast<R7F_VECTOR_FONT *>(std::calloc(1, sizeof(R7F_VECTOR_FONT)));
}

void r7f_destroy_vector_font(R7F_VECTOR_FONT *font)
{
    if (!font) {
        return;
    }
    for (int i = 0; i < R7F_MAX_VECTOR_CHARACTERS; i++) {
        r7f_remove_vector_character(font, i);
    }
    std::free(font);
}

bool r7f_add_vector_character(R7F_VECTOR_FONT *font, int character, R7F_VECTOR_OBJECT *object, float width)
{
    if (!font || !is_character(character)) {
        return false;
    }
    R7F_VECTOR_CHARACTER *record = font->character[character];
    if (record) {
        // Replacing a character must not leak the old shape, nor free the
        // new one when the caller only changes the width of the same shape.
        if (record->object != object) {
            r7f_destroy_vector_object(record->object);
        }
    } else {
        record = static_cast<R7F_VECTOR_CHARACTER *>(std::calloc(1, sizeof(R7F_VECTOR_CHARACTER)));
        if (!record) {
            return false;
        }
        font->character[character] = record;
    }
    record->object = object;
    record->width = width;
    // A font built by hand measures like the same font loaded from its file.
    font->height = std::max(font->height, lowest_point(object));
    return true;
}

bool r7f_remove_vector_character(R7F_VECTOR_FONT *font, int character)
{
    if (!font || !is_character(character)) {
        return false;
    }
    R7F_VECTOR_CHARACTER *record = font->character[character];
    if (record) {
        r7f_destroy_vector_object(record->object);
        std::free(record);
        font->character[character] = nullptr;
    }
    return true;
}

float r7f_get_vector_text_width(const R7F_VECTOR_FONT *font, const char *text)
{
    return r7f_get_morphed_vector_text_width(font, 1.0f, text);
}

float r7f_get_morphed_vector_text_width(const R7F_VECTOR_FONT *font, float scale_x, const char *text)
{
    float width = 0.0f;
    if (!font || !text) {
        return width;
    }
    // Bytes index the table unsigned, so characters 128 to 255 are found
    // instead of reaching before the table's start.
    for (const unsigned char *c = reinterpret_cast<const unsigned char *>(text); *c; c++) {
        const R7F_VECTOR_CHARACTER *record = font->character[*c];
        if (record) {
            width += scale_x * record->width;
        }
    }
    return width;
}

float r7f_get_vector_text_height(const R7F_VECTOR_FONT *font)
{
    return font ? font->height : 0.0f;
}

float r7f_get_morphed_vector_text_height(const R7F_VECTOR_FONT *font, float scale_y)
{
    return font ? scale_y * font->height : 0.0f;
}
