// Uses a loaded font the way the framework and the game do: measuring,
// wrapping and drawing to the memory target. Shared by the font and resource
// fuzz targets.
#pragma once

#include "r7f/font.h"
#include "tests/fuzz/support.h"

#include <allegro5/allegro_font.h>

#include <cmath>
#include <string>

namespace vantle_fuzz {
// Every byte value once, then words to wrap.
inline std::string sample_text()
{
    std::string text;
    for (int c = 1; c < 256; c++) {
        text.push_back(static_cast<char>(c));
    }
    return text + " The quick brown fox\njumps over the lazy dog. 0123456789";
}

inline void use_font(R7F_FONT *font)
{
    const std::string text = sample_text();
    r7f_get_text_width(font, text.c_str());
    r7f_get_font_line_height(font);
    R7F_TEXT_LINE_DATA lines;
    r7f_create_text_line_data(&lines, font, 120.0f, 10.0f, text.c_str());
    require(lines.lines >= 0 && lines.lines <= R7F_TEXT_MAX_LINES);
    clear_target();
    const ALLEGRO_COLOR white = al_map_rgb(255, 255, 255);
    r7f_draw_text(font, white, 10.0f, 10.0f, 0.0f, 0.0f, 0.0f, 0, "Vantle 25");
    r7f_draw_text(font, white, 100.0f, 40.0f, 0.0f, 0.0f, 0.0f, R7F_FONT_ALIGN_CENTER, text.c_str());
    r7f_draw_text(font, white, 10.0f, 60.0f, 0.0f, 150.0f, 8.0f, 0, text.c_str());
}

inline void use_font(ALLEGRO_FONT *font)
{
    const ALLEGRO_COLOR white = al_map_rgb(255, 255, 255);
    // The game's texts are printable ASCII; the font holds 32 to 126.
    const char *text = "HIGH SCORE 1250 - Player 1: WATER?";
    require(al_get_text_width(font, text) >= 0);
    require(al_get_font_line_height(font) >= 0);
    clear_target();
    al_draw_text(font, white, 5.0f, 5.0f, 0, text);
    al_draw_text(font, white, 100.0f, 50.0f, ALLEGRO_ALIGN_CENTRE, "Vantle");
}
} // namespace vantle_fuzz
