// Tilemaps: tiles and tilesets, layers and tilemaps, and drawing a layer.
// Reading and writing the two file formats is in tilemap_file.cpp.
#include "r7f/tilemap.h"

#include "r7f/r7f.h"
#include "r7f/view.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

// Columns or rows beyond the screen's one layer draw visits at most; only
// tiles smaller than a pixel would need more, and they would cost millions
// of drawing calls per frame.
constexpr int MAX_VISIBLE_CELLS = 1024;
// A first column or row further out than this comes from a camera so far
// away that float positions no longer tell tiles apart; nothing is drawn.
constexpr double MAX_CELL_NUMBER = 1 << 30;

int floor_mod(int value, int divisor)
{
    const int rest = value % divisor;
    return rest < 0 ? rest + divisor : rest;
}

bool valid_tile(const R7F_TILESET *tileset, int tile)
{
    return tile >= 0 && tile < tileset->tiles && tile < R7F_MAX_TILES && tileset->tile[tile];
}

void draw_tile(R7F_TILESET *tileset, int tile, int tick, float x, float y, float z, float scale,
               ALLEGRO_COLOR tint)
{
    const int shown = r7f_get_tile(tileset, tile, tick);
    if (valid_tile(tileset, shown) && tileset->tile[shown]->animation) {
        r7f_draw_scaled_animation(tileset->tile[shown]->animation, tint, tick, x, y, z, scale, 0);
    }
}

// The column (or row) to start from: the cell under the screen's edge, one
// to the left of it, and one more when the edge lies left of the origin.
int first_cell(double edge)
{
    int cell = static_cast<int>(edge);
    if (edge < 0.0) {
        cell -= 1;
    }
    return cell - 1;
}

// How many cells after the first one cover the screen, capped.
int visible_cells(double screen, double cell)
{
    const double count = std::trunc(screen / cell) + 2.0;
    return count > MAX_VISIBLE_CELLS ? MAX_VISIBLE_CELLS : static_cast<int>(count);
}

void render_scrolling(const R7F_TILEMAP_LAYER &layer, R7F_TILESET *tileset, int tick, float camera_x,
                      float camera_y, float camera_z, ALLEGRO_COLOR tint)
{
    const float depth = layer.z - camera_z;
    const float origin_x = r7f_project_x(0.0f, depth);
    const float origin_y = r7f_project_y(0.0f, depth);
    const float projection = r7f_project_x(1.0f, depth) - origin_x;
    const float tile_width = static_cast<float>(tileset->width) * layer.scale;
    const float tile_height = static_cast<float>(tileset->height) * layer.scale;
    const double screen_tile_width = static_cast<double>(tile_width) * projection;
    const double screen_tile_height = static_cast<double>(tile_height) * projection;
    // Behind the viewer the projection is 0; a non-positive scale has no tiles.
    if (!(screen_tile_width > 0.0) || !(screen_tile_height > 0.0) || !std::isfinite(screen_tile_width) ||
        !std::isfinite(screen_tile_height)) {
        return;
    }
    const float offset_x = camera_x * layer.speed_x - layer.x;
    const float offset_y = camera_y * layer.speed_y - layer.y;
    const double left = (static_cast<double>(projection) * offset_x - origin_x) / screen_tile_width;
    const double top = (static_cast<double>(projection) * offset_y - origin_y) / screen_tile_height;
    if (!(std::fabs(left) < MAX_CELL_NUMBER) || !(std::fabs(top) < MAX_CELL_NUMBER)) {
        return;
    }
    const int first_column = first_cell(left);
    const int first_row = first_cell(top);
    const int columns = visible_cells(r7f_virtual_display_width, screen_tile_width);
    const int rows = visible_cells(r7f_virtual_display_height, screen_tile_height);
    const bool solid = layer.flags & R7F_TILEMAP_LAYER_SOLID;
    int grid_row = floor_mod(first_row, layer.height);
    for (int row = first_row; row <= first_row + rows; row++) {
        const int16_t *cells = layer.data[grid_row];
        int grid_column = floor_mod(first_column, layer.width);
        for (int column = first_column; column <= first_column + columns; column++) {
            const int tile = cells[grid_column];
            if (tile != 0 || solid) {
                draw_tile(tileset, tile, tick, static_cast<float>(column) * tile_width - offset_x,
                          static_cast<float>(row) * tile_height - offset_y, depth, layer.scale, tint);
            }
            grid_column = grid_column + 1 == layer.width ? 0 : grid_column + 1;
        }
        grid_row = grid_row + 1 == layer.height ? 0 : grid_row + 1;
    }
}

// A screen grid from the view's corner; cells past the layer's edge stay empty.
void render_static(const R7F_TILEMAP_LAYER &layer, R7F_TILESET *tileset, int tick, ALLEGRO_COLOR tint)
{
    const int last_row = r7f_virtual_display_height / tileset->height;
    const int last_column = r7f_virtual_display_width / tileset->width;
    for (int row = 0; row <= last_row && row < layer.height; row++) {
        for (int column = 0; column <= last_column && column < layer.width; column++) {
            const float x = static_cast<float>(tileset->width * column) * layer.scale;
            const float y = static_cast<float>(tileset->height * row) * layer.scale;
            draw_tile(tileset, layer.data[row][column], tick, x, y, 0.0f, layer.scale, tint);
        }
    }
}

bool drawable(const R7F_TILEMAP_LAYER *layer)
{
    if (!layer || !layer->data || layer->width < 1 || layer->height < 1) {
        return false;
    }
    for (int row = 0; row < layer->height; row++) {
        if (!layer->data[row]) {
            return false;
        }
    }
    return true;
}

} // namespace

R7F_TILE *r7f_create_tile(void)
{
    return static_cast<R7F_TILE *>(std::calloc(1, sizeof(R7F_TILE)));
}

void r7f_destroy_tile(R7F_TILE *tile)
{
    if (!tile) {
        return;
    }
    r7f_destroy_animation(tile->animation);
    std::free(tile);
}

R7F_TILESET *r7f_create_tileset(int width, int height)
{
    if (width < 0 || height < 0) {
        return nullptr;
    }
    auto *tileset = static_cast<R7F_TILESET *>(std::calloc(1, sizeof(R7F_TILESET)));
    if (tileset) {
        tileset->width = width;
        tileset->height = height;
    }
    return tileset;
}

void r7f_destroy_tileset(R7F_TILESET *tileset)
{
    if (!tileset) {
        return;
    }
    // The animations hold sub-bitmaps of the atlas page: they go first.
    for (int i = 0; i < tileset->tiles && i < R7F_MAX_TILES; i++) {
        r7f_destroy_tile(tileset->tile[i]);
    }
    r7f_destroy_atlas(tileset->atlas);
    std::free(tileset);
}

bool r7f_add_tile(R7F_TILESET *tileset, R7F_ANIMATION *animation)
{
    if (!tileset || !animation || tileset->tiles < 0 || tileset->tiles >= R7F_MAX_TILES) {
        return false;
    }
    R7F_TILE *tile = r7f_create_tile();
    if (!tile) {
        return false;
    }
    tile->animation = animation;
    tileset->tile[tileset->tiles++] = tile;
    return true;
}

int r7f_get_tile(R7F_TILESET *tileset, int tile, int tick)
{
    if (!tileset || !valid_tile(tileset, tile)) {
        return tile;
    }
    const R7F_TILE *t = tileset->tile[tile];
    if (!(t->flags & R7F_TILE_FLAG_ANIMATED) || t->frames <= 0) {
        return tile;
    }
    const int frames = t->frames > R7F_MAX_TILE_FRAMES ? R7F_MAX_TILE_FRAMES : t->frames;
    if (tick >= frames && (t->flags & R7F_TILE_FLAG_ONCE)) {
        return t->frame[frames - 1];
    }
    return t->frame[floor_mod(tick, frames)];
}

bool r7f_atlas_tileset(R7F_TILESET *tileset)
{
    // A second atlas would strand the first one's registrations.
    if (!tileset || tileset->atlas) {
        return false;
    }
    tileset->atlas = r7f_create_atlas(R7F_TILESET_ATLAS_SIZE, R7F_TILESET_ATLAS_SIZE);
    if (!tileset->atlas) {
        return false;
    }
    for (int i = 0; i < tileset->tiles && i < R7F_MAX_TILES; i++) {
        R7F_ANIMATION *animation = tileset->tile[i] ? tileset->tile[i]->animation : nullptr;
        if (!animation || !animation->bitmaps) {
            continue;
        }
        // Adding leaves a bitmap that does not fit in its variable; only a
        // sub-bitmap of the page shows the tile was packed.
        bool packed = r7f_add_animation_to_atlas(tileset->atlas, animation, R7F_ATLAS_EXTEND_EDGES);
        const R7F_ANIMATION_BITMAPS *list = animation->bitmaps;
        for (int b = 0; b < list->count && b < R7F_ANIMATION_MAX_BITMAPS; b++) {
            packed =
                packed && list->bitmap[b] && al_get_parent_bitmap(list->bitmap[b]) == tileset->atlas->page;
        }
        if (!packed) {
            std::printf("sprite sheet failed\n");
        }
    }
    return true;
}

R7F_TILEMAP_LAYER *r7f_create_tilemap_layer(int width, int height)
{
    if (width < 1 || height < 1 || width > R7F_MAX_TILEMAP_LAYER_SIZE ||
        height > R7F_MAX_TILEMAP_LAYER_SIZE) {
        return nullptr;
    }
    auto *layer = static_cast<R7F_TILEMAP_LAYER *>(std::calloc(1, sizeof(R7F_TILEMAP_LAYER)));
    if (!layer) {
        return nullptr;
    }
    // One block of cells and one of row pointers into it.
    layer->data = static_cast<int16_t **>(std::calloc(static_cast<size_t>(height), sizeof(int16_t *)));
    auto *cells = static_cast<int16_t *>(
        std::calloc(static_cast<size_t>(width) * static_cast<size_t>(height), sizeof(int16_t)));
    if (!layer->data || !cells) {
        std::free(cells);
        std::free(layer->data);
        std::free(layer);
        return nullptr;
    }
    for (int row = 0; row < height; row++) {
        layer->data[row] = cells + static_cast<size_t>(row) * static_cast<size_t>(width);
    }
    layer->width = width;
    layer->height = height;
    layer->scale = 1.0f;
    layer->speed_x = 1.0f;
    layer->speed_y = 1.0f;
    return layer;
}

void r7f_destroy_tilemap_layer(R7F_TILEMAP_LAYER *layer)
{
    if (!layer) {
        return;
    }
    if (layer->data) {
        std::free(layer->data[0]);
        std::free(layer->data);
    }
    std::free(layer);
}

R7F_TILEMAP *r7f_create_tilemap(int width, int height, int layers)
{
    if (layers < 0 || layers > R7F_MAX_TILEMAP_LAYERS) {
        return nullptr;
    }
    auto *tilemap = static_cast<R7F_TILEMAP *>(std::calloc(1, sizeof(R7F_TILEMAP)));
    if (!tilemap) {
        return nullptr;
    }
    for (int i = 0; i < layers; i++) {
        tilemap->layer[i] = r7f_create_tilemap_layer(width, height);
        if (!tilemap->layer[i]) {
            r7f_destroy_tilemap(tilemap);
            return nullptr;
        }
        tilemap->layers = i + 1;
    }
    return tilemap;
}

void r7f_destroy_tilemap(R7F_TILEMAP *tilemap)
{
    if (!tilemap) {
        return;
    }
    for (int i = 0; i < tilemap->layers && i < R7F_MAX_TILEMAP_LAYERS; i++) {
        r7f_destroy_tilemap_layer(tilemap->layer[i]);
    }
    std::free(tilemap);
}

void r7f_render_tilemap(R7F_TILEMAP *tilemap, R7F_TILESET *tileset, int layer, int tick, float camera_x,
                        float camera_y, float camera_z, ALLEGRO_COLOR tint)
{
    if (!tilemap || !tileset || layer < 0 || layer >= tilemap->layers || layer >= R7F_MAX_TILEMAP_LAYERS) {
        return;
    }
    const R7F_TILEMAP_LAYER *l = tilemap->layer[layer];
    // A tile size of 0 (an empty tileset) would divide by zero.
    if (!drawable(l) || tileset->width <= 0 || tileset->height <= 0 || r7f_virtual_display_width <= 0 ||
        r7f_virtual_display_height <= 0) {
        return;
    }
    ALLEGRO_STATE state;
    al_store_state(&state, ALLEGRO_STATE_BLENDER);
    const bool held = al_is_bitmap_drawing_held();
    const bool solid = l->flags & R7F_TILEMAP_LAYER_SOLID;
    if (solid) {
        // What was held is drawn with the caller's blender before it changes.
        al_hold_bitmap_drawing(false);
        al_set_blender(ALLEGRO_ADD, ALLEGRO_ONE, ALLEGRO_ZERO);
    }
    al_hold_bitmap_drawing(true);
    if (l->flags & R7F_TILEMAP_LAYER_STATIC) {
        render_static(*l, tileset, tick, tint);
    } else {
        render_scrolling(*l, tileset, tick, camera_x, camera_y, camera_z, tint);
    }
    if (solid) {
        al_hold_bitmap_drawing(false);
    }
    al_hold_bitmap_drawing(held);
    al_restore_state(&state);
}
