// Reading and writing tilesets and tilemaps.
#include "r7f/tilemap.h"

#include "r7f/binary_io.h"
#include "r7f/file.h"
#include "r7f/owned.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// The 16-byte headers: the name and zeros, the version in the last byte. The
// name and the zero after it must match.
constexpr size_t HEADER_SIZE = 16;
// Both names have 11 letters, so 12 bytes take in the closing zero as well. A name of another
// length needs another value here.
constexpr size_t HEADER_COMPARED = 12;
constexpr char TILESET_HEADER[] = "R7F_TILESET";
constexpr char TILEMAP_HEADER[] = "R7F_TILEMAP";

using tileset_ptr = r7f_owned<R7F_TILESET, r7f_destroy_tileset>;
using tilemap_ptr = r7f_owned<R7F_TILEMAP, r7f_destroy_tilemap>;
using layer_ptr = r7f_owned<R7F_TILEMAP_LAYER, r7f_destroy_tilemap_layer>;

using r7f_io::bytes_left;
using r7f_io::file_ptr;
using r7f_io::read_exactly;
using r7f_io::read_float;
using r7f_io::read_int16;
using r7f_io::read_int32;
using r7f_io::write_int16;
using r7f_io::write_int32;

// One tile after its animation: flags, data, the tiles it steps through.
bool read_tile_fields(ALLEGRO_FILE *file, R7F_TILE &tile)
{
    if (!read_int32(file, tile.flags)) {
        return false;
    }
    // The data values are in the file only when this flag is set, so the flags have to be read
    // first. write_tileset makes the same test; if the two differed, everything after this tile
    // would be read from the wrong position.
    if (tile.flags & R7F_TILE_FLAG_DATA) {
        for (int &value : tile.data) {
            if (!read_int32(file, value)) {
                return false;
            }
        }
    }
    int frames = 0;
    // The count comes from the file and bounds the loop that stores into tile.frame, so it is
    // checked before anything is stored. A count of 0 is accepted and reads no indices.
    if (!read_int32(file, frames) || frames < 0 || frames > R7F_MAX_TILE_FRAMES) {
        return false;
    }
    for (int i = 0; i < frames; i++) {
        int index = 0;
        if (!read_int16(file, index)) {
            return false;
        }
        tile.frame[i] = static_cast<int16_t>(index);
    }
    // Set only after every index was read, so a failure on the way leaves the tile's old count in
    // place.
    tile.frames = frames;
    return true;
}

// Runs before the first byte is written, so write_tileset can follow the tile and animation
// pointers without checks of its own. The limits on both counts are those the loader applies, so a
// count accepted here is not refused on reading.
bool can_save(const R7F_TILESET *tileset)
{
    if (tileset->tiles < 0 || tileset->tiles > R7F_MAX_TILES) {
        return false;
    }
    for (int i = 0; i < tileset->tiles; i++) {
        const R7F_TILE *tile = tileset->tile[i];
        if (!tile || !tile->animation || tile->frames < 0 || tile->frames > R7F_MAX_TILE_FRAMES) {
            return false;
        }
    }
    return true;
}

bool write_tileset(R7F_TILESET *tileset, ALLEGRO_FILE *file)
{
    if (!r7f_io::write_header(file, TILESET_HEADER, HEADER_SIZE, 0) || !write_int16(file, tileset->tiles)) {
        return false;
    }
    for (int i = 0; i < tileset->tiles; i++) {
        const R7F_TILE *tile = tileset->tile[i];
        if (!r7f_save_animation_f(tile->animation, file) || !write_int32(file, tile->flags)) {
            return false;
        }
        // The flags just written tell the reader whether these values follow.
        if (tile->flags & R7F_TILE_FLAG_DATA) {
            for (int value : tile->data) {
                if (!write_int32(file, value)) {
                    return false;
                }
            }
        }
        if (!write_int32(file, tile->frames)) {
            return false;
        }
        for (int f = 0; f < tile->frames; f++) {
            if (!write_int16(file, tile->frame[f])) {
                return false;
            }
        }
    }
    // These come after all the tiles, in the order r7f_load_tileset_f reads them. The chain stops
    // at the first write that fails.
    return write_int32(file, tileset->width) && write_int32(file, tileset->height) &&
           write_int32(file, tileset->flags);
}

// A layer's cells, read into memory the file has shown it holds before the
// layer itself is made: a lying size fails at the end of the file instead of
// asking for gigabytes up front.
layer_ptr read_layer(ALLEGRO_FILE *file)
{
    int width = 0;
    int height = 0;
    if (!read_int16(file, width) || !read_int16(file, height) || width < 1 || height < 1) {
        return nullptr;
    }
    // Computed in 64 bits so that neither the product nor its double below can overflow an int.
    const int64_t cells = static_cast<int64_t>(width) * height;
    const int64_t left = bytes_left(file);
    // Each cell takes two bytes: a layer of 300 by 200 needs 120000, and is refused here if fewer
    // are left. A negative result from bytes_left skips this test, and then the row by row reading
    // below limits the memory used.
    if (left >= 0 && cells * 2 > left) {
        return nullptr;
    }
    std::vector<unsigned char> bytes;
    const size_t row_bytes = static_cast<size_t>(width) * 2;
    for (int row = 0; row < height; row++) {
        // The buffer grows by one row only after the previous row was really read. The target
        // pointer is taken after the resize, which may move the buffer. With a width of 3, the
        // third row grows it from 12 to 18 bytes and is read to offset 12.
        bytes.resize(bytes.size() + row_bytes);
        if (!read_exactly(file, bytes.data() + bytes.size() - row_bytes, row_bytes)) {
            return nullptr;
        }
    }
    layer_ptr layer(r7f_create_tilemap_layer(width, height));
    if (!layer) {
        return nullptr;
    }
    for (int row = 0; row < height; row++) {
        for (int column = 0; column < width; column++) {
            // Rows lie one after another without gaps. With a width of 10, row 2, column 3 is cell
            // 23 and starts at byte 46.
            const size_t at = (static_cast<size_t>(row) * width + column) * 2;
            layer->data[row][column] = r7f_io::decode_int16(&bytes[at]);
        }
    }
    // The order is the file's order and must stay the same as in write_tilemap. On failure
    // layer_ptr destroys the half-filled layer.
    for (float *value : {&layer->x, &layer->y, &layer->z, &layer->scale, &layer->speed_x, &layer->speed_y}) {
        if (!read_float(file, *value)) {
            return nullptr;
        }
    }
    if (!read_int32(file, layer->flags)) {
        return nullptr;
    }
    return layer;
}

// Checks everything write_tilemap relies on before it writes: the layer pointers, the table of
// rows and each row in it, and sizes of at least 1, since read_layer refuses smaller ones.
bool can_save(const R7F_TILEMAP *tilemap)
{
    if (tilemap->layers < 0 || tilemap->layers > R7F_MAX_TILEMAP_LAYERS) {
        return false;
    }
    for (int i = 0; i < tilemap->layers; i++) {
        const R7F_TILEMAP_LAYER *layer = tilemap->layer[i];
        if (!layer || !layer->data || layer->width < 1 || layer->height < 1 ||
            layer->width > R7F_MAX_TILEMAP_LAYER_SIZE || layer->height > R7F_MAX_TILEMAP_LAYER_SIZE) {
            return false;
        }
        for (int row = 0; row < layer->height; row++) {
            if (!layer->data[row]) {
                return false;
            }
        }
        for (float value : {layer->x, layer->y, layer->z, layer->scale, layer->speed_x, layer->speed_y}) {
            // A single NaN or infinity in any layer refuses the whole map.
            if (!std::isfinite(value)) {
                return false;
            }
        }
    }
    return true;
}

bool write_tilemap(R7F_TILEMAP *tilemap, ALLEGRO_FILE *file)
{
    if (!r7f_io::write_header(file, TILEMAP_HEADER, HEADER_SIZE, 0) || !write_int16(file, tilemap->layers)) {
        return false;
    }
    for (int i = 0; i < tilemap->layers; i++) {
        const R7F_TILEMAP_LAYER *layer = tilemap->layer[i];
        if (!write_int16(file, layer->width) || !write_int16(file, layer->height)) {
            return false;
        }
        // One row's worth of bytes, reused for every row of the layer, so each row goes out in a
        // single write. Cell c starts at byte 2 * c, the layout read_layer decodes.
        std::vector<unsigned char> row(static_cast<size_t>(layer->width) * 2);
        for (int r = 0; r < layer->height; r++) {
            for (int c = 0; c < layer->width; c++) {
                r7f_io::encode_int16(layer->data[r][c], &row[static_cast<size_t>(c) * 2]);
            }
            // al_fwrite returns the number of bytes written, so a short count means the row is
            // incomplete.
            if (al_fwrite(file, row.data(), row.size()) != row.size()) {
                return false;
            }
        }
        for (float value : {layer->x, layer->y, layer->z, layer->scale, layer->speed_x, layer->speed_y}) {
            if (!r7f_fwrite_float(file, value)) {
                return false;
            }
        }
        if (!write_int32(file, layer->flags)) {
            return false;
        }
    }
    return write_int32(file, tilemap->flags);
}

} // namespace

R7F_TILESET *r7f_load_tileset(const char *file_name)
{
    if (!file_name) {
        return nullptr;
    }
    // The handle stays with file_ptr; the function below only borrows it. The name is passed along
    // because the animation loader takes it too.
    file_ptr file(al_fopen(file_name, "rb"));
    return file ? r7f_load_tileset_f(file.get(), file_name) : nullptr;
}

R7F_TILESET *r7f_load_tileset_f(ALLEGRO_FILE *file, const char *file_name)
{
    int version = 0;
    if (!file || !r7f_io::read_header(file, TILESET_HEADER, HEADER_SIZE, HEADER_COMPARED, version)) {
        return nullptr;
    }
    // Any other version gives an empty tileset instead of null, and the rest of the file stays
    // unread. r7f_load_tilemap_f returns null in the same case.
    if (version != 0) {
        return r7f_create_tileset(0, 0);
    }
    int tiles = 0;
    if (!read_int16(file, tiles) || tiles < 0 || tiles > R7F_MAX_TILES) {
        return nullptr;
    }
    // Starts without tiles and grows by one per pass below. Until release() the owner destroys it,
    // with the tiles added so far, on every early return.
    tileset_ptr tileset(r7f_create_tileset(0, 0));
    if (!tileset) {
        return nullptr;
    }
    for (int i = 0; i < tiles; i++) {
        R7F_ANIMATION *animation = r7f_load_animation_f(file, file_name);
        if (!animation) {
            std::printf("load animation failed\n");
            return nullptr;
        }
        // When adding fails, the animation still belongs to this function and must be freed here.
        // Once added it belongs to the tileset, and freeing it here as well would be a double
        // free.
        if (!r7f_add_tile(tileset.get(), animation)) {
            r7f_destroy_animation(animation);
            return nullptr;
        }
        // The tileset started empty and gains one tile per pass, so the tile just added is at
        // index i.
        if (!read_tile_fields(file, *tileset->tile[i])) {
            return nullptr;
        }
    }
    int width = 0;
    int height = 0;
    // The reads run from left to right and must keep the file's order: width, height, flags. Width
    // and height go through locals, so a negative value never reaches the tileset.
    if (!read_int32(file, width) || !read_int32(file, height) || width < 0 || height < 0 ||
        !read_int32(file, tileset->flags)) {
        return nullptr;
    }
    tileset->width = width;
    tileset->height = height;
    return tileset.release();
}

bool r7f_save_tileset(R7F_TILESET *tileset, const char *file_name)
{
    // Checked before save_atomically is called, so a tileset that cannot be saved never starts a
    // file.
    if (!tileset || !can_save(tileset)) {
        return false;
    }
    return r7f_io::save_atomically(file_name,
                                   [tileset](ALLEGRO_FILE *file) { return write_tileset(tileset, file); });
}

// Writes at the file's current position and leaves the file open. If a write fails midway, the
// bytes already written stay there, so on false the caller has to discard the output.
bool r7f_save_tileset_f(R7F_TILESET *tileset, ALLEGRO_FILE *file)
{
    if (!tileset || !file || !can_save(tileset)) {
        return false;
    }
    return write_tileset(tileset, file);
}

R7F_TILEMAP *r7f_load_tilemap(const char *file_name)
{
    if (!file_name) {
        return nullptr;
    }
    file_ptr file(al_fopen(file_name, "rb"));
    return file ? r7f_load_tilemap_f(file.get()) : nullptr;
}

R7F_TILEMAP *r7f_load_tilemap_f(ALLEGRO_FILE *file)
{
    int version = 0;
    // A map of a later layout is refused rather than shown empty, so the
    // caller can tell it apart from a map without layers.
    if (!file || !r7f_io::read_header(file, TILEMAP_HEADER, HEADER_SIZE, HEADER_COMPARED, version) ||
        version != 0) {
        return nullptr;
    }
    int layers = 0;
    // Checked before the loop, because i indexes the map's layer table.
    if (!read_int16(file, layers) || layers < 0 || layers > R7F_MAX_TILEMAP_LAYERS) {
        return nullptr;
    }
    tilemap_ptr tilemap(r7f_create_tilemap(1, 1, 0));
    if (!tilemap) {
        return nullptr;
    }
    for (int i = 0; i < layers; i++) {
        layer_ptr layer = read_layer(file);
        if (!layer) {
            return nullptr;
        }
        // The map takes over the layer, and the count rises with each filled slot. If the third
        // layer cannot be read, the map is destroyed with a count of 2, which matches the layers
        // it holds.
        tilemap->layer[i] = layer.release();
        tilemap->layers = i + 1;
    }
    if (!read_int32(file, tilemap->flags)) {
        return nullptr;
    }
    return tilemap.release();
}

bool r7f_save_tilemap(R7F_TILEMAP *tilemap, const char *file_name)
{
    if (!tilemap || !can_save(tilemap)) {
        return false;
    }
    return r7f_io::save_atomically(file_name,
                                   [tilemap](ALLEGRO_FILE *file) { return write_tilemap(tilemap, file); });
}

// As with r7f_save_tileset_f, a map refused by can_save leaves the file untouched, while a write
// that fails later leaves a partial map in it.
bool r7f_save_tilemap_f(R7F_TILEMAP *tilemap, ALLEGRO_FILE *file)
{
    if (!tilemap || !file || !can_save(tilemap)) {
        return false;
    }
    return write_tilemap(tilemap, file);
}
