// art_preview: draws the game's screens from the generated data directory at
// the game's own positions and saves them as PNG files, so the art can be
// judged as a player will see it without running the game.
//
//   art_preview [output-dir]     (run from the build root, where data/ is)
//
// Writes title.png, game.png, tutorial.png, leaderboard.png, loading.png,
// crop-wide.png and crop-tall.png (the background as a 16:9 and a 3:4 window
// crop it) and preview.png, the four main screens side by side. Everything is
// drawn on memory bitmaps, so no display is needed.

#include "r7f/owned.h"
#include "tools/assets/asset_list.h"
#include "tools/assets/keyed_font.h"

#include <allegro5/allegro.h>
#include <allegro5/allegro_font.h>
#include <allegro5/allegro_image.h>
#include <allegro5/allegro_primitives.h>

#include <cstdio>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace {

using namespace vantle_assets;

using BitmapPtr = r7f_owned<ALLEGRO_BITMAP, al_destroy_bitmap>;
using FontPtr = r7f_owned<ALLEGRO_FONT, al_destroy_font>;

// Allegro's default blender expects premultiplied colours. Black at alpha 128 adds nothing and
// lets about half of the ground through, so a shadow darkens whatever is already under it and has
// to be drawn before its text.
const ALLEGRO_COLOR kShadow = al_map_rgba(0, 0, 0, 128);
const ALLEGRO_COLOR kLabel = al_map_rgba(96, 255, 96, 255);
const ALLEGRO_COLOR kValue = al_map_rgba(255, 255, 255, 255);
const ALLEGRO_COLOR kGuess = al_map_rgba(255, 255, 0, 255);
const ALLEGRO_COLOR kItem = al_map_rgba(255, 244, 141, 255);

// Slots are indexed by ImageIndex and FontIndex. The bitmaps and fonts have to be released while
// Allegro is still running, so an Art must not outlive the shutdown calls at the end of main().
struct Art {
    BitmapPtr image[kImageCount];
    FontPtr font[kFontCount];
};

// Carries on after a failed load, so one run names every file that cannot be read. A failed slot
// stays null and the drawing functions do not check for that, so nothing may be drawn unless this
// returns true.
bool load_art(Art &art)
{
    bool ok = true;
    // Slot i is filled from kImages[i], so the table and the ImageIndex enum have to keep the same
    // order.
    for (int i = 0; i < kImageCount; ++i) {
        art.image[i].reset(al_load_bitmap(kImages[i].path));
        if (!art.image[i]) {
            std::printf("art_preview: cannot load %s\n", kImages[i].path);
            ok = false;
        }
    }
    for (int i = 0; i < kFontCount; ++i) {
        art.font[i].reset(load_keyed_font(kFonts[i].path));
        if (!art.font[i]) {
            std::printf("art_preview: cannot load %s\n", kFonts[i].path);
            ok = false;
        }
    }
    return ok;
}

// x is the left edge of the text and y the top of its line.
void text(const ALLEGRO_FONT *f, float x, float y, ALLEGRO_COLOR c, const char *s)
{
    al_draw_text(f, c, x, y, 0, s);
}

void text_center(const ALLEGRO_FONT *f, float x, float y, ALLEGRO_COLOR c, const char *s)
{
    // The width is halved as an integer, so a 45-pixel string starts 22 pixels left of x. A shadow
    // and its face have the same string and so the same rounding, which keeps the offset between
    // them exact.
    al_draw_text(f, c, x - al_get_text_width(f, s) / 2, y, 0, s);
}

// A menu item drawn the game's way: shadow, then raised white when hovered.
void menu_item(const ALLEGRO_FONT *f, int cx, int y, const char *s, bool hovered, ALLEGRO_COLOR colour)
{
    const int x = cx - al_get_text_width(f, s) / 2;
    text(f, x + 2, y + 2, kShadow, s);
    // The shadow stays where it is and only the face moves, so the gap between them grows from 2
    // to 4 pixels on hover. The colour argument has no effect on a hovered item.
    if (hovered)
        text(f, x - 2, y - 2, kValue, s);
    else
        text(f, x, y, colour, s);
}

// Paints over the full 640x480 screen, so it has to come before everything else on a screen.
void draw_background(const Art &art)
{
    al_draw_bitmap(art.image[kImageBackground].get(), 0, 0, 0);
}

void draw_logo(const Art &art, int y)
{
    ALLEGRO_BITMAP *logo = art.image[kImageLogo].get();
    // With the listed logo width of 448 the left edge falls at 320 - 224 = 96.
    al_draw_bitmap(logo, 320 - al_get_bitmap_width(logo) / 2, y, 0);
}

void draw_title(const Art &art)
{
    draw_background(art);
    draw_logo(art, 70);
    const char *items[] = {"Play", "Options", "Leaderboard", "Tutorial", "Quit"};
    for (int i = 0; i < 5; ++i)
        menu_item(art.font[kFontSprint20].get(), 320, 230 + 32 * i, items[i], i == 1, kItem);
}

// Draws a label and its number in two colours but centres them as if they were one string. The
// number is right-aligned to the end of the measured whole: with x = 156, a whole of 80 pixels and
// a number of 10, the label starts at 116 and the number at 186, ending at 196.
void split_line(const ALLEGRO_FONT *f, int x, int y, const char *label, int value)
{
    // A 32-bit value takes at most 11 characters, so number always fits. whole also holds the
    // label and a space, so labels should stay within 19 characters or the measured width is cut
    // short.
    char whole[32], number[16];
    std::snprintf(whole, sizeof whole, "%s %d", label, value);
    std::snprintf(number, sizeof number, "%d", value);
    const int w = al_get_text_width(f, whole), n = al_get_text_width(f, number);
    const int left = x - w / 2;
    text(f, left + 1, y + 1, kShadow, label);
    text(f, left, y, kLabel, label);
    text(f, left + w - n + 1, y + 1, kShadow, number);
    text(f, left + w - n, y, kValue, number);
}

// The game screen with three guesses of "WORDS" on the board: every mark state shows.
void draw_game(const Art &art, bool show_menu)
{
    draw_background(art);
    draw_logo(art, 35);
    al_draw_bitmap(art.image[kImageBoard].get(), kBoardX, kBoardY, 0);
    const ALLEGRO_FONT *f20 = art.font[kFontSprint20].get();
    const ALLEGRO_FONT *f10 = art.font[kFontSprint10].get();
    const int X = 156;
    text_center(f20, X + 2, 172, kShadow, "Score");
    text_center(f20, X, 170, kLabel, "Score");
    text_center(f20, X + 2, 196, kShadow, "0025");
    text_center(f20, X, 194, kValue, "0025");
    split_line(f10, X, 230, "Hints:", 4);
    split_line(f10, X, 242, "Chances:", 5);
    text_center(f20, X + 2, 266, kShadow, "High");
    text_center(f20, X, 264, kLabel, "High");
    text_center(f20, X + 2, 290, kShadow, "0150");
    text_center(f20, X, 288, kValue, "0150");
    text_center(f20, X + 2, 352, kShadow, "Guess");
    text_center(f20, X, 350, kLabel, "Guess");
    text_center(f20, X + 2, 379, kShadow, "WOR");
    text_center(f20, X, 377, kGuess, "WOR");
    text(f20, 594, 446, kShadow, "20");
    text(f20, 592, 444, kValue, "20");

    // Rows: letters and marks (0 plain, 1 right, 2 present).
    const char *rows[] = {"WEIRD", "WATER", "WO...", "WORDS", "P"};
    // Written by hand, not computed, so a changed word needs new marks. Against WORDS, the W of
    // WEIRD is in place, while its R and D occur in the word at other positions and get a 2.
    const int marks[5][5] = {
        {1, 0, 0, 2, 2}, {1, 0, 0, 0, 2}, {1, 1, 0, 0, 0}, {1, 1, 1, 1, 1}, {0, 0, 0, 0, 0}};
    const ALLEGRO_FONT *big = art.font[kFontArial36].get();
    for (int r = 0; r < 5; ++r) {
        // Stops at the end of the string, so the one-letter row leaves its other cells empty. A
        // row may not be longer than the five columns of marks.
        for (int c = 0; rows[r][c]; ++c) {
            // This point is the centre and text top of the letter's shadow, and the mark is placed
            // relative to it. For r = 1 and c = 2 it is (439, 222), which puts the mark at (409,
            // 227), one pixel inside the cell that starts at (408, 226).
            const int x = kLetterX0 + kCellPitch * c, y = kLetterY0 + kCellPitch * r;
            if (marks[r][c] == 1)
                al_draw_bitmap(art.image[kImageRight].get(), x + kMarkDx, y + kMarkDy, 0);
            if (marks[r][c] == 2)
                al_draw_bitmap(art.image[kImagePresent].get(), x + kMarkDx, y + kMarkDy, 0);
            const char letter[2] = {rows[r][c], 0};
            // The solved row is shown as the reveal paints it: pale yellow letters.
            const ALLEGRO_COLOR ink = r == 3 && c >= 3 ? kItem : kValue;
            // Here the shadow sits on the computed point and the face moves up and left, unlike
            // the side column, where the face has the base position. The mark is drawn earlier so
            // that it stays beneath both.
            text_center(big, x, y, kShadow, letter);
            text_center(big, x - 2, y - 2, ink, letter);
        }
    }
    // The leaderboard uses this screen as its backdrop and passes false to keep these items out of
    // it.
    if (show_menu) {
        menu_item(f20, 150, 324, "Use Hint", true, kItem);
        menu_item(f20, 150, 418, "Exit Game", false, kItem);
    }
}

// The tutorial's longest message in its box, laid out as the tutorial does.
void draw_message_box(const Art &art)
{
    const char *lines[] = {"The timer in the lower-right",   "corner of the screen tells you",
                           "how much time you have left to", "make a guess. If the timer",
                           "reaches 0 you not only lose a",  "chance, but a new word is chosen",
                           "as well so act quickly.",        "",
                           "Lets take another guess."};
    const ALLEGRO_FONT *f = art.font[kFontSprint10].get();
    // The widest line sets the width of the box, so edited text resizes it without other changes.
    int w = 0;
    for (const char *l : lines)
        w = std::max(w, al_get_text_width(f, l));
    // Nine rows of 20 pixels. The 9 here and in the drawing loop must match the number of entries
    // in lines.
    const int h = 20 * 9;
    // The box is the text area plus 15 pixels each way. A widest line of 200 gives L = 212 and R =
    // 427, with the text running from 220 to 420; vertically T = 142 and B = 337.
    const float L = 312 - w / 2, R = L + w + 15, T = 232 - h / 2, B = T + h + 15;
    // Dims the finished game screen by about a quarter, so the screen must be drawn first. The box
    // fill below darkens its own area a second time, which sets it off from the rest.
    al_draw_filled_rectangle(0, 0, 639, 479, al_map_rgba(0, 0, 0, 64));
    al_draw_rectangle(L, T, R, B, al_map_rgba(0, 0, 0, 255), 0);
    al_draw_filled_rectangle(L, T, R, B, al_map_rgba(0, 0, 0, 128));
    for (int i = 0; i < 9; ++i) {
        // An empty entry draws nothing but still uses up its row, which makes the paragraph gap.
        if (!lines[i][0])
            continue;
        text(f, L + 10, T + 10 + 20 * i, kShadow, lines[i]);
        text(f, L + 8, T + 8 + 20 * i, kValue, lines[i]);
    }
    al_draw_filled_rectangle(R - 10, B - 10, R - 4, B - 4, kValue);
}

void draw_leaderboard(const Art &art)
{
    draw_game(art, false);
    const ALLEGRO_FONT *f = art.font[kFontSprint20].get();
    // Black at 75 percent leaves a quarter of the game screen's brightness showing behind the
    // table.
    al_draw_filled_rectangle(0, 0, 640, 480, al_map_rgba_f(0, 0, 0, 0.75f));
    text_center(f, 322, 10, kShadow, "Global Leaderboard");
    text_center(f, 320, 8, kLabel, "Global Leaderboard");
    const char *names[] = {"Marguerite", "Player 1", "Quentin", "zyx", "Wordsmith_99", "Ada", "", "", "", ""};
    // Shorter than names: a score is read only for a non-empty name, so each name added needs a
    // score at the same index.
    const int scores[] = {1250, 975, 800, 525, 300, 75};
    for (int i = 0; i < 10; ++i) {
        const int y = 64 + 32 * i;
        const ALLEGRO_COLOR c = i == 1 ? kItem : kValue;
        if (names[i][0]) {
            char score[16];
            std::snprintf(score, sizeof score, "%d", scores[i]);
            text(f, 82, y + 2, kShadow, names[i]);
            text(f, 80, y, c, names[i]);
            // With right alignment x is the right edge, so scores of different lengths line up on
            // their last digit.
            al_draw_text(f, kShadow, 562, y + 2, ALLEGRO_ALIGN_RIGHT, score);
            al_draw_text(f, c, 560, y, ALLEGRO_ALIGN_RIGHT, score);
        } else {
            text_center(f, 322, y + 2, kShadow, "...");
            text_center(f, 320, y, c, "...");
        }
    }
    menu_item(f, 320, 402, "Play Again", true, kItem);
    menu_item(f, 320, 438, "Exit", false, kItem);
}

// The start-up progress frame, part way through loading.
void draw_loading(const Art &art, int progress)
{
    al_clear_to_color(al_map_rgb(64, 64, 128));
    ALLEGRO_BITMAP *img = art.image[kImageLoading].get();
    const int cx = 320, cy = 240;
    // The listed 320x176 picture covers rows 152 to 327, so the bar at row 300 lies on top of it
    // and has to be drawn afterwards.
    al_draw_bitmap(img, cx - al_get_bitmap_width(img) / 2, cy - al_get_bitmap_height(img) / 2, 0);
    const int y = cy + 60;
    // Each step adds one column on either side of the centre. A progress of 40 fills columns 280
    // to 359, and the edges land on 278 and 361, one column clear of the fill.
    for (int k = 0; k < progress; ++k) {
        al_draw_bitmap(art.image[kImageLoadBar].get(), cx - 1 - k, y, 0);
        al_draw_bitmap(art.image[kImageLoadBar].get(), cx + k, y, 0);
    }
    al_draw_bitmap(art.image[kImageLoadBarEdge].get(), cx - progress - 2, y, 0);
    al_draw_bitmap(art.image[kImageLoadBarEdge].get(), cx + progress + 1, y, 0);
}

// The background as a window of w x h shows it: scaled to cover, centred, cropped.
void draw_crop(const Art &art, int w, int h)
{
    // The larger ratio makes the picture cover both dimensions, and the overflow is split evenly
    // by negative offsets. A 360x480 window gives max(0.5625, 1) = 1 and a left offset of -140;
    // 854x480 gives about 1.334 and a top offset of about -80.
    const float scale = std::max(w / 640.0f, h / 480.0f);
    al_draw_scaled_bitmap(art.image[kImageBackground].get(), 0, 0, 640, 480, (w - 640 * scale) / 2,
                          (h - 480 * scale) / 2, 640 * scale, 480 * scale, 0);
}

// Runs draw with a new w x h bitmap as the target and returns that bitmap, or null without calling
// draw if it cannot be created. draw finishes before the return, so callers may capture locals by
// reference.
BitmapPtr paint(int w, int h, const std::function<void()> &draw)
{
    BitmapPtr target(al_create_bitmap(w, h));
    if (!target)
        return target;
    ALLEGRO_STATE state;
    al_store_state(&state, ALLEGRO_STATE_TARGET_BITMAP);
    al_set_target_bitmap(target.get());
    // A new bitmap has undefined contents, so it is cleared in case draw does not cover every
    // pixel.
    al_clear_to_color(al_map_rgb(0, 0, 0));
    draw();
    al_restore_state(&state);
    return target;
}

// Accepts the null bitmap of a failed paint() and reports it like a failed write. Allegro picks
// the file format from the extension of path.
bool save(const std::string &path, const BitmapPtr &bitmap)
{
    const bool ok = bitmap && al_save_bitmap(path.c_str(), bitmap.get());
    if (!ok)
        std::printf("art_preview: cannot write %s\n", path.c_str());
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    const std::string out = argc > 1 ? argv[1] : "art-preview";
    if (!al_init() || !al_init_image_addon() || !al_init_font_addon() || !al_init_primitives_addon()) {
        std::printf("art_preview: cannot initialise Allegro\n");
        return 1;
    }
    // Has to precede every load and create call, because the flags apply only to bitmaps made
    // afterwards.
    al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
    std::error_code ec;
    // The error_code overload does not throw for a file system error. ec is not examined; a
    // directory that could not be made shows up as failed saves.
    std::filesystem::create_directories(out, ec);
    bool ok = true;
    {
        // The enclosing block ends the life of the art and the painted screens before the addons
        // are shut down.
        Art art;
        ok = load_art(art);
        if (ok) {
            BitmapPtr title = paint(640, 480, [&] { draw_title(art); });
            BitmapPtr game = paint(640, 480, [&] { draw_game(art, true); });
            BitmapPtr tutorial = paint(640, 480, [&] {
                draw_game(art, true);
                draw_message_box(art);
            });
            BitmapPtr board = paint(640, 480, [&] { draw_leaderboard(art); });
            // save() stands to the left of && so that it runs even after an earlier failure;
            // swapped round, the first failure would skip all later files.
            ok = save(out + "/title.png", title) && ok;
            ok = save(out + "/game.png", game) && ok;
            ok = save(out + "/tutorial.png", tutorial) && ok;
            ok = save(out + "/leaderboard.png", board) && ok;
            ok = save(out + "/loading.png", paint(640, 480, [&] { draw_loading(art, 40); })) && ok;
            ok = save(out + "/crop-wide.png", paint(854, 480, [&] { draw_crop(art, 854, 480); })) && ok;
            ok = save(out + "/crop-tall.png", paint(360, 480, [&] { draw_crop(art, 360, 480); })) && ok;
            // Four 640x480 screens fill the 1280x960 sheet at full size, which is why those
            // bitmaps are kept in variables while the others are temporaries.
            ok = save(out + "/preview.png", paint(1280, 960,
                                                  [&] {
                                                      al_draw_bitmap(title.get(), 0, 0, 0);
                                                      al_draw_bitmap(game.get(), 640, 0, 0);
                                                      al_draw_bitmap(tutorial.get(), 0, 480, 0);
                                                      al_draw_bitmap(board.get(), 640, 480, 0);
                                                  })) &&
                 ok;
        }
    }
    al_shutdown_primitives_addon();
    al_shutdown_font_addon();
    al_shutdown_image_addon();
    al_uninstall_system();
    // Zero only when all the art loaded and every picture was written, so a calling script can
    // rely on the exit status.
    return ok ? 0 : 1;
}
