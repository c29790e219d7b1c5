// Fuzz target for tilemap files: any file gives nothing or a tilemap whose
// layers draw (moving or static, with a small fixed tileset) and which saves
// and loads again with the same layers.
#include "tests/fuzz/owners.h"
#include "tests/fuzz/support.h"

#include "r7f/animation.h"
#include "r7f/tilemap.h"

#include <cstring>
#include <memory>

namespace {
using vantle_fuzz::require;

using vantle_fuzz::tilemap_ptr;
using vantle_fuzz::tileset_ptr;

constexpr int tile_size = 8;
// The first two tiles are the plain ones and index 2 is the animated one.
constexpr int tiles = 3;

// Three plain 8 x 8 tiles, the last one stepping through the other two.
tileset_ptr make_tileset()
{
    tileset_ptr tileset(r7f_create_tileset(tile_size, tile_size));
    require(tileset != nullptr);
    for (int i = 0; i < tiles; i++) {
        R7F_ANIMATION *animation = r7f_create_animation();
        ALLEGRO_BITMAP *bitmap = al_create_bitmap(tile_size, tile_size);
        // The chain stops at the first null, so the bitmap is added only when both objects were
        // created.
        require(animation && bitmap && r7f_animation_add_bitmap(animation, bitmap));
        require(r7f_animation_add_frame(animation, 0, 0.0f, 0.0f, 0.0f, -1.0f, -1.0f, 0.0f, 1, 0));
        require(r7f_add_tile(tileset.get(), animation));
    }
    // The tile array is filled by the loop above, so the last entry can be changed only now. Its
    // two steps name tiles 0 and 1.
    R7F_TILE *animated = tileset->tile[tiles - 1];
    animated->flags = R7F_TILE_FLAG_ANIMATED;
    animated->frame[0] = 0;
    animated->frame[1] = 1;
    animated->frames = 2;
    return tileset;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    vantle_fuzz::start_allegro();
    // Built on the first input and shared by the later ones. It must follow start_allegro(), which
    // sets up Allegro and the memory bitmap flag that make_tileset() relies on.
    static tileset_ptr tileset = make_tileset();
    const std::string path = vantle_fuzz::scratch_file("level.r7tm", vantle_fuzz::as_text(data, size));
    tilemap_ptr map(r7f_load_tilemap(path.c_str()));
    // Refusing the file is a valid result, so the run ends here without a failure.
    if (!map) {
        return 0;
    }
    // Checked before the loops use the count to index the layer array.
    require(map->layers >= 0 && map->layers <= R7F_MAX_TILEMAP_LAYERS);
    const ALLEGRO_COLOR tint = al_map_rgba(255, 255, 255, 255);
    vantle_fuzz::clear_target();
    for (int layer = 0; layer < map->layers; layer++) {
        require(map->layer[layer] != nullptr);
        // Tick 0 draws with an offset of 0 and tick 1 with 37, which is not a multiple of the
        // 8-pixel tile size.
        for (int tick = 0; tick < 2; tick++) {
            r7f_render_tilemap(map.get(), tileset.get(), layer, tick, 37.0f * static_cast<float>(tick), 11.0f,
                               0.0f, tint);
        }
    }

    const std::string saved = vantle_fuzz::scratch_path("saved.r7tm");
    // A tilemap that loaded has to be savable, so a refused save counts as a failure here, unlike
    // a refused load above.
    require(r7f_save_tilemap(map.get(), saved.c_str()));
    tilemap_ptr again(r7f_load_tilemap(saved.c_str()));
    require(again != nullptr && again->layers == map->layers && again->flags == map->flags);
    for (int layer = 0; layer < map->layers; layer++) {
        const R7F_TILEMAP_LAYER *a = map->layer[layer];
        const R7F_TILEMAP_LAYER *b = again->layer[layer];
        // The sizes must match before the rows are compared, because the loop and memcmp() take
        // the height and width of the first map for both.
        require(a->width == b->width && a->height == b->height && a->flags == b->flags);
        for (int row = 0; row < a->height; row++) {
            // Rows are reached through separate pointers, so each is compared on its own; a width
            // of 5 compares five int16_t cells.
            require(std::memcmp(a->data[row], b->data[row],
                                sizeof(int16_t) * static_cast<std::size_t>(a->width)) == 0);
        }
    }
    return 0;
}
