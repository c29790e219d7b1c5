// Sizes and colours of the examples' generated art, shared by the data
// generator that draws it and the examples that show it.
#pragma once

namespace example_art {
constexpr int TILE_SIZE = 32;
constexpr int LEVEL_WIDTH = 40; // tiles
constexpr int LEVEL_HEIGHT = 15;
constexpr int TILE_EMPTY = 0;
constexpr int TILE_GROUND = 1;
constexpr int TILE_BRICK = 2;
constexpr int TILE_HILL = 3;     // the far background
constexpr int COIN_FLAG = 0x100; // an application bit of the collision map: a coin starts here
constexpr int GRASS_DEPTH = 6;
constexpr int HERO_WIDTH = 24;
constexpr int HERO_HEIGHT = 30;
constexpr int COIN_SIZE = 16;
constexpr float CUBE_HALF_SIZE = 60.0f;
constexpr int SHEET_FONT_SIZE = 24;
constexpr int BADGE_SIZE = 48;

constexpr int SKY[3] = {90, 150, 220};
constexpr int GROUND[3] = {120, 80, 40};
constexpr int GRASS[3] = {60, 170, 60};
constexpr int BRICK[3] = {170, 90, 70};
constexpr int HILL[3] = {120, 175, 230};
constexpr int HERO[3] = {220, 40, 40};
constexpr int COIN[3] = {250, 210, 40};
constexpr int WIRE[3] = {80, 255, 120};
constexpr int BADGE[3] = {40, 90, 200};
} // namespace example_art
