// Collision geometry: building sample points, moving objects, boxes against
// boxes, and objects against the tiles of a collision tilemap.
#include "r7f/collision.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

namespace {
// Gate for the numbers an object is built from: NaN and both infinities are refused, so the
// sampling loop and the side positions work on ordinary values.
bool finite(float value)
{
    return std::isfinite(value);
}

// One side: its midpoint, a run of points `spacing` apart from `start`
// while inside the side, then the side's last pixel. Fails when the run
// would not fit, rather than leave part of the side unsampled.
bool build_side(R7F_COLLISION_LIST &list, float start, float length, float spacing, float across,
                bool horizontal)
{
    auto put = [&](float along) {
        R7F_COLLISION_POINT &p = list.point[list.points++];
        p.x = horizontal ? along : across;
        p.y = horizontal ? across : along;
    };
    // The list is emptied first because put() appends at list.points. The midpoint must go in
    // first, since mid() takes point[0] as the side's representative. With start 0, length 16 and
    // spacing 8 the points are 8, then 0 and 8, then 15.
    list = {};
    put(start + length / 2.0f);
    // A side with some length needs a positive spacing, or the run would never move on. A side of
    // no length skips the run and accepts any spacing.
    if (start < start + length && !(spacing > 0.0f)) {
        return false;
    }
    // Each point is computed from k rather than by adding to the last one, so rounding errors do
    // not pile up. If the spacing is too small to change a large start, the limit on points still
    // ends the loop.
    for (int k = 0; start + static_cast<float>(k) * spacing < start + length; k++) {
        // Room must stay for the end point.
        if (list.points >= R7F_MAX_COLLISION_POINTS - 1) {
            return false;
        }
        put(start + static_cast<float>(k) * spacing);
    }
    put(start + length - 1.0f);
    return true;
}

// Fills all four sides from one rectangle. The coordinates stored in the points are offsets that
// are later added to the object's position, so x and y here shift the box relative to that
// position. On failure the object may be left half built, which is why callers pass a local one.
bool build_object(R7F_COLLISION_OBJECT &object, float x, float y, float width, float height, float spacing_x,
                  float spacing_y, int flags)
{
    for (float value : {x, y, width, height, spacing_x, spacing_y}) {
        if (!finite(value)) {
            return false;
        }
    }
    object = {};
    object.flags = flags;
    // The far sides lie on the last pixel inside the box, not on the first one outside: a height
    // of 16 at y = 0 puts the bottom side at 15. The overlap test and the placement functions
    // count on this.
    return build_side(object.top, x, width, spacing_x, y, true) &&
           build_side(object.bottom, x, width, spacing_x, y + height - 1.0f, true) &&
           build_side(object.left, y, height, spacing_y, x, false) &&
           build_side(object.right, y, height, spacing_y, x + width - 1.0f, false);
}

// Needs a list with at least one point. The tilemap functions make sure of it through usable().
const R7F_COLLISION_POINT &mid(const R7F_COLLISION_LIST &list)
{
    return list.point[0];
}

// The four side functions turn a stored offset into a position on the map. Any point of the left
// side would give the same x, as build_side keeps the across coordinate constant; the midpoint is
// simply the one that is there for sure.
float left_side(const R7F_COLLISION_OBJECT &o)
{
    return o.x + mid(o.left).x;
}
float right_side(const R7F_COLLISION_OBJECT &o)
{
    return o.x + mid(o.right).x;
}
float top_side(const R7F_COLLISION_OBJECT &o)
{
    return o.y + mid(o.top).y;
}
float bottom_side(const R7F_COLLISION_OBJECT &o)
{
    return o.y + mid(o.bottom).y;
}

// A coordinate brought into [0, size); rounding can land exactly on size,
// which is the start of the map again.
double wrap(double value, double size)
{
    // A NaN or infinite coordinate has no place on the map, and converting it to int later would
    // be undefined, so it counts as the origin.
    if (!std::isfinite(value)) {
        return 0.0;
    }
    // fmod keeps the sign of its first argument, so negative results are moved up by one size: -1
    // on a map 640 wide gives 639.
    double r = std::fmod(value, size);
    if (r < 0.0) {
        r += size;
    }
    return r >= size ? 0.0 : r;
}

// Tile index on a map that repeats without end. With 40 tiles of 16 pixels, -1 wraps to 639 and
// gives index 39, while 640 wraps to 0. The map's size is multiplied as double, so large maps do
// not overflow int, and the clamp catches a division that rounds up to the tile count.
int wrapped_index(double value, int tile_size, int tiles)
{
    const int index = static_cast<int>(wrap(value, static_cast<double>(tile_size) * tiles) / tile_size);
    return std::clamp(index, 0, tiles - 1);
}

// Any coordinate yields a tile, because both axes wrap. Callers must have checked that the rows
// exist and that the sizes are positive.
const R7F_COLLISION_TILE &tile_at(const R7F_COLLISION_TILEMAP &map, double x, double y)
{
    return map
        .rows[wrapped_index(y, map.tile_height, map.height)][wrapped_index(x, map.tile_width, map.width)];
}

// Column (or row) of a pixel inside its tile.
int offset_in_tile(double value, int tile_size)
{
    // The same wrapping within a single tile: -1 in a tile of 16 gives 15, its last pixel. The
    // result is used as an array index, hence the clamp.
    return std::clamp(static_cast<int>(wrap(value, tile_size)), 0, tile_size - 1);
}

// Floored, so that coordinates left of or above the origin fall into the
// tile they are in rather than the one nearer zero.
double cell(double value, int tile_size)
{
    return std::floor(value / tile_size);
}

// Pixel position of the top of the row holding value. It is not wrapped, so positions derived from
// it stay in the object's own coordinates even where tile_at looked up a tile on the far side of
// the map. For 16-pixel tiles, 37 gives 32 and -5 gives -16.
double row_top(double value, int tile_size)
{
    return tile_size * cell(value, tile_size);
}

// True only when all the given flags are set, unlike a plain & test, for which one of them is
// enough.
bool has(const R7F_COLLISION_TILE &tile, int flags)
{
    return (tile.flags & flags) == flags;
}

// Surface height of a tile at a pixel column. A tile flagged as a slope
// but carrying no heights is flat at its top.
double slope_at_column(const R7F_COLLISION_TILEMAP &map, const R7F_COLLISION_TILE &tile, double x)
{
    // Heights count downwards from the tile's top, so callers add them to row_top to get the
    // surface. The array must hold an entry for each pixel column of the tile.
    return tile.slope ? tile.slope[offset_in_tile(x, map.tile_width)] : 0;
}

// Reads the same array by pixel row, so a tile used this way needs at least tile_height entries.
double slope_at_row(const R7F_COLLISION_TILEMAP &map, const R7F_COLLISION_TILE &tile, double y)
{
    return tile.slope ? tile.slope[offset_in_tile(y, map.tile_height)] : 0;
}

// Precondition of the tilemap checks below: positive sizes keep the divisions and the wrapping
// valid, and a point on every side keeps mid() valid. Functions that return a position fall back
// to the object's present one when this fails.
bool usable(const R7F_COLLISION_OBJECT *object, const R7F_COLLISION_TILEMAP *map)
{
    return object && map && map->rows && map->width > 0 && map->height > 0 && map->tile_width > 0 &&
           map->tile_height > 0 && object->top.points > 0 && object->bottom.points > 0 &&
           object->left.points > 0 && object->right.points > 0;
}

// Tests every point of a side that entered a new tile column or row during
// the last move against the flag that makes that tile stop it.
bool side_entered(const R7F_COLLISION_OBJECT &o, const R7F_COLLISION_TILEMAP &map,
                  const R7F_COLLISION_LIST &side, bool vertical, int flag, bool *crossed_any)
{
    const int size = vertical ? map.tile_height : map.tile_width;
    for (int i = 0; i < side.points; i++) {
        const R7F_COLLISION_POINT &p = side.point[i];
        // Before and after differ only in the tested axis. With 16-pixel tiles, a bottom point at
        // 15 that moves to 17 goes from row 0 to row 1 and is tested; one that moves from 17 to 20
        // stays in row 1 and is skipped, so an object already inside a tile is not stopped by it
        // again.
        const double before = vertical ? o.old_y + p.y : o.old_x + p.x;
        const double after = vertical ? o.y + p.y : o.x + p.x;
        if (cell(before, size) == cell(after, size)) {
            continue;
        }
        // Set before the flag test, so the caller learns of a crossing even when the tile entered
        // is not solid. It is never cleared here; the caller starts it at false.
        if (crossed_any) {
            *crossed_any = true;
        }
        // The tile is looked up at the point's present position on both axes, whichever axis was
        // crossed.
        if (tile_at(map, o.x + p.x, o.y + p.y).flags & flag) {
            return true;
        }
    }
    return false;
}

// Whether the bottom midpoint passed down through a slope surface during
// the last move, looking at the tiles it left, entered and passed by.
bool landed_on_slope(const R7F_COLLISION_OBJECT &o, const R7F_COLLISION_TILEMAP &map, bool row_crossing)
{
    const int T = map.tile_height;
    const R7F_COLLISION_POINT &b0 = mid(o.bottom);
    const double bx = o.x + b0.x;
    const double obx = o.old_x + b0.x;
    const double by = o.y + b0.y;
    const double oby = o.old_y + b0.y;
    // Here cx is the pixel column and r the top of the row the tile stands in. The row is passed
    // in because a tile record does not know its own position.
    auto surface = [&](const R7F_COLLISION_TILE &t, double cx, double r) {
        return r + slope_at_column(map, t, cx);
    };
    // y grows downwards, so "on or above, then below" means the surface was passed from above.
    // With the row top at 32 and a height of 8 the surface is 40: a move from 39 to 41 crosses it,
    // one from 41 to 43 does not.
    auto crossed = [&](const R7F_COLLISION_TILE &t, double cx, double r) {
        return t.slope && oby <= surface(t, cx, r) && by > surface(t, cx, r);
    };
    // The midpoint moved sideways across a rising surface inside one row.
    auto climbed = [&](const R7F_COLLISION_TILE &t) {
        // Uses the old y for both columns, so only the sideways part of the move counts. If the
        // surface is 42 at the old column and 38 at the new one, a midpoint at 41 was above it and
        // is now below.
        return oby <= surface(t, obx, row_top(by, T)) && oby > surface(t, bx, row_top(by, T));
    };

    // N is the tile the midpoint is in now and O the one it came from. V has the old column and
    // the new row, H the new column and the old row. They are compared by address, so equal
    // references mean the same tile of the map.
    const R7F_COLLISION_TILE &N = tile_at(map, bx, by);
    const R7F_COLLISION_TILE &O = tile_at(map, obx, oby);
    const R7F_COLLISION_TILE &V = tile_at(map, obx, by);
    const R7F_COLLISION_TILE &H = tile_at(map, bx, oby);
    // Cheap way out for the common case of flat ground. The tile in the old row matters only if a
    // row was crossed, as otherwise it lies in the same row as N.
    if (!has(N, R7F_COLLISION_FLAG_SLOPE) && !has(V, R7F_COLLISION_FLAG_SLOPE) &&
        !(row_crossing && has(H, R7F_COLLISION_FLAG_SLOPE))) {
        return false;
    }
    bool skip_to_last = false;
    if (&N == &O) {
        if (crossed(N, bx, row_top(by, T))) {
            return true;
        }
    } else if (&N != &H && row_crossing) {
        // On a move into another row, the slope in the row just left is tried first, against that
        // row's own top.
        if (crossed(H, bx, row_top(oby, T))) {
            return true;
        }
        if (!N.slope) {
            skip_to_last = true;
        } else if (crossed(N, bx, row_top(by, T))) {
            return true;
        }
    }
    if (!skip_to_last && &N == &V && N.slope && climbed(N)) {
        return true;
    }
    // Within a single tile, the two tests above cover every case. Only a move between tiles goes
    // on to the surfaces of its neighbours.
    if (&N == &O) {
        return false;
    }
    return crossed(N, bx, row_top(by, T)) || (O.slope && crossed(O, obx, row_top(oby, T))) ||
           (H.slope && crossed(H, bx, row_top(oby, T))) || (V.slope && N.slope && climbed(V));
}

// Finds the y that sets the bottom midpoint one pixel above the ground. For a box 16 high built at
// y = 0, d0 is 15; a height of 8 in the row at 32 gives 8 + 32 - 15 - 1 = 24, so the bottom is at
// 39, just above the surface at 40.
float walk_position(const R7F_COLLISION_OBJECT &o, const R7F_COLLISION_TILEMAP &map)
{
    const int T = map.tile_height;
    const R7F_COLLISION_POINT &b0 = mid(o.bottom);
    const double bx = o.x + b0.x;
    const double by = o.y + b0.y;
    const double d0 = b0.y - mid(o.top).y;
    const R7F_COLLISION_TILE &middle = tile_at(map, bx, by);
    const R7F_COLLISION_TILE &below = tile_at(map, bx, by + T);
    const R7F_COLLISION_TILE &above = tile_at(map, bx, by - T);
    const int sloped_top = R7F_COLLISION_FLAG_SLOPE | R7F_COLLISION_FLAG_SOLID_TOP;
    // The order decides which ground wins: slopes in the midpoint's own row, the row below and the
    // row above come before flat ground. A slope one row away is therefore followed even when the
    // midpoint's own tile is a flat solid one.
    if (has(middle, sloped_top)) {
        return static_cast<float>(slope_at_column(map, middle, bx) + row_top(by, T) - d0 - 1);
    }
    if (has(below, sloped_top)) {
        return static_cast<float>(slope_at_column(map, below, bx) + row_top(by + T, T) - d0 - 1);
    }
    if (has(above, sloped_top)) {
        return static_cast<float>(slope_at_column(map, above, bx) + row_top(by - T, T) - d0 - 1);
    }
    if (has(middle, R7F_COLLISION_FLAG_SOLID_TOP)) {
        return static_cast<float>(row_top(by, T) - std::trunc(d0) - 1);
    }
    if (has(below, R7F_COLLISION_FLAG_SOLID_TOP)) {
        return static_cast<float>(row_top(by + T, T) - std::trunc(d0) - 1);
    }
    // No ground within reach: the object keeps its height.
    return o.y;
}
} // namespace

R7F_COLLISION_OBJECT *r7f_create_collision_object(float x, float y, float width, float height,
                                                  float point_spacing_x, float point_spacing_y, int flags)
{
    R7F_COLLISION_OBJECT built;
    if (!build_object(built, x, y, width, height, point_spacing_x, point_spacing_y, flags)) {
        return nullptr;
    }
    // The nothrow form gives null when memory runs out, the same answer as for refused
    // measurements. The caller owns the object and releases it with r7f_destroy_collision_object.
    R7F_COLLISION_OBJECT *object = new (std::nothrow) R7F_COLLISION_OBJECT(built);
    return object;
}

bool r7f_recreate_collision_object(R7F_COLLISION_OBJECT *object, float x, float y, float width, float height,
                                   float point_spacing_x, float point_spacing_y, int flags)
{
    // Built aside and copied over only on success, so a refused rebuild leaves the object as it
    // was.
    R7F_COLLISION_OBJECT built;
    if (!object || !build_object(built, x, y, width, height, point_spacing_x, point_spacing_y, flags)) {
        return false;
    }
    *object = built;
    return true;
}

void r7f_destroy_collision_object(R7F_COLLISION_OBJECT *object)
{
    delete object;
}

// Keeps the last position and step, which the checks use to tell direction and crossings. Call it
// once per step, before the checks: a second call with the same x makes dx zero, and the left and
// right checks then report nothing. The y values are untouched.
void r7f_move_collision_object_x(R7F_COLLISION_OBJECT *object, float x)
{
    if (object) {
        object->old_x = object->x;
        object->x = x;
        object->dx = x - object->old_x;
    }
}

void r7f_move_collision_object_y(R7F_COLLISION_OBJECT *object, float y)
{
    if (object) {
        object->old_y = object->y;
        object->y = y;
        object->dy = y - object->old_y;
    }
}

void r7f_move_collision_object_xy(R7F_COLLISION_OBJECT *object, float x, float y)
{
    r7f_move_collision_object_x(object, x);
    r7f_move_collision_object_y(object, y);
}

bool r7f_check_object_collision(const R7F_COLLISION_OBJECT *a, const R7F_COLLISION_OBJECT *b)
{
    if (!a || !b) {
        return false;
    }
    // Sides are inclusive pixels, so boxes that share one pixel column collide. A box 16 wide at 0
    // ends at 15: it hits another starting at 15 but not one starting at 16.
    return bottom_side(*b) >= top_side(*a) && bottom_side(*a) >= top_side(*b) &&
           right_side(*b) >= left_side(*a) && right_side(*a) >= left_side(*b);
}

// The x for a at which its right side is the pixel just before b. If b starts at 100 and a is 16
// wide, built at x = 0, the result is 100 - 1 - 15 = 84, covering 84 to 99. The three functions
// after it do the same for the other sides. Nothing is moved.
float r7f_get_object_left_of(const R7F_COLLISION_OBJECT *a, const R7F_COLLISION_OBJECT *b)
{
    return a && b ? left_side(*b) - 1.0f - mid(a->right).x : 0.0f;
}

float r7f_get_object_right_of(const R7F_COLLISION_OBJECT *a, const R7F_COLLISION_OBJECT *b)
{
    return a && b ? right_side(*b) + 1.0f - mid(a->left).x : 0.0f;
}

float r7f_get_object_above(const R7F_COLLISION_OBJECT *a, const R7F_COLLISION_OBJECT *b)
{
    return a && b ? top_side(*b) - 1.0f - mid(a->bottom).y : 0.0f;
}

float r7f_get_object_below(const R7F_COLLISION_OBJECT *a, const R7F_COLLISION_OBJECT *b)
{
    return a && b ? bottom_side(*b) + 1.0f - mid(a->top).y : 0.0f;
}

// Pushes a back against the direction of its own last step; b's movement plays no part. It does
// not test for overlap, so ask r7f_check_object_collision first.
float r7f_get_object_collision_x(const R7F_COLLISION_OBJECT *a, const R7F_COLLISION_OBJECT *b)
{
    if (!a || !b) {
        return 0.0f;
    }
    if (a->dx < 0.0f) {
        return r7f_get_object_right_of(a, b);
    }
    if (a->dx > 0.0f) {
        return r7f_get_object_left_of(a, b);
    }
    return a->x;
}

float r7f_get_object_collision_y(const R7F_COLLISION_OBJECT *a, const R7F_COLLISION_OBJECT *b)
{
    if (!a || !b) {
        return 0.0f;
    }
    if (a->dy < 0.0f) {
        return r7f_get_object_below(a, b);
    }
    if (a->dy > 0.0f) {
        return r7f_get_object_above(a, b);
    }
    return a->y;
}

R7F_COLLISION_TILEMAP *r7f_create_collision_tilemap(int width, int height, int tile_width, int tile_height)
{
    for (int size : {width, height, tile_width, tile_height}) {
        if (size < 1 || size > R7F_MAX_COLLISION_TILEMAP_SIZE) {
            return nullptr;
        }
    }
    // Two sides that are each within their limit can still have a product too large for int, so it
    // is formed in long long before the total is checked.
    const long long tiles = static_cast<long long>(width) * height;
    if (tiles > R7F_MAX_COLLISION_TILES) {
        return nullptr;
    }
    // calloc leaves every tile without flags and with null slope and user_data, which the lookups
    // and the destroy function both accept.
    R7F_COLLISION_TILEMAP *map =
        static_cast<R7F_COLLISION_TILEMAP *>(std::calloc(1, sizeof(R7F_COLLISION_TILEMAP)));
    if (!map) {
        return nullptr;
    }
    // One block of tiles, addressed through a table of row starts.
    map->rows = static_cast<R7F_COLLISION_TILE **>(
        std::calloc(static_cast<size_t>(height), sizeof(R7F_COLLISION_TILE *)));
    R7F_COLLISION_TILE *block = static_cast<R7F_COLLISION_TILE *>(
        std::calloc(static_cast<size_t>(tiles), sizeof(R7F_COLLISION_TILE)));
    if (!map->rows || !block) {
        // Either allocation may have failed; free accepts null, so one path cleans up both cases.
        std::free(block);
        std::free(map->rows);
        std::free(map);
        return nullptr;
    }
    for (int row = 0; row < height; row++) {
        map->rows[row] = block + static_cast<size_t>(row) * static_cast<size_t>(width);
    }
    map->width = width;
    map->height = height;
    map->tile_width = tile_width;
    map->tile_height = tile_height;
    return map;
}

void r7f_destroy_collision_tilemap(R7F_COLLISION_TILEMAP *tilemap)
{
    if (!tilemap) {
        return;
    }
    if (tilemap->rows) {
        for (int row = 0; row < tilemap->height; row++) {
            for (int column = 0; column < tilemap->width; column++) {
                // The map owns both arrays of each tile. They are released with free, so whoever
                // fills them in must allocate them with malloc or calloc, and must not share one
                // array between tiles.
                std::free(tilemap->rows[row][column].user_data);
                std::free(tilemap->rows[row][column].slope);
            }
        }
        // rows[0] is the start of the single block that holds all tiles, so it is freed once,
        // after the tiles have been read and before the table that points to it. The first row
        // pointer must therefore stay as it was created.
        std::free(tilemap->rows[0]);
        std::free(tilemap->rows);
    }
    std::free(tilemap);
}

R7F_COLLISION_TILE *r7f_get_collision_tile(const R7F_COLLISION_TILEMAP *tilemap, float x, float y)
{
    if (!tilemap || !tilemap->rows || tilemap->width < 1 || tilemap->height < 1 || tilemap->tile_width < 1 ||
        tilemap->tile_height < 1) {
        return nullptr;
    }
    // The result points into the map and may be written through, which is how a tile gets its
    // flags and arrays. It is valid until the map is destroyed. Positions outside the map wrap
    // around instead of giving null.
    return const_cast<R7F_COLLISION_TILE *>(&tile_at(*tilemap, x, y));
}

int r7f_get_collision_tilemap_flag(const R7F_COLLISION_TILEMAP *tilemap, float x, float y, int mask)
{
    const R7F_COLLISION_TILE *tile = r7f_get_collision_tile(tilemap, x, y);
    return tile ? tile->flags & mask : 0;
}

int r7f_get_collision_tilemap_data(const R7F_COLLISION_TILEMAP *tilemap, float x, float y, int index)
{
    const R7F_COLLISION_TILE *tile = r7f_get_collision_tile(tilemap, x, y);
    if (!tile || !tile->user_data || index < 0 || index >= tile->user_values) {
        // A missing value and a stored 0 look the same to the caller.
        return 0;
    }
    return tile->user_data[index];
}

bool r7f_check_collision_tilemap_flag(const R7F_COLLISION_TILEMAP *tilemap, float x, float y, int wanted,
                                      int excluded)
{
    const R7F_COLLISION_TILE *tile = r7f_get_collision_tile(tilemap, x, y);
    // One excluded flag is enough to refuse the tile, and one wanted flag is enough to accept it.
    // With wanted at 0 the answer is false.
    return tile && !(tile->flags & excluded) && (tile->flags & wanted);
}

bool r7f_check_tilemap_collision_top(const R7F_COLLISION_OBJECT *object, const R7F_COLLISION_TILEMAP *tilemap)
{
    if (!usable(object, tilemap) || !(object->dy < 0.0f)) {
        return false;
    }
    // An object moving up meets the underside of a tile, so the flag belongs to the side opposite
    // to the one tested. The left and right checks pair up in the same way.
    return side_entered(*object, *tilemap, object->top, true, R7F_COLLISION_FLAG_SOLID_BOTTOM, nullptr);
}

bool r7f_check_tilemap_collision_bottom(const R7F_COLLISION_OBJECT *object,
                                        const R7F_COLLISION_TILEMAP *tilemap)
{
    if (!usable(object, tilemap) || !(object->dy > 0.0f)) {
        return false;
    }
    bool row_crossing = false;
    if (side_entered(*object, *tilemap, object->bottom, true, R7F_COLLISION_FLAG_SOLID_TOP, &row_crossing)) {
        return true;
    }
    // A slope can be reached without entering a new row, by sinking or walking into its surface
    // inside one tile, so it is tried even when no point crossed a row.
    return landed_on_slope(*object, *tilemap, row_crossing);
}

bool r7f_check_tilemap_collision_left(const R7F_COLLISION_OBJECT *object,
                                      const R7F_COLLISION_TILEMAP *tilemap)
{
    if (!usable(object, tilemap) || !(object->dx < 0.0f)) {
        return false;
    }
    return side_entered(*object, *tilemap, object->left, false, R7F_COLLISION_FLAG_SOLID_RIGHT, nullptr);
}

bool r7f_check_tilemap_collision_right(const R7F_COLLISION_OBJECT *object,
                                       const R7F_COLLISION_TILEMAP *tilemap)
{
    if (!usable(object, tilemap) || !(object->dx > 0.0f)) {
        return false;
    }
    return side_entered(*object, *tilemap, object->right, false, R7F_COLLISION_FLAG_SOLID_LEFT, nullptr);
}

bool r7f_check_tilemap_collision_slope(const R7F_COLLISION_OBJECT *object,
                                       const R7F_COLLISION_TILEMAP *tilemap)
{
    if (!usable(object, tilemap)) {
        return false;
    }
    const R7F_COLLISION_OBJECT &o = *object;
    auto tile_under = [&](const R7F_COLLISION_LIST &side) -> const R7F_COLLISION_TILE & {
        return tile_at(*tilemap, o.x + mid(side).x, o.y + mid(side).y);
    };
    if (o.dy > 0.0f && has(tile_under(o.top), R7F_COLLISION_FLAG_SLOPE | R7F_COLLISION_FLAG_SOLID_BOTTOM)) {
        return true;
    }
    // Judges where the midpoints are now, not what they crossed. A tile counts only with both the
    // slope flag and the solid flag of the face that the side meets.
    return has(tile_under(o.bottom), R7F_COLLISION_FLAG_SLOPE | R7F_COLLISION_FLAG_SOLID_TOP) ||
           has(tile_under(o.left), R7F_COLLISION_FLAG_SLOPE | R7F_COLLISION_FLAG_SOLID_RIGHT) ||
           has(tile_under(o.right), R7F_COLLISION_FLAG_SLOPE | R7F_COLLISION_FLAG_SOLID_LEFT);
}

bool r7f_check_tilemap_collision(const R7F_COLLISION_OBJECT *, const R7F_COLLISION_TILEMAP *)
{
    return false;
}

float r7f_get_tilemap_collision_x(const R7F_COLLISION_OBJECT *object, const R7F_COLLISION_TILEMAP *tilemap)
{
    if (!usable(object, tilemap)) {
        return object ? object->x : 0.0f;
    }
    const R7F_COLLISION_OBJECT &o = *object;
    const int T = tilemap->tile_width;
    const double left0 = mid(o.left).x;
    const double right0 = mid(o.right).x;
    // The direction comes from the last move. Whether the tile entered is solid is not looked at,
    // so call this after the left or right check has reported a hit. With 16-pixel tiles and a box
    // built at 0, a move left from 33 to 30 enters column 1 and gives 32.
    if (o.old_x > o.x) {
        // The left side goes to the first pixel right of the tile it entered.
        return static_cast<float>(T * (cell(o.x + left0, T) + 1) - std::trunc(left0));
    }
    if (o.old_x < o.x) {
        // The right side goes to the last pixel left of the tile it entered.
        return static_cast<float>(T * cell(o.x + right0, T) - (right0 - left0) - 1 - std::trunc(left0));
    }
    return o.x;
}

float r7f_get_tilemap_collision_y(const R7F_COLLISION_OBJECT *object, const R7F_COLLISION_TILEMAP *tilemap)
{
    if (!usable(object, tilemap)) {
        return object ? object->y : 0.0f;
    }
    const R7F_COLLISION_OBJECT &o = *object;
    const int T = tilemap->tile_height;
    const double top0 = mid(o.top).y;
    const double bottom0 = mid(o.bottom).y;
    if (o.old_y > o.y) {
        return static_cast<float>(T * (cell(o.y + top0, T) + 1) - std::trunc(top0));
    }
    if (o.old_y < o.y) {
        const double bx = o.x + mid(o.bottom).x;
        // Flat placement applies only if neither the row reached nor the row left holds a slope
        // below the midpoint. For a box 16 high moved from 0 to 3, the bottom is at 18 in row 1,
        // so the result is 16 - 15 - 0 - 1 = 0.
        if (!has(tile_at(*tilemap, bx, o.y + bottom0), R7F_COLLISION_FLAG_SLOPE) &&
            !has(tile_at(*tilemap, bx, o.old_y + bottom0), R7F_COLLISION_FLAG_SLOPE)) {
            // The bottom rests one pixel above the row it entered.
            return static_cast<float>(T * cell(o.y + bottom0, T) - std::trunc(bottom0 - top0) -
                                      std::trunc(top0) - 1);
        }
        return walk_position(o, *tilemap);
    }
    return o.y;
}

float r7f_get_tilemap_walk_position(const R7F_COLLISION_OBJECT *object, const R7F_COLLISION_TILEMAP *tilemap,
                                    int flags)
{
    // Without the walk-slopes flag the height is returned unchanged, flat ground included.
    if (!usable(object, tilemap) || !(flags & R7F_COLLISION_WALK_SLOPES)) {
        return object ? object->y : 0.0f;
    }
    return walk_position(*object, *tilemap);
}

float r7f_find_edge_top(const R7F_COLLISION_OBJECT *object, const R7F_COLLISION_TILEMAP *)
{
    return object ? object->y : 0.0f;
}

float r7f_find_edge_bottom(const R7F_COLLISION_OBJECT *object, const R7F_COLLISION_TILEMAP *tilemap)
{
    if (!usable(object, tilemap)) {
        return object ? object->y : 0.0f;
    }
    const R7F_COLLISION_OBJECT &o = *object;
    const double d = o.x + mid(o.bottom).x;
    const double f = o.y + mid(o.bottom).y;
    const double height = mid(o.bottom).y - mid(o.top).y;
    const R7F_COLLISION_TILE &tile = tile_at(*tilemap, d, f);
    if (!has(tile, R7F_COLLISION_FLAG_SOLID_TOP)) {
        return o.y;
    }
    // Unlike walk_position, this sets the bottom midpoint on the surface's own pixel, not one
    // above it: with the tile's top at 32 and a height of 15 the result is 17, not 16.
    const double top = row_top(f, tilemap->tile_height);
    if (has(tile, R7F_COLLISION_FLAG_SLOPE)) {
        return static_cast<float>(slope_at_column(*tilemap, tile, d) + top - height);
    }
    return static_cast<float>(top - std::trunc(height));
}

float r7f_find_edge_left(const R7F_COLLISION_OBJECT *object, const R7F_COLLISION_TILEMAP *)
{
    return object ? object->x : 0.0f;
}

float r7f_find_edge_right(const R7F_COLLISION_OBJECT *object, const R7F_COLLISION_TILEMAP *)
{
    return object ? object->x : 0.0f;
}

float r7f_get_tilemap_slope_y(const R7F_COLLISION_OBJECT *object, const R7F_COLLISION_TILEMAP *tilemap)
{
    if (!usable(object, tilemap)) {
        return object ? object->y : 0.0f;
    }
    const R7F_COLLISION_OBJECT &o = *object;
    const int T = tilemap->tile_height;
    const R7F_COLLISION_POINT &t0 = mid(o.top);
    const R7F_COLLISION_POINT &b0 = mid(o.bottom);
    const R7F_COLLISION_TILE &top = tile_at(*tilemap, o.x + t0.x, o.y + t0.y);
    // Either flag is enough here, so a flat solid tile also matches and counts with a height of 0
    // when it has no slope array. The top side is tried first and wins over the bottom.
    if (top.flags & (R7F_COLLISION_FLAG_SLOPE | R7F_COLLISION_FLAG_SOLID_BOTTOM)) {
        return static_cast<float>(slope_at_column(*tilemap, top, o.x + t0.x) + T * cell(o.y + t0.y, T));
    }
    const R7F_COLLISION_TILE &bottom = tile_at(*tilemap, o.x + b0.x, o.y + b0.y);
    if (bottom.flags & (R7F_COLLISION_FLAG_SLOPE | R7F_COLLISION_FLAG_SOLID_TOP)) {
        // Sets the bottom midpoint level with the surface: row top 32, distance 15 and height 8
        // give 25, which puts the bottom at 40.
        return static_cast<float>(T * cell(o.y + b0.y, T) - (b0.y - t0.y) +
                                  slope_at_column(*tilemap, bottom, o.x + b0.x));
    }
    return o.y;
}

float r7f_get_tilemap_slope_x(const R7F_COLLISION_OBJECT *object, const R7F_COLLISION_TILEMAP *tilemap)
{
    if (!usable(object, tilemap)) {
        return object ? object->x : 0.0f;
    }
    const R7F_COLLISION_OBJECT &o = *object;
    const R7F_COLLISION_POINT *chosen = nullptr;
    const R7F_COLLISION_TILE *tile = nullptr;
    const R7F_COLLISION_TILE &left = tile_at(*tilemap, o.x + mid(o.left).x, o.y + mid(o.left).y);
    const R7F_COLLISION_TILE &right = tile_at(*tilemap, o.x + mid(o.right).x, o.y + mid(o.right).y);
    // The left side wins when both match. The chosen point and its tile are set together, and the
    // function returns if neither side matches, so both pointers are valid below.
    if (left.flags & (R7F_COLLISION_FLAG_SLOPE | R7F_COLLISION_FLAG_SOLID_RIGHT)) {
        chosen = &mid(o.left);
        tile = &left;
    } else if (right.flags & (R7F_COLLISION_FLAG_SLOPE | R7F_COLLISION_FLAG_SOLID_LEFT)) {
        chosen = &mid(o.right);
        tile = &right;
    } else {
        return o.x;
    }
    const double px = o.x + chosen->x;
    const double py = o.y + chosen->y;
    const int W = tilemap->tile_width;
    // The entry for the pixel row counts from the tile's left edge. With 16-pixel tiles, px = 37.5
    // lies in the column starting at 32, and an entry of 5 gives 37.
    return static_cast<float>(slope_at_row(*tilemap, *tile, py) + W * cell(std::trunc(px), W));
}
