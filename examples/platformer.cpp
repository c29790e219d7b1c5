// A side-scrolling platformer in one file: the level is a tilemap loaded from
// its file, the hero an animation moved against a collision map, coins are
// collision objects that ring with a sound panned to where they are, music
// loops from a loop point, and a view with a camera follows the hero.
//
// Controls, bound through controllers: Left/Right and Space on the keyboard,
// or the first joystick's stick and first button. Escape quits.
#include <allegro5/allegro.h>
#include <allegro5/allegro_audio.h>
#include <allegro5/allegro_font.h>
#include <allegro5/allegro_primitives.h>

#include <algorithm>
#include <vector>

#include "data/example_art.h"
#include "support/data_file.h"
#include "support/script.h"
#include "r7f/animation.h"
#include "r7f/collision.h"
#include "r7f/controller.h"
#include "r7f/music.h"
#include "r7f/r7f.h"
#include "r7f/sound.h"
#include "r7f/tilemap.h"
#include "r7f/view.h"

namespace {
using namespace example_art;

constexpr int SCREEN_WIDTH = 640;
constexpr int SCREEN_HEIGHT = 480;
constexpr int HUD_HEIGHT = 40;     // the strip above the playfield
constexpr float WALK_SPEED = 3.0f; // pixels per tick
constexpr float GRAVITY = 0.5f;
constexpr float JUMP_SPEED = 9.5f;
constexpr float MAX_FALL_SPEED = 12.0f; // below one tile per tick, so no floor is missed
constexpr float HEARING_DISTANCE = 640.0f;
constexpr float START_X = 2 * TILE_SIZE;
constexpr float START_Y = 11 * TILE_SIZE - HERO_HEIGHT;

// The inputs of one controller, in binding order.
enum Input { INPUT_LEFT, INPUT_RIGHT, INPUT_JUMP, INPUTS };

struct Coin {
    R7F_COLLISION_OBJECT *box;
    bool taken;
};

struct Game {
    R7F_TILESET *tiles = nullptr;
    R7F_TILEMAP *map = nullptr;
    R7F_COLLISION_TILEMAP *solid = nullptr;
    R7F_ANIMATION *hero_art = nullptr;
    R7F_ANIMATION *coin_art = nullptr;
    ALLEGRO_SAMPLE *coin_sound = nullptr;
    ALLEGRO_FONT *font = nullptr;
    R7F_VIEW *playfield = nullptr;
    R7F_CONTROLLER *keys = nullptr;
    R7F_CONTROLLER *pad = nullptr;
    R7F_COLLISION_OBJECT *hero = nullptr;
    std::vector<Coin> coins;
    float vy = 0.0f;
    bool on_ground = false;
    bool facing_left = false;
    int walk_ticks = 0;
    int tick = 0;
    int score = 0;
    float camera_x = 0.0f;
    float camera_y = 0.0f;
    bool loop_shown = false;
};

// Two controllers with the same inputs: one on the keyboard, one on
// joystick slot 0. A game would let the player rebind them
// (r7f_bind_controller) and keep them with r7f_write_controller_config.
void bind_controls(Game &g)
{
    g.keys = r7f_create_controller(INPUTS);
    const int keys[INPUTS] = {ALLEGRO_KEY_LEFT, ALLEGRO_KEY_RIGHT, ALLEGRO_KEY_SPACE};
    for (int i = 0; i < INPUTS; i++) {
        g.keys->binding[i].type = R7F_CONTROLLER_BINDING_KEY;
        g.keys->binding[i].button = keys[i];
    }
    g.pad = r7f_create_controller(INPUTS);
    for (int i = INPUT_LEFT; i <= INPUT_RIGHT; i++) {
        R7F_CONTROLLER_BINDING &b = g.pad->binding[i];
        b.type = R7F_CONTROLLER_BINDING_JOYSTICK_AXIS;
        b.flags = i == INPUT_LEFT ? R7F_CONTROLLER_FLAG_AXIS_NEGATIVE : R7F_CONTROLLER_FLAG_AXIS_POSITIVE;
        b.min = -1.0f;
        b.max = 1.0f;
    }
    g.pad->binding[INPUT_JUMP].type = R7F_CONTROLLER_BINDING_JOYSTICK_BUTTON;
    g.pad->binding[INPUT_JUMP].button = 0;
}

bool held(const Game &g, Input input)
{
    return g.keys->state[input].held || g.pad->state[input].held;
}

// Coins start where the collision map's application bit says.
void place_coins(Game &g)
{
    for (int y = 0; y < g.solid->height; y++) {
        for (int x = 0; x < g.solid->width; x++) {
            if (g.solid->rows[y][x].flags & COIN_FLAG) {
                const float inset = (TILE_SIZE - COIN_SIZE) / 2.0f;
                R7F_COLLISION_OBJECT *box =
                    r7f_create_collision_object(0, 0, COIN_SIZE, COIN_SIZE, COIN_SIZE, COIN_SIZE, 0);
                r7f_move_collision_object_xy(box, x * TILE_SIZE + inset, y * TILE_SIZE + inset);
                g.coins.push_back({box, false});
            }
        }
    }
}

// Standing: the pixel row just under the hero's feet is the top of a
// solid tile (the collision map rests the feet one pixel above it).
bool feet_on_ground(const Game &g)
{
    const float below = g.hero->y + HERO_HEIGHT + 1;
    for (float x : {g.hero->x + 1, g.hero->x + HERO_WIDTH - 1}) {
        if (r7f_check_collision_tilemap_flag(g.solid, x, below, R7F_COLLISION_FLAG_SOLID_TOP, 0)) {
            return true;
        }
    }
    return false;
}

// Moves one axis at a time, so that a wall stops only the sideways part
// of a jump and a floor only the falling part.
void move_hero(Game &g, float vx)
{
    R7F_COLLISION_OBJECT *hero = g.hero;
    r7f_move_collision_object_x(hero, hero->x + vx);
    if ((vx > 0 && r7f_check_tilemap_collision_right(hero, g.solid)) ||
        (vx < 0 && r7f_check_tilemap_collision_left(hero, g.solid))) {
        r7f_move_collision_object_x(hero, r7f_get_tilemap_collision_x(hero, g.solid));
    }
    // Gravity only acts on a hero in the air; one standing still stays put.
    const bool standing = feet_on_ground(g) && g.vy >= 0;
    g.vy = standing ? 0.0f : std::min(g.vy + GRAVITY, MAX_FALL_SPEED);
    if (g.vy != 0.0f) {
        r7f_move_collision_object_y(hero, hero->y + g.vy);
        if ((g.vy > 0 && r7f_check_tilemap_collision_bottom(hero, g.solid)) ||
            (g.vy < 0 && r7f_check_tilemap_collision_top(hero, g.solid))) {
            r7f_move_collision_object_y(hero, r7f_get_tilemap_collision_y(hero, g.solid));
            g.vy = 0;
        }
    }
    g.on_ground = feet_on_ground(g);
}

// The camera keeps the hero in the middle, but never shows past the level's ends.
void follow_hero(Game &g)
{
    const float view_width = g.playfield->virtual_width;
    const float view_height = g.playfield->virtual_height;
    const float level_width = LEVEL_WIDTH * TILE_SIZE;
    const float level_height = LEVEL_HEIGHT * TILE_SIZE;
    g.camera_x =
        std::clamp(g.hero->x + HERO_WIDTH / 2.0f - view_width / 2.0f, 0.0f, level_width - view_width);
    g.camera_y =
        std::clamp(g.hero->y + HERO_HEIGHT / 2.0f - view_height / 2.0f, 0.0f, level_height - view_height);
}

void collect_coins(Game &g)
{
    const float listener_x = g.camera_x + g.playfield->virtual_width / 2.0f;
    const float listener_y = g.camera_y + g.playfield->virtual_height / 2.0f;
    for (Coin &coin : g.coins) {
        if (!coin.taken && r7f_check_object_collision(g.hero, coin.box)) {
            coin.taken = true;
            g.score++;
            // Heard from the middle of the screen: left of it in the left ear.
            const float pan = r7f_get_sound_position(listener_x, listener_y, coin.box->x, coin.box->y);
            const float gain =
                r7f_get_sound_gain(listener_x, listener_y, coin.box->x, coin.box->y, HEARING_DISTANCE);
            if (g.coin_sound) {
                r7f_play_sample(g.coin_sound, gain, pan, 1.0f);
            }
            example_report("last_coin_pan", pan);
        }
    }
}

// The loop the music plays, as the settings file beside the track set it.
// The stream belongs to the music's threads: look at it under their lock.
void show_music_loop(Game &g)
{
    if (g.loop_shown || r7f_get_music_state() != R7F_MUSIC_PLAYING) {
        return;
    }
    al_lock_mutex(r7f_music_mutex);
    const double length = r7f_stream ? al_get_audio_stream_length_secs(r7f_stream) : 0.0;
    al_unlock_mutex(r7f_music_mutex);
    R7F_TRACK_SETTINGS track;
    if (r7f_get_track_settings(example_data_file("tune.wav").c_str(), length, &track) && track.loop_points) {
        example_report("music_loop_start", track.loop_start);
        example_report("music_loop_end", track.loop_end);
    }
    g.loop_shown = true;
}

void logic(void *data)
{
    Game &g = *static_cast<Game *>(data);
    example_play_script();
    g.tick++;
    if (r7f_key[ALLEGRO_KEY_ESCAPE]) {
        r7f_exit();
    }
    for (R7F_CONTROLLER *c : {g.keys, g.pad}) {
        r7f_read_controller(c);
        r7f_update_controller(c);
    }
    float vx = 0.0f;
    if (held(g, INPUT_LEFT)) {
        vx -= WALK_SPEED;
    }
    if (held(g, INPUT_RIGHT)) {
        vx += WALK_SPEED;
    }
    if (vx != 0.0f) {
        g.facing_left = vx < 0;
        g.walk_ticks++;
    }
    if (g.on_ground && (g.keys->state[INPUT_JUMP].pressed || g.pad->state[INPUT_JUMP].pressed)) {
        g.vy = -JUMP_SPEED;
    }
    move_hero(g, vx);
    follow_hero(g);
    collect_coins(g);
    show_music_loop(g);

    example_report("hero_tile_x", static_cast<int>((g.hero->x + HERO_WIDTH / 2.0f) / TILE_SIZE));
    // The tile the hero stands on (or would, when in the air).
    example_report("hero_tile_y", static_cast<int>((g.hero->y + HERO_HEIGHT + 1) / TILE_SIZE));
    example_report("on_ground", g.on_ground);
    example_report("coins", g.score);
    example_report("music_playing", r7f_get_music_state() == R7F_MUSIC_PLAYING);
}

void render(void *data)
{
    Game &g = *static_cast<Game *>(data);
    r7f_select_view(r7f_default_view);
    al_clear_to_color(al_map_rgb(SKY[0], SKY[1], SKY[2]));

    // Everything in the level is drawn through the playfield's view, in
    // level coordinates minus the camera.
    r7f_select_view(g.playfield);
    for (int layer = 0; layer < g.map->layers; layer++) {
        r7f_render_tilemap(g.map, g.tiles, layer, g.tick, g.camera_x, g.camera_y, 0, r7f_color_white);
    }
    for (const Coin &coin : g.coins) {
        if (!coin.taken) {
            r7f_draw_animation(g.coin_art, r7f_color_white, g.tick, coin.box->x - g.camera_x,
                               coin.box->y - g.camera_y, 0, 0);
        }
    }
    // The hero's frame advances only while walking.
    r7f_draw_animation(g.hero_art, r7f_color_white, g.walk_ticks, g.hero->x - g.camera_x,
                       g.hero->y - g.camera_y, 0, g.facing_left ? ALLEGRO_FLIP_HORIZONTAL : 0);

    r7f_select_view(r7f_default_view);
    al_draw_filled_rectangle(0, 0, SCREEN_WIDTH, HUD_HEIGHT, al_map_rgb(0, 0, 0));
    al_draw_textf(g.font, r7f_color_white, 10, 14, 0, "Coins: %d", g.score);
    example_finish_frame();
}

bool load(Game &g)
{
    g.tiles = r7f_load_tileset(example_data_file("level.tileset").c_str());
    g.map = r7f_load_tilemap(example_data_file("level.tilemap").c_str());
    g.solid = r7f_load_collision_tilemap(example_data_file("level.ctm").c_str());
    g.hero_art = r7f_load_animation(example_data_file("hero.ani").c_str());
    g.coin_art = r7f_load_animation(example_data_file("coin.ani").c_str());
    g.coin_sound = al_load_sample(example_data_file("coin.wav").c_str());
    g.font = al_create_builtin_font();
    if (!g.tiles || !g.map || !g.solid || !g.hero_art || !g.coin_art || !g.font) {
        return false;
    }
    // All tiles on one texture: one draw call per layer.
    r7f_atlas_tileset(g.tiles);
    // The playfield: the screen below the HUD, a virtual space of its own
    // the same shape (a view only keeps its place when it keeps its aspect).
    g.playfield = r7f_create_view(0, HUD_HEIGHT, SCREEN_WIDTH, SCREEN_HEIGHT - HUD_HEIGHT,
                                  SCREEN_WIDTH / 2.0f, (SCREEN_HEIGHT - HUD_HEIGHT) / 2.0f, R7F_FORCE_ASPECT);
    r7f_set_view_virtual_dimensions(g.playfield, SCREEN_WIDTH, SCREEN_HEIGHT - HUD_HEIGHT);
    // The hero's box is its bitmap's; a point every 8 pixels along each side.
    g.hero = r7f_create_collision_object(0, 0, HERO_WIDTH, HERO_HEIGHT, 8, 8, 0);
    r7f_move_collision_object_xy(g.hero, START_X, START_Y);
    place_coins(g);
    bind_controls(g);
    // tune.ini beside the track sets its loop points.
    r7f_play_music(example_data_file("tune.wav").c_str());
    return true;
}

void unload(Game &g)
{
    r7f_stop_music();
    for (Coin &coin : g.coins) {
        r7f_destroy_collision_object(coin.box);
    }
    r7f_destroy_collision_object(g.hero);
    r7f_destroy_controller(g.keys);
    r7f_destroy_controller(g.pad);
    r7f_destroy_view(g.playfield);
    al_destroy_font(g.font);
    if (g.coin_sound) {
        al_destroy_sample(g.coin_sound);
    }
    r7f_destroy_animation(g.coin_art);
    r7f_destroy_animation(g.hero_art);
    r7f_destroy_collision_tilemap(g.solid);
    r7f_destroy_tilemap(g.map);
    r7f_destroy_tileset(g.tiles);
}
} // namespace

int main(int argc, char **argv)
{
    Game game;
    if (!r7f_initialize("R7F Platformer", SCREEN_WIDTH, SCREEN_HEIGHT, 60.0, logic, render,
                        R7F_USE_KEYBOARD | R7F_USE_JOYSTICK | R7F_USE_SOUND, &game)) {
        return 1;
    }
    int status = 1;
    if (example_start_script(argc, argv) && load(game)) {
        r7f_run();
        status = example_script_result();
    }
    unload(game);
    r7f_finish();
    return status;
}
