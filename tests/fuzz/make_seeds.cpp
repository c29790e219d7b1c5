// Writes the fuzz targets' seed corpus with the project's own savers, so every
// seed is a file the program itself would write (the text word list, the
// older word file and the server's requests have no saver here and are built
// from the same records by hand).
//
// Usage, from the repository root after building the test tree:
//   build-test/fuzz_make_seeds tests/fuzz/corpus
// It overwrites the seeds it makes and leaves other files alone.
#include "tests/fuzz/dictionary_checks.h"
#include "tests/fuzz/support.h"

#include "game/data.h"
#include "game/dictionary.h"
#include "game/highscore.h"
#include "game/leaderboard_identity.h"
#include "game/startup.h"
#include "r7f/animation.h"
#include "r7f/collision.h"
#include "r7f/controller.h"
#include "r7f/font.h"
#include "r7f/r7f.h"
#include "r7f/resource.h"
#include "r7f/tilemap.h"
#include "r7f/vector.h"

#include <allegro5/allegro_image.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {
using vantle_fuzz::require;

// Root of the corpus. main sets it from its argument before any make_* function runs; write_seed
// joins every path onto it, so a call made earlier would write relative to the current directory.
std::filesystem::path out;

// Stores one seed as <out>/<target>/<name>, where target names the fuzz target the seed is for.
// The bytes may hold zeros, so their length comes from the string and not from a terminator.
void write_seed(const std::string &target, const std::string &name, const std::string &bytes)
{
    // An existing directory is fine here; a real failure throws instead of returning a code.
    std::filesystem::create_directories(out / target);
    const std::filesystem::path path = out / target / name;
    // Binary mode keeps the CRLF pairs and image bytes exactly as given, and "w" truncates a
    // longer seed left by an earlier run.
    std::FILE *file = std::fopen(path.c_str(), "wb");
    require(file != nullptr);
    require(bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size());
    // Buffered bytes may reach the disk only at the close, so a full disk can show up here
    // although fwrite reported success.
    require(std::fclose(file) == 0);
    std::printf("%s (%zu bytes)\n", path.c_str(), bytes.size());
}

// Saves with a saver that takes a file name and returns the bytes.
template <typename Save>
std::string saved_bytes(const std::string &name, Save save)
{
    // The scratch file stays behind under this name after the bytes are read. make_font_seeds
    // relies on that when it opens keyed.png a second time.
    const std::string path = vantle_fuzz::scratch_path(name);
    require(save(path.c_str()));
    return vantle_fuzz::read_file(path);
}

// A small colour-keyed font sheet: yellow separators around one cell per
// character 32 to 126, each cell magenta with a few glyph pixels whose red
// value is their coverage.
ALLEGRO_BITMAP *make_keyed_sheet()
{
    constexpr int columns = 16;
    constexpr int cell_width = 5;
    constexpr int cell_height = 7;
    constexpr int characters = 126 - 32 + 1;
    // Rounds up so a partly filled last row still gets its height: 95 characters in 16 columns
    // give (95 + 15) / 16 = 6 rows. The sheet is then 16 * 6 + 1 = 97 pixels wide and 6 * 8 + 1 =
    // 49 high, the extra pixel being the closing separator.
    constexpr int rows = (characters + columns - 1) / columns;
    ALLEGRO_BITMAP *sheet = al_create_bitmap(columns * (cell_width + 1) + 1, rows * (cell_height + 1) + 1);
    require(sheet != nullptr);
    al_set_target_bitmap(sheet);
    // Everything starts as separator colour and the loop paints only the cells. The last row has
    // 15 characters, so the place of a 16th stays solid yellow.
    al_clear_to_color(al_map_rgb(255, 255, 0));
    for (int c = 0; c < characters; c++) {
        // The leading 1 skips the border, and each cell's step includes one separator pixel.
        // Character 17 (c = 17) sits in column 1, row 1, so its cell starts at x = 7, y = 9.
        const int x0 = 1 + (c % columns) * (cell_width + 1);
        const int y0 = 1 + (c / columns) * (cell_height + 1);
        for (int y = 0; y < cell_height; y++) {
            for (int x = 0; x < cell_width; x++) {
                // Adding c shifts the diagonal pattern, so neighbouring characters differ. Ink
                // pixels take red values from 128 at x = 0 to 192 at x = 4, which gives five
                // levels of partial coverage.
                const bool ink = ((x + y + c) % 3) == 0;
                al_put_pixel(x0 + x, y0 + y,
                             ink ? al_map_rgb(static_cast<unsigned char>(128 + 16 * x), 0, 0)
                                 : al_map_rgb(255, 0, 255));
            }
        }
    }
    vantle_fuzz::clear_target();
    return sheet;
}

// Builds the seeds of four targets: dictionary, old_dictionary, dictionary_state and word_list.
// The same dictionary d runs through the first three, so the order counts: its file bytes are
// captured before any word is drawn, and the draws then supply the used flags.
void make_dictionary_seeds()
{
    vantle_fuzz::dictionary_ptr d(quib_create_dictionary());
    require(d != nullptr);
    const char *words[] = {"CRANE", "SLATE", "WATER", "PRIDE", "QUOTA", "ZESTY"};
    for (const char *word : words) {
        // QUOTA is the one word starting with Q, so it alone is added as not selectable and the
        // file holds both kinds of flag.
        require(quib_dictionary_add_word(d.get(), word, word[0] != 'Q') >= 0);
    }
    const std::string file = saved_bytes(
        "words.dictionary", [&](const char *path) { return quib_save_dictionary(d.get(), path); });
    write_seed("dictionary", "six_words", file);
    // A dictionary with a count of zero, the smallest file the saver can write.
    vantle_fuzz::dictionary_ptr empty(quib_create_dictionary());
    write_seed("dictionary", "empty", saved_bytes("empty.dictionary", [&](const char *path) {
                   return quib_save_dictionary(empty.get(), path);
               }));

    // The older layout is the same with the used flags before the
    // selectable flags.
    quib_dictionary_choose_word(d.get());
    quib_dictionary_choose_word(d.get());
    // The saved file ends with one selectable byte per word, six here. They are cut off, the six
    // used bytes are put in their place, and the selectable bytes are appended again, so the old
    // layout comes out six bytes longer than the new one.
    std::string old = file.substr(0, file.size() - static_cast<std::size_t>(d->count));
    old.append(reinterpret_cast<const char *>(d->used), static_cast<std::size_t>(d->count));
    old.append(file.substr(file.size() - static_cast<std::size_t>(d->count)));
    write_seed("old_dictionary", "six_words", old);

    // This state belongs to six words while the dictionary_state target loads it into a list of
    // four, so it exercises a state that does not fit the list.
    write_seed("dictionary_state", "two_used", saved_bytes("state.cfg", [&](const char *path) {
                   return quib_save_dictionary_config(d.get(), path);
               }));
    // The same words in the same order as the fixed list of dictionary_state_fuzz.cpp, so this
    // state does match in count. Unlike there, QUOTA is selectable here.
    vantle_fuzz::dictionary_ptr four(quib_create_dictionary());
    for (const char *word : {"CRANE", "SLATE", "PRIDE", "QUOTA"}) {
        require(quib_dictionary_add_word(four.get(), word, true) >= 0);
    }
    quib_dictionary_choose_word(four.get());
    write_seed("dictionary_state", "four_one_used", saved_bytes("state4.cfg", [&](const char *path) {
                   return quib_save_dictionary_config(four.get(), path);
               }));

    // Five-letter words mixed with one too long, one too short and an empty line, all ending in
    // CRLF.
    write_seed("word_list", "crlf", "CRANE\r\nSLATE\r\nWATER\r\nTOOLONG\r\nABCD\r\n\r\nPRIDE\r\n");
    // Covers lower case, a digit inside a word, CRLF and bare LF in one file, and a short last
    // line with no line end.
    write_seed("word_list", "mixed", "crane\r\nCR4NE\r\nQUOTA\nZESTY\r\nlast");
}

void make_high_score_seeds()
{
    // quib_save_score takes only a path and writes the global quib_high_score, so the global is
    // set before each save. Minus one adds a negative score to zero and an ordinary one.
    for (int score : {0, 1250, -1}) {
        quib_high_score = score;
        write_seed("high_score", "score_" + std::to_string(score),
                   saved_bytes("score", [](const char *path) { return quib_save_score(path); }));
    }
}

void make_settings_seeds()
{
    ALLEGRO_CONFIG *config = al_create_config();
    require(config != nullptr);
    // The option and settings calls below take no config argument, so the global has to point at
    // this config before they run.
    r7f_config = config;
    al_set_config_value(config, "R7F", "force_fullscreen", "false");
    al_set_config_value(config, "R7F", "display_width", "1280");
    al_set_config_value(config, "R7F", "display_height", "960");
    al_set_config_value(config, "R7F", "save_window_pos", "true");
    al_set_config_value(config, "R7F", "window_pos_x", "40");
    al_set_config_value(config, "R7F", "window_pos_y", "30");
    r7f_set_option(0, 1);
    r7f_set_option(63, -7);
    quib_read_settings();
    R7F_CONTROLLER *controller = r7f_create_controller(3);
    require(controller != nullptr);
    // One binding of each kind, a key, a joystick button and a joystick axis, so that the saved
    // controller section shows all three forms.
    controller->binding[0] = {R7F_CONTROLLER_BINDING_KEY, 0, ALLEGRO_KEY_LEFT, 0, 0, 0, 0.0f, 0.0f, 0.0f, 0};
    controller->binding[1] = {R7F_CONTROLLER_BINDING_JOYSTICK_BUTTON, 0, 2, 0, 0, 0, 0.0f, 0.0f, 0.0f, 0};
    controller->binding[2] = {R7F_CONTROLLER_BINDING_JOYSTICK_AXIS, 0, 0, 0, 1, 0, -1.0f, 0.0f, 1.0f,
                              R7F_CONTROLLER_FLAG_AXIS_NEGATIVE};
    require(r7f_write_controller_config(config, "Controller", controller));
    // The controller can go before the file is saved, because an Allegro config keeps its own
    // copies of the strings set in it.
    r7f_destroy_controller(controller);
    write_seed("settings", "full", saved_bytes("settings.ini", [&](const char *path) {
                   return al_save_config_file(path, config);
               }));
    // Cleared before the config is destroyed, so the global does not point at freed memory while
    // the later seeds are made.
    r7f_config = nullptr;
    al_destroy_config(config);
}

// The two files of a saved glyph font as bytes. They are joined as page, then settings, the order
// in which the glyph_font target splits them.
struct font_parts {
    std::string page;
    std::string settings;
};

// Turns the colour-keyed image at the path keyed into a glyph font and returns both files of its
// save. r7f_save_font gets only the PNG name; the settings are read from the .ini of the same base
// name beside it. Each call overwrites the same two scratch files, so their bytes are read before
// returning.
font_parts saved_glyph_font(const std::string &keyed, int flags)
{
    R7F_FONT *font = r7f_generate_font(keyed.c_str(), 0, flags);
    require(font != nullptr);
    const std::string page = vantle_fuzz::scratch_path("sheet.png");
    require(r7f_save_font(font, page.c_str()));
    r7f_destroy_font(font);
    return {vantle_fuzz::read_file(page), vantle_fuzz::read_file(vantle_fuzz::scratch_path("sheet.ini"))};
}

void make_font_seeds()
{
    ALLEGRO_BITMAP *sheet = make_keyed_sheet();
    // al_save_bitmap picks the image format from the file extension, so one sheet yields both the
    // PCX and the PNG seed.
    const std::string pcx =
        saved_bytes("keyed.pcx", [&](const char *path) { return al_save_bitmap(path, sheet); });
    const std::string png =
        saved_bytes("keyed.png", [&](const char *path) { return al_save_bitmap(path, sheet); });
    al_destroy_bitmap(sheet);
    write_seed("keyed_font", "sheet_pcx", pcx);
    write_seed("keyed_font", "sheet_png", png);

    // The file that saved_bytes left in the scratch directory above, used again as the source of
    // the glyph fonts.
    const std::string keyed = vantle_fuzz::scratch_path("keyed.png");
    for (int flags : {0, R7F_FONT_OUTLINE}) {
        const font_parts font = saved_glyph_font(keyed, flags);
        const std::string name = flags ? "outlined" : "plain";
        write_seed("glyph_font", name, vantle_fuzz::join({font.page, font.settings}));
        const char selector = static_cast<char>(R7F_RESOURCE_TYPE_FONT_LOAD);
        // Adding a char to a string puts that single byte in front, so a resource seed is a
        // selector byte followed by the joined parts.
        write_seed("resource", "glyph_font_" + name,
                   selector + vantle_fuzz::join({font.page, font.settings}));
    }
    const char bitmap = static_cast<char>(R7F_RESOURCE_TYPE_BITMAP);
    const char keyed_font = static_cast<char>(R7F_RESOURCE_TYPE_BITMAP_FONT + 5);
    const char allegro_font = static_cast<char>(R7F_RESOURCE_TYPE_BITMAP_FONT);
    const char generated = static_cast<char>(R7F_RESOURCE_TYPE_FONT_GEN);
    // These resource types need one file only, but the second part is still joined, as an empty
    // one, so every resource seed has the same two-part shape.
    write_seed("resource", "bitmap", bitmap + vantle_fuzz::join({png, ""}));
    write_seed("resource", "keyed_font", keyed_font + vantle_fuzz::join({png, ""}));
    write_seed("resource", "allegro_font", allegro_font + vantle_fuzz::join({png, ""}));
    write_seed("resource", "generated_font", generated + vantle_fuzz::join({png, ""}));
}

// Makes an 8 by 8 tile in one colour with a half-transparent white pixel, so that saved images
// carry an alpha value other than full. The caller receives the bitmap.
ALLEGRO_BITMAP *make_tile_bitmap(unsigned char red)
{
    ALLEGRO_BITMAP *bitmap = al_create_bitmap(8, 8);
    require(bitmap != nullptr);
    al_set_target_bitmap(bitmap);
    al_clear_to_color(al_map_rgb(red, 40, 200));
    al_put_pixel(1, 1, al_map_rgba(255, 255, 255, 128));
    vantle_fuzz::clear_target();
    return bitmap;
}

// Builds an animation with one frame, or two when there is more than one bitmap. It needs at least
// one bitmap, since the first frame refers to bitmap 0. The caller destroys the result or hands it
// on to a tileset.
R7F_ANIMATION *make_animation(int bitmaps, int flags)
{
    R7F_ANIMATION *animation = r7f_create_animation();
    require(animation != nullptr);
    for (int i = 0; i < bitmaps; i++) {
        // The red value tells the bitmaps apart: 0 for the first, 60 for the second. From the
        // sixth on it would wrap, as 300 does not fit a byte. The bitmap is left to the animation
        // and not destroyed here.
        require(r7f_animation_add_bitmap(animation, make_tile_bitmap(static_cast<unsigned char>(60 * i))));
    }
    require(r7f_animation_add_frame(animation, 0, 0.0f, 0.0f, 0.0f, -1.0f, -1.0f, 0.0f, 2, 0));
    if (bitmaps > 1) {
        // Offsets, size, angle and flip all differ from the plain first frame, so a reader that
        // mixes up fields gives a visible difference.
        require(r7f_animation_add_frame(animation, 1, 2.0f, -1.0f, 0.5f, 12.0f, 6.0f, 0.3f, 3,
                                        ALLEGRO_FLIP_HORIZONTAL));
    }
    animation->flags = flags;
    return animation;
}

void make_animation_seeds()
{
    R7F_ANIMATION *animation = make_animation(2, R7F_ANIMATION_FLAG_ONCE);
    write_seed("animation", "two_frames",
               saved_bytes("a.r7a", [&](const char *path) { return r7f_save_animation(animation, path); }));
    r7f_destroy_animation(animation);

    R7F_TILESET *tileset = r7f_create_tileset(8, 8);
    require(tileset != nullptr);
    require(r7f_add_tile(tileset, make_animation(1, 0)));
    require(r7f_add_tile(tileset, make_animation(2, 0)));
    // Index 1 is the second tile added, the one with two bitmaps. The first stays as r7f_add_tile
    // left it, so the file holds a plain tile and one with flags, a frame list and data.
    R7F_TILE *tile = tileset->tile[1];
    tile->flags = R7F_TILE_FLAG_ANIMATED | R7F_TILE_FLAG_DATA;
    tile->frame[0] = 0;
    tile->frame[1] = 1;
    // Must agree with the number of frame entries filled in just above.
    tile->frames = 2;
    tile->data[3] = 77;
    write_seed("tileset", "two_tiles",
               saved_bytes("t.r7ts", [&](const char *path) { return r7f_save_tileset(tileset, path); }));
    r7f_destroy_tileset(tileset);
}

void make_tilemap_seeds()
{
    R7F_TILEMAP *map = r7f_create_tilemap(5, 3, 2);
    require(map != nullptr);
    for (int row = 0; row < 3; row++) {
        for (int column = 0; column < 5; column++) {
            // Data is indexed by row first. The first layer runs through 0, 1 and 2 diagonally,
            // and the second alternates 0 and 1 by column, so swapped layers or axes would show.
            map->layer[0]->data[row][column] = static_cast<int16_t>((row + column) % 3);
            map->layer[1]->data[row][column] = static_cast<int16_t>(column % 2);
        }
    }
    map->layer[0]->scale = 2.0f;
    map->layer[0]->speed_x = 0.5f;
    map->layer[1]->flags = R7F_TILEMAP_LAYER_STATIC;
    write_seed("tilemap", "two_layers",
               saved_bytes("m.r7tm", [&](const char *path) { return r7f_save_tilemap(map, path); }));
    r7f_destroy_tilemap(map);
}

// Builds a closed triangle: each segment starts where the one before ended. For size 20 it runs
// from (0, 0) to (20, 0), up to (10, 20) at depth 2, and back. The last argument differs per
// segment and includes zero.
R7F_VECTOR_OBJECT *make_vector_object(float size)
{
    R7F_VECTOR_OBJECT *object = r7f_create_vector_object();
    require(object != nullptr);
    const ALLEGRO_COLOR color = al_map_rgba(200, 100, 50, 255);
    require(r7f_add_vector_segment(object, 0.0f, 0.0f, 0.0f, size, 0.0f, 0.0f, color, 1.0f));
    require(r7f_add_vector_segment(object, size, 0.0f, 0.0f, size / 2, size, 2.0f, color, 2.0f));
    require(r7f_add_vector_segment(object, size / 2, size, 2.0f, 0.0f, 0.0f, 0.0f, color, 0.0f));
    return object;
}

void make_vector_seeds()
{
    R7F_VECTOR_OBJECT *object = make_vector_object(20.0f);
    write_seed("vector_object", "triangle",
               saved_bytes("v.r7v", [&](const char *path) { return r7f_save_vector_object(object, path); }));
    r7f_destroy_vector_object(object);

    R7F_VECTOR_FONT *font = r7f_create_vector_font();
    require(font != nullptr);
    require(r7f_add_vector_character(font, 'A', make_vector_object(8.0f), 10.0f));
    require(r7f_add_vector_character(font, 'V', make_vector_object(6.0f), 8.0f));
    // Code 200 lies outside ASCII and would be negative if held in a signed char, so it covers the
    // upper half of the byte range.
    require(r7f_add_vector_character(font, 200, make_vector_object(4.0f), 5.0f));
    write_seed("vector_font", "three_characters",
               saved_bytes("f.r7vf", [&](const char *path) { return r7f_save_vector_font(font, path); }));
    r7f_destroy_vector_font(font);
}

void make_collision_seeds()
{
    // Built with a spacing of 4, while the collision_object target loads it with 8, so the spacing
    // at load differs from that at creation.
    R7F_COLLISION_OBJECT *object = r7f_create_collision_object(2.0f, 1.0f, 12.0f, 20.0f, 4.0f, 4.0f, 0x40);
    require(object != nullptr);
    write_seed("collision_object", "box", saved_bytes("o.r7co", [&](const char *path) {
                   return r7f_save_collision_object(object, path);
               }));
    r7f_destroy_collision_object(object);

    R7F_COLLISION_TILEMAP *map = r7f_create_collision_tilemap(4, 3, 8, 8);
    require(map != nullptr);
    // Saved before the map is changed, because the same map is then filled in for the second seed.
    write_seed("collision_tilemap", "empty", saved_bytes("e.r7ct", [&](const char *path) {
                   return r7f_save_collision_tilemap(map, path);
               }));
    map->flags = R7F_COLLISION_TILEMAP_USER_DATA | R7F_COLLISION_TILEMAP_SLOPES;
    for (int x = 0; x < 4; x++) {
        // Row 2 is the bottom of the three rows, so the loop lays a floor across all four columns,
        // with a slope in column 1 only.
        R7F_COLLISION_TILE &floor = map->rows[2][x];
        floor.flags = R7F_COLLISION_FLAG_SOLID_TOP | (x == 1 ? R7F_COLLISION_FLAG_SLOPE : 0);
        floor.user_data = static_cast<int *>(std::malloc(sizeof(int)));
        require(floor.user_data != nullptr);
        floor.user_data[0] = x * 10;
        // Must match the number of ints allocated above, one per tile; the values are 0, 10, 20
        // and 30 from left to right.
        floor.user_values = 1;
        if (x == 1) {
            // One entry per pixel column of the 8-pixel-wide tile, falling from 7 to 0. Like
            // user_data, the block is left with the map and not freed here.
            floor.slope = static_cast<int8_t *>(std::malloc(8));
            require(floor.slope != nullptr);
            for (int i = 0; i < 8; i++) {
                floor.slope[i] = static_cast<int8_t>(7 - i);
            }
        }
    }
    map->rows[1][3].flags = R7F_COLLISION_FLAG_SOLID_LEFT | R7F_COLLISION_FLAG_SOLID_BOTTOM;
    write_seed("collision_tilemap", "floor_and_slope", saved_bytes("s.r7ct", [&](const char *path) {
                   return r7f_save_collision_tilemap(map, path);
               }));
    r7f_destroy_collision_tilemap(map);
}

// Writes bare query strings for the server_request target and whole requests, request line and
// headers included, for the http_request target.
void make_request_seeds()
{
    // The game's own leaderboard identity.
    const std::string board = "game=" QUIB_LEADERBOARD_GAME "&version=" QUIB_LEADERBOARD_VERSION
                              "&mode=" QUIB_LEADERBOARD_MODE "&option=" QUIB_LEADERBOARD_OPTION;
    write_seed("server_request", "query", board + "&limit=10&ascend=false");
    write_seed("server_request", "insert", board + "&name=Player 1&score=1250&extra=");
    // The name holds a two-byte UTF-8 letter, and the score is the largest value of a signed
    // 32-bit integer.
    write_seed("server_request", "insert_utf8", board + "&name=J\xc3\xb6rg&score=2147483647&extra=x");

    // What a client sends on a connection: the game's own requests, a
    // browser's, and the shapes of a request the routes never read (a body,
    // chunked, and a second request right behind the first).
    write_seed("http_request", "query",
               "GET /r7net2/leaderboards/query.php?" + board +
                   "&limit=10 HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: vantle\r\n\r\n");
    // The space in the name has to be written as %20 here, because a raw one would end the target
    // in the request line; %7B%7D decodes to an empty pair of braces.
    write_seed("http_request", "insert",
               "GET /r7net2/leaderboards/insert.php?" + board +
                   "&name=Ann%20B&score=1200&extra=%7B%7D HTTP/1.1\r\nHost: localhost\r\n"
                   "X-Real-IP: 2001:db8::1\r\n\r\n");
    write_seed("http_request", "board_http10",
               "GET /board?" + board +
                   "&page=3 HTTP/1.0\r\nIf-None-Match: W/\"abc\", \"def\"\r\nConnection: keep-alive\r\n\r\n");
    // The chunk length is hexadecimal: 5 covers "hello", and the chunk of length 0 with the blank
    // line after it ends the body.
    write_seed(
        "http_request", "chunked_body",
        "POST /r7net2/leaderboards/insert.php HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: chunked\r\n\r\n"
        "5\r\nhello\r\n0\r\n\r\n");
    // Content-Length 3 covers exactly "abc", so the second request starts at the very next byte.
    write_seed(
        "http_request", "pipelined",
        "HEAD /api/v1/boards HTTP/1.1\r\nHost: a\r\nContent-Length: 3\r\n\r\nabcGET / HTTP/1.1\r\n\r\n");
}
} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus directory>\n", argv[0]);
        return 2;
    }
    out = argv[1];
    // Comes before the makers because the font, animation and tileset seeds create bitmaps and
    // save images, which need Allegro running.
    vantle_fuzz::start_allegro();
    make_dictionary_seeds();
    make_high_score_seeds();
    make_settings_seeds();
    make_font_seeds();
    make_animation_seeds();
    make_tilemap_seeds();
    make_vector_seeds();
    make_collision_seeds();
    make_request_seeds();
    return 0;
}
