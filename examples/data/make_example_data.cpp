// make_example_data: writes every file the examples load, with the
// framework's own savers, so that no binary data is kept in the repository.
//
//   make_example_data <directory> <font.ttf>
//
// Levels and art are drawn here on memory bitmaps (no display needed); the
// same program gives the same files. The colours are named in
// example_art.h, which the examples' tests use to recognise them on screen.
#include <allegro5/allegro.h>
#include <allegro5/allegro_font.h>
#include <allegro5/allegro_image.h>
#include <allegro5/allegro_primitives.h>
#include <allegro5/allegro_ttf.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "data/example_art.h"
#include "r7f/animation.h"
#include "r7f/binary_io.h"
#include "r7f/collision.h"
#include "r7f/font.h"
#include "r7f/r7f.h"
#include "r7f/tilemap.h"
#include "r7f/vector.h"

namespace {
// Set once by main from the first argument, before any writer runs; path() reads it for each file
// saved.
std::string directory;

// Returns a new string each time. Callers use its c_str() inside the same expression, so the text
// lives until that save call has returned; a pointer kept longer would dangle.
std::string path(const char *name)
{
    return directory + "/" + name;
}

// Hands its argument back so that calls can be chained. Callers write "report(...) && ok" with the
// save first, so a file is still attempted after an earlier one failed, and one failure is enough
// to make the total false.
bool report(bool ok, const char *name)
{
    if (!ok) {
        std::printf("make_example_data: cannot write %s\n", name);
    }
    return ok;
}

// Leaves the new bitmap as Allegro's drawing target, and the callers rely on that: what they draw
// next lands on it. Finish one picture before calling this again.
ALLEGRO_BITMAP *filled_bitmap(int w, int h, ALLEGRO_COLOR color)
{
    ALLEGRO_BITMAP *bitmap = al_create_bitmap(w, h);
    al_set_target_bitmap(bitmap);
    al_clear_to_color(color);
    return bitmap;
}

// A tile: one bitmap shown for one tick.
R7F_ANIMATION *tile_animation(ALLEGRO_BITMAP *bitmap)
{
    R7F_ANIMATION *animation = r7f_create_animation();
    r7f_animation_add_bitmap(animation, bitmap);
    // The 1 is the frame's length in ticks; the hero passes 8 and the coin 6 in the same place.
    r7f_animation_add_frame(animation, 0, 0, 0, 0, -1, -1, 0, 1, 0);
    return animation;
}

// The level, drawn as text: '#' ground, 'B' brick, 'o' a coin, '.' air.
const char *const LEVEL[example_art::LEVEL_HEIGHT] = {
    "........................................", "........................................",
    "........................................", "........................................",
    "......................o.o...............", ".....................BBBBB..............",
    "........o.......................o.o.....", "......BBBB.....................BBBBB....",
    "........................................", "...........o............................",
    "..........BBB......#####................", "..................######................",
    "########################################", "########################################",
    "########################################",
};

// Builds the tiles first, then the two maps that refer to them by number, then the sprites. Each
// group is saved before it is destroyed.
bool write_platformer()
{
    using namespace example_art;
    R7F_TILESET *tiles = r7f_create_tileset(TILE_SIZE, TILE_SIZE);
    // Tiles are added in the order of the TILE_ constants: empty 0, ground 1, brick 2, hill 3. The
    // maps store these numbers, so a new tile belongs at the end or the constants must change with
    // it. The empty tile is fully transparent, which lets the hills show through the level's air.
    r7f_add_tile(tiles, tile_animation(filled_bitmap(TILE_SIZE, TILE_SIZE, al_map_rgba(0, 0, 0, 0))));
    ALLEGRO_BITMAP *ground = filled_bitmap(TILE_SIZE, TILE_SIZE, al_map_rgb(GROUND[0], GROUND[1], GROUND[2]));
    // Paints over the top 6 of the 32 rows of the ground tile, which is still the target.
    al_draw_filled_rectangle(0, 0, TILE_SIZE, GRASS_DEPTH, al_map_rgb(GRASS[0], GRASS[1], GRASS[2]));
    r7f_add_tile(tiles, tile_animation(ground));
    ALLEGRO_BITMAP *brick = filled_bitmap(TILE_SIZE, TILE_SIZE, al_map_rgb(BRICK[0], BRICK[1], BRICK[2]));
    // Allegro centres a line on its coordinates, so a one-pixel outline from 0.5 to 31.5 fills
    // exactly the outermost pixels; whole numbers would put half of it outside the tile.
    al_draw_rectangle(0.5f, 0.5f, TILE_SIZE - 0.5f, TILE_SIZE - 0.5f, al_map_rgb(0, 0, 0), 1);
    r7f_add_tile(tiles, tile_animation(brick));
    r7f_add_tile(tiles,
                 tile_animation(filled_bitmap(TILE_SIZE, TILE_SIZE, al_map_rgb(HILL[0], HILL[1], HILL[2]))));
    bool ok = report(r7f_save_tileset(tiles, path("level.tileset").c_str()), "level.tileset");
    r7f_destroy_tileset(tiles);

    // Layer 0 is a row of hills far behind, following half the camera's
    // movement; layer 1 is the level itself. The collision map matches it.
    R7F_TILEMAP *map = r7f_create_tilemap(LEVEL_WIDTH, LEVEL_HEIGHT, 2);
    R7F_COLLISION_TILEMAP *solid =
        r7f_create_collision_tilemap(LEVEL_WIDTH, LEVEL_HEIGHT, TILE_SIZE, TILE_SIZE);
    map->layer[0]->speed_x = 0.5f;
    for (int x = 0; x < LEVEL_WIDTH; x++) {
        // The hills' top row is a zigzag that repeats every 8 columns: for x = 0 to 7 it is 6, 7,
        // 8, 9, 10, 9, 8, 7. Rows count downwards, so the peaks are at multiples of 8. Each column
        // is filled from there to the bottom.
        const int hill = 6 + (x % 8 < 4 ? x % 8 : 8 - x % 8);
        for (int y = hill; y < LEVEL_HEIGHT; y++) {
            map->layer[0]->data[y][x] = TILE_HILL;
        }
    }
    for (int y = 0; y < LEVEL_HEIGHT; y++) {
        for (int x = 0; x < LEVEL_WIDTH; x++) {
            const char c = LEVEL[y][x];
            // A coin counts as empty here: it leaves no picture in the tile map and exists only as
            // a flag in the collision map.
            const int tile = c == '#' ? TILE_GROUND : c == 'B' ? TILE_BRICK : TILE_EMPTY;
            map->layer[1]->data[y][x] = static_cast<int16_t>(tile);
            if (tile != TILE_EMPTY) {
                // All four sides are solid, so ground and bricks block from every direction.
                solid->rows[y][x].flags = R7F_COLLISION_FLAG_SOLID_TOP | R7F_COLLISION_FLAG_SOLID_BOTTOM |
                                          R7F_COLLISION_FLAG_SOLID_LEFT | R7F_COLLISION_FLAG_SOLID_RIGHT;
            }
            if (c == 'o') {
                // The coin bit stands alone, without any solid bit, so the cell marks a place and
                // does not block.
                solid->rows[y][x].flags = COIN_FLAG;
            }
        }
    }
    ok = report(r7f_save_tilemap(map, path("level.tilemap").c_str()), "level.tilemap") && ok;
    ok = report(r7f_save_collision_tilemap(solid, path("level.ctm").c_str()), "level.ctm") && ok;
    r7f_destroy_tilemap(map);
    r7f_destroy_collision_tilemap(solid);

    // The hero: two walking frames of eight ticks each.
    R7F_ANIMATION *hero = r7f_create_animation();
    // The body takes the upper 24 rows and the feet the last 6. In frame 0 the feet span 2 to 8
    // and 16 to 22, apart; in frame 1 they span 8 to 14 and 10 to 16, overlapping, as in mid-step.
    for (int frame = 0; frame < 2; frame++) {
        ALLEGRO_BITMAP *b = filled_bitmap(HERO_WIDTH, HERO_HEIGHT, al_map_rgba(0, 0, 0, 0));
        al_draw_filled_rectangle(0, 0, HERO_WIDTH, HERO_HEIGHT - 6, al_map_rgb(HERO[0], HERO[1], HERO[2]));
        // A white square right of the centre, so the picture faces right.
        al_draw_filled_rectangle(14, 6, 20, 12, al_map_rgb(255, 255, 255));
        const float foot = frame == 0 ? 2 : 8;
        al_draw_filled_rectangle(foot, HERO_HEIGHT - 6, foot + 6, HERO_HEIGHT, al_map_rgb(40, 40, 40));
        al_draw_filled_rectangle(HERO_WIDTH - foot - 6, HERO_HEIGHT - 6, HERO_WIDTH - foot, HERO_HEIGHT,
                                 al_map_rgb(40, 40, 40));
        r7f_animation_add_bitmap(hero, b);
        r7f_animation_add_frame(hero, frame, 0, 0, 0, -1, -1, 0, 8, 0);
    }
    ok = report(r7f_save_animation(hero, path("hero.ani").c_str()), "hero.ani") && ok;
    r7f_destroy_animation(hero);

    R7F_ANIMATION *coin = r7f_create_animation();
    for (int frame = 0; frame < 4; frame++) {
        ALLEGRO_BITMAP *b = filled_bitmap(COIN_SIZE, COIN_SIZE, al_map_rgba(0, 0, 0, 0));
        const float half = COIN_SIZE / 2.0f;
        // The coin seems to turn because its horizontal radius shrinks while its height stays: 9,
        // 7.24, 5.48, then 3.72 pixels. The first is wider than the half size of 8 and is cut off
        // at the bitmap's edge.
        al_draw_filled_ellipse(half, half, half * (1.0f - frame * 0.22f) + 1, half,
                               al_map_rgb(COIN[0], COIN[1], COIN[2]));
        r7f_animation_add_bitmap(coin, b);
        r7f_animation_add_frame(coin, frame, 0, 0, 0, -1, -1, 0, 6, 0);
    }
    ok = report(r7f_save_animation(coin, path("coin.ani").c_str()), "coin.ani") && ok;
    r7f_destroy_animation(coin);
    return ok;
}

// Used both to compute the samples and in the WAVE header. The two must agree, or the sounds play
// at the wrong pitch and speed.
constexpr int SOUND_RATE = 22050;

// A mono 16-bit PCM WAVE file: the RIFF header, then the samples.
bool save_wave(const char *name, const std::vector<int16_t> &samples)
{
    constexpr int BYTES_PER_SAMPLE = 2;
    constexpr int FORMAT_SIZE = 16;
    constexpr int PCM = 1;
    // In bytes, not samples: the tune's 66150 samples give 132300.
    const int32_t data_size = static_cast<int32_t>(samples.size() * BYTES_PER_SAMPLE);
    return report(r7f_io::save_atomically(path(name).c_str(),
                                          [&](ALLEGRO_FILE *f) {
                                              // The RIFF size leaves out its own 8-byte header: 4
                                              // bytes for "WAVE", 24 for the format chunk and 8
                                              // for the data chunk's header make 36, plus the
                                              // samples. The space in "WAVEfmt " is part of the
                                              // chunk's name. Each step starts with ok, so nothing
                                              // more is written after a failure.
                                              bool ok = al_fwrite(f, "RIFF", 4) == 4 &&
                                                        r7f_io::write_int32(f, 36 + data_size) &&
                                                        al_fwrite(f, "WAVEfmt ", 8) == 8;
                                              // The second value is the channel count, one for
                                              // mono.
                                              ok = ok && r7f_io::write_int32(f, FORMAT_SIZE) &&
                                                   r7f_io::write_int16(f, PCM) && r7f_io::write_int16(f, 1);
                                              // Samples per second, then bytes per second: 22050
                                              // and 44100.
                                              ok = ok && r7f_io::write_int32(f, SOUND_RATE) &&
                                                   r7f_io::write_int32(f, SOUND_RATE * BYTES_PER_SAMPLE);
                                              // Bytes per sample frame, then bits per sample: 2
                                              // and 16. With more channels, the first of these and
                                              // the byte rate would have to grow too.
                                              ok = ok && r7f_io::write_int16(f, BYTES_PER_SAMPLE) &&
                                                   r7f_io::write_int16(f, 8 * BYTES_PER_SAMPLE);
                                              ok = ok && al_fwrite(f, "data", 4) == 4 &&
                                                   r7f_io::write_int32(f, data_size);
                                              for (size_t i = 0; ok && i < samples.size(); i++) {
                                                  ok = r7f_io::write_int16(f, samples[i]);
                                              }
                                              return ok;
                                          }),
                  name);
}

// A tune of twelve notes whose first second is an introduction: the
// settings file beside it loops the rest.
bool write_sounds()
{
    constexpr unsigned int RATE = SOUND_RATE;
    // MIDI note numbers, where 69 is the A of 440 Hz and 12 steps are an octave.
    const int notes[] = {60, 64, 67, 72, 67, 64, 62, 65, 69, 74, 69, 65};
    constexpr float NOTE_SECONDS = 0.25f;
    const int note_count = static_cast<int>(sizeof(notes) / sizeof(notes[0]));
    // 22050 * 0.25 * 12 = 66150 samples, three seconds.
    const unsigned int frames = static_cast<unsigned int>(RATE * NOTE_SECONDS * note_count);
    std::vector<int16_t> tune(frames);
    for (unsigned int i = 0; i < frames; i++) {
        const float t = static_cast<float>(i) / RATE;
        // The clamp keeps the index inside the table should rounding push the last samples up to
        // note 12.
        const int n = std::min(note_count - 1, static_cast<int>(t / NOTE_SECONDS));
        // Note 60 gives 440 * 2^(-9/12), about 261.6 Hz.
        const float f = 440.0f * std::pow(2.0f, (notes[n] - 69) / 12.0f);
        const float in_note = t - n * NOTE_SECONDS;
        // Each note starts at full strength and fades to about 37% by its end, as exp(-4 * 0.25)
        // is 0.37. The peak of 6000 is well within 16 bits.
        tune[i] = static_cast<int16_t>(6000.0f * std::sin(6.2831853f * f * t) * std::exp(-4.0f * in_note));
    }
    bool ok = save_wave("tune.wav", tune);
    ALLEGRO_CONFIG *loop = al_create_config();
    char end[32];
    // Derived from the note count, here "3.00", so the loop's end follows the tune when notes are
    // added. The start at 1.0 is the fifth note.
    std::snprintf(end, sizeof(end), "%.2f", NOTE_SECONDS * note_count);
    al_set_config_value(loop, "loop", "start", "1.0");
    al_set_config_value(loop, "loop", "end", end);
    ok = report(al_save_config_file(path("tune.ini").c_str(), loop), "tune.ini") && ok;
    al_destroy_config(loop);

    const unsigned int blip_frames = RATE / 10;
    std::vector<int16_t> blip(blip_frames);
    for (unsigned int i = 0; i < blip_frames; i++) {
        const float t = static_cast<float>(i) / RATE;
        // A rising chirp: the phase grows with t squared, so the pitch heard climbs at twice the
        // written rate, from 880 to 1680 Hz over the tenth of a second. The last factor falls to
        // zero just as the sound ends, which avoids a click.
        blip[i] = static_cast<int16_t>(9000.0f * std::sin(6.2831853f * (880.0f + 4000.0f * t) * t) *
                                       (1.0f - 10.0f * t));
    }
    ok = save_wave("coin.wav", blip) && ok;
    return ok;
}

// A cube of twelve edges, centred on its origin.
bool write_cube()
{
    R7F_VECTOR_OBJECT *cube = r7f_create_vector_object();
    const float s = example_art::CUBE_HALF_SIZE;
    const ALLEGRO_COLOR color = al_map_rgb(example_art::WIRE[0], example_art::WIRE[1], example_art::WIRE[2]);
    for (int edge = 0; edge < 12; edge++) {
        // Edges along each axis: the other two coordinates take all four sign pairs.
        const int axis = edge / 4;
        // The two low bits of edge pick the signs. Edge 6 runs along y (6 / 4 = 1) with a = -60
        // for z and b = 60 for x: from (60, -60, -60) to (60, 60, -60).
        const float a = (edge & 1) ? s : -s;
        const float b = (edge & 2) ? s : -s;
        // The first index is the coordinate, the second the end of the edge.
        float p[3][2] = {};
        p[axis][0] = -s;
        p[axis][1] = s;
        p[(axis + 1) % 3][0] = p[(axis + 1) % 3][1] = a;
        p[(axis + 2) % 3][0] = p[(axis + 2) % 3][1] = b;
        r7f_add_vector_segment(cube, p[0][0], p[1][0], p[2][0], p[0][1], p[1][1], p[2][1], color, 2.0f);
    }
    const bool ok = report(r7f_save_vector_object(cube, path("cube.r7v").c_str()), "cube.r7v");
    r7f_destroy_vector_object(cube);
    return ok;
}

// A vector font of strokes on a grid two units wide and four high; each
// stroke is four digits x1 y1 x2 y2.
struct Glyph {
    char character;
    // Groups are separated by exactly one space, and each coordinate is a single digit.
    const char *strokes;
};

// y grows downwards: 'T' is a bar from (0,0) to (2,0) and a stem from (1,0) to (1,4). Only these
// characters and the space get a shape or a width in the font.
const Glyph GLYPHS[] = {
    {'A', "0420 2024 1232"},
    {'C', "2000 0004 0424"},
    {'E', "2000 0004 0424 0212"},
    {'F', "2000 0004 0212"},
    {'O', "0020 2024 2404 0400"},
    {'R', "0400 0020 2022 2202 0224"},
    {'S', "2000 0002 0222 2224 2404"},
    {'T', "0020 1014"},
    {'V', "0014 1420"},
    {'7', "0020 2014"},
    {'X', "0024 2004"},
    {'Y', "0012 2012 1214"},
};

bool write_vector_font()
{
    // Glyphs are thus 8 wide and 16 high; the advance of 12 leaves one unit between letters.
    constexpr float UNIT = 4.0f;
    constexpr float ADVANCE = 3.0f * UNIT;
    R7F_VECTOR_FONT *font = r7f_create_vector_font();
    const ALLEGRO_COLOR white = al_map_rgb(255, 255, 255);
    for (const Glyph &glyph : GLYPHS) {
        R7F_VECTOR_OBJECT *object = r7f_create_vector_object();
        // Steps over four digits and the space, or over four digits alone in the last group, which
        // lands on the terminator and ends the loop. The tests run left to right, so nothing past
        // the terminator is read, and a group cut short is dropped.
        for (const char *s = glyph.strokes; s[0] && s[1] && s[2] && s[3]; s += s[4] ? 5 : 4) {
            r7f_add_vector_segment(object, (s[0] - '0') * UNIT, (s[1] - '0') * UNIT, 0, (s[2] - '0') * UNIT,
                                   (s[3] - '0') * UNIT, 0, white, 1.0f);
        }
        // The cast keeps a character above 127 from becoming a negative code where char is signed.
        r7f_add_vector_character(font, static_cast<unsigned char>(glyph.character), object, ADVANCE);
    }
    // A space has no strokes, only a width.
    r7f_add_vector_character(font, ' ', nullptr, ADVANCE);
    const bool ok = report(r7f_save_vector_font(font, path("strokes.r7vf").c_str()), "strokes.r7vf");
    r7f_destroy_vector_font(font);
    return ok;
}

// A glyph sheet made from the TrueType font, and a badge for image elements.
bool write_gui_art(const char *ttf)
{
    using namespace example_art;
    R7F_FONT *sheet = r7f_generate_font(ttf, SHEET_FONT_SIZE, R7F_FONT_OUTLINE);
    // If the font cannot be generated, the save is skipped and the sheet is reported as not
    // written.
    bool ok = report(sheet && r7f_save_font(sheet, path("sans_sheet.png").c_str()), "sans_sheet.png");
    r7f_destroy_font(sheet);
    ALLEGRO_BITMAP *badge = filled_bitmap(BADGE_SIZE, BADGE_SIZE, al_map_rgb(BADGE[0], BADGE[1], BADGE[2]));
    al_draw_filled_circle(BADGE_SIZE / 2.0f, BADGE_SIZE / 2.0f, BADGE_SIZE / 4.0f, al_map_rgb(255, 255, 255));
    ok = report(al_save_bitmap(path("badge.png").c_str(), badge), "badge.png") && ok;
    // Destroyed here because, unlike the tile and sprite bitmaps, the badge is not handed to an
    // animation.
    al_destroy_bitmap(badge);
    return ok;
}
} // namespace

// Exits with 2 for wrong usage, 1 if Allegro does not start or any file fails, and 0 when
// everything was written.
int main(int argc, char **argv)
{
    if (argc != 3) {
        std::printf("usage: make_example_data <directory> <font.ttf>\n");
        return 2;
    }
    directory = argv[1];
    if (!al_init() || !al_init_image_addon() || !al_init_font_addon() || !al_init_ttf_addon() ||
        !al_init_primitives_addon()) {
        std::printf("make_example_data: cannot start Allegro\n");
        return 1;
    }
    al_make_directory(directory.c_str());
    // The animation saver stages each PNG in the framework's data directory,
    // which r7f_initialize would set to the user's; the output will do.
    r7f_data_path = al_create_path_for_directory(directory.c_str());
    // Both settings affect only bitmaps created afterwards, so they come before the first writer.
    // Memory bitmaps need no display, and a fixed pixel format keeps the art from depending on the
    // machine's default.
    al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
    al_set_new_bitmap_format(ALLEGRO_PIXEL_FORMAT_ABGR_8888);
    // Each writer is called before "&& ok" is tested, so one run reports every file that fails.
    bool ok = write_platformer();
    ok = write_sounds() && ok;
    ok = write_cube() && ok;
    ok = write_vector_font() && ok;
    ok = write_gui_art(argv[2]) && ok;
    // The path is needed until the last writer is done; the global is then cleared so that it does
    // not point to freed memory.
    al_destroy_path(r7f_data_path);
    r7f_data_path = nullptr;
    al_uninstall_system();
    return ok ? 0 : 1;
}
