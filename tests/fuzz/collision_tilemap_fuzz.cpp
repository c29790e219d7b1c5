// Fuzz target for collision tilemap files: any file gives nothing or a map
// that answers every tile, slope and resolution query for an object moving
// across it in each direction, and that saves and loads again with the same
// tiles.
#include "tests/fuzz/owners.h"
#include "tests/fuzz/support.h"

#include "r7f/collision.h"

#include <memory>

namespace {
using vantle_fuzz::require;

using map_ptr = vantle_fuzz::collision_tilemap_ptr;
using object_ptr = vantle_fuzz::collision_object_ptr;

// Moves in every direction, across tile edges, and far outside the map.
constexpr float moves[][2] = {{5.0f, 3.0f},   {5.0f, 21.0f},   {21.0f, 21.0f},
                              {-9.0f, 21.0f}, {-9.0f, -40.0f}, {3000.0f, -1.0e7f}};

void query(R7F_COLLISION_OBJECT *object, const R7F_COLLISION_TILEMAP *map)
{
    r7f_check_tilemap_collision_top(object, map);
    r7f_check_tilemap_collision_bottom(object, map);
    r7f_check_tilemap_collision_left(object, map);
    r7f_check_tilemap_collision_right(object, map);
    r7f_check_tilemap_collision_slope(object, map);
    r7f_get_tilemap_collision_x(object, map);
    r7f_get_tilemap_collision_y(object, map);
    r7f_get_tilemap_walk_position(object, map, R7F_COLLISION_WALK_SLOPES);
    r7f_find_edge_bottom(object, map);
    r7f_get_tilemap_slope_x(object, map);
    r7f_get_tilemap_slope_y(object, map);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string path = vantle_fuzz::scratch_file("level.r7ct", vantle_fuzz::as_text(data, size));
    map_ptr map(r7f_load_collision_tilemap(path.c_str()));
    if (!map) {
        return 0;
    }
    require(map->width >= 1 && map->height >= 1 && map->tile_width >= 1 && map->tile_height >= 1);
    object_ptr object(r7f_create_collision_object(0.0f, 0.0f, 12.0f, 14.0f, 4.0f, 4.0f, 0));
    require(object != nullptr);
    for (const auto &move : moves) {
        r7f_move_collision_object_xy(object.get(), move[0], move[1]);
        query(object.get(), map.get());
        require(r7f_get_collision_tile(map.get(), move[0], move[1]) != nullptr);
        r7f_check_collision_tilemap_flag(map.get(), move[0], move[1], R7F_COLLISION_FLAG_SOLID_TOP, 0);
        r7f_get_collision_tilemap_data(map.get(), move[0], move[1], 0);
    }

    const std::string saved = vantle_fuzz::scratch_path("saved.r7ct");
    if (r7f_save_collision_tilemap(map.get(), saved.c_str())) {
        map_ptr again(r7f_load_collision_tilemap(saved.c_str()));
        require(again != nullptr && again->width == map->width && again->height == map->height &&
                again->flags == map->flags);
        for (int y = 0; y < map->height; y++) {
            for (int x = 0; x < map->width; x++) {
                require(again->rows[y][x].flags == map->rows[y][x].flags);
            }
        }
    }
    return 0;
}
