// Collision object and collision tilemap files.
//
// Object:  16-byte header "R7F_COBJECT\0" padded with zeros, byte 15 the
//          version (0); the box's x, y, width and height as text floats; the
//          flags as a 32-bit little-endian integer.
// Tilemap: 16-byte header "R7F_CTILEMAP\0" padded with zeros, byte 15 the
//          version (0); width, height, tile width and tile height as 16-bit
//          little-endian integers; the map flags as a 32-bit integer; then the
//          tiles row by row. Each tile: with map flag 0x1 a signed count byte
//          and that many 32-bit user values; with map flag 0x2 a presence byte
//          and, when non-zero, max(tile width, tile height) slope bytes; then
//          the tile's flags as a 32-bit integer.
#include "r7f/collision.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "r7f/binary_io.h"
#include "r7f/file.h"
#include "r7f/owned.h"

namespace {
constexpr size_t HEADER_SIZE = 16;
constexpr size_t VERSION_BYTE = HEADER_SIZE - 1;
constexpr char OBJECT_MAGIC[] = "R7F_COBJECT";   // compared with its zero byte
constexpr char TILEMAP_MAGIC[] = "R7F_CTILEMAP"; // likewise
constexpr int MIN_TILE_BYTES = 4;                // a tile's flags at least

using TilemapPtr = r7f_owned<R7F_COLLISION_TILEMAP, r7f_destroy_collision_tilemap>;

// Tiles read so far; their arrays are released unless handed to a map.
struct TileList {
    std::vector<R7F_COLLISION_TILE> tiles;
    ~TileList()
    {
        for (R7F_COLLISION_TILE &tile : tiles) {
            std::free(tile.user_data);
            std::free(tile.slope);
        }
    }
};

using r7f_io::file_ptr;
using r7f_io::read_exactly;
using r7f_io::read_int16;
using r7f_io::read_int32;
using r7f_io::write_int16;
using r7f_io::write_int32;

// A text float followed by a check that it was all there: the field
// reader gives 0 for a missing value, which is also a valid box size.
bool read_float(ALLEGRO_FILE *file, float &value)
{
    value = r7f_fread_float(file);
    return !al_feof(file) && !al_ferror(file);
}

// Writes beside the target and renames over it, so a failed save leaves
// the old file as it was. Only plain files can be renamed; under another
// file interface the file is written in place.
bool save_whole(const char *file_name, const std::function<bool(ALLEGRO_FILE *)> &write)
{
    if (!file_name || !file_name[0]) {
        return false;
    }
    if (!r7f_io::standard_file_interface_in_force()) {
        file_ptr file(al_fopen(file_name, "wb"));
        return file && write(file.get()) && al_fclose(file.release());
    }
    return r7f_io::save_atomically(file_name, write);
}

// Header text for the diagnostic line, without control characters.
std::string printable_header(const unsigned char *header)
{
    std::string text;
    for (size_t i = 0; i < HEADER_SIZE && header[i]; i++) {
        text += (header[i] >= 0x20 && header[i] < 0x7F) ? static_cast<char>(header[i]) : '?';
    }
    return text;
}

bool read_tile(ALLEGRO_FILE *file, int map_flags, int slope_size, R7F_COLLISION_TILE &tile)
{
    if (map_flags & R7F_COLLISION_TILEMAP_USER_DATA) {
        const int byte = al_fgetc(file);
        if (byte == EOF) {
            return false;
        }
        const int count = static_cast<int8_t>(static_cast<uint8_t>(byte));
        if (count > 0) {
            tile.user_data = static_cast<int *>(std::malloc(sizeof(int) * static_cast<size_t>(count)));
            if (!tile.user_data) {
                return false;
            }
            tile.user_values = count;
            for (int i = 0; i < count; i++) {
                if (!read_int32(file, tile.user_data[i])) {
                    return false;
                }
            }
        }
    }
    if (map_flags & R7F_COLLISION_TILEMAP_SLOPES) {
        const int present = al_fgetc(file);
        if (present == EOF) {
            return false;
        }
        if (present) {
            tile.slope = static_cast<int8_t *>(std::malloc(static_cast<size_t>(slope_size)));
            if (!tile.slope || !read_exactly(file, tile.slope, static_cast<size_t>(slope_size))) {
                return false;
            }
        }
    }
    return read_int32(file, tile.flags);
}

bool write_tile(ALLEGRO_FILE *file, int map_flags, int slope_size, const R7F_COLLISION_TILE &tile)
{
    if (map_flags & R7F_COLLISION_TILEMAP_USER_DATA) {
        const int count = tile.user_data ? std::max(tile.user_values, 0) : 0;
        if (count > R7F_MAX_COLLISION_USER_VALUES || al_fputc(file, count) == EOF) {
            return false;
        }
        for (int i = 0; i < count; i++) {
            if (!write_int32(file, tile.user_data[i])) {
                return false;
            }
        }
    }
    if (map_flags & R7F_COLLISION_TILEMAP_SLOPES) {
        if (al_fputc(file, tile.slope ? 1 : 0) == EOF) {
            return false;
        }
        if (tile.slope &&
            al_fwrite(file, tile.slope, static_cast<size_t>(slope_size)) != static_cast<size_t>(slope_size)) {
            return false;
        }
    }
    return write_int32(file, tile.flags);
}
} // namespace

R7F_COLLISION_OBJECT *r7f_load_collision_object(const char *file_name, float point_spacing_x,
                                                float point_spacing_y)
{
    if (!file_name) {
        return nullptr;
    }
    file_ptr file(al_fopen(file_name, "rb"));
    return file ? r7f_load_collision_object_f(file.get(), point_spacing_x, point_spacing_y) : nullptr;
}

R7F_COLLISION_OBJECT *r7f_load_collision_object_f(ALLEGRO_FILE *file, float point_spacing_x,
                                                  float point_spacing_y)
{
    if (!file) {
        return nullptr;
    }
    int version = 0;
    if (!r7f_io::read_header(file, OBJECT_MAGIC, HEADER_SIZE, sizeof(OBJECT_MAGIC), version)) {
        return nullptr;
    }
    // A later version may lay the box out differently; guessing would hand
    // the caller a box that is not the one in the file.
    if (version != 0) {
        return nullptr;
    }
    float x, y, width, height;
    int flags;
    if (!read_float(file, x) || !read_float(file, y) || !read_float(file, width) ||
        !read_float(file, height) || !read_int32(file, flags)) {
        return nullptr;
    }
    return r7f_create_collision_object(x, y, width, height, point_spacing_x, point_spacing_y, flags);
}

bool r7f_save_collision_object(const R7F_COLLISION_OBJECT *object, const char *file_name)
{
    if (!object) {
        return false;
    }
    return save_whole(file_name,
                      [&](ALLEGRO_FILE *file) { return r7f_save_collision_object_f(object, file); });
}

bool r7f_save_collision_object_f(const R7F_COLLISION_OBJECT *object, ALLEGRO_FILE *file)
{
    if (!object || !file || object->top.points < 1 || object->bottom.points < 1 || object->left.points < 1 ||
        object->right.points < 1) {
        return false;
    }
    const float left0 = object->left.point[0].x;
    const float right0 = object->right.point[0].x;
    const float top0 = object->top.point[0].y;
    const float bottom0 = object->bottom.point[0].y;
    return r7f_io::write_header(file, OBJECT_MAGIC, HEADER_SIZE, 0) && r7f_fwrite_float(file, left0) &&
           r7f_fwrite_float(file, top0) && r7f_fwrite_float(file, right0 - left0 + 1.0f) &&
           r7f_fwrite_float(file, bottom0 - top0 + 1.0f) && write_int32(file, object->flags);
}

R7F_COLLISION_TILEMAP *r7f_load_collision_tilemap(const char *file_name)
{
    if (!file_name) {
        return nullptr;
    }
    file_ptr file(al_fopen(file_name, "rb"));
    return file ? r7f_load_collision_tilemap_f(file.get()) : nullptr;
}

R7F_COLLISION_TILEMAP *r7f_load_collision_tilemap_f(ALLEGRO_FILE *file)
{
    if (!file) {
        return nullptr;
    }
    unsigned char header[HEADER_SIZE + 1] = {};
    if (!read_exactly(file, header, HEADER_SIZE)) {
        std::printf("read failed\n");
        return nullptr;
    }
    if (!r7f_io::header_matches(header, TILEMAP_MAGIC, sizeof(TILEMAP_MAGIC))) {
        std::printf("collision header fail %s\n", printable_header(header).c_str());
        return nullptr;
    }
    if (header[VERSION_BYTE] != 0) {
        return nullptr;
    }
    int width, height, tile_width, tile_height, map_flags;
    if (!read_int16(file, width) || !read_int16(file, height) || !read_int16(file, tile_width) ||
        !read_int16(file, tile_height) || !read_int32(file, map_flags)) {
        return nullptr;
    }
    for (int value : {width, height, tile_width, tile_height}) {
        if (value < 1) {
            return nullptr;
        }
    }
    // The tiles are read before the map is made, and a file too short for
    // the tiles it claims is refused at once, so a corrupt size never
    // reserves memory for tiles the file does not hold.
    const long long tiles = static_cast<long long>(width) * height;
    if (tiles > R7F_MAX_COLLISION_TILES) {
        return nullptr;
    }
    const int64_t size = al_fsize(file);
    const int64_t position = al_ftell(file);
    if (size >= 0 && position >= 0 && size - position < tiles * MIN_TILE_BYTES) {
        return nullptr;
    }
    const int slope_size = std::max(tile_width, tile_height);
    TileList list;
    for (long long i = 0; i < tiles; i++) {
        list.tiles.push_back({});
        if (!read_tile(file, map_flags, slope_size, list.tiles.back())) {
            return nullptr;
        }
    }
    R7F_COLLISION_TILEMAP *map = r7f_create_collision_tilemap(width, height, tile_width, tile_height);
    if (!map) {
        return nullptr;
    }
    map->flags = map_flags;
    // The map's tiles are one block, row after row, like the file.
    std::memcpy(map->rows[0], list.tiles.data(), sizeof(R7F_COLLISION_TILE) * list.tiles.size());
    list.tiles.clear();
    return map;
}

bool r7f_save_collision_tilemap(const R7F_COLLISION_TILEMAP *tilemap, const char *file_name)
{
    if (!tilemap) {
        return false;
    }
    return save_whole(file_name,
                      [&](ALLEGRO_FILE *file) { return r7f_save_collision_tilemap_f(tilemap, file); });
}

bool r7f_save_collision_tilemap_f(const R7F_COLLISION_TILEMAP *tilemap, ALLEGRO_FILE *file)
{
    if (!tilemap || !file || !tilemap->rows) {
        return false;
    }
    for (int size : {tilemap->width, tilemap->height, tilemap->tile_width, tilemap->tile_height}) {
        if (size < 1 || size > R7F_MAX_COLLISION_TILEMAP_SIZE) {
            return false;
        }
    }
    if (!r7f_io::write_header(file, TILEMAP_MAGIC, HEADER_SIZE, 0) || !write_int16(file, tilemap->width) ||
        !write_int16(file, tilemap->height) || !write_int16(file, tilemap->tile_width) ||
        !write_int16(file, tilemap->tile_height) || !write_int32(file, tilemap->flags)) {
        return false;
    }
    const int slope_size = std::max(tilemap->tile_width, tilemap->tile_height);
    for (int row = 0; row < tilemap->height; row++) {
        for (int column = 0; column < tilemap->width; column++) {
            if (!write_tile(file, tilemap->flags, slope_size, tilemap->rows[row][column])) {
                return false;
            }
        }
    }
    return true;
}
