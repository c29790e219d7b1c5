// Collision: sample points of boxes, moves, boxes against boxes, the wrapped
// tilemap, the side and slope tests and their resolutions on small hand-made
// maps, and both file formats (round trips, exact layout, hostile and
// truncated files).
#include <allegro5/allegro.h>
#include <allegro5/allegro_memfile.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "r7f/collision.h"
#include "tests/support/r7f_test_env.h"
#include "tests/support/bytes.h"
#include "r7f/owned.h"
#include "tests/support/scratch_directory.h"

namespace {
using ObjectPtr = r7f_owned<R7F_COLLISION_OBJECT, r7f_destroy_collision_object>;

using TilemapPtr = r7f_owned<R7F_COLLISION_TILEMAP, r7f_destroy_collision_tilemap>;

using FilePtr = r7f_test::file_ptr;

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float INF = std::numeric_limits<float>::infinity();

// px spaces the points along top and bottom, py those along left and right. A refused box gives an
// empty owner, so tests check for null before using it.
ObjectPtr make_object(float x, float y, float w, float h, float px = 8, float py = 8, int flags = 0)
{
    return ObjectPtr(r7f_create_collision_object(x, y, w, h, px, py, flags));
}

// Keeps the stored order, so comparing with a vector also checks that the midpoint comes first.
// Only the first list.points entries are in use.
std::vector<float> xs(const R7F_COLLISION_LIST &list)
{
    std::vector<float> out;
    for (int i = 0; i < list.points; i++) {
        out.push_back(list.point[i].x);
    }
    return out;
}

std::vector<float> ys(const R7F_COLLISION_LIST &list)
{
    std::vector<float> out;
    for (int i = 0; i < list.points; i++) {
        out.push_back(list.point[i].y);
    }
    return out;
}

// Bytes of a file under construction, in the formats' little-endian fields.
struct Bytes {
    // The methods below append here and return the object, so a file reads as one chain of its
    // fields in order.
    std::vector<unsigned char> data;

    Bytes &raw(const void *p, size_t n)
    {
        const unsigned char *b = static_cast<const unsigned char *>(p);
        data.insert(data.end(), b, b + n);
        return *this;
    }
    // Sixteen bytes: the magic, zero padding, and the version in the last byte. The magic must be
    // at most 15 characters, since byte 15 is overwritten by the version.
    Bytes &header(const char *magic, int version = 0)
    {
        unsigned char h[16] = {};
        std::memcpy(h, magic, std::strlen(magic));
        h[15] = static_cast<unsigned char>(version);
        return raw(h, sizeof(h));
    }
    // Keeps the low eight bits, so 0xFF and -1 write the same byte.
    Bytes &u8(int v)
    {
        data.push_back(static_cast<unsigned char>(v));
        return *this;
    }
    // Low byte first: 0x0102 becomes 02 01, and -16 becomes F0 FF.
    Bytes &i16(int v) { return u8(v & 0xFF).u8((v >> 8) & 0xFF); }
    Bytes &i32(int v)
    {
        // Made unsigned first so that negative values shift as plain bits: -2 becomes FE FF FF FF.
        const uint32_t u = static_cast<uint32_t>(v);
        return u8(u & 0xFF).u8((u >> 8) & 0xFF).u8((u >> 16) & 0xFF).u8((u >> 24) & 0xFF);
    }
    // One length byte and then the characters with no ending zero: "1.000000" is 8 followed by
    // eight characters. The text must stay under 256 characters for its length to fit.
    Bytes &text_float(const std::string &text)
    {
        u8(static_cast<int>(text.size()));
        return raw(text.data(), text.size());
    }
};

// Opens bytes as a read-only memory file; the bytes must outlive it.
// Memory files cannot be empty, so no bytes is an empty device.
FilePtr open_bytes(std::vector<unsigned char> &data)
{
    if (data.empty()) {
        return FilePtr(al_fopen("/dev/null", "rb"));
    }
    return FilePtr(al_open_memfile(data.data(), static_cast<int64_t>(data.size()), "r"));
}

// A file that cannot be opened gives an empty vector, not an error, so a caller must check the
// size before indexing.
std::vector<unsigned char> read_whole(const std::string &name)
{
    std::ifstream in(name, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class CollisionTest : public ::testing::Test {
protected:
    // Runs before each test; al_init succeeds again when Allegro is already running.
    void SetUp() override { ASSERT_TRUE(al_init()); }

    // Tests share the scratch root, so each uses file names of its own.
    std::string scratch_file(const char *name) const { return (r7f_test::scratch->root / name).string(); }
};

// -- Objects ------------------------------------------------------------

TEST_F(CollisionTest, SidesAreSampledFromTheMidpointThenEverySpacing)
{
    // The points of a side are its midpoint, then a run from the start in steps of the spacing
    // while below start + size, then the last pixel at start + size - 1. For x 4, width 10 and
    // spacing 4 that is 9, then 4, 8, 12, then 13. Points may repeat, and a zero or negative size
    // has no run, only midpoint and end.
    const struct {
        float x, y, w, h, px, py;
        std::vector<float> top_x, left_y;
        float bottom_y, right_x;
    } cases[] = {
        {0, 0, 16, 16, 8, 8, {8, 0, 8, 15}, {8, 0, 8, 15}, 15, 15},
        {0, 0, 16, 24, 8, 8, {8, 0, 8, 15}, {12, 0, 8, 16, 23}, 23, 15},
        {4, -2, 10, 6, 4, 5, {9, 4, 8, 12, 13}, {1, -2, 3, 3}, 3, 13},
        {0, 0, 1, 1, 8, 8, {0.5f, 0, 0}, {0.5f, 0, 0}, 0, 0},
        {0, 0, 0, 0, 8, 8, {0, -1}, {0, -1}, -1, -1},
        {0, 0, -4, 3, 8, 1, {-2, -5}, {1.5f, 0, 1, 2, 2}, 2, -5},
        {0, 0, 30, 1, 1, 1, {}, {0.5f, 0, 0}, 0, 29},
    };
    for (const auto &c : cases) {
        ObjectPtr o = make_object(c.x, c.y, c.w, c.h, c.px, c.py);
        ASSERT_NE(o, nullptr) << "box " << c.x << "," << c.y << " " << c.w << "x" << c.h;
        // The 30 wide box leaves top_x empty: its 32 points are not listed, only their count of
        // rows and ends is checked through the other sides.
        if (!c.top_x.empty()) {
            EXPECT_EQ(xs(o->top), c.top_x) << "box " << c.w << "x" << c.h;
            EXPECT_EQ(xs(o->bottom), c.top_x) << "box " << c.w << "x" << c.h;
        }
        EXPECT_EQ(ys(o->left), c.left_y) << "box " << c.w << "x" << c.h;
        EXPECT_EQ(ys(o->right), c.left_y) << "box " << c.w << "x" << c.h;
        for (float y : ys(o->top)) {
            EXPECT_EQ(y, c.y);
        }
        for (float y : ys(o->bottom)) {
            EXPECT_EQ(y, c.bottom_y);
        }
        for (float x : xs(o->left)) {
            EXPECT_EQ(x, c.x);
        }
        for (float x : xs(o->right)) {
            EXPECT_EQ(x, c.right_x);
        }
        // The box's x and y are offsets from the object's position, which starts at 0 even when
        // the box does not.
        EXPECT_EQ(o->x, 0.0f);
        EXPECT_EQ(o->old_y, 0.0f);
    }
}

TEST_F(CollisionTest, BoxesThatNeedMoreThanThirtyTwoPointsOrBadValuesAreRefused)
{
    // What is limited is the number of points, not the size: 31 pixels at spacing 1 need 31 + 2 =
    // 33 and fail, while 1e30 at spacing 1e29 needs only about a dozen. Near 1e9 neighbouring
    // floats are 64 apart, so adding 16 changes nothing and the run is empty.
    const struct {
        float x, y, w, h, px, py;
        bool made;
    } cases[] = {
        {0, 0, 30, 30, 1, 1, true}, // 30 run points + midpoint + end = 32
        {0, 0, 31, 1, 1, 1, false},        {0, 0, 1, 31, 1, 1, false},
        {0, 0, 1000, 16, 8, 8, false},     {0, 0, 16, 16, 0, 8, false}, // the run would never end
        {0, 0, 16, 16, -8, 8, false},      {0, 0, 16, 16, 8, 0, false},
        {0, 0, 0, 0, 0, 0, true}, // no run, no spacing needed
        {0, 0, 16, 16, NaN, 8, false},     {NaN, 0, 16, 16, 8, 8, false},
        {0, 0, INF, 16, 8, 8, false},      {0, 0, 16, 16, 1e-6f, 8, false},
        {1e9f, 0, 16, 16, 1e-6f, 8, true}, // 16 is lost in rounding: an empty run
        {0, 0, 1e30f, 1, 1e29f, 1, true},
    };
    for (const auto &c : cases) {
        ObjectPtr o = make_object(c.x, c.y, c.w, c.h, c.px, c.py);
        EXPECT_EQ(o != nullptr, c.made)
            << "box " << c.x << "," << c.y << " " << c.w << "x" << c.h << " spacing " << c.px << "," << c.py;
    }
}

TEST_F(CollisionTest, RecreateRebuildsInPlaceOrLeavesTheObjectAlone)
{
    ObjectPtr o = make_object(0, 0, 16, 16, 8, 8, 3);
    // Moved first, so that the zeros checked below show a reset and not just the starting values.
    r7f_move_collision_object_xy(o.get(), 40, 50);
    ASSERT_TRUE(r7f_recreate_collision_object(o.get(), 2, 2, 8, 8, 4, 4, 9));
    EXPECT_EQ(o->flags, 9);
    // The box now starts at 2 and is 8 wide: midpoint 6, run 2 and 6, end 9.
    EXPECT_EQ(xs(o->top), (std::vector<float>{6, 2, 6, 9}));
    EXPECT_EQ(o->x, 0.0f);
    EXPECT_EQ(o->old_x, 0.0f);
    EXPECT_EQ(o->dy, 0.0f);
    r7f_move_collision_object_x(o.get(), 5);
    // 500 pixels at spacing 4 need 125 run points. The refusal has to come before any field is
    // written, so flags, position and points are all still the old ones.
    EXPECT_FALSE(r7f_recreate_collision_object(o.get(), 0, 0, 500, 8, 4, 4, 1));
    EXPECT_EQ(o->flags, 9);
    EXPECT_EQ(o->x, 5.0f);
    EXPECT_EQ(xs(o->top), (std::vector<float>{6, 2, 6, 9}));
    EXPECT_FALSE(r7f_recreate_collision_object(nullptr, 0, 0, 8, 8, 4, 4, 0));
    r7f_destroy_collision_object(nullptr);
}

TEST_F(CollisionTest, MovesRememberThePreviousPositionPerAxis)
{
    ObjectPtr o = make_object(0, 0, 8, 8);
    // From (0, 0), so old_y stays 0 and dy is -4. The move along x that follows must leave these
    // alone, while x itself goes from 10 to 7 with dx -3.
    r7f_move_collision_object_xy(o.get(), 10, -4);
    r7f_move_collision_object_x(o.get(), 7);
    EXPECT_EQ(o->old_x, 10.0f);
    EXPECT_EQ(o->x, 7.0f);
    EXPECT_EQ(o->dx, -3.0f);
    EXPECT_EQ(o->old_y, 0.0f);
    EXPECT_EQ(o->y, -4.0f);
    EXPECT_EQ(o->dy, -4.0f);
    // A move to the same place still counts as a move: the old position catches up and dy becomes
    // 0.
    r7f_move_collision_object_y(o.get(), -4);
    EXPECT_EQ(o->dy, 0.0f);
    r7f_move_collision_object_xy(nullptr, 1, 1);
}

TEST_F(CollisionTest, BoxesOverlapWithEdgesIncluded)
{
    ObjectPtr a = make_object(0, 0, 16, 16);
    ObjectPtr b = make_object(0, 0, 16, 16);
    // A 16 wide box covers pixels 0 to 15. At an offset of 15 the boxes share one column; at 16
    // they only lie side by side and do not overlap.
    const struct {
        float bx, by;
        bool overlap;
    } cases[] = {
        {0, 0, true},  {15, 0, true},  {16, 0, false},  {-15, 0, true}, {-16, 0, false},
        {0, 15, true}, {0, 16, false}, {0, -16, false}, {15, 15, true}, {15, -16, false},
    };
    for (const auto &c : cases) {
        r7f_move_collision_object_xy(b.get(), c.bx, c.by);
        EXPECT_EQ(r7f_check_object_collision(a.get(), b.get()), c.overlap) << "b at " << c.bx << "," << c.by;
        // Asked both ways round, as the answer must not depend on which box comes first.
        EXPECT_EQ(r7f_check_object_collision(b.get(), a.get()), c.overlap) << "b at " << c.bx << "," << c.by;
    }
    EXPECT_FALSE(r7f_check_object_collision(a.get(), nullptr));
}

TEST_F(CollisionTest, PlacementPushesBackAgainstTheLastMove)
{
    ObjectPtr wall = make_object(0, 0, 16, 16);
    // The wall now covers 100 to 115 in both directions.
    r7f_move_collision_object_xy(wall.get(), 100, 100);
    ObjectPtr a = make_object(2, 4, 8, 10);                          // sides at x 2..9, y 4..13
    // The results are positions for the object, so the box's own offset is taken off: 99 - 9 = 90
    // to the left, 116 - 2 = 114 to the right, 99 - 13 = 86 above and 116 - 4 = 112 below.
    EXPECT_EQ(r7f_get_object_left_of(a.get(), wall.get()), 90.0f);   // right side 99
    EXPECT_EQ(r7f_get_object_right_of(a.get(), wall.get()), 114.0f); // left side 116
    EXPECT_EQ(r7f_get_object_above(a.get(), wall.get()), 86.0f);     // bottom 99
    EXPECT_EQ(r7f_get_object_below(a.get(), wall.get()), 112.0f);    // top 116

    // The direction of the last move picks the side: moving right ends left of the wall, moving
    // left ends right of it. Without a move there is no side to choose, so the position comes back
    // unchanged although the boxes overlap at 95.
    const struct {
        float from, to;
        float want_x, want_y;
    } cases[] = {
        {80, 95, 90, 86},     // moving right and down
        {130, 110, 114, 112}, // moving left and up
        {95, 95, 95, 95},     // not moving
    };
    for (const auto &c : cases) {
        // The first move only sets the starting point; the second one records the direction from
        // it.
        r7f_move_collision_object_xy(a.get(), c.from, c.from);
        r7f_move_collision_object_xy(a.get(), c.to, c.to);
        EXPECT_EQ(r7f_get_object_collision_x(a.get(), wall.get()), c.want_x) << c.from << " -> " << c.to;
        EXPECT_EQ(r7f_get_object_collision_y(a.get(), wall.get()), c.want_y) << c.from << " -> " << c.to;
    }
}

// -- Tilemaps -----------------------------------------------------------

TEST_F(CollisionTest, TilemapSizesAreChecked)
{
    // Each size must be 1 to 32767, and the number of tiles has a limit besides: 4096 x 4097 is
    // 16,781,312 tiles and refused, though both sides are in range.
    const struct {
        int w, h, tw, th;
        bool made;
    } cases[] = {
        {1, 1, 1, 1, true},         {4, 3, 16, 8, true},
        {32767, 1, 1, 32767, true}, {0, 1, 16, 16, false},
        {1, 0, 16, 16, false},      {-3, 4, 16, 16, false},
        {4, 4, 0, 16, false},       {4, 4, 16, -1, false},
        {32768, 1, 16, 16, false},  {32767, 32767, 16, 16, false},
        {4096, 4097, 1, 1, false},
    };
    for (const auto &c : cases) {
        TilemapPtr map(r7f_create_collision_tilemap(c.w, c.h, c.tw, c.th));
        EXPECT_EQ(map != nullptr, c.made) << c.w << "x" << c.h << " tiles of " << c.tw << "x" << c.th;
        if (map) {
            // The far corner shows that the rows reach the full size. Tiles are indexed by row
            // first, then column, and start out zeroed.
            const R7F_COLLISION_TILE &last = map->rows[c.h - 1][c.w - 1];
            EXPECT_EQ(last.flags, 0);
            EXPECT_EQ(last.user_data, nullptr);
            EXPECT_EQ(last.slope, nullptr);
            EXPECT_EQ(map->flags, 0);
        }
    }
    r7f_destroy_collision_tilemap(nullptr);
}

TEST_F(CollisionTest, PositionsWrapAroundTheMap)
{
    // 4 x 3 tiles of 16 x 8: 64 x 24 pixels.
    TilemapPtr map(r7f_create_collision_tilemap(4, 3, 16, 8));
    for (int row = 0; row < 3; row++) {
        for (int column = 0; column < 4; column++) {
            // Used as a label: with four columns, row * 16 + column is different for each tile, so
            // the flags tell which tile was found.
            map->rows[row][column].flags = row * 16 + column;
        }
    }
    // Positions are taken modulo 64 x 24, rounding down for negatives: 209 is 17 past three widths
    // and so column 1, -1 becomes 63 in column 3, and -0.0001 lies in the last tile, not the
    // first. 1e9 leaves 0 across and 16 down, so row 2. NaN and infinities count as 0.
    const struct {
        float x, y;
        int column, row;
    } cases[] = {
        {0, 0, 0, 0},       {15.99f, 7.99f, 0, 0},
        {16, 8, 1, 1},      {63, 23, 3, 2},
        {64, 24, 0, 0},     {64 * 3 + 17, 24 * 5 + 9, 1, 1},
        {-1, -1, 3, 2},     {-64, -24, 0, 0},
        {-65, -25, 3, 2},   {-0.0001f, -0.0001f, 3, 2},
        {1e9f, 1e9f, 0, 2}, {-1e30f, 1e30f, 0, 0},
        {NaN, INF, 0, 0},   {-INF, 5, 0, 0},
    };
    for (const auto &c : cases) {
        const R7F_COLLISION_TILE *tile = r7f_get_collision_tile(map.get(), c.x, c.y);
        ASSERT_NE(tile, nullptr);
        EXPECT_EQ(tile->flags, c.row * 16 + c.column) << "at " << c.x << "," << c.y;
    }
    EXPECT_EQ(r7f_get_collision_tile(nullptr, 0, 0), nullptr);
}

TEST_F(CollisionTest, TileFlagsAndUserValues)
{
    TilemapPtr map(r7f_create_collision_tilemap(2, 2, 8, 8));
    R7F_COLLISION_TILE &tile = map->rows[1][0];
    tile.flags = R7F_COLLISION_FLAG_SOLID_TOP | R7F_COLLISION_FLAG_SLOPE | 0x100;
    tile.user_data = static_cast<int *>(std::malloc(2 * sizeof(int)));
    tile.user_data[0] = 42;
    tile.user_data[1] = -7;
    // The count belongs to the array and bounds each read of it, so the two must be set together.
    tile.user_values = 2;
    // Returns the tile's flags masked with the bits asked for. With 8-pixel tiles (3, 12) is
    // column 0, row 1; (12, 12) is its neighbour, which has no flags.
    EXPECT_EQ(r7f_get_collision_tilemap_flag(map.get(), 3, 12, 0x101), 0x101);
    EXPECT_EQ(r7f_get_collision_tilemap_flag(map.get(), 12, 12, 0xFFFF), 0);

    // One of the wanted bits is enough and one excluded bit refuses, even if a wanted one is set.
    // Wanting nothing finds nothing.
    const struct {
        int wanted, excluded;
        bool want;
    } checks[] = {
        {R7F_COLLISION_FLAG_SOLID_TOP, 0, true},
        {R7F_COLLISION_FLAG_SOLID_TOP | R7F_COLLISION_FLAG_SOLID_LEFT, 0, true},
        {R7F_COLLISION_FLAG_SOLID_LEFT, 0, false},
        {R7F_COLLISION_FLAG_SOLID_TOP, R7F_COLLISION_FLAG_SLOPE, false},
        {R7F_COLLISION_FLAG_SOLID_TOP, R7F_COLLISION_FLAG_SOLID_BOTTOM, true},
        {0, 0, false},
    };
    for (const auto &c : checks) {
        EXPECT_EQ(r7f_check_collision_tilemap_flag(map.get(), 3, 12, c.wanted, c.excluded), c.want)
            << "wanted " << c.wanted << " excluded " << c.excluded;
    }

    // The index is checked against the tile's count, so 2, -1 and a huge one give 0, as does a
    // tile without values at x 12.
    const struct {
        float x;
        int index, want;
    } values[] = {{3, 0, 42}, {3, 1, -7}, {3, 2, 0}, {3, -1, 0}, {3, 1 << 30, 0}, {12, 0, 0}};
    for (const auto &v : values) {
        EXPECT_EQ(r7f_get_collision_tilemap_data(map.get(), v.x, 12, v.index), v.want)
            << "x " << v.x << " index " << v.index;
    }
}

// A 6 x 6 map of 16-pixel tiles with one block solid on every side at
// column 3, row 2 (x 48..63, y 32..47), a one-way platform at column 1,
// row 4 (solid from the top only) and a wall at column 5 solid from the right.
class TileSidesTest : public CollisionTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(CollisionTest::SetUp());
        map.reset(r7f_create_collision_tilemap(6, 6, 16, 16));
        map->rows[2][3].flags = R7F_COLLISION_FLAG_SOLID_TOP | R7F_COLLISION_FLAG_SOLID_BOTTOM |
                                R7F_COLLISION_FLAG_SOLID_LEFT | R7F_COLLISION_FLAG_SOLID_RIGHT;
        map->rows[4][1].flags = R7F_COLLISION_FLAG_SOLID_TOP;
        // The map is 96 pixels wide and wraps, so this wall in the last column also stands to the
        // left of column 0.
        for (int row = 0; row < 6; row++) {
            map->rows[row][5].flags = R7F_COLLISION_FLAG_SOLID_RIGHT;
        }
        // Its sides lie at offsets 0 and 7, and the midpoints at 4.
        object = make_object(0, 0, 8, 8, 4, 4); // an 8 x 8 box at its position
    }

    // Collision tests look at the step from the old position to the new one, so two moves are
    // needed: one to set the start, one to make the step.
    void move(float x0, float y0, float x1, float y1)
    {
        r7f_move_collision_object_xy(object.get(), x0, y0);
        r7f_move_collision_object_xy(object.get(), x1, y1);
    }

    TilemapPtr map;
    ObjectPtr object;
};

TEST_F(TileSidesTest, EachSideStopsOnlyAtTheFlagFacingIt)
{
    // A side hits when the step takes it into another tile whose flag faces it. Moving right from
    // 35 to 42 takes the right side from 42 in column 2 to 49 in column 3, and the box is put back
    // to 48 - 8 = 40. From 30 to 40 it only gets to 47, still in column 2. Moves across the map's
    // edge find the wrapped tile but resolve in unwrapped positions, such as -32.
    const struct {
        const char *name;
        float x0, y0, x1, y1;
        bool top, bottom, left, right;
        float resolved_x, resolved_y;
    } cases[] = {
        {"right into the block", 35, 36, 42, 36, false, false, false, true, 40, 36},
        {"right, not yet at the block", 30, 36, 40, 36, false, false, false, false, 40, 36},
        {"right by exactly one tile", 26, 36, 42, 36, false, false, false, true, 40, 36},
        {"left into the block", 66, 36, 62, 36, false, false, true, false, 64, 36},
        {"down onto the block", 52, 20, 52, 28, false, true, false, false, 52, 24},
        {"up into the block", 52, 50, 52, 46, true, false, false, false, 52, 48},
        {"down onto the platform", 20, 50, 20, 60, false, true, false, false, 20, 56},
        {"up through the platform", 20, 66, 20, 60, false, false, false, false, 20, 64},
        {"sideways through the platform", 4, 66, 12, 66, false, false, false, false, 0, 66},
        {"inside one tile", 1, 1, 6, 6, false, false, false, false, 0, 0},
        {"left across the map's edge", 2, 4, -3, 4, false, false, true, false, 0, 4},
        {"left into the block from beyond the edge", -32, 36, -33, 36, false, false, true, false, -32, 36},
        {"right into a solid-right wall", 70, 4, 74, 4, false, false, false, false, 64, 4},
    };
    for (const auto &c : cases) {
        move(c.x0, c.y0, c.x1, c.y1);
        EXPECT_EQ(r7f_check_tilemap_collision_top(object.get(), map.get()), c.top) << c.name;
        EXPECT_EQ(r7f_check_tilemap_collision_bottom(object.get(), map.get()), c.bottom) << c.name;
        EXPECT_EQ(r7f_check_tilemap_collision_left(object.get(), map.get()), c.left) << c.name;
        EXPECT_EQ(r7f_check_tilemap_collision_right(object.get(), map.get()), c.right) << c.name;
        // Resolved positions are compared only along an axis with a hit; in the other rows those
        // numbers are not used.
        if (c.left || c.right) {
            EXPECT_EQ(r7f_get_tilemap_collision_x(object.get(), map.get()), c.resolved_x) << c.name;
        }
        if (c.top || c.bottom) {
            EXPECT_EQ(r7f_get_tilemap_collision_y(object.get(), map.get()), c.resolved_y) << c.name;
        }
    }
}

TEST_F(TileSidesTest, ResolutionWithoutAMoveKeepsThePosition)
{
    // The bottom at 35 is already inside the block, but a step of zero enters no new tile, so
    // there is neither a hit nor a correction.
    move(52, 28, 52, 28);
    EXPECT_EQ(r7f_get_tilemap_collision_x(object.get(), map.get()), 52.0f);
    EXPECT_EQ(r7f_get_tilemap_collision_y(object.get(), map.get()), 28.0f);
    EXPECT_FALSE(r7f_check_tilemap_collision_bottom(object.get(), map.get()));
    EXPECT_FALSE(r7f_check_tilemap_collision(object.get(), map.get()));
    EXPECT_FALSE(r7f_check_tilemap_collision_top(nullptr, map.get()));
    EXPECT_FALSE(r7f_check_tilemap_collision_bottom(object.get(), nullptr));
}

TEST_F(TileSidesTest, FindingEdges)
{
    move(52, 28, 52, 28);                                            // bottom midpoint (56, 35) in the block
    // Works from the position alone, with no move needed. The bottom ends on the block's first
    // row, 32, one pixel lower than after r7f_get_tilemap_collision_y, which gives 24 here.
    EXPECT_EQ(r7f_find_edge_bottom(object.get(), map.get()), 25.0f); // row 32 less the box's 7
    // The bottom is at 17, in the empty row above the block; with no edge to find, each function
    // returns the coordinate it was given.
    move(52, 10, 52, 10);
    EXPECT_EQ(r7f_find_edge_bottom(object.get(), map.get()), 10.0f);
    EXPECT_EQ(r7f_find_edge_top(object.get(), map.get()), 10.0f);
    EXPECT_EQ(r7f_find_edge_left(object.get(), map.get()), 52.0f);
    EXPECT_EQ(r7f_find_edge_right(object.get(), map.get()), 52.0f);
}

// A slope tile at column 1, row 2 (x 16..31, y 32..47) whose surface
// rises to the right: height 15 - c below the tile's top at column c.
// The tile below it is solid from the top.
class SlopeTest : public TileSidesTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(TileSidesTest::SetUp());
        R7F_COLLISION_TILE &slope = map->rows[2][1];
        slope.flags = R7F_COLLISION_FLAG_SLOPE | R7F_COLLISION_FLAG_SOLID_TOP;
        // One height for each pixel along the tile. The same array is read by column for y and by
        // row for x, so it needs as many entries as the larger tile side, here 16 for both.
        slope.slope = static_cast<int8_t *>(std::malloc(16));
        for (int c = 0; c < 16; c++) {
            slope.slope[c] = static_cast<int8_t>(15 - c);
        }
        // Flat ground under the slope, so tests can show which of the two is chosen.
        map->rows[3][1].flags = R7F_COLLISION_FLAG_SOLID_TOP;
    }
};

TEST_F(SlopeTest, FallingOntoTheSurface)
{
    // The bottom midpoint is at (x + 4, y + 7); at x 20 it is over column
    // 8, whose surface lies at y 32 + 7 = 39.
    const struct {
        const char *name;
        float x0, y0, x1, y1;
        bool lands;
    } cases[] = {
        {"passes the surface inside the tile", 20, 28, 20, 33, true},
        {"stops short of the surface", 20, 28, 20, 31, false},
        {"touches the surface exactly", 20, 28, 20, 32, false},
        {"walks up the rise while settling", 20, 31, 22, 32, true},
        {"walks down the rise", 22, 28, 20, 29, false},
    };
    for (const auto &c : cases) {
        // A landing needs the bottom to go past the surface, not just meet it. At x 20 the surface
        // is 39: from y 28 to 33 the bottom goes from 35 to 40 and lands, while y 32 ends exactly
        // on 39 and does not. Walking from x 20 to 22 raises the surface to 37, so a bottom at 39
        // is already through it.
        move(c.x0, c.y0, c.x1, c.y1);
        EXPECT_EQ(r7f_check_tilemap_collision_bottom(object.get(), map.get()), c.lands) << c.name;
    }
    move(20, 28, 20, 33);
    // Resting one pixel above the surface: bottom at 38.
    EXPECT_EQ(r7f_get_tilemap_collision_y(object.get(), map.get()), 31.0f);
    EXPECT_EQ(r7f_get_tilemap_walk_position(object.get(), map.get(), R7F_COLLISION_WALK_SLOPES), 31.0f);
    move(22, 31, 22, 32); // column 10: surface at 37
    // One pixel above the surface at 37 is 36, less the box's 7 is 29.
    EXPECT_EQ(r7f_get_tilemap_walk_position(object.get(), map.get(), R7F_COLLISION_WALK_SLOPES), 29.0f);
    // Without the walking flag the position stays where it is.
    EXPECT_EQ(r7f_get_tilemap_walk_position(object.get(), map.get(), 0), 32.0f);
}

TEST_F(SlopeTest, EnteringTheSlopeRowFromAboveLandsOnTheSurface)
{
    move(20, 20, 20, 26); // bottom from y 27 (row 1) to 33 (row 2)
    // The bottom at 33 is still above the surface at 39, but entering the tile's row counts as a
    // hit. The box is then moved down onto the surface, to 31, and not back up to the row's top,
    // which would give 24.
    EXPECT_TRUE(r7f_check_tilemap_collision_bottom(object.get(), map.get()));
    EXPECT_EQ(r7f_get_tilemap_collision_y(object.get(), map.get()), 31.0f);
}

TEST_F(SlopeTest, WalkPositionLooksAboveAndBelow)
{
    // Bottom midpoint one row above the slope: the slope below counts.
    move(20, 12, 20, 12);
    // The bottom is at 19 in row 1, and the surface found in row 2 puts it at 38.
    EXPECT_EQ(r7f_get_tilemap_walk_position(object.get(), map.get(), R7F_COLLISION_WALK_SLOPES), 31.0f);
    // Bottom midpoint in the row under the slope, on flat solid ground:
    // the slope above wins over the flat tile.
    move(20, 44, 20, 44);
    // The bottom is at 51 in row 3. Resting on the flat tile would give 48 - 8 = 40, so 31 shows
    // that the slope was taken.
    EXPECT_EQ(r7f_get_tilemap_walk_position(object.get(), map.get(), R7F_COLLISION_WALK_SLOPES), 31.0f);
    // Over flat solid ground with no slope near: rest on its row.
    move(20, 60, 20, 60); // bottom midpoint (24, 67) in the platform's row 4 (y 64)
    // The row above is solid too, but it is no slope and does not count: 64 - 8 = 56.
    EXPECT_EQ(r7f_get_tilemap_walk_position(object.get(), map.get(), R7F_COLLISION_WALK_SLOPES), 56.0f);
    // Nothing solid anywhere near.
    move(72, 4, 72, 4);
    EXPECT_EQ(r7f_get_tilemap_walk_position(object.get(), map.get(), R7F_COLLISION_WALK_SLOPES), 4.0f);
}

TEST_F(SlopeTest, ASlopeTileWithoutHeightsIsFlat)
{
    // Freed here because the pointer is lost on the next line; std::free matches the malloc in
    // SetUp.
    std::free(map->rows[2][1].slope);
    map->rows[2][1].slope = nullptr;
    move(20, 28, 20, 33);
    // Without heights there is no surface to pass, and going from 35 to 40 stays in one row, so
    // nothing is hit.
    EXPECT_FALSE(r7f_check_tilemap_collision_bottom(object.get(), map.get()));
    // The tile's top at 32 now serves as the surface. Walking rests above it at 32 - 8 = 24,
    // slope_y gives the 32 itself, and find_edge_bottom gives 32 - 7 = 25.
    EXPECT_EQ(r7f_get_tilemap_walk_position(object.get(), map.get(), R7F_COLLISION_WALK_SLOPES), 24.0f);
    EXPECT_EQ(r7f_get_tilemap_slope_y(object.get(), map.get()), 32.0f);
    EXPECT_EQ(r7f_find_edge_bottom(object.get(), map.get()), 25.0f);
    move(12, 36, 12, 36); // right midpoint (19, 40) on the slope tile
    EXPECT_EQ(r7f_get_tilemap_slope_x(object.get(), map.get()), 16.0f);
}

TEST_F(SlopeTest, SlopeTestsAndSurfacePositions)
{
    move(20, 28, 20, 33);
    EXPECT_TRUE(r7f_check_tilemap_collision_slope(object.get(), map.get()));
    // slope_y: the top midpoint (24, 33) is inside the slope tile too, so
    // its surface counts: row top 32 plus the height 7 at column 8.
    EXPECT_EQ(r7f_get_tilemap_slope_y(object.get(), map.get()), 39.0f);
    // find_edge_bottom: the surface less the box's 7.
    EXPECT_EQ(r7f_find_edge_bottom(object.get(), map.get()), 32.0f);

    move(12, 36, 12, 36); // right midpoint (19, 40): height at row 8 of the tile is 7
    EXPECT_TRUE(r7f_check_tilemap_collision_slope(object.get(), map.get()));
    // The left edge of the tile, 16, plus the height 7 found at row 40 - 32 = 8.
    EXPECT_EQ(r7f_get_tilemap_slope_x(object.get(), map.get()), 23.0f);

    move(72, 4, 72, 4);
    EXPECT_FALSE(r7f_check_tilemap_collision_slope(object.get(), map.get()));
    // With no slope at the box the position comes back unchanged.
    EXPECT_EQ(r7f_get_tilemap_slope_x(object.get(), map.get()), 72.0f);
    EXPECT_EQ(r7f_get_tilemap_slope_y(object.get(), map.get()), 4.0f);

    // A ceiling slope counts for the top midpoint while moving down.
    map->rows[0][4].flags = R7F_COLLISION_FLAG_SLOPE | R7F_COLLISION_FLAG_SOLID_BOTTOM;
    move(66, 0, 66, 2); // top midpoint (70, 2)
    EXPECT_TRUE(r7f_check_tilemap_collision_slope(object.get(), map.get()));
    // Ends at the same place as the move before, so only the direction differs: going up, the
    // ceiling slope does not count.
    move(66, 4, 66, 2);
    EXPECT_FALSE(r7f_check_tilemap_collision_slope(object.get(), map.get()));
}

// -- Object files -------------------------------------------------------

TEST_F(CollisionTest, ObjectSavedAndLoadedKeepsItsBox)
{
    const std::string file = scratch_file("hero.cob");
    ObjectPtr saved = make_object(3, -2, 14, 20, 8, 8, 0x1234);
    ASSERT_TRUE(r7f_save_collision_object(saved.get(), file.c_str()));
    // A finished save must leave no temporary file next to the real one.
    EXPECT_FALSE(r7f_test::temporary_left_beside(file));
    const std::vector<unsigned char> bytes = read_whole(file);
    ASSERT_GE(bytes.size(), 16u);
    // The length is given because the zero padding would otherwise end the string after the magic.
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 16), std::string("R7F_COBJECT\0\0\0\0\0", 16));

    // Loaded with other spacings: the same box, sampled differently.
    ObjectPtr loaded(r7f_load_collision_object(file.c_str(), 4, 5));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->flags, 0x1234);
    // The box is read back from its points, as each list lies on one side: left 3, top -2, right 3
    // + 14 - 1 = 16, bottom -2 + 20 - 1 = 17.
    EXPECT_EQ(loaded->left.point[0].x, 3.0f);
    EXPECT_EQ(loaded->top.point[0].y, -2.0f);
    EXPECT_EQ(loaded->right.point[0].x, 16.0f);
    EXPECT_EQ(loaded->bottom.point[0].y, 17.0f);
    // Spacing 4 and 5 now instead of 8: midpoint 10, run 3 to 15, end 16 along the top, and
    // midpoint 8, run -2 to 13, end 17 down the side. The points are rebuilt on loading, not
    // stored.
    EXPECT_EQ(xs(loaded->top), (std::vector<float>{10, 3, 7, 11, 15, 16}));
    EXPECT_EQ(ys(loaded->left), (std::vector<float>{8, -2, 3, 8, 13, 17}));
}

TEST_F(CollisionTest, ObjectFileLayout)
{
    Bytes want;
    // After the header come x, y, width and height as decimal text with a length byte, then the
    // flags, low byte first. The spacings of 2 are not in the file, which is why loading asks for
    // them.
    want.header("R7F_COBJECT")
        .text_float("1.000000")
        .text_float("2.000000")
        .text_float("8.000000")
        .text_float("4.000000")
        .i32(-2);
    ObjectPtr o = make_object(1, 2, 8, 4, 2, 2, -2);
    // Larger than the file needs, so the position after writing, and not the buffer's size, tells
    // how much was written.
    std::vector<unsigned char> buffer(256);
    FilePtr file(al_open_memfile(buffer.data(), static_cast<int64_t>(buffer.size()), "w"));
    ASSERT_TRUE(r7f_save_collision_object_f(o.get(), file.get()));
    const int64_t written = al_ftell(file.get());
    ASSERT_EQ(written, static_cast<int64_t>(want.data.size()));
    EXPECT_EQ(std::vector<unsigned char>(buffer.begin(), buffer.begin() + written), want.data);
}

TEST_F(CollisionTest, HostileAndTruncatedObjectFilesAreRefused)
{
    Bytes good;
    good.header("R7F_COBJECT")
        .text_float("0.000000")
        .text_float("0.000000")
        .text_float("16.000000")
        .text_float("16.000000")
        .i32(5);
    {
        // The whole file has to load first; otherwise the refusals of its cuts would prove
        // nothing.
        FilePtr file = open_bytes(good.data);
        ObjectPtr o(r7f_load_collision_object_f(file.get(), 8, 8));
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->flags, 5);
    }
    // Every cut short of the whole file.
    for (size_t cut = 0; cut < good.data.size(); cut++) {
        std::vector<unsigned char> part(good.data.begin(), good.data.begin() + static_cast<long>(cut));
        FilePtr file = open_bytes(part);
        // Wrapped in an owner so that an object returned by mistake is still freed.
        EXPECT_EQ(ObjectPtr(r7f_load_collision_object_f(file.get(), 8, 8)), nullptr) << "cut at " << cut;
    }
    // Apart from the last, each file is complete and has one thing out of place. 100000 pixels at
    // spacing 8 need far more than 32 points, 1e999 is beyond what a float can hold, and the last
    // file announces 200 characters but has only three.
    const struct {
        const char *name;
        Bytes bytes;
    } cases[] = {
        {"wrong magic", Bytes()
                            .header("R7F_CTILEMAP")
                            .text_float("0")
                            .text_float("0")
                            .text_float("16")
                            .text_float("16")
                            .i32(0)},
        {"magic without its zero byte", Bytes()
                                            .raw("R7F_COBJECTX\0\0\0\0", 16)
                                            .text_float("0")
                                            .text_float("0")
                                            .text_float("16")
                                            .text_float("16")
                                            .i32(0)},
        {"later version", Bytes()
                              .header("R7F_COBJECT", 1)
                              .text_float("0")
                              .text_float("0")
                              .text_float("16")
                              .text_float("16")
                              .i32(0)},
        {"box too wide for its points", Bytes()
                                            .header("R7F_COBJECT")
                                            .text_float("0")
                                            .text_float("0")
                                            .text_float("100000")
                                            .text_float("16")
                                            .i32(0)},
        {"box with no number", Bytes()
                                   .header("R7F_COBJECT")
                                   .text_float("0")
                                   .text_float("0")
                                   .text_float("1e999")
                                   .text_float("16")
                                   .i32(0)},
        {"float length past the end", Bytes().header("R7F_COBJECT").u8(200).raw("1.0", 3)},
    };
    for (const auto &c : cases) {
        // A copy that can be written to, declared before the file so that it is destroyed after
        // it.
        std::vector<unsigned char> data = c.bytes.data;
        FilePtr file = open_bytes(data);
        EXPECT_EQ(ObjectPtr(r7f_load_collision_object_f(file.get(), 8, 8)), nullptr) << c.name;
    }
    EXPECT_EQ(ObjectPtr(r7f_load_collision_object(scratch_file("missing.cob").c_str(), 8, 8)), nullptr);
    EXPECT_EQ(ObjectPtr(r7f_load_collision_object(nullptr, 8, 8)), nullptr);
    EXPECT_EQ(ObjectPtr(r7f_load_collision_object_f(nullptr, 8, 8)), nullptr);
}

// -- Tilemap files ------------------------------------------------------

TEST_F(CollisionTest, TilemapSavedAndLoadedKeepsFlagsUserValuesAndSlopes)
{
    TilemapPtr saved(r7f_create_collision_tilemap(3, 2, 8, 12));
    // These bits say which optional parts of each tile go into the file: user values and slope
    // heights.
    saved->flags = R7F_COLLISION_TILEMAP_USER_DATA | R7F_COLLISION_TILEMAP_SLOPES;
    R7F_COLLISION_TILE &a = saved->rows[0][1];
    a.flags = R7F_COLLISION_FLAG_SLOPE | R7F_COLLISION_FLAG_SOLID_TOP | 0x4000;
    // As many heights as the larger tile side: 12 for tiles of 8 x 12.
    a.slope = static_cast<int8_t *>(std::malloc(12));
    for (int i = 0; i < 12; i++) {
        // Runs from -60 to 61, so heights must keep their sign through the file.
        a.slope[i] = static_cast<int8_t>(i * 11 - 60);
    }
    R7F_COLLISION_TILE &b = saved->rows[1][2];
    b.flags = R7F_COLLISION_FLAG_SOLID_LEFT;
    b.user_values = 3;
    b.user_data = static_cast<int *>(std::malloc(3 * sizeof(int)));
    b.user_data[0] = 7;
    b.user_data[1] = -1;
    // The largest int, next to -1, needs all four bytes stored.
    b.user_data[2] = 0x7FFFFFFF;

    const std::string file = scratch_file("level.ctm");
    ASSERT_TRUE(r7f_save_collision_tilemap(saved.get(), file.c_str()));
    TilemapPtr loaded(r7f_load_collision_tilemap(file.c_str()));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->width, 3);
    EXPECT_EQ(loaded->height, 2);
    EXPECT_EQ(loaded->tile_width, 8);
    EXPECT_EQ(loaded->tile_height, 12);
    EXPECT_EQ(loaded->flags, saved->flags);
    for (int row = 0; row < 2; row++) {
        for (int column = 0; column < 3; column++) {
            const R7F_COLLISION_TILE &s = saved->rows[row][column];
            const R7F_COLLISION_TILE &l = loaded->rows[row][column];
            EXPECT_EQ(l.flags, s.flags) << "tile " << column << "," << row;
            // Tiles without heights must come back without an array, not with one full of zeros.
            EXPECT_EQ(l.slope != nullptr, s.slope != nullptr) << "tile " << column << "," << row;
            if (s.slope && l.slope) {
                EXPECT_EQ(std::memcmp(l.slope, s.slope, 12), 0) << "tile " << column << "," << row;
            }
            EXPECT_EQ(l.user_values, s.user_values) << "tile " << column << "," << row;
        }
    }
    // Every user value survives, not only the first.
    EXPECT_EQ(r7f_get_collision_tilemap_data(loaded.get(), 16, 12, 0), 7);
    EXPECT_EQ(r7f_get_collision_tilemap_data(loaded.get(), 16, 12, 1), -1);
    EXPECT_EQ(r7f_get_collision_tilemap_data(loaded.get(), 16, 12, 2), 0x7FFFFFFF);
}

TEST_F(CollisionTest, TilemapFileLayout)
{
    TilemapPtr map(r7f_create_collision_tilemap(2, 1, 2, 3));
    map->flags = R7F_COLLISION_TILEMAP_USER_DATA | R7F_COLLISION_TILEMAP_SLOPES;
    map->rows[0][0].flags = 0x11;
    map->rows[0][0].slope = static_cast<int8_t *>(std::malloc(3));
    map->rows[0][0].slope[0] = -1;
    map->rows[0][0].slope[1] = 2;
    map->rows[0][0].slope[2] = 3;
    map->rows[0][1].user_data = static_cast<int *>(std::malloc(sizeof(int)));
    map->rows[0][1].user_data[0] = 0x01020304;
    map->rows[0][1].user_values = 1;
    Bytes want;
    // After the magic come map width and height, tile width and height in two bytes each, and the
    // map's flags; 3 is user values and slopes together.
    want.header("R7F_CTILEMAP").i16(2).i16(1).i16(2).i16(3).i32(3);
    // A tile is its count of user values, the values, a byte for whether heights follow, the
    // heights and its flags. This one has no values and three heights, the larger side of a 2 x 3
    // tile; -1 is stored as FF.
    want.u8(0).u8(1).u8(0xFF).u8(2).u8(3).i32(0x11);
    // One value with its low byte first, so 04 03 02 01, then no heights and no flags.
    want.u8(1).i32(0x01020304).u8(0).i32(0);
    std::vector<unsigned char> buffer(256);
    FilePtr file(al_open_memfile(buffer.data(), static_cast<int64_t>(buffer.size()), "w"));
    ASSERT_TRUE(r7f_save_collision_tilemap_f(map.get(), file.get()));
    const int64_t written = al_ftell(file.get());
    ASSERT_EQ(written, static_cast<int64_t>(want.data.size()));
    EXPECT_EQ(std::vector<unsigned char>(buffer.begin(), buffer.begin() + written), want.data);
}

TEST_F(CollisionTest, HostileAndTruncatedTilemapFilesAreRefused)
{
    // Starts a valid file of version 0; a case then adds its tiles, complete or not.
    auto with_header = [](int w, int h, int tw, int th, int flags) {
        Bytes b;
        b.header("R7F_CTILEMAP").i16(w).i16(h).i16(tw).i16(th).i32(flags);
        return b;
    };
    Bytes good = with_header(2, 1, 4, 2, 3);
    // Two user values, then four heights, as the tiles are 4 x 2 and the larger side counts.
    good.u8(2).i32(10).i32(20).u8(1).raw("\x01\x02\x03\x04", 4).i32(0x10);
    // The count byte is signed: 0xFE is -2 and must not be taken as 254 values.
    good.u8(0xFE).u8(0).i32(1); // a negative count means no user values
    {
        FilePtr file = open_bytes(good.data);
        TilemapPtr map(r7f_load_collision_tilemap_f(file.get()));
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(map->rows[0][0].user_values, 2);
        // The last of the four heights, so the whole array was read.
        EXPECT_EQ(map->rows[0][0].slope[3], 4);
        EXPECT_EQ(map->rows[0][1].user_data, nullptr);
        EXPECT_EQ(map->rows[0][1].flags, 1);
    }
    // The loader reports failures on stdout; one capture around all cuts collects them.
    testing::internal::CaptureStdout();
    for (size_t cut = 0; cut < good.data.size(); cut++) {
        std::vector<unsigned char> part(good.data.begin(), good.data.begin() + static_cast<long>(cut));
        FilePtr file = open_bytes(part);
        EXPECT_EQ(TilemapPtr(r7f_load_collision_tilemap_f(file.get())), nullptr) << "cut at " << cut;
    }
    const std::string truncated_output = testing::internal::GetCapturedStdout();
    EXPECT_NE(truncated_output.find("read failed\n"), std::string::npos);

    // Sizes out of range are refused, and so are counts that the file cannot back up: 127 user
    // values where two follow, 32767 heights where two follow, or 64 x 64 tiles in a file that
    // ends within the first few. 32767 x 1024 fits both size fields but is 33,553,408 tiles, over
    // the limit for a map.
    const struct {
        const char *name;
        Bytes bytes;
    } cases[] = {
        {"zero width", with_header(0, 1, 4, 4, 0).i32(0)},
        {"negative height", with_header(1, -1, 4, 4, 0).i32(0)},
        {"negative tile width", with_header(1, 1, -16, 4, 0).i32(0)},
        {"zero tile height", with_header(1, 1, 4, 0, 0).i32(0)},
        {"huge map, short file", with_header(32767, 32767, 16, 16, 0).i32(0).i32(0)},
        {"more tiles than the file holds", with_header(64, 64, 16, 16, 0).i32(0)},
        {"more tiles than a map may have", with_header(32767, 1024, 1, 1, 0).i32(0)},
        {"user values past the end", with_header(1, 1, 4, 4, 1).u8(127).i32(1).i32(2)},
        {"slope past the end", with_header(1, 1, 32767, 4, 2).u8(1).raw("\x01\x02", 2).i32(0)},
        {"later version", Bytes().header("R7F_CTILEMAP", 1).i16(1).i16(1).i16(4).i16(4).i32(0).i32(0)},
        {"magic without its zero byte",
         Bytes().raw("R7F_CTILEMAPS\0\0\0", 16).i16(1).i16(1).i16(4).i16(4).i32(0).i32(0)},
    };
    for (const auto &c : cases) {
        std::vector<unsigned char> data = c.bytes.data;
        FilePtr file = open_bytes(data);
        EXPECT_EQ(TilemapPtr(r7f_load_collision_tilemap_f(file.get())), nullptr) << c.name;
    }

    testing::internal::CaptureStdout();
    // The text is split because \x1BA would be read as one hex number; joined, the two parts are
    // the escape byte and then "A MAP".
    std::vector<unsigned char> other = Bytes()
                                           .header("NOT\x01\x1B"
                                                   "A MAP")
                                           .i32(0)
                                           .data;
    FilePtr file = open_bytes(other);
    EXPECT_EQ(TilemapPtr(r7f_load_collision_tilemap_f(file.get())), nullptr);
    // The header is echoed with its two control bytes as question marks, so a file's raw bytes
    // cannot act on the terminal.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "collision header fail NOT??A MAP\n");
    EXPECT_EQ(TilemapPtr(r7f_load_collision_tilemap(scratch_file("missing.ctm").c_str())), nullptr);
    EXPECT_EQ(TilemapPtr(r7f_load_collision_tilemap_f(nullptr)), nullptr);
}

TEST_F(CollisionTest, FailedSavesLeaveTheOldFile)
{
    const std::string file = scratch_file("keep.ctm");
    TilemapPtr good(r7f_create_collision_tilemap(1, 1, 4, 4));
    ASSERT_TRUE(r7f_save_collision_tilemap(good.get(), file.c_str()));
    // Read back now, so that the failed save below can be checked for leaving the same bytes.
    const std::vector<unsigned char> before = read_whole(file);

    // A tile with more user values than its count byte can say.
    TilemapPtr bad(r7f_create_collision_tilemap(1, 1, 4, 4));
    bad->flags = R7F_COLLISION_TILEMAP_USER_DATA;
    // The count is one signed byte, so 127 is the most a tile can save. The array really holds 200
    // ints, which leaves the count as the only reason to fail.
    bad->rows[0][0].user_values = 200;
    bad->rows[0][0].user_data = static_cast<int *>(std::calloc(200, sizeof(int)));
    EXPECT_FALSE(r7f_save_collision_tilemap(bad.get(), file.c_str()));
    // The save fails after the target name is known, yet the earlier file must be whole and no
    // temporary file left beside it.
    EXPECT_EQ(read_whole(file), before);
    EXPECT_FALSE(r7f_test::temporary_left_beside(file));

    // A save does not create directories, so a path through one that does not exist fails.
    EXPECT_FALSE(r7f_save_collision_tilemap(good.get(), scratch_file("no/such/dir/x.ctm").c_str()));
    EXPECT_FALSE(r7f_save_collision_tilemap(good.get(), nullptr));
    EXPECT_FALSE(r7f_save_collision_object(nullptr, file.c_str()));
    ObjectPtr o = make_object(0, 0, 8, 8);
    EXPECT_FALSE(r7f_save_collision_object(o.get(), ""));
}
} // namespace
