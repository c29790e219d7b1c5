// Tilemaps. Built twice: tile selection, creation limits, atlas packing and
// both file formats run headless on memory bitmaps; with TILEMAP_TEST_DISPLAY
// defined the same file builds the drawing tests, checked pixel by pixel on a
// real display.
#include "r7f/tilemap.h"

#include "r7f/atlas.h"
#include "r7f/r7f.h"
#include "r7f/resource.h"
#include "r7f/view.h"

#include "tests/support/r7f_test_env.h"
#include "tests/support/bytes.h"
#include "tests/support/display.h"
#include "tests/support/pixels.h"
#include "tests/support/view_target.h"
#include "r7f/owned.h"

#include <allegro5/allegro.h>
#include <allegro5/allegro_image.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using tileset_ptr = r7f_owned<R7F_TILESET, r7f_destroy_tileset>;

using tilemap_ptr = r7f_owned<R7F_TILEMAP, r7f_destroy_tilemap>;

using r7f_test::color_of;
using r7f_test::pixel;
using r7f_test::read_file;
using r7f_test::rgba;
using r7f_test::write_file;

constexpr rgba grey{128, 128, 128, 255};
constexpr rgba red{255, 0, 0, 255};
constexpr rgba green{0, 255, 0, 255};
constexpr rgba blue{0, 0, 255, 255};
constexpr rgba yellow{255, 255, 0, 255};

// An animation of one w x h bitmap in one colour, one frame at its own size.
R7F_ANIMATION *solid_animation(rgba color, int w = 10, int h = 10)
{
    // The animation takes the bitmap over, and the caller owns the animation until r7f_add_tile
    // accepts it or it is stored in a tile.
    R7F_ANIMATION *animation = r7f_create_animation();
    ALLEGRO_BITMAP *bitmap = al_create_bitmap(w, h);
    ALLEGRO_STATE state;
    // The bitmap is filled by making it the drawing target. The caller's target and blender are
    // saved first and put back, so a tile can be built in the middle of other drawing.
    al_store_state(&state, ALLEGRO_STATE_TARGET_BITMAP | ALLEGRO_STATE_BLENDER);
    al_set_target_bitmap(bitmap);
    al_set_blender(ALLEGRO_ADD, ALLEGRO_ONE, ALLEGRO_ZERO);
    al_clear_to_color(color_of(color));
    al_restore_state(&state);
    EXPECT_TRUE(r7f_animation_add_bitmap(animation, bitmap));
    EXPECT_TRUE(r7f_animation_add_frame(animation, 0, 0, 0, 0, -1, -1, 0, 1, 0));
    return animation;
}

// Tiles 0 grey, 1 red, 2 green, 3 blue, 4 yellow, each 10 x 10; tile 5 shows
// tiles 1, 2, 3 in turn.
constexpr rgba tile_colors[] = {grey, red, green, blue, yellow};

// Tiles are numbered in the order they are added, so tile i has the colour tile_colors[i]. The
// expectations of the drawing tests depend on this.
tileset_ptr make_tileset()
{
    tileset_ptr tileset(r7f_create_tileset(10, 10));
    for (rgba color : tile_colors) {
        EXPECT_TRUE(r7f_add_tile(tileset.get(), solid_animation(color)));
    }
    // Tile 5 gets a yellow picture of its own, a colour its steps do not use. Yellow in its place
    // would show that the steps were ignored.
    EXPECT_TRUE(r7f_add_tile(tileset.get(), solid_animation(yellow)));
    // The steps are indices of other tiles, not pictures: tick 0 shows tile 1, tick 2 shows tile 3
    // and tick 3 is back at tile 1.
    R7F_TILE *animated = tileset->tile[5];
    animated->flags = R7F_TILE_FLAG_ANIMATED;
    animated->frames = 3;
    animated->frame[0] = 1;
    animated->frame[1] = 2;
    animated->frame[2] = 3;
    return tileset;
}

// A tilemap of one layer holding the rows given.
[[maybe_unused]] tilemap_ptr make_tilemap(const std::vector<std::vector<int>> &rows)
{
    // The width comes from the first row. There must be at least one row, and the others must be
    // no shorter, or the loop would read past their end.
    const int height = static_cast<int>(rows.size());
    const int width = static_cast<int>(rows[0].size());
    tilemap_ptr tilemap(r7f_create_tilemap(width, height, 1));
    for (int r = 0; r < height; r++) {
        for (int c = 0; c < width; c++) {
            tilemap->layer[0]->data[r][c] =
                static_cast<int16_t>(rows[static_cast<size_t>(r)][static_cast<size_t>(c)]);
        }
    }
    return tilemap;
}

// The helpers here are shared by both builds, but this one is used only by the file tests and
// make_tilemap only by the drawing tests. The attribute silences the warning in the build that
// leaves one unused.
[[maybe_unused]] std::filesystem::path scratch_file(const std::string &name)
{
    return r7f_test::scratch->root / name;
}

// Tileset and tilemap files field by field.
struct byte_writer : r7f_test::byte_fields<byte_writer> {
    // Writes the 16 bytes both formats start with: 11 of name, four zeros and the version in the
    // last byte. The name must have at least 11 characters, because exactly that many are copied.
    byte_writer &header(const char *name, int version)
    {
        return raw(std::string(name, 11)).raw(std::string(4, '\0')).u8(version);
    }
    // The six floats of a layer in file order: x, y, z, scale, speed_x and speed_y, with the
    // values a new layer has.
    byte_writer &floats6() { return f(0).f(0).f(0).f(1).f(1).f(1); }
};

// The scratch directory stands in for the per-user data directory, which
// the embedded-bitmap writer uses for its temporary PNG.
class TilemapEnvironment : public ::testing::Environment {
public:
    // Runs once before the first test. Allegro has to be up before a path or a bitmap can be
    // created, and the image addon before a PNG can be written or read.
    void SetUp() override
    {
        ASSERT_TRUE(al_init());
        ASSERT_TRUE(al_init_image_addon());
        r7f_data_path = al_create_path_for_directory(r7f_test::scratch->root.c_str());
    }
    void TearDown() override
    {
        // The path was created here, so it is destroyed here. The global is cleared so that it
        // does not go on pointing to freed memory.
        al_destroy_path(r7f_data_path);
        r7f_data_path = nullptr;
    }
};

// Registered while globals are initialised, before the tests run. GoogleTest owns the object from
// then on and deletes it.
[[maybe_unused]] auto *environment = ::testing::AddGlobalTestEnvironment(new TilemapEnvironment);

} // namespace

#ifndef TILEMAP_TEST_DISPLAY

// ---------------------------------------------------------------------------
// Tiles and tilesets

TEST(TileSelection, TileShownForATick)
{
    // Only the indices matter in this test, so the animations stay empty and nothing has to be
    // drawn.
    tileset_ptr tileset(r7f_create_tileset(8, 8));
    for (int i = 0; i < 8; i++) {
        ASSERT_TRUE(r7f_add_tile(tileset.get(), r7f_create_animation()));
    }
    R7F_TILE *animated = tileset->tile[7];
    animated->frames = 3;
    animated->frame[0] = 4;
    animated->frame[1] = 5;
    animated->frame[2] = 6;
    struct Case {
        const char *what;
        int tile;
        int flags;
        int frames;
        int tick;
        int want;
    };
    // The step is the tick modulo the number of frames, looked up in the table 4, 5, 6: tick 4 of
    // 3 frames is step 1, tile 5. Tick -1 wraps to step 2, tile 6. With the once flag the step
    // stops at 2. A tile that is not animated, or not in the tileset, comes back as the number
    // passed in.
    const Case cases[] = {
        {"animated: entry tick mod frames", 7, R7F_TILE_FLAG_ANIMATED, 3, 4, 5},
        {"animated: first entry", 7, R7F_TILE_FLAG_ANIMATED, 3, 0, 4},
        {"animated: wraps", 7, R7F_TILE_FLAG_ANIMATED, 3, 3, 4},
        {"once: last entry from tick 3", 7, R7F_TILE_FLAG_ANIMATED | R7F_TILE_FLAG_ONCE, 3, 3, 6},
        {"once: still last much later", 7, R7F_TILE_FLAG_ANIMATED | R7F_TILE_FLAG_ONCE, 3, 1000000, 6},
        {"once: before the end", 7, R7F_TILE_FLAG_ANIMATED | R7F_TILE_FLAG_ONCE, 3, 1, 5},
        {"negative tick counts back", 7, R7F_TILE_FLAG_ANIMATED, 3, -1, 6},
        {"not flagged animated", 7, 0, 3, 4, 7},
        {"animated without frames", 7, R7F_TILE_FLAG_ANIMATED, 0, 4, 7},
        {"frames set beyond the table", 7, R7F_TILE_FLAG_ANIMATED, 5000, 1, 5},
        {"plain tile", 2, 0, 0, 9, 2},
        {"index past the tileset", 8, 0, 0, 9, 8},
        {"negative index", -3, 0, 0, 9, -3},
    };
    // Flags and frames are written before each call, so no case depends on the one before it. They
    // go to tile 7 even when the case asks for another tile.
    for (const Case &c : cases) {
        animated->flags = c.flags;
        animated->frames = c.frames;
        EXPECT_EQ(r7f_get_tile(tileset.get(), c.tile, c.tick), c.want) << c.what;
    }
    EXPECT_EQ(r7f_get_tile(nullptr, 3, 1), 3);
}

TEST(TileSelection, CreationAndLimits)
{
    R7F_TILE *tile = r7f_create_tile();
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->animation, nullptr);
    EXPECT_EQ(tile->flags, 0);
    EXPECT_EQ(tile->frames, 0);
    r7f_destroy_tile(tile);
    r7f_destroy_tile(nullptr);

    // Negative sizes are refused, but 0 is not: the drawing tests create a tileset of size 0 x 0.
    EXPECT_EQ(r7f_create_tileset(-1, 8), nullptr);
    EXPECT_EQ(r7f_create_tileset(8, -1), nullptr);
    tileset_ptr tileset(r7f_create_tileset(16, 24));
    ASSERT_TRUE(tileset);
    EXPECT_EQ(tileset->atlas, nullptr);
    EXPECT_EQ(tileset->tiles, 0);
    EXPECT_EQ(tileset->width, 16);
    EXPECT_EQ(tileset->height, 24);
    EXPECT_EQ(tileset->flags, 0);
    EXPECT_FALSE(r7f_add_tile(tileset.get(), nullptr));
    EXPECT_FALSE(r7f_add_tile(nullptr, nullptr));
    for (int i = 0; i < R7F_MAX_TILES; i++) {
        ASSERT_TRUE(r7f_add_tile(tileset.get(), r7f_create_animation()));
    }
    // A refused animation stays with the caller, who has to destroy it. An accepted one goes with
    // the tileset.
    R7F_ANIMATION *extra = r7f_create_animation();
    EXPECT_FALSE(r7f_add_tile(tileset.get(), extra)) << "1025th tile";
    r7f_destroy_animation(extra);
    r7f_destroy_tileset(nullptr);
}

TEST(TilemapLayers, CreationAndLimits)
{
    struct Case {
        int width, height;
        bool want;
    };
    // Sides from 1 to 32767 are accepted. The upper end is the largest value of the 16-bit fields
    // in which the file format stores them.
    for (const Case c :
         {Case{1, 1, true}, Case{3, 2, true}, Case{0, 5, false}, Case{5, 0, false}, Case{-1, 5, false},
          Case{32768, 1, false}, Case{1, 32768, false}, Case{32767, 1, true}}) {
        R7F_TILEMAP_LAYER *layer = r7f_create_tilemap_layer(c.width, c.height);
        EXPECT_EQ(layer != nullptr, c.want) << c.width << " x " << c.height;
        if (layer) {
            EXPECT_EQ(layer->width, c.width);
            EXPECT_EQ(layer->height, c.height);
            // The last cell is read to show that the whole grid exists and starts out as tile 0.
            EXPECT_EQ(layer->data[c.height - 1][c.width - 1], 0);
            EXPECT_EQ(layer->x, 0.0f);
            EXPECT_EQ(layer->z, 0.0f);
            EXPECT_EQ(layer->scale, 1.0f);
            EXPECT_EQ(layer->speed_x, 1.0f);
            EXPECT_EQ(layer->speed_y, 1.0f);
            EXPECT_EQ(layer->flags, 0);
        }
        r7f_destroy_tilemap_layer(layer);
    }
    tilemap_ptr tilemap(r7f_create_tilemap(4, 3, R7F_MAX_TILEMAP_LAYERS));
    ASSERT_TRUE(tilemap);
    EXPECT_EQ(tilemap->layers, R7F_MAX_TILEMAP_LAYERS);
    EXPECT_EQ(tilemap->layer[31]->width, 4);
    EXPECT_EQ(tilemap->flags, 0);
    // One layer more than the limit of 32 is refused outright, not cut down to 32.
    EXPECT_EQ(r7f_create_tilemap(4, 3, 33), nullptr);
    EXPECT_EQ(r7f_create_tilemap(4, 3, -1), nullptr);
    // If a layer cannot be created, the whole map fails.
    EXPECT_EQ(r7f_create_tilemap(0, 3, 2), nullptr);
    // Without layers there is nothing of size 0 to create, so this map is valid although the same
    // width was refused just above.
    tilemap_ptr bare(r7f_create_tilemap(0, 0, 0));
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->layers, 0);
    r7f_destroy_tilemap_layer(nullptr);
    r7f_destroy_tilemap(nullptr);
}

TEST(TilesetAtlas, PacksEveryTileOnce)
{
    tileset_ptr tileset = make_tileset();
    // Tile 6 shares tile 1's bitmaps; tile 7 is too wide for the page.
    R7F_ANIMATION *lender = tileset->tile[1]->animation;
    // With this flag set, cloning passes on the bitmap list itself instead of copying the bitmaps.
    // It is set just for the clone and then cleared, which puts tile 1 back as it was.
    lender->flags = R7F_ANIMATION_FLAG_SHARED_BITMAPS;
    ASSERT_TRUE(r7f_add_tile(tileset.get(), r7f_clone_animation(lender)));
    lender->flags = 0;
    // 1100 pixels cannot fit on a page 1024 wide. The tile must not make the packing fail as a
    // whole: a message is printed and the call still returns true.
    ASSERT_TRUE(r7f_add_tile(tileset.get(), solid_animation(red, 1100, 4)));
    testing::internal::CaptureStdout();
    ASSERT_TRUE(r7f_atlas_tileset(tileset.get()));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "sprite sheet failed\n");
    ASSERT_NE(tileset->atlas, nullptr);
    EXPECT_EQ(tileset->atlas->width, 1024);
    EXPECT_EQ(tileset->atlas->height, 1024);
    EXPECT_EQ(tileset->atlas->bitmaps, 6) << "tiles 0 to 5; the shared list once";
    // Packed bitmaps are sub-bitmaps of the atlas page, which their parent shows. Tile 6 is
    // included: it sees the change through the list it shares with tile 1.
    for (int i = 0; i < 7; i++) {
        EXPECT_EQ(al_get_parent_bitmap(tileset->tile[i]->animation->bitmaps->bitmap[0]), tileset->atlas->page)
            << "tile " << i;
    }
    EXPECT_EQ(al_get_parent_bitmap(tileset->tile[7]->animation->bitmaps->bitmap[0]), nullptr)
        << "kept its own bitmap";
    // The far corner of the 10 x 10 tile shows that its picture was copied in full and is found at
    // the right place on the page.
    EXPECT_EQ(pixel(tileset->tile[2]->animation->bitmaps->bitmap[0], 9, 9), green);
    EXPECT_FALSE(r7f_atlas_tileset(tileset.get())) << "it already has one";
    // The count covers the whole process, so this also shows that no earlier test left an atlas
    // behind.
    EXPECT_EQ(r7f_get_atlas_count(), 1);
    tileset.reset();
    EXPECT_EQ(r7f_get_atlas_count(), 0) << "the tileset's atlas goes with it";
    EXPECT_FALSE(r7f_atlas_tileset(nullptr));
}

// ---------------------------------------------------------------------------
// Files

class TilemapFiles : public ::testing::Test {
protected:
    void SetUp() override { records_before = r7f_get_resource_count(); }
    // Runs after the test body has released its tilesets. A count above the starting one means
    // that a bitmap stayed registered after its tileset was gone.
    void TearDown() override
    {
        EXPECT_EQ(r7f_get_resource_count(), records_before) << "every managed bitmap is released";
    }

    // Builds, saves and reads back a tileset whose bytes are the known good input of several
    // tests. Its two tiles differ in colour, flags, data and frames, so that fields mixed up
    // between tiles show.
    std::string saved_tileset()
    {
        // The sides differ, so a swap of width and height is noticed.
        tileset_ptr tileset(r7f_create_tileset(16, 8));
        EXPECT_TRUE(r7f_add_tile(tileset.get(), solid_animation(red, 16, 8)));
        EXPECT_TRUE(r7f_add_tile(tileset.get(), solid_animation(blue, 16, 8)));
        R7F_TILE *tile = tileset->tile[1];
        tile->flags = R7F_TILE_FLAG_ANIMATED | R7F_TILE_FLAG_DATA;
        for (int i = 0; i < R7F_TILE_DATA_SIZE; i++) {
            // Runs from -7 upwards in steps of 1000: one value is negative and later ones need
            // more than a byte, so a lost sign or a cut-off value shows.
            tile->data[i] = i * 1000 - 7;
        }
        tile->frames = 3;
        // Neither -2 nor 32767 names a tile of this set. The file has to carry steps as they are,
        // without checking them against the tileset.
        tile->frame[0] = 1;
        tile->frame[1] = -2;
        tile->frame[2] = 32767;
        tileset->tile[0]->data[3] = 99; // not stored: no data flag
        tileset->flags = 7;
        const std::filesystem::path path = scratch_file("saved.tileset");
        EXPECT_TRUE(r7f_save_tileset(tileset.get(), path.c_str()));
        return read_file(path);
    }

    // The counterpart of saved_tileset for maps. The bottom layer keeps the default fields while
    // the top one changes them, so values read into the wrong layer show.
    std::string saved_tilemap()
    {
        tilemap_ptr tilemap(r7f_create_tilemap(3, 2, 2));
        // The cells include both ends of the 16-bit range, and there are more columns than rows,
        // so a swap of the two is noticed.
        const int16_t cells[2][3] = {{0, 1, -1}, {32767, -32768, 5}};
        for (int r = 0; r < 2; r++) {
            for (int c = 0; c < 3; c++) {
                tilemap->layer[0]->data[r][c] = cells[r][c];
            }
        }
        // These floats are exact in binary, so the round trip can compare them without a
        // tolerance.
        R7F_TILEMAP_LAYER *top = tilemap->layer[1];
        top->x = -12.5f;
        top->y = 3.25f;
        top->z = 100.0f;
        top->scale = 2.0f;
        top->speed_x = 0.5f;
        top->speed_y = 0.0f;
        top->flags = R7F_TILEMAP_LAYER_STATIC | R7F_TILEMAP_LAYER_SOLID;
        top->data[1][2] = 9;
        tilemap->flags = -2;
        const std::filesystem::path path = scratch_file("saved.tilemap");
        EXPECT_TRUE(r7f_save_tilemap(tilemap.get(), path.c_str()));
        return read_file(path);
    }

    // The loader takes a path, so the bytes go through a scratch file. The name is the same on
    // each call, and a later call replaces the file an earlier tileset came from.
    tileset_ptr load_tileset_bytes(const std::string &bytes)
    {
        const std::filesystem::path path = scratch_file("loaded.tileset");
        write_file(path, bytes);
        return tileset_ptr(r7f_load_tileset(path.c_str()));
    }

    tilemap_ptr load_tilemap_bytes(const std::string &bytes)
    {
        const std::filesystem::path path = scratch_file("loaded.tilemap");
        write_file(path, bytes);
        return tilemap_ptr(r7f_load_tilemap(path.c_str()));
    }

    int records_before = 0;
};

TEST_F(TilemapFiles, TilesetRoundTrip)
{
    const std::string bytes = saved_tileset();
    // The name takes 11 bytes; the five zeros after it are four filler bytes and version 0.
    EXPECT_EQ(bytes.substr(0, 16), std::string("R7F_TILESET\0\0\0\0\0", 16));
    tileset_ptr loaded = load_tileset_bytes(bytes);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->width, 16);
    EXPECT_EQ(loaded->height, 8);
    EXPECT_EQ(loaded->flags, 7);
    EXPECT_EQ(loaded->atlas, nullptr);
    ASSERT_EQ(loaded->tiles, 2);
    // One bitmap for each of the two tiles. They are registered so that they can be loaded again
    // after being unloaded.
    EXPECT_EQ(r7f_get_resource_count(), records_before + 2) << "tile bitmaps are managed";
    EXPECT_EQ(pixel(r7f_animation_get_bitmap(loaded->tile[0]->animation, 0), 15, 7), red);
    EXPECT_EQ(pixel(r7f_animation_get_bitmap(loaded->tile[1]->animation, 0), 0, 0), blue);
    EXPECT_EQ(loaded->tile[0]->flags, 0);
    // It was 99 in memory when saved, but tile 0 lacks the data flag, so its data is left out and
    // reads as 0.
    EXPECT_EQ(loaded->tile[0]->data[3], 0);
    const R7F_TILE &tile = *loaded->tile[1];
    EXPECT_EQ(tile.flags, R7F_TILE_FLAG_ANIMATED | R7F_TILE_FLAG_DATA);
    for (int i = 0; i < R7F_TILE_DATA_SIZE; i++) {
        EXPECT_EQ(tile.data[i], i * 1000 - 7) << "data " << i;
    }
    ASSERT_EQ(tile.frames, 3);
    EXPECT_EQ(tile.frame[1], -2);
    EXPECT_EQ(tile.frame[2], 32767);
    const std::filesystem::path again = scratch_file("again.tileset");
    ASSERT_TRUE(r7f_save_tileset(loaded.get(), again.c_str()));
    // Saving the loaded tileset gives the same bytes, which also covers fields that are not
    // compared one by one.
    EXPECT_EQ(read_file(again), bytes);
    // After a display loss the tiles' bitmaps come back from the tileset file.
    r7f_unload_resources();
    // Unloading clears the pointer in the bitmap list and reloading fills it again, so a bitmap
    // has to be fetched from the list afterwards instead of being kept. The reload reads
    // loaded.tileset once more, so that file must not be replaced before this point.
    EXPECT_EQ(loaded->tile[1]->animation->bitmaps->bitmap[0], nullptr);
    r7f_reload_resources();
    ASSERT_NE(loaded->tile[1]->animation->bitmaps->bitmap[0], nullptr);
    EXPECT_EQ(pixel(loaded->tile[1]->animation->bitmaps->bitmap[0], 3, 3), blue);
}

TEST_F(TilemapFiles, TilemapRoundTrip)
{
    const std::string bytes = saved_tilemap();
    EXPECT_EQ(bytes.substr(0, 16), std::string("R7F_TILEMAP\0\0\0\0\0", 16));
    tilemap_ptr loaded = load_tilemap_bytes(bytes);
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->layers, 2);
    EXPECT_EQ(loaded->flags, -2);
    const R7F_TILEMAP_LAYER &bottom = *loaded->layer[0];
    ASSERT_EQ(bottom.width, 3);
    ASSERT_EQ(bottom.height, 2);
    const int16_t want[2][3] = {{0, 1, -1}, {32767, -32768, 5}};
    for (int r = 0; r < 2; r++) {
        for (int c = 0; c < 3; c++) {
            EXPECT_EQ(bottom.data[r][c], want[r][c]) << "cell " << c << ", " << r;
        }
    }
    // The bottom layer was saved with its defaults, so other values here would have leaked from
    // the top layer or come from a shifted read.
    EXPECT_EQ(bottom.scale, 1.0f);
    EXPECT_EQ(bottom.speed_x, 1.0f);
    const R7F_TILEMAP_LAYER &top = *loaded->layer[1];
    EXPECT_EQ(top.x, -12.5f);
    EXPECT_EQ(top.y, 3.25f);
    EXPECT_EQ(top.z, 100.0f);
    EXPECT_EQ(top.scale, 2.0f);
    EXPECT_EQ(top.speed_x, 0.5f);
    EXPECT_EQ(top.speed_y, 0.0f);
    EXPECT_EQ(top.flags, R7F_TILEMAP_LAYER_STATIC | R7F_TILEMAP_LAYER_SOLID);
    EXPECT_EQ(top.data[1][2], 9);
    const std::filesystem::path again = scratch_file("again.tilemap");
    ASSERT_TRUE(r7f_save_tilemap(loaded.get(), again.c_str()));
    EXPECT_EQ(read_file(again), bytes);
}

TEST_F(TilemapFiles, TilesetOfAnotherVersionIsEmpty)
{
    // An unknown version gives an empty tileset rather than null, and what follows the header is
    // not interpreted: a count of 3 with junk behind it does no harm. Tilemaps differ here, as
    // another version makes their loading fail.
    for (int version : {1, 5, 255}) {
        tileset_ptr loaded = load_tileset_bytes(
            byte_writer().header("R7F_TILESET", version).i16(3).raw("whatever follows").bytes);
        ASSERT_TRUE(loaded) << "version " << version;
        EXPECT_EQ(loaded->tiles, 0);
        EXPECT_EQ(loaded->width, 0);
        EXPECT_EQ(loaded->height, 0);
    }
    // The byte before the version is not compared.
    std::string bytes = saved_tileset();
    // Byte 14 is the last of the four filler bytes; the version follows at 15.
    bytes[14] = 'x';
    EXPECT_NE(load_tileset_bytes(bytes), nullptr);
}

TEST_F(TilemapFiles, HostileTilesets)
{
    const std::string good = saved_tileset();
    // The parts of the good file: header and count, the first tile's animation
    // and fields, the rest.
    const std::string animation_and_rest = good.substr(18);
    // The rest starts at byte 18, after 16 bytes of header and 2 of tile count, so a new count can
    // be put in front of otherwise good contents.
    struct Case {
        const char *what;
        std::string bytes;
    };
    // Each row must fail to load. In the row whose count is too large for the file, the count says
    // 3 while two tiles follow. The row with the broken animation is used again below as cases[5],
    // so a row added before it changes that index.
    const Case cases[] = {
        {"empty", ""},
        {"wrong name", byte_writer().header("R7F_TILEMAP", 0).i16(0).i32(1).i32(1).i32(0).bytes},
        {"tile count -1", byte_writer().header("R7F_TILESET", 0).i16(-1).i32(1).i32(1).i32(0).bytes},
        {"tile count 1025", byte_writer().header("R7F_TILESET", 0).i16(1025).raw(animation_and_rest).bytes},
        {"tile count larger than the file",
         byte_writer().header("R7F_TILESET", 0).i16(3).raw(animation_and_rest).bytes},
        {"tile animation broken",
         byte_writer().header("R7F_TILESET", 0).i16(1).raw("ZQXAS\0\0\0\0\0\0\1").i16(-4).bytes},
        {"negative tile size", byte_writer().header("R7F_TILESET", 0).i16(0).i32(-16).i32(8).i32(0).bytes},
        {"flags missing", byte_writer().header("R7F_TILESET", 0).i16(0).i32(16).i32(8).bytes},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(load_tileset_bytes(c.bytes), nullptr) << "input: " << c.what;
    }
    // A tile's frame count: the animation and flags of a good tile, then the count.
    tileset_ptr one(r7f_create_tileset(4, 4));
    ASSERT_TRUE(r7f_add_tile(one.get(), solid_animation(red, 4, 4)));
    const std::filesystem::path path = scratch_file("one.tileset");
    ASSERT_TRUE(r7f_save_tileset(one.get(), path.c_str()));
    // The tile has no data flag and no frames, so its count is directly followed by the width,
    // height and flags of the tileset. These are four 32-bit fields, the last 16 bytes of the
    // file.
    const std::string one_bytes = read_file(path);
    const std::string before_count =
        one_bytes.substr(0, one_bytes.size() - 16); // frame count, size, flags follow
    struct Count {
        int64_t frames;
        bool want;
    };
    // The limit is 1024. The value 65537 would turn into 1 if it were cut to 16 bits, and
    // 2147483647 is the largest the field can hold.
    for (const Count c : {Count{-1, false}, Count{1025, false}, Count{65537, false}, Count{2147483647, false},
                          Count{1024, true}, Count{0, true}}) {
        byte_writer w;
        w.raw(before_count).i32(c.frames);
        // At most 1024 entries are written, so for the larger counts the file also ends too early.
        // A negative count writes none.
        for (int64_t i = 0; i < c.frames && i < 1024; i++) {
            w.i16(static_cast<int>(i));
        }
        w.i32(4).i32(4).i32(0);
        tileset_ptr loaded = load_tileset_bytes(w.bytes);
        EXPECT_EQ(loaded != nullptr, c.want) << "input: frame count " << c.frames;
        if (loaded) {
            EXPECT_EQ(loaded->tile[0]->frames, c.frames);
        }
    }
    // The loader reports a broken tile animation on standard output; the text is captured and
    // compared.
    testing::internal::CaptureStdout();
    EXPECT_EQ(load_tileset_bytes(cases[5].bytes), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "load animation failed\n");
    // Cuts the good file at each possible length. The field at the very end is needed too, so
    // every shorter file has to be refused.
    for (size_t length = 0; length < good.size(); length++) {
        EXPECT_EQ(load_tileset_bytes(good.substr(0, length)), nullptr)
            << "input: the first " << length << " of " << good.size() << " bytes";
    }
}

TEST_F(TilemapFiles, HostileTilemaps)
{
    // One layer as the file stores it: the size, its cells, six floats and the flags. A side of 0
    // writes no cells, so that such a layer is otherwise well formed.
    const auto layer = [](int width, int height) {
        byte_writer w;
        w.i16(width).i16(height);
        for (int i = 0; i < width * height; i++) {
            w.i16(1);
        }
        return w.floats6().i32(0).bytes;
    };
    struct Case {
        const char *what;
        std::string bytes;
    };
    // A size of 32767 x 32767 claims over a thousand million cells, about 2 GB, with 1000 bytes to
    // back it. Floats are stored as text behind a length byte, so one can be "nan", or claim 250
    // characters where 3 are left.
    const Case cases[] = {
        {"empty", ""},
        {"wrong name", byte_writer().header("R7F_TILESET", 0).i16(0).i32(0).bytes},
        {"another version", byte_writer().header("R7F_TILEMAP", 1).i16(0).i32(0).bytes},
        {"layer count -1", byte_writer().header("R7F_TILEMAP", 0).i16(-1).i32(0).bytes},
        {"layer count 33", byte_writer().header("R7F_TILEMAP", 0).i16(33).raw(layer(1, 1)).bytes},
        {"width 0", byte_writer().header("R7F_TILEMAP", 0).i16(1).raw(layer(0, 1)).i32(0).bytes},
        {"height 0", byte_writer().header("R7F_TILEMAP", 0).i16(1).raw(layer(1, 0)).i32(0).bytes},
        {"width -3",
         byte_writer().header("R7F_TILEMAP", 0).i16(1).i16(-3).i16(1).raw(std::string(64, '\0')).bytes},
        {"32767 x 32767 cells claimed, a few there", byte_writer()
                                                         .header("R7F_TILEMAP", 0)
                                                         .i16(1)
                                                         .i16(32767)
                                                         .i16(32767)
                                                         .raw(std::string(1000, '\1'))
                                                         .bytes},
        {"one cell missing",
         byte_writer().header("R7F_TILEMAP", 0).i16(1).i16(2).i16(2).i16(1).i16(1).i16(1).bytes},
        {"scale not a number", byte_writer()
                                   .header("R7F_TILEMAP", 0)
                                   .i16(1)
                                   .i16(1)
                                   .i16(1)
                                   .i16(1)
                                   .f(0)
                                   .f(0)
                                   .f(0)
                                   .text_float("nan")
                                   .f(1)
                                   .f(1)
                                   .i32(0)
                                   .i32(0)
                                   .bytes},
        {"float longer than the file",
         byte_writer().header("R7F_TILEMAP", 0).i16(1).i16(1).i16(1).i16(1).u8(250).raw("0.0").bytes},
        {"map flags missing", byte_writer().header("R7F_TILEMAP", 0).i16(1).raw(layer(2, 2)).bytes},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(load_tilemap_bytes(c.bytes), nullptr) << "input: " << c.what;
    }
    // The last case with its missing field added. That it loads shows that the layer helper writes
    // valid data and that the case above failed for the missing flags alone.
    EXPECT_NE(load_tilemap_bytes(byte_writer().header("R7F_TILEMAP", 0).i16(1).raw(layer(2, 2)).i32(0).bytes),
              nullptr);
    const std::string good = saved_tilemap();
    for (size_t length = 0; length < good.size(); length++) {
        EXPECT_EQ(load_tilemap_bytes(good.substr(0, length)), nullptr)
            << "input: the first " << length << " of " << good.size() << " bytes";
    }
}

TEST_F(TilemapFiles, SavesRefuseWhatTheFormatCannotHold)
{
    const std::filesystem::path path = scratch_file("kept.tilemap");
    // The target file exists before the first save, so a refused save can be seen to leave the old
    // contents untouched.
    write_file(path, "old contents");
    tilemap_ptr tilemap(r7f_create_tilemap(2, 2, 1));
    tilemap->layer[0]->scale = std::numeric_limits<float>::infinity();
    EXPECT_FALSE(r7f_save_tilemap(tilemap.get(), path.c_str()));
    tilemap->layer[0]->scale = 1;
    // Set directly to get past the limit in r7f_create_tilemap. It goes back to 1 before the map
    // is destroyed, because just one layer exists.
    tilemap->layers = 33;
    EXPECT_FALSE(r7f_save_tilemap(tilemap.get(), path.c_str()));
    tilemap->layers = 1;
    EXPECT_EQ(read_file(path), "old contents");

    tileset_ptr tileset(r7f_create_tileset(4, 4));
    R7F_TILE *bare = r7f_create_tile();
    // Appended by hand, since r7f_add_tile refuses a null animation. The tile now belongs to the
    // tileset and is destroyed with it.
    tileset->tile[tileset->tiles++] = bare;
    EXPECT_FALSE(r7f_save_tileset(tileset.get(), path.c_str())) << "a tile without an animation";
    bare->animation = solid_animation(red, 4, 4);
    // One more than the largest frame count that the loader accepts.
    bare->frames = 1025;
    EXPECT_FALSE(r7f_save_tileset(tileset.get(), path.c_str()));
    bare->frames = 0;
    bare->animation->bitmaps->count = 2; // an empty slot: the animation cannot be written
    testing::internal::CaptureStdout();
    EXPECT_FALSE(r7f_save_tileset(tileset.get(), path.c_str()));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(read_file(path), "old contents");
    // Returns the count to the one real bitmap. The save that follows then succeeds, which shows
    // that the refusals above came from the spoiled fields.
    bare->animation->bitmaps->count = 1;
    EXPECT_TRUE(r7f_save_tileset(tileset.get(), path.c_str()));
    // Looks through the whole scratch directory, so temporary files left by refused saves are
    // found as well as those of the last, successful one.
    for (const auto &entry : std::filesystem::directory_iterator(r7f_test::scratch->root)) {
        EXPECT_EQ(entry.path().string().find(".tmp."), std::string::npos) << entry.path() << " left behind";
    }
    EXPECT_FALSE(r7f_save_tileset(nullptr, path.c_str()));
    EXPECT_FALSE(r7f_save_tilemap(nullptr, path.c_str()));
    EXPECT_EQ(r7f_load_tileset(scratch_file("missing").c_str()), nullptr);
    EXPECT_EQ(r7f_load_tilemap(scratch_file("missing").c_str()), nullptr);
}

#else // TILEMAP_TEST_DISPLAY

namespace {

constexpr rgba black{0, 0, 0, 255};

using r7f_test::bitmap_ptr;
using r7f_test::ViewTarget;

constexpr float focal_length = ViewTarget::focal_length;
constexpr float focus_x = ViewTarget::focus_x;
constexpr float focus_y = ViewTarget::focus_y;

// The remainder in C++ takes the sign of the value: -1 % 3 is -1, while the column to the left of
// column 0 has to be column 2. The divisor must be positive.
int floor_mod(int value, int divisor)
{
    const int rest = value % divisor;
    return rest < 0 ? rest + divisor : rest;
}

// Where a scrolling layer puts its cells: what the tests expect, worked out
// from the screen side. For a pixel, the cell under its centre; nothing near
// a cell's edge, where rasterisers may differ.
struct scrolling {
    // The tests fill these by position: camera x, y and z, then the layer's x, y, z, scale and two
    // speeds. Changing the order would silently change the cases.
    float camera_x = 0, camera_y = 0, camera_z = 0;
    float x = 0, y = 0, z = 0, scale = 1, speed_x = 1, speed_y = 1;

    // Runs the projection backwards from a pixel to a column and row, which may be negative or
    // past the grid. Wrapping is left to the caller.
    std::optional<std::pair<int, int>> cell(int px, int py) const
    {
        const float depth = z - camera_z;
        // The size factor is 1 at depth 0 and falls to a half when the depth equals the focal
        // length. Only the distance between layer and camera counts.
        const double projection = focal_length / (focal_length + depth);
        const double tile = 10.0 * scale;
        // Moves the scaled picture so that the focus point stays where it is: at a factor of 0.5,
        // the layer's corner lands half way to the focus.
        const double origin_x = focus_x - focus_x * projection;
        const double origin_y = focus_y - focus_y * projection;
        // The 0.5 takes the centre of the pixel. With the camera at 13.5, pixel 0 gives (0.5 +
        // 13.5) / 10 = 1.4, which is column 1.
        const double u = ((px + 0.5 - origin_x) / projection + camera_x * speed_x - x) / tile;
        const double v = ((py + 0.5 - origin_y) / projection + camera_y * speed_y - y) / tile;
        // One and a half screen pixels as a fraction of a cell: 0.15 for a cell 10 pixels wide,
        // and less for larger ones.
        const double margin = 1.5 / (tile * projection);
        const double fu = u - std::floor(u);
        const double fv = v - std::floor(v);
        if (fu < margin || fu > 1 - margin || fv < margin || fv > 1 - margin) {
            return std::nullopt;
        }
        // Rounds down rather than toward zero, so that -0.3 belongs to column -1 and not to column
        // 0.
        return std::make_pair(static_cast<int>(std::floor(u)), static_cast<int>(std::floor(v)));
    }
};

class TilemapDrawing : public ViewTarget {
protected:
    void SetUp() override
    {
        // A fatal failure in the base class does not stop this function by itself. The check
        // leaves early, so no tiles are built on a fixture that did not start.
        ASSERT_NO_FATAL_FAILURE(ViewTarget::SetUp());
        if (HasFatalFailure()) {
            return;
        }
        tileset = make_tileset();
    }
    void TearDown() override
    {
        // Released in the reverse order of SetUp, so the tiles' bitmaps are gone before the base
        // fixture is taken down.
        tileset.reset();
        ViewTarget::TearDown();
    }

    void clear(rgba color) { ViewTarget::clear(color_of(color)); }

    // Compares every pixel with want (nullopt: not checked); the first few
    // differences are listed.
    std::string differences(const std::function<std::optional<rgba>(int, int)> &want)
    {
        std::ostringstream out;
        int count = 0;
        int checked = 0;
        // Locked once for the whole scan. Reading single pixels of an unlocked video bitmap would
        // lock and fetch it for each one.
        ALLEGRO_LOCKED_REGION *region =
            al_lock_bitmap(target.get(), ALLEGRO_PIXEL_FORMAT_ANY, ALLEGRO_LOCK_READONLY);
        // The callers expect an empty string, so a text returned here makes the test fail with its
        // reason.
        if (!region) {
            return "cannot lock the target";
        }
        for (int y = 0; y < target_height; y++) {
            for (int x = 0; x < target_width; x++) {
                const std::optional<rgba> expected = want(x, y);
                if (!expected) {
                    continue;
                }
                checked++;
                const rgba got = pixel(target.get(), x, y);
                // The count grows only for pixels that differ, because && skips it otherwise. It
                // covers them all, while the text stops after five.
                if (!(got == *expected) && count++ < 5) {
                    out << " (" << x << ", " << y << ") is " << got << " not " << *expected << ";";
                }
            }
        }
        al_unlock_bitmap(target.get());
        // An expectation that skips nearly everything would match any picture. At least a tenth of
        // the pixels must have been compared.
        if (checked < target_width * target_height / 10) {
            return "only " + std::to_string(checked) + " pixels checked";
        }
        return count ? std::to_string(count) + " pixels differ:" + out.str() : "";
    }

    // The colour a scrolling layer shows at a pixel: its cell's tile, wrapped
    // around the grid; tile 0 leaves the background.
    std::function<std::optional<rgba>(int, int)> expect_layer(const R7F_TILEMAP_LAYER &layer,
                                                              const scrolling &s, int tick = 0)
    {
        // The layer is held by reference and must outlive the returned function; the scrolling
        // values are copied. The layer's cells and flags are read when a pixel is checked.
        return [this, &layer, s, tick](int px, int py) -> std::optional<rgba> {
            const auto cell = s.cell(px, py);
            if (!cell) {
                return std::nullopt;
            }
            // The second number of the pair is the row. Both wrap separately, as the grid need not
            // be square.
            const int tile =
                layer.data[floor_mod(cell->second, layer.height)][floor_mod(cell->first, layer.width)];
            if (tile == 0 && !(layer.flags & R7F_TILEMAP_LAYER_SOLID)) {
                return black;
            }
            // An animated tile is first resolved to the one shown at this tick, so tile 5 becomes
            // 1, 2 or 3. The remainder keeps the index inside the five colours.
            return tile_colors[r7f_get_tile(tileset.get(), tile, tick) % 5];
        };
    }

    // Copies the scrolling values into the layer before drawing, so the picture and expect_layer
    // work from the same numbers. The layer's flags are left as the test set them.
    void render(R7F_TILEMAP *tilemap, const scrolling &s, int tick = 0,
                ALLEGRO_COLOR tint = al_map_rgba(255, 255, 255, 255))
    {
        R7F_TILEMAP_LAYER &layer = *tilemap->layer[0];
        layer.x = s.x;
        layer.y = s.y;
        layer.z = s.z;
        layer.scale = s.scale;
        layer.speed_x = s.speed_x;
        layer.speed_y = s.speed_y;
        al_set_target_bitmap(target.get());
        r7f_render_tilemap(tilemap, tileset.get(), 0, tick, s.camera_x, s.camera_y, s.camera_z, tint);
    }

    tileset_ptr tileset;
};

} // namespace

TEST_F(TilemapDrawing, ScrollingLayerWrapsAroundTheCamera)
{
    // Two rows and three columns, so that wrapping a row by the width would show. The 0 leaves a
    // hole through which the background is seen.
    tilemap_ptr tilemap = make_tilemap({{1, 2, 0}, {3, 1, 2}});
    struct Case {
        const char *what;
        scrolling s;
    };
    // For the camera at -100005, pixel 10 lies at (10.5 - 100005) / 10 = -9999.45, which is column
    // -10000 and wraps to column 2. The two deep cases have the same depth of 200, as the camera
    // at 100 is subtracted from the layer at 300.
    const Case cases[] = {
        {"camera at the origin", {}},
        {"camera between cells", {13.5f, 7.25f}},
        {"camera far to the left and up", {-100005.0f, -40013.0f}},
        {"camera far to the right", {1234567.0f, 3.0f}},
        {"layer offset", {0, 0, 0, 7, -3}},
        {"speed 0.5 moves half as far as the camera", {40, 40, 0, 0, 0, 0, 1, 0.5f, 0.5f}},
        {"speed 0 stays put", {400, 400, 0, 0, 0, 0, 1, 0, 0}},
        {"scale 2", {5, 5, 0, 0, 0, 0, 2}},
        {"200 deep: half size toward the focus", {30, 0, 0, 0, 0, 200}},
        {"camera 100 deep, layer 300", {0, 0, 100, 0, 0, 300}},
        {"in front of the screen: larger", {0, 0, 0, 0, 0, -100}},
    };
    for (const Case &c : cases) {
        // Tile 0 draws nothing, so without clearing, its cells would still show the case before.
        clear(black);
        render(tilemap.get(), c.s);
        EXPECT_EQ(differences(expect_layer(*tilemap->layer[0], c.s)), "") << c.what;
    }
    // Half the camera's movement equals the full movement of half as much.
    clear(black);
    render(tilemap.get(), {40, 40, 0, 0, 0, 0, 1, 0.5f, 0.5f});
    // The picture is kept because the next rendering goes to the same target. This comparison
    // takes in every pixel, including those at cell edges that differences() leaves out.
    const bitmap_ptr half(al_clone_bitmap(target.get()));
    clear(black);
    render(tilemap.get(), {20, 20});
    int differing = 0;
    for (int y = 0; y < target_height; y++) {
        for (int x = 0; x < target_width; x++) {
            differing += !(pixel(target.get(), x, y) == pixel(half.get(), x, y));
        }
    }
    EXPECT_EQ(differing, 0);
}

TEST_F(TilemapDrawing, AnimatedTilesAdvanceWithTheTick)
{
    tilemap_ptr tilemap = make_tilemap({{5, 4}, {4, 5}});
    // Written out by hand, because expect_layer asks r7f_get_tile and would share a mistake made
    // there. The three steps repeat from tick 3.
    const rgba want_at_tick[] = {red, green, blue, red, green};
    for (int tick = 0; tick < 5; tick++) {
        clear(black);
        render(tilemap.get(), {}, tick);
        EXPECT_EQ(differences(expect_layer(*tilemap->layer[0], {}, tick)), "") << "tick " << tick;
        EXPECT_EQ(pixel(target.get(), 5, 5), want_at_tick[tick]) << "tick " << tick;
        // Tile 4 is not animated and must stay the same while its neighbour changes.
        EXPECT_EQ(pixel(target.get(), 15, 5), yellow) << "tick " << tick;
    }
    tileset->tile[5]->flags |= R7F_TILE_FLAG_ONCE;
    clear(black);
    // Tick 7 would be step 1, green, if the tile still repeated: 7 mod 3 is 1.
    render(tilemap.get(), {}, 7);
    EXPECT_EQ(pixel(target.get(), 5, 5), blue) << "once: the last step stays";
}

TEST_F(TilemapDrawing, StaticLayerIsAScreenGrid)
{
    tilemap_ptr tilemap = make_tilemap({{0, 1, 2}, {3, 0, 4}});
    tilemap->layer[0]->flags = R7F_TILEMAP_LAYER_STATIC;
    // The camera and the layer's offset and depth do not move it; its scale does.
    render(tilemap.get(), {55, 66, 10, 40, 40, 150, 1});
    // Builds the expected picture for one scale. The outermost pixels of each cell are not
    // checked, as rasterisers may differ there.
    const auto want = [&](int scale) {
        return [&, scale](int x, int y) -> std::optional<rgba> {
            const int size = 10 * scale;
            if (x % size == 0 || x % size == size - 1 || y % size == 0 || y % size == size - 1) {
                return std::nullopt;
            }
            const int column = x / size;
            const int row = y / size;
            if (column >= 3 || row >= 2) {
                return black; // cells the layer does not have stay empty
            }
            // Tile 0 gets no exception here: a static layer draws it in grey, where a scrolling
            // one would leave a hole.
            return tile_colors[tilemap->layer[0]->data[row][column]];
        };
    };
    EXPECT_EQ(differences(want(1)), "") << "tile 0 is drawn too";
    clear(black);
    render(tilemap.get(), {0, 0, 0, 0, 0, 0, 2});
    EXPECT_EQ(differences(want(2)), "") << "scale 2";
}

TEST_F(TilemapDrawing, SolidLayerCopiesPixelsAndRestoresTheState)
{
    // Tile 1 becomes half transparent red.
    ALLEGRO_BITMAP *bitmap = tileset->tile[1]->animation->bitmaps->bitmap[0];
    // The tile's own bitmap is repainted in place. The colour is premultiplied: red at half alpha
    // is 128 in both the red and the alpha channel.
    ALLEGRO_STATE saved;
    al_store_state(&saved, ALLEGRO_STATE_TARGET_BITMAP | ALLEGRO_STATE_BLENDER);
    al_set_target_bitmap(bitmap);
    al_set_blender(ALLEGRO_ADD, ALLEGRO_ONE, ALLEGRO_ZERO);
    al_clear_to_color(al_map_rgba(128, 0, 0, 128));
    al_restore_state(&saved);
    tilemap_ptr tilemap = make_tilemap({{1, 0}});

    clear(blue);
    render(tilemap.get(), {});
    // Normal blending keeps 255 - 128 = 127 of what lies below: blue becomes 127, and alpha is 128
    // + 127 = 255.
    EXPECT_EQ(pixel(target.get(), 5, 5), (rgba{128, 0, 127, 255})) << "blended over blue";
    EXPECT_EQ(pixel(target.get(), 15, 5), blue) << "tile 0 left out";

    tilemap->layer[0]->flags = R7F_TILEMAP_LAYER_SOLID;
    clear(blue);
    // An unusual blender, so that it is noticed both if the solid layer is drawn with it and if it
    // is not put back afterwards. The held drawing tests the same for the hold.
    al_set_blender(ALLEGRO_DEST_MINUS_SRC, ALLEGRO_ALPHA, ALLEGRO_ONE);
    al_hold_bitmap_drawing(true);
    r7f_render_tilemap(tilemap.get(), tileset.get(), 0, 0, 0, 0, 0, al_map_rgba(255, 255, 255, 255));
    EXPECT_TRUE(al_is_bitmap_drawing_held()) << "the caller's hold stays";
    al_hold_bitmap_drawing(false);
    int op, source, destination;
    al_get_blender(&op, &source, &destination);
    EXPECT_EQ(op, ALLEGRO_DEST_MINUS_SRC);
    EXPECT_EQ(source, ALLEGRO_ALPHA);
    EXPECT_EQ(destination, ALLEGRO_ONE);
    // Back to Allegro's default blender, so that the odd one does not reach later drawing.
    al_set_blender(ALLEGRO_ADD, ALLEGRO_ONE, ALLEGRO_INVERSE_ALPHA);
    EXPECT_EQ(pixel(target.get(), 5, 5), (rgba{128, 0, 0, 128})) << "copied, alpha included";
    // A scrolling layer leaves tile 0 out, but with the solid flag it is drawn like the others.
    EXPECT_EQ(pixel(target.get(), 15, 5), grey) << "tile 0 drawn";
}

TEST_F(TilemapDrawing, TintAndNothingToDraw)
{
    tilemap_ptr tilemap = make_tilemap({{1, 2}, {2, 1}});
    // The tint multiplies channel by channel: red times green leaves 0 in each colour, while a
    // green tile stays green.
    render(tilemap.get(), {}, 0, al_map_rgba(0, 255, 0, 255));
    EXPECT_EQ(pixel(target.get(), 5, 5), black) << "red tinted green";
    EXPECT_EQ(pixel(target.get(), 15, 5), green);

    clear(black);
    const auto nothing = [](int, int) -> std::optional<rgba> { return black; };
    render(tilemap.get(), {0, 0, 0, 0, 0, -200});
    EXPECT_EQ(differences(nothing), "") << "behind the viewer";
    // The target is not cleared between these calls, so the check after them catches a pixel drawn
    // by any one of them.
    render(tilemap.get(), {std::nanf(""), 0});
    render(tilemap.get(), {1e30f, 0});
    render(tilemap.get(), {0, 0, 0, 0, 0, 0, 0});
    render(tilemap.get(), {0, 0, 0, 0, 0, 0, -1});
    EXPECT_EQ(differences(nothing), "") << "camera not a number, too far, scale 0 or negative";
    // The map has a single layer, so index 1 is the first past the end and -1 lies before the
    // start.
    r7f_render_tilemap(tilemap.get(), tileset.get(), 1, 0, 0, 0, 0, al_map_rgba(255, 255, 255, 255));
    r7f_render_tilemap(tilemap.get(), tileset.get(), -1, 0, 0, 0, 0, al_map_rgba(255, 255, 255, 255));
    r7f_render_tilemap(tilemap.get(), nullptr, 0, 0, 0, 0, 0, al_map_rgba(255, 255, 255, 255));
    r7f_render_tilemap(nullptr, tileset.get(), 0, 0, 0, 0, 0, al_map_rgba(255, 255, 255, 255));
    EXPECT_EQ(differences(nothing), "") << "no such layer, no tileset, no map";

    // An empty tileset (as a file of another version gives) has tile size 0.
    tileset_ptr empty(r7f_create_tileset(0, 0));
    r7f_render_tilemap(tilemap.get(), empty.get(), 0, 0, 0, 0, 0, al_map_rgba(255, 255, 255, 255));
    // Tried again as a static layer, because that kind is placed by a different rule and must cope
    // with size 0 too.
    tilemap->layer[0]->flags = R7F_TILEMAP_LAYER_STATIC;
    r7f_render_tilemap(tilemap.get(), empty.get(), 0, 0, 0, 0, 0, al_map_rgba(255, 255, 255, 255));
    EXPECT_EQ(differences(nothing), "") << "tile size 0";

    // Cells naming tiles the tileset does not have are left out.
    tilemap_ptr stray = make_tilemap({{-5, 999}, {6, 32767}});
    // Solid, so that the missing tiles are the only reason for an empty picture. The tileset has
    // tiles 0 to 5, which makes 6 the first one missing.
    stray->layer[0]->flags = R7F_TILEMAP_LAYER_SOLID;
    render(stray.get(), {});
    EXPECT_EQ(differences(nothing), "") << "tiles past the tileset";
}

// A scale read from a file can make one tile millions of pixels across; the
// rasteriser would walk all of it, so such a tile is not drawn. A tile larger
// than the screen, but within bounds, still is.
TEST_F(TilemapDrawing, AbsurdScaleDrawsNothingButLargeTilesStillDraw)
{
    tilemap_ptr tilemap = make_tilemap({{1, 2}, {2, 1}});
    const auto nothing = [](int, int) -> std::optional<rgba> { return black; };
    scrolling absurd;
    // Makes one tile 130 million pixels wide, as the tiles are 10 pixels across.
    absurd.scale = 13000000.0f;
    render(tilemap.get(), absurd);
    EXPECT_EQ(differences(nothing), "") << "scrolling";
    tilemap->layer[0]->flags = R7F_TILEMAP_LAYER_STATIC;
    render(tilemap.get(), absurd);
    EXPECT_EQ(differences(nothing), "") << "static";

    // Back to a scrolling layer, as the absurd scale was last tried on a static one.
    tilemap->layer[0]->flags = 0;
    scrolling large;
    // With the camera at the origin, the cell at column 0, row 0 fills the picture; it holds tile
    // 1, so everything is red.
    large.scale = 30.0f;
    render(tilemap.get(), large);
    const auto all_red = [](int, int) -> std::optional<rgba> { return red; };
    EXPECT_EQ(differences(all_red), "") << "one tile of 300 pixels covers the target";
}

TEST_F(TilemapDrawing, PackedTilesetDrawsTheSame)
{
    tilemap_ptr tilemap = make_tilemap({{1, 2, 0}, {3, 4, 5}});
    ASSERT_TRUE(r7f_atlas_tileset(tileset.get()));
    // Confirms that the tiles now really come from the atlas page. Otherwise the comparison below
    // would only repeat the unpacked drawing.
    EXPECT_EQ(al_get_parent_bitmap(tileset->tile[3]->animation->bitmaps->bitmap[0]), tileset->atlas->page);
    const scrolling s{3, 4};
    // At tick 1 the animated tile 5 shows tile 2, so looking up a step is covered with packed
    // bitmaps as well.
    render(tilemap.get(), s, 1);
    EXPECT_EQ(differences(expect_layer(*tilemap->layer[0], s, 1)), "");
}

#endif // TILEMAP_TEST_DISPLAY
