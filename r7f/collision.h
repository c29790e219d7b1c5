// R7F collision: boxes sampled by points on their four sides, moved against a
// grid of tiles that are solid from chosen sides, optionally sloped.
//
// Usage:
//   R7F_COLLISION_OBJECT * hero = r7f_create_collision_object(0, 0, 16, 24, 8, 8, 0);
//   R7F_COLLISION_TILEMAP * map = r7f_load_collision_tilemap("level.ctm");
//   r7f_move_collision_object_xy(hero, hero->x + vx, hero->y + vy);
//   if(r7f_check_tilemap_collision_bottom(hero, map))
//       r7f_move_collision_object_y(hero, r7f_get_tilemap_collision_y(hero, map));
//   r7f_destroy_collision_tilemap(map); r7f_destroy_collision_object(hero);
// Positions wrap around the map, so any coordinate addresses a tile. A move is
// judged by comparing the position before it with the one after it; a move of
// more than one tile per step can pass through thin walls. A tile's user_data
// and slope arrays are owned by the tile and released with free(): allocate
// them with malloc() when filling a map by hand, and set user_values to the
// number of user values. A tile flagged as a slope but carrying no heights
// is flat at its top. Files are read and written through Allegro's file
// interface in force. No global state; objects may be used from any thread
// that owns them.
#pragma once

#include <allegro5/allegro.h>
#include <cstdint>

#define R7F_MAX_COLLISION_POINTS 32          // points on one side of a box, midpoint included
#define R7F_MAX_COLLISION_USER_VALUES 127    // user values one tile can carry in a file
#define R7F_MAX_COLLISION_TILEMAP_SIZE 32767 // tiles across or down, pixels of a tile, at most
#define R7F_MAX_COLLISION_TILES (1 << 24)    // tiles in one map at most (about 400 MB of tile records)

// Tile flags; the bits above 0x10 are the application's.
#define R7F_COLLISION_FLAG_SOLID_TOP 0x1    // stops what falls onto the tile
#define R7F_COLLISION_FLAG_SOLID_BOTTOM 0x2 // stops what rises into the tile
#define R7F_COLLISION_FLAG_SOLID_LEFT 0x4   // stops what moves right into the tile
#define R7F_COLLISION_FLAG_SOLID_RIGHT 0x8  // stops what moves left into the tile
#define R7F_COLLISION_FLAG_SLOPE 0x10       // the top surface follows the slope heights

// Map flags: what the map's file carries for each tile.
#define R7F_COLLISION_TILEMAP_USER_DATA 0x1
#define R7F_COLLISION_TILEMAP_SLOPES 0x2

// r7f_get_tilemap_walk_position() flags
#define R7F_COLLISION_WALK_SLOPES 0x1 // follow slope surfaces

// One sample point, relative to the object's position.
struct R7F_COLLISION_POINT {
    float x;
    float y;
};

// The sample points of one side; point 0 is the side's midpoint.
struct R7F_COLLISION_LIST {
    R7F_COLLISION_POINT point[R7F_MAX_COLLISION_POINTS];
    int points;
};

struct R7F_COLLISION_OBJECT {
    R7F_COLLISION_LIST top;
    R7F_COLLISION_LIST bottom;
    R7F_COLLISION_LIST left;
    R7F_COLLISION_LIST right;
    float x; // position
    float y;
    float old_x; // position before the last move
    float old_y;
    float dx; // the last move
    float dy;
    int flags; // the application's
};

struct R7F_COLLISION_TILE {
    int *user_data;  // user_values ints, or null
    int8_t *slope;   // max(tile_width, tile_height) surface heights from the tile's top, or null
    int flags;       // R7F_COLLISION_FLAG_* and the application's bits
    int user_values; // entries in user_data
};

struct R7F_COLLISION_TILEMAP {
    R7F_COLLISION_TILE **rows; // rows[y][x], height rows of width tiles
    int width;                 // in tiles
    int height;
    int tile_width; // in pixels
    int tile_height;
    int flags; // R7F_COLLISION_TILEMAP_*
};

// Objects
R7F_COLLISION_OBJECT *r7f_create_collision_object(
    float x, float y, float width, float height, float point_spacing_x, float point_spacing_y,
    int flags); // box (x, y, width, height) relative to the position; null when a side needs more than 32 points, a spacing is not positive or a value is not finite
bool r7f_recreate_collision_object(
    R7F_COLLISION_OBJECT *object, float x, float y, float width, float height, float point_spacing_x,
    float point_spacing_y,
    int flags); // rebuild in place, position and motion reset; false (object unchanged) where create gives null
void r7f_destroy_collision_object(R7F_COLLISION_OBJECT *object); // accepts null

// Moving: old = current, current = new, d = new - old
void r7f_move_collision_object_x(R7F_COLLISION_OBJECT *object, float x);
void r7f_move_collision_object_y(R7F_COLLISION_OBJECT *object, float y);
void r7f_move_collision_object_xy(R7F_COLLISION_OBJECT *object, float x, float y);

// Object against object
bool r7f_check_object_collision(const R7F_COLLISION_OBJECT *a,
                                const R7F_COLLISION_OBJECT *b); // the boxes overlap, edges included
float r7f_get_object_left_of(const R7F_COLLISION_OBJECT *a,
                             const R7F_COLLISION_OBJECT *b); // a's x with its right side just left of b
float r7f_get_object_right_of(const R7F_COLLISION_OBJECT *a,
                              const R7F_COLLISION_OBJECT *b); // a's x with its left side just right of b
float r7f_get_object_above(const R7F_COLLISION_OBJECT *a,
                           const R7F_COLLISION_OBJECT *b); // a's y with its bottom just above b
float r7f_get_object_below(const R7F_COLLISION_OBJECT *a,
                           const R7F_COLLISION_OBJECT *b); // a's y with its top just below b
float r7f_get_object_collision_x(
    const R7F_COLLISION_OBJECT *a,
    const R7F_COLLISION_OBJECT *b); // a pushed back out of b along its last x move
float r7f_get_object_collision_y(
    const R7F_COLLISION_OBJECT *a,
    const R7F_COLLISION_OBJECT *b); // a pushed back out of b along its last y move

// Object files
R7F_COLLISION_OBJECT *r7f_load_collision_object(
    const char *file_name, float point_spacing_x,
    float point_spacing_y); // null when unreadable, not a collision object or of an unknown version
R7F_COLLISION_OBJECT *r7f_load_collision_object_f(ALLEGRO_FILE *file, float point_spacing_x,
                                                  float point_spacing_y); // from the file's current position
bool r7f_save_collision_object(const R7F_COLLISION_OBJECT *object,
                               const char *file_name); // replaces the file whole or not at all
bool r7f_save_collision_object_f(const R7F_COLLISION_OBJECT *object,
                                 ALLEGRO_FILE *file); // false when not fully written

// Tilemaps
R7F_COLLISION_TILEMAP *r7f_create_collision_tilemap(
    int width, int height, int tile_width,
    int tile_height); // every tile empty; null when a size is outside 1 ... 32767, the map has more than R7F_MAX_COLLISION_TILES tiles or memory runs out
void r7f_destroy_collision_tilemap(R7F_COLLISION_TILEMAP *tilemap); // accepts null; frees every tile's arrays
R7F_COLLISION_TILE *r7f_get_collision_tile(
    const R7F_COLLISION_TILEMAP *tilemap, float x,
    float
        y); // tile at the wrapped position (a coordinate that is not finite counts as 0); null without a map
int r7f_get_collision_tilemap_flag(const R7F_COLLISION_TILEMAP *tilemap, float x, float y,
                                   int mask); // tile flags & mask
int r7f_get_collision_tilemap_data(const R7F_COLLISION_TILEMAP *tilemap, float x, float y,
                                   int index); // user value at index; 0 when the tile has no such value
bool r7f_check_collision_tilemap_flag(const R7F_COLLISION_TILEMAP *tilemap, float x, float y, int wanted,
                                      int excluded); // none of excluded and at least one of wanted

// Tilemap files
R7F_COLLISION_TILEMAP *
r7f_load_collision_tilemap(const char *file_name); // null when unreadable, malformed or truncated
R7F_COLLISION_TILEMAP *r7f_load_collision_tilemap_f(ALLEGRO_FILE *file); // from the file's current position
bool r7f_save_collision_tilemap(const R7F_COLLISION_TILEMAP *tilemap,
                                const char *file_name); // replaces the file whole or not at all
bool r7f_save_collision_tilemap_f(
    const R7F_COLLISION_TILEMAP *tilemap,
    ALLEGRO_FILE *file); // false when not fully written or a tile has more than 127 user values

// Object against tilemap, after a move
bool r7f_check_tilemap_collision_top(
    const R7F_COLLISION_OBJECT *object,
    const R7F_COLLISION_TILEMAP *tilemap); // moving up, the top entered a solid-bottom tile
bool r7f_check_tilemap_collision_bottom(
    const R7F_COLLISION_OBJECT *object,
    const R7F_COLLISION_TILEMAP
        *tilemap); // moving down, the bottom entered a solid-top tile or fell through a slope surface
bool r7f_check_tilemap_collision_left(
    const R7F_COLLISION_OBJECT *object,
    const R7F_COLLISION_TILEMAP *tilemap); // moving left, the left side entered a solid-right tile
bool r7f_check_tilemap_collision_right(
    const R7F_COLLISION_OBJECT *object,
    const R7F_COLLISION_TILEMAP *tilemap); // moving right, the right side entered a solid-left tile
bool r7f_check_tilemap_collision_slope(
    const R7F_COLLISION_OBJECT *object,
    const R7F_COLLISION_TILEMAP *tilemap); // a side's midpoint is on a solid slope tile
bool r7f_check_tilemap_collision(const R7F_COLLISION_OBJECT *object,
                                 const R7F_COLLISION_TILEMAP *tilemap); // reserved; always false
float r7f_get_tilemap_collision_x(
    const R7F_COLLISION_OBJECT *object,
    const R7F_COLLISION_TILEMAP *tilemap); // x that puts the moving side just outside the tile it entered
float r7f_get_tilemap_collision_y(
    const R7F_COLLISION_OBJECT *object,
    const R7F_COLLISION_TILEMAP *tilemap); // y likewise; on slopes, the walk position
float r7f_get_tilemap_walk_position(
    const R7F_COLLISION_OBJECT *object, const R7F_COLLISION_TILEMAP *tilemap,
    int flags); // y standing on the surface under the bottom midpoint; y unchanged without R7F_COLLISION_WALK_SLOPES
float r7f_find_edge_top(const R7F_COLLISION_OBJECT *object, const R7F_COLLISION_TILEMAP *tilemap); // y
float r7f_find_edge_bottom(
    const R7F_COLLISION_OBJECT *object,
    const R7F_COLLISION_TILEMAP *
        tilemap); // y with the bottom on the surface of the solid-top tile under the bottom midpoint; y when none
float r7f_find_edge_left(const R7F_COLLISION_OBJECT *object, const R7F_COLLISION_TILEMAP *tilemap);  // x
float r7f_find_edge_right(const R7F_COLLISION_OBJECT *object, const R7F_COLLISION_TILEMAP *tilemap); // x
float r7f_get_tilemap_slope_y(
    const R7F_COLLISION_OBJECT *object,
    const R7F_COLLISION_TILEMAP
        *tilemap); // y from the slope at the top or bottom midpoint; y when neither is on one
float r7f_get_tilemap_slope_x(
    const R7F_COLLISION_OBJECT *object,
    const R7F_COLLISION_TILEMAP
        *tilemap); // x from the slope at the left or right midpoint; x when neither is on one
