// R7F tilemaps: tile-based backgrounds. A tileset is a list of tiles, each an
// animation that may also show other tiles in turn; a tilemap is a stack of
// layers, each a grid of tile indices with its own offset, depth, scale and
// scroll speeds, drawn around a camera through the view's depth projection.
//
// Usage:
//   R7F_TILESET * tiles = r7f_load_tileset("forest.tileset");
//   R7F_TILEMAP * map = r7f_load_tilemap("level1.tilemap");
//   r7f_atlas_tileset(tiles);                         // optional: one texture for all tiles
//   for(int l = 0; l < map->layers; l++)              // in app_render
//       r7f_render_tilemap(map, tiles, l, tick, camera_x, camera_y, 0, r7f_color_white);
//   r7f_destroy_tilemap(map);
//   r7f_destroy_tileset(tiles);                       // tiles, their animations, the atlas
//
// Tile index 0 is the empty tile: it is not drawn on ordinary layers. A cell
// holding an index the tileset does not have is not drawn either. A layer
// repeats endlessly in both directions around the camera; a static layer is
// drawn once from the view's top-left corner, without camera, and cells the
// layer does not have there stay empty. Nothing is drawn with a tileset whose
// tile size is not positive, or for a layer behind the viewer. A layer's
// cells are layer->data[row][column]; change them freely, but not its size.
//
// Ownership: a tileset owns its tiles, their animations and its atlas; a tile
// added with r7f_add_tile takes over the animation. Tiles, tilesets, layers
// and tilemaps come from the create and load calls here and go back through
// the destroy calls (all accept null).
//
// Files (integers little-endian; floats as text: a length byte, then the
// value printed with six decimals):
//   tileset  16 bytes "R7F_TILESET", zero byte, three zero bytes, version 0;
//            16-bit tile count; per tile its animation (animation file
//            format), 32-bit flags, with R7F_TILE_FLAG_DATA 16 32-bit data
//            values, 32-bit frame count, that many 16-bit tile indices; then
//            32-bit tile width and height and 32-bit flags
//   tilemap  16 bytes "R7F_TILEMAP", zero byte, three zero bytes, version 0;
//            16-bit layer count; per layer 16-bit width and height, the tile
//            indices row by row (16-bit each), x y z scale speed_x speed_y
//            (floats), 32-bit flags; then 32-bit map flags
// A tileset file of another version loads as an empty tileset; a tilemap file
// of another version does not load. The named savers write a temporary file
// beside the target and rename it over the target. Loading and drawing belong
// on the thread that owns the display; no global state.
#pragma once

#include <allegro5/allegro.h>
#include <cstdint>

#include "r7f/animation.h"
#include "r7f/atlas.h"

#define R7F_MAX_TILES 1024               // tiles of one tileset
#define R7F_MAX_TILE_FRAMES 1024         // tiles one animated tile steps through
#define R7F_TILE_DATA_SIZE 16            // values of a tile's data
#define R7F_MAX_TILEMAP_LAYERS 32        // layers of one tilemap
#define R7F_MAX_TILEMAP_LAYER_SIZE 32767 // cells across or down one layer
#define R7F_TILESET_ATLAS_SIZE 1024      // width and height of a tileset's atlas page

// Tile flags
#define R7F_TILE_FLAG_ANIMATED 1 // the tile shows the tiles of `frame` in turn, one per tick
#define R7F_TILE_FLAG_ONCE 2     // after its last step the last tile stays
#define R7F_TILE_FLAG_DATA 4     // `data` is stored in the file

// Layer flags
#define R7F_TILEMAP_LAYER_STATIC 1 // drawn as a screen grid, without camera
#define R7F_TILEMAP_LAYER_SOLID 2  // drawn with the copy blender; tile 0 is drawn too

struct R7F_TILE {
    R7F_ANIMATION *animation;           // what the tile shows
    int data[R7F_TILE_DATA_SIZE];       // free for the game
    int flags;                          // R7F_TILE_FLAG_*
    int16_t frame[R7F_MAX_TILE_FRAMES]; // tile indices an animated tile steps through
    int frames;                         // entries of frame in use
};

struct R7F_TILESET {
    R7F_ATLAS *atlas;              // the tiles' atlas, or null
    R7F_TILE *tile[R7F_MAX_TILES]; // tiles 0 to tiles - 1
    int tiles;
    int width; // tile size in pixels
    int height;
    int flags; // stored and loaded, not otherwise used
};

struct R7F_TILEMAP_LAYER {
    int16_t **data; // height rows of width tile indices
    int width;      // cells across and down
    int height;
    float x; // offset of the layer
    float y;
    float z;       // depth
    float scale;   // tile size factor
    float speed_x; // share of the camera's movement the layer follows
    float speed_y;
    int flags; // R7F_TILEMAP_LAYER_*
};

struct R7F_TILEMAP {
    R7F_TILEMAP_LAYER *layer[R7F_MAX_TILEMAP_LAYERS]; // layers 0 to layers - 1, drawn in that order
    int layers;
    int flags; // the game's
};

// Tiles and tilesets
R7F_TILE *r7f_create_tile(void);       // zero-filled; null when out of memory
void r7f_destroy_tile(R7F_TILE *tile); // the tile and its animation
R7F_TILESET *
r7f_create_tileset(int width,
                   int height); // no atlas, no tiles, flags 0; null for a negative size or out of memory
void r7f_destroy_tileset(R7F_TILESET *tileset); // every tile and animation, then the atlas
bool r7f_add_tile(
    R7F_TILESET *tileset,
    R7F_ANIMATION *
        animation); // append a tile showing animation (now the tileset's); false when null, full or out of memory
int r7f_get_tile(R7F_TILESET *tileset, int tile,
                 int tick); // the tile to show for a tick (tile itself unless it is animated)
bool r7f_atlas_tileset(
    R7F_TILESET *
        tileset); // pack every tile onto a new 1024 x 1024 atlas ("sprite sheet failed" for each that does not fit); false when the atlas cannot be made or the tileset has one
R7F_TILESET *r7f_load_tileset(const char *file_name); // null when unreadable
R7F_TILESET *
r7f_load_tileset_f(ALLEGRO_FILE *file,
                   const char *file_name); // from an open file that file_name names; null on failure
bool r7f_save_tileset(R7F_TILESET *tileset,
                      const char *file_name); // atomic; false when anything could not be written
bool r7f_save_tileset_f(R7F_TILESET *tileset,
                        ALLEGRO_FILE *file); // false on failure or when a tile has no animation

// Layers and tilemaps
R7F_TILEMAP_LAYER *r7f_create_tilemap_layer(
    int width,
    int height); // all tiles 0, offsets and depth 0, scale and speeds 1; null outside 1 ... 32767 or out of memory
void r7f_destroy_tilemap_layer(R7F_TILEMAP_LAYER *layer);
R7F_TILEMAP *
r7f_create_tilemap(int width, int height,
                   int layers); // layers (0 ... 32) new layers of that size, flags 0; null on failure
void r7f_destroy_tilemap(R7F_TILEMAP *tilemap);       // its layers and itself
R7F_TILEMAP *r7f_load_tilemap(const char *file_name); // null when unreadable
R7F_TILEMAP *r7f_load_tilemap_f(ALLEGRO_FILE *file);  // null on failure
bool r7f_save_tilemap(R7F_TILEMAP *tilemap,
                      const char *file_name); // atomic; false when anything could not be written
bool r7f_save_tilemap_f(R7F_TILEMAP *tilemap, ALLEGRO_FILE *file); // false on failure

// Drawing one layer, each tile's animation at the tick, tinted. The camera
// (x, y, z) is in the layer's space; a layer follows speed_x and speed_y of
// its movement and is drawn at depth layer z - camera z.
void r7f_render_tilemap(R7F_TILEMAP *tilemap, R7F_TILESET *tileset, int layer, int tick, float camera_x,
                        float camera_y, float camera_z, ALLEGRO_COLOR tint);
