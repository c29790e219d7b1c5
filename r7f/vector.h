// R7F vector objects and vector fonts: line-drawn shapes in three dimensions,
// drawn through the current view's depth projection.
//
// Usage:
//   R7F_VECTOR_OBJECT * box = r7f_create_vector_object();
//   r7f_add_vector_segment(box, 0, 0, 0, 10, 0, 0, r7f_color_white, 1.0f); // ... one per line
//   r7f_draw_vector_object(box, 100, 50, 0, 1.0f);       // at (100, 50), flat
//   r7f_save_vector_object(box, "box.r7v");
//   R7F_VECTOR_FONT * font = r7f_create_vector_font();
//   r7f_add_vector_character(font, 'A', box, 12.0f);     // the font now owns box
//   r7f_draw_vector_text(font, r7f_color_white, 10, 10, 0, 1.0f, "AAA");
//   r7f_destroy_vector_font(font);                       // frees box too
// Ownership: an object owns its segments, a font owns its characters and their
// objects. Records are allocated with malloc (calloc) and released with free;
// segment and character records put into the tables by hand must be too.
// Texts are bytes: every byte value 0 to 255 selects its character, so
// characters 128 to 255 are reachable from UTF-8 or Latin-1 texts alike.
// Nothing is drawn for a point behind the viewer (the view's focal length, its
// virtual width, plus the depth not above 0). Files are read and written
// through Allegro's file interface in force; the named savers write a
// temporary file beside the target and rename it over the target. No global
// state; drawing belongs on the thread that owns the display, everything else
// may run on any thread that owns the records.
//
// Files (integers little-endian; floats as text: one length byte, then the
// value printed with six decimals):
//   object  16-byte header "R7FV" + 12 zero bytes; 32-bit signed segment
//           count; per segment x1 y1 z1 x2 y2 z2 (floats), colour as bytes
//           r g b a, thickness (float)
//   font    16-byte header "R7FVF" + 11 zero bytes; for each byte value 0 to
//           255 one presence byte (0: none), and when present the character's
//           object in the object form (with its header) and its width (float)
#pragma once

#include <allegro5/allegro.h>
#include <cstdint>

#define R7F_MAX_VECTOR_SEGMENTS 256   // segments one object holds at most
#define R7F_MAX_VECTOR_CHARACTERS 256 // characters of a font, one per byte value

// One coloured line between two points of the object's own space.
struct R7F_VECTOR_SEGMENT {
    float x1; // first end point
    float y1;
    float z1;
    float x2; // second end point
    float y2;
    float z2;
    ALLEGRO_COLOR color; // drawn in this colour unless tinted
    float thickness;     // line thickness before the thickness scale (0: hairline)
};

// A shape: segments 0 to segments - 1 of the table are in use, the rest null.
struct R7F_VECTOR_OBJECT {
    R7F_VECTOR_SEGMENT *segment[R7F_MAX_VECTOR_SEGMENTS];
    int32_t segments; // segments in use
};

// One character of a vector font: its shape and how far it moves the pen.
struct R7F_VECTOR_CHARACTER {
    R7F_VECTOR_OBJECT *object; // the shape, null for a blank that only advances
    float width;               // pen advance
};

// A font: one character slot per byte value, null where there is none.
struct R7F_VECTOR_FONT {
    R7F_VECTOR_CHARACTER *character[R7F_MAX_VECTOR_CHARACTERS];
    float height; // largest y of any character's segment, at least 0
};

// Objects
R7F_VECTOR_OBJECT *r7f_create_vector_object(void);         // empty object; null when out of memory
void r7f_destroy_vector_object(R7F_VECTOR_OBJECT *object); // free every segment and the object; accepts null
bool r7f_add_vector_segment(R7F_VECTOR_OBJECT *object, float x1, float y1, float z1, float x2, float y2,
                            float z2, ALLEGRO_COLOR color,
                            float thickness); // append a segment; false when full (256) or out of memory
bool r7f_remove_vector_segment(
    R7F_VECTOR_OBJECT *object,
    int index); // free segment index and move the later ones down; false when index is not in use

// Fonts
R7F_VECTOR_FONT *r7f_create_vector_font(void); // font without characters, height 0; null when out of memory
void r7f_destroy_vector_font(
    R7F_VECTOR_FONT *font); // free every character, its object and the font; accepts null
bool r7f_add_vector_character(
    R7F_VECTOR_FONT *font, int character, R7F_VECTOR_OBJECT *object,
    float
        width); // set character (0 to 255), replacing any there; the font takes object (also on failure it stays the caller's); raises height to the object's largest y; false when out of range or out of memory
bool r7f_remove_vector_character(
    R7F_VECTOR_FONT *font,
    int character); // free the character and its object, leave the slot empty; false only when out of range

// Object files
R7F_VECTOR_OBJECT *
r7f_load_vector_object(const char *file_name); // null when unreadable, malformed or truncated
R7F_VECTOR_OBJECT *
r7f_load_vector_object_f(ALLEGRO_FILE *file); // read one object at the file position; null as above
bool r7f_save_vector_object(const R7F_VECTOR_OBJECT *object,
                            const char *file_name); // false (old file kept) when anything cannot be written
bool r7f_save_vector_object_f(const R7F_VECTOR_OBJECT *object,
                              ALLEGRO_FILE *file); // false when anything cannot be written

// Font files
R7F_VECTOR_FONT *r7f_load_vector_font(const char *file_name); // null when unreadable, malformed or truncated
R7F_VECTOR_FONT *
r7f_load_vector_font_f(ALLEGRO_FILE *file); // read one font at the file position; null as above
bool r7f_save_vector_font(const R7F_VECTOR_FONT *font,
                          const char *file_name); // false (old file kept) when anything cannot be written
bool r7f_save_vector_font_f(const R7F_VECTOR_FONT *font,
                            ALLEGRO_FILE *file); // false when anything cannot be written

// Text measuring (0 for a null font or text)
float r7f_get_vector_text_width(const R7F_VECTOR_FONT *font,
                                const char *text); // sum of the widths of the text's characters that exist
float r7f_get_morphed_vector_text_width(const R7F_VECTOR_FONT *font, float scale_x,
                                        const char *text);     // the same, each width times scale_x
float r7f_get_vector_text_height(const R7F_VECTOR_FONT *font); // the font's height
float r7f_get_morphed_vector_text_height(const R7F_VECTOR_FONT *font, float scale_y); // height times scale_y

// Geometry: where a segment lands on the current view, as the drawing
// functions draw it (each coordinate plus 0.5); false, line untouched, when an
// end lies behind the viewer.
bool r7f_project_vector_segment(
    const R7F_VECTOR_SEGMENT *segment, float x, float y, float z, float scale_x, float scale_y, float scale_z,
    float line[4]); // both end points, each scaled per axis about (x, y, z): x1 y1 x2 y2
bool r7f_project_vector_extrusion(
    const R7F_VECTOR_SEGMENT *segment, float x, float y, float z, float scale_x, float scale_y, float scale_z,
    float depth, float line[4]); // the first end point, and the same point depth further away

// Drawing objects (thickness_scale multiplies every segment's thickness)
void r7f_draw_vector_object(const R7F_VECTOR_OBJECT *object, float x, float y, float z,
                            float thickness_scale); // each segment in its colour, unscaled
void r7f_draw_morphed_vector_object(const R7F_VECTOR_OBJECT *object, float x, float y, float z, float scale_x,
                                    float scale_y, float scale_z,
                                    float thickness_scale); // stretched per axis about (x, y, z)
void r7f_draw_tinted_vector_object(const R7F_VECTOR_OBJECT *object, float x, float y, float z,
                                   float thickness_scale, ALLEGRO_COLOR color); // every segment in color
void r7f_draw_tinted_morphed_vector_object(const R7F_VECTOR_OBJECT *object, float x, float y, float z,
                                           float scale_x, float scale_y, float scale_z, float thickness_scale,
                                           ALLEGRO_COLOR color); // stretched, every segment in color
void r7f_draw_morphed_vector_object_extrusion(
    const R7F_VECTOR_OBJECT *object, float x, float y, float z, float scale_x, float scale_y, float scale_z,
    float depth,
    float thickness_scale); // each segment's first point as a line receding depth into the distance
void r7f_draw_tinted_morphed_vector_object_extrusion(const R7F_VECTOR_OBJECT *object, float x, float y,
                                                     float z, float scale_x, float scale_y, float scale_z,
                                                     float depth, float thickness_scale,
                                                     ALLEGRO_COLOR color); // the same in color

// Drawing text: pen starts at (x, y, z); bytes without a character draw nothing and do not move it
void r7f_draw_vector_text(const R7F_VECTOR_FONT *font, ALLEGRO_COLOR color, float x, float y, float z,
                          float thickness_scale, const char *text); // characters unscaled
void r7f_draw_morphed_vector_text(const R7F_VECTOR_FONT *font, ALLEGRO_COLOR color, float x, float y, float z,
                                  float scale_x, float scale_y, float scale_z, float thickness_scale,
                                  const char *text); // characters stretched, pen advance times scale_x
void r7f_draw_morphed_vector_text_extrusion(const R7F_VECTOR_FONT *font, ALLEGRO_COLOR color, float x,
                                            float y, float z, float scale_x, float scale_y, float scale_z,
                                            float depth, float thickness_scale,
                                            const char *text); // the characters' extrusions
