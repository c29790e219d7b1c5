// Fuzz target for tileset files: any file gives nothing or a tileset whose
// tiles select valid steps, draw under a small tilemap (moving and static
// layers), pack onto an atlas, and save and load again with the same tiles.
// Destroying it leaves no managed record behind.
#include "tests/fuzz/animation_use.h"
#include "tests/fuzz/owners.h"

#include "r7f/resource.h"
#include "r7f/tilemap.h"

#include <memory>

namespace {
using vantle_fuzz::require;

using vantle_fuzz::tilemap_ptr;
using vantle_fuzz::tileset_ptr;

// With 5 by 4 cells the first layer holds the indices 0 to 19.
constexpr int map_width = 5;
constexpr int map_height = 4;

// Every tile index once, then indices the tileset may not have.
tilemap_ptr make_map()
{
    tilemap_ptr map(r7f_create_tilemap(map_width, map_height, 2));
    require(map != nullptr);
    for (int row = 0; row < map_height; row++) {
        for (int column = 0; column < map_width; column++) {
            // Numbers the cells row by row: row 3, column 4 gives 3 * 5 + 4 = 19.
            map->layer[0]->data[row][column] = static_cast<int16_t>(row * map_width + column);
            // Counts down from the highest index, so each row holds R7F_MAX_TILES - 1 to
            // R7F_MAX_TILES - 5. A tileset with fewer tiles has nothing there, and drawing must
            // cope with that.
            map->layer[1]->data[row][column] = static_cast<int16_t>(R7F_MAX_TILES - 1 - column);
        }
    }
    // Marks only the second layer static, so one map takes both kinds of layer through the
    // renderer.
    map->layer[1]->flags = R7F_TILEMAP_LAYER_STATIC | R7F_TILEMAP_LAYER_SOLID;
    return map;
}

void draw(R7F_TILESET *tileset)
{
    // Each call builds its own map, so the draws before and after atlas packing start from the
    // same cells.
    tilemap_ptr map = make_map();
    const ALLEGRO_COLOR tint = al_map_rgba(255, 255, 255, 255);
    vantle_fuzz::clear_target();
    for (int tick = 0; tick < vantle_fuzz::sample_ticks; tick++) {
        for (int layer = 0; layer < map->layers; layer++) {
            // The offset grows by 13 a tick (0, 13, 26 and so on) and the other one is negative,
            // so the map does not stay aligned with the target's corner.
            r7f_render_tilemap(map.get(), tileset, layer, tick, 13.0f * static_cast<float>(tick), -7.0f, 0.0f,
                               tint);
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    vantle_fuzz::start_allegro();
    const std::string path = vantle_fuzz::scratch_file("tiles.r7ts", vantle_fuzz::as_text(data, size));
    {
        // The enclosing block ends the life of this tileset and of the reloaded one before the
        // resource count is checked below.
        tileset_ptr tileset(r7f_load_tileset(path.c_str()));
        if (tileset) {
            require(tileset->tiles >= 0 && tileset->tiles <= R7F_MAX_TILES);
            for (int i = 0; i < tileset->tiles; i++) {
                const R7F_TILE *tile = tileset->tile[i];
                // Both pointers are checked before the frame count and the animation are used.
                require(tile != nullptr && tile->animation != nullptr);
                require(tile->frames >= 0 && tile->frames <= R7F_MAX_TILE_FRAMES);
                vantle_fuzz::check_animation(tile->animation);
                for (int tick = 0; tick < vantle_fuzz::sample_ticks; tick++) {
                    // The result is dropped; the call is made so that a bad step selection shows
                    // up as a crash or a sanitizer report.
                    r7f_get_tile(tileset.get(), i, tick);
                }
            }
            draw(tileset.get());
            const std::string saved = vantle_fuzz::scratch_path("saved.r7ts");
            // Saving may refuse a tileset that loaded. Only a file that was written has to load
            // back equal.
            if (r7f_save_tileset(tileset.get(), saved.c_str())) {
                tileset_ptr again(r7f_load_tileset(saved.c_str()));
                // Equal tile counts let the loop below index both tilesets with the same i.
                require(again != nullptr && again->tiles == tileset->tiles);
                require(again->width == tileset->width && again->height == tileset->height);
                for (int i = 0; i < tileset->tiles; i++) {
                    require(again->tile[i]->flags == tileset->tile[i]->flags &&
                            again->tile[i]->frames == tileset->tile[i]->frames);
                }
            }
            // Packing comes after the save comparison, so the saved file reflects the tileset as
            // it was loaded. The second draw then uses the packed bitmaps.
            if (r7f_atlas_tileset(tileset.get())) {
                draw(tileset.get());
            }
        }
    }
    // Reached for refused files too, so a loader that gives up halfway must also have released its
    // records. One left by an earlier input would trip this as well.
    require(r7f_get_resource_count() == 0);
    return 0;
}
