// The game's pictures: background, board, cell marks, loading picture and
// progress-bar pieces, plus the logo painted by logo.cpp.

#include "tools/assets/art.h"
#include "tools/assets/asset_list.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

namespace vantle_assets {

namespace {

bool save(const Canvas &canvas, ImageIndex index, const GeneratorInput &in, bool use_dither = false)
{
    const ImageFile &file = kImages[index];
    const std::string path = in.root + "/" + file.path;
    const bool pcx = path.size() > 4 && path.compare(path.size() - 4, 4, ".pcx") == 0;
    return save_canvas(canvas, path, pcx ? ".pcx" : ".png", use_dither);
}

// The background is seen cropped when the window's shape differs from 4:3
// (the game fills the window and cuts the excess), so nothing in it leans on an
// edge: a radial glow behind the logo and the board, a faint lattice of tile
// outlines that fades in and out, and a fine grain.
Canvas make_background()
{
    const ImageFile &file = kImages[kImageBackground];
    Canvas bg(file.width, file.height);
    const Rgba inner = rgb8(64, 62, 140), outer = rgb8(12, 12, 36);
    bg.shade([&](float x, float y) {
        const float dx = (x - 320) / 420.0f, dy = (y - 190) / 360.0f;
        const float d = std::min(1.0f, std::sqrt(dx * dx + dy * dy));
        Rgba c = mix(inner, outer, d * d * (3 - 2 * d));
        // Broad diagonal bands of light.
        const float band = 0.5f + 0.5f * std::sin((x * 0.8f + y) / 70.0f);
        const float grain = value_noise(x / 2.0f, y / 2.0f, 7) - 0.5f;
        const float k = 1 + 0.05f * band + 0.03f * grain;
        c.r *= k, c.g *= k, c.b *= k;
        return c;
    });
    // Staggered lattice of rounded tile outlines.
    const float cell = 52, size = 40;
    Mask lattice = Mask::from_distance(file.width, file.height, [&](float x, float y) {
        const float row = std::floor(y / cell);
        const float shift = std::fmod(row, 2.0f) * cell / 2;
        const float cx = std::floor((x + shift) / cell) * cell + cell / 2 - shift;
        const float cy = row * cell + cell / 2;
        return std::fabs(box_distance(x, y, cx, cy, size / 2, size / 2, 7)) - 0.75f;
    });
    // The lattice drifts in and out with a slow noise and thins out toward the
    // middle, where the logo, the menus and the board sit.
    const Mask visibility = Mask::from_function(file.width, file.height, [](float x, float y) {
        const float dx = (x - 320) / 400.0f, dy = (y - 240) / 300.0f;
        const float d = std::clamp((std::sqrt(dx * dx + dy * dy) - 0.3f) / 0.55f, 0.0f, 1.0f);
        const float edge = 0.3f + 0.7f * d * d * (3 - 2 * d);
        return (value_noise(x / 90.0f, y / 90.0f, 21) * 1.6f - 0.5f) * edge;
    });
    bg.paint(lattice.times(visibility), rgb8(160, 170, 255, 22));
    return bg;
}

// The board is a 5x5 grid of 56-pixel wells whose 54-pixel floors match the
// corners of the mark bitmaps exactly, so a mark drawn into a well blends in.
// A drop shadow spills past the grid to the right and below only: the board's
// top left is fixed at the grid's corner.
Canvas make_board()
{
    const ImageFile &file = kImages[kImageBoard];
    Canvas board(file.width, file.height);
    const Mask grid = Mask::from_distance(file.width, file.height, [](float x, float y) {
        return box_distance(x, y, kGridSize / 2.0f, kGridSize / 2.0f, kGridSize / 2.0f, kGridSize / 2.0f, 0);
    });
    board.paint(grid.shifted(3, 4).blurred(4), rgb8(0, 0, 0, 150));
    for (int r = 0; r < kBoardCells; ++r) {
        for (int c = 0; c < kBoardCells; ++c) {
            const int x0 = c * kCellPitch, y0 = r * kCellPitch;
            Mask well(kCellPitch, kCellPitch);
            for (int y = 0; y < kCellPitch; ++y)
                for (int x = 0; x < kCellPitch; ++x)
                    well.ref(x, y) = 1;
            board.paint(
                well,
                [&](float x, float y) {
                    const int ix = static_cast<int>(x), iy = static_cast<int>(y);
                    if (ix == 0 || iy == 0)
                        return palette::kCellRimDark;
                    if (ix == kCellPitch - 1 || iy == kCellPitch - 1)
                        return palette::kCellRimLight;
                    return palette::kCell;
                },
                x0, y0);
        }
    }
    return board;
}

// Right letter, right place: a red tile filling the well.
Canvas make_right_mark()
{
    Canvas mark(kMarkSize, kMarkSize);
    mark.clear(palette::kCell);
    const float c = kMarkSize / 2.0f;
    const Mask tile = Mask::from_distance(
        kMarkSize, kMarkSize, [&](float x, float y) { return box_distance(x, y, c, c, c - 2, c - 2, 7); });
    mark.paint(tile.shifted(1, 1), rgb8(0, 0, 0, 120));
    mark.paint(tile, [&](float, float y) {
        return mix(palette::kRedTop, palette::kRedBottom, (y - 2) / (kMarkSize - 4));
    });
    mark.paint(tile.minus(tile.shifted(0, 2)), rgb8(255, 255, 255, 90));
    mark.paint(tile.minus(tile.shifted(0, -2)), rgb8(60, 0, 0, 90));
    return mark;
}

// Letter present elsewhere: a gold ring on the well's floor around a dimly
// gold disc. Shape (round, open) and colour both differ from the red tile, so
// the two marks stay apart for colour-blind players too, and the dark centre
// keeps the white letter readable.
Canvas make_present_mark()
{
    Canvas mark(kMarkSize, kMarkSize);
    mark.clear(palette::kCell);
    const float c = kMarkSize / 2.0f;
    const Mask disc = Mask::from_distance(
        kMarkSize, kMarkSize, [&](float x, float y) { return circle_distance(x, y, c, c, 24.5f); });
    const Mask hole = Mask::from_distance(
        kMarkSize, kMarkSize, [&](float x, float y) { return circle_distance(x, y, c, c, 19.0f); });
    const Mask ring = disc.minus(hole);
    mark.paint(disc, mix(palette::kCell, palette::kGoldBottom, 0.24f));
    mark.paint(ring.shifted(1, 1), rgb8(0, 0, 0, 110));
    mark.paint(ring, [&](float, float y) {
        return mix(palette::kGoldTop, palette::kGoldBottom, (y - 2) / (kMarkSize - 4));
    });
    mark.paint(ring.minus(ring.shifted(0, 1)), rgb8(255, 255, 255, 110));
    return mark;
}

// A one-pixel column of the progress bar, top row first.
Canvas column(const ImageFile &file, const std::function<Rgba(int)> &row_colour)
{
    Canvas c(file.width, file.height);
    c.shade([&](float, float y) { return row_colour(static_cast<int>(y)); });
    return c;
}

Rgba bar_row(int y)
{
    if (y == 0)
        return rgb8(190, 236, 255);
    if (y <= 5)
        return mix(rgb8(110, 204, 255), rgb8(56, 150, 244), (y - 1) / 4.0f);
    if (y <= 10)
        return mix(rgb8(40, 120, 230), rgb8(30, 86, 196), (y - 6) / 4.0f);
    return rgb8(22, 56, 140);
}

Rgba edge_row(int y)
{
    const float k = (y == 0 || y == 11) ? 0.45f : (y == 1 || y == 10) ? 0.8f : 1.0f;
    return fade(rgb8(236, 250, 255), k);
}

Rgba shadow_row(int y)
{
    return rgb8(0, 0, 0, (y == 0 || y == 11) ? 60 : 110);
}

// The loading picture is centred on the screen and the bar is drawn 60 pixels
// below the centre, growing from it by one slice each side per step up to 66;
// the picture carries the bar's trough at exactly that place, so the bar fills
// it as the game loads.
bool make_loading(const GeneratorInput &in, Canvas &out)
{
    const ImageFile &file = kImages[kImageLoading];
    FontPtr letters = load_art_font(in.bold_sans, 25);
    FontPtr label = load_art_font(in.display_bold, 15);
    if (!letters || !label)
        return false;
    const char name[] = "VANTLE";
    const TileStyle styles[] = {TileStyle::kRed, TileStyle::kGold,  TileStyle::kSlate,
                                TileStyle::kRed, TileStyle::kSlate, TileStyle::kGold};
    const int tile = 34, gap = 6, row_w = 6 * tile + 5 * gap;
    for (int i = 0; i < 6; ++i)
        draw_tile(out, (file.width - row_w) / 2 + i * (tile + gap), 34, tile, styles[i], letters.get(),
                  name[i]);

    const Mask text = spaced_text_mask(label.get(), "LOADING", 4, file.width, file.height, 96);
    out.paint(text.shifted(1, 1).blurred(2), rgb8(0, 0, 0, 140));
    out.paint(text, rgb8(214, 222, 255));

    const int cx = file.width / 2;
    const int bar_y = 60 + file.height / 2;
    const int bar_h = kImages[kImageLoadBar].height;
    const int reach = 66 + 2; // widest bar including its edges, each side of the centre
    const Mask trough = Mask::from_distance(file.width, file.height, [&](float x, float y) {
        return box_distance(x, y, static_cast<float>(cx), bar_y + bar_h / 2.0f, reach + 3.0f,
                            bar_h / 2.0f + 2, 8);
    });
    out.paint(trough, rgb8(8, 10, 30, 190));
    out.paint(trough.minus(trough.shifted(0, -1)), rgb8(150, 160, 230, 120));
    out.paint(trough.minus(trough.shifted(0, 2)), rgb8(0, 0, 0, 120));
    return true;
}

} // namespace

bool write_images(const GeneratorInput &in)
{
    bool ok = true;
    Canvas logo(kImages[kImageLogo].width, kImages[kImageLogo].height);
    ok = paint_logo(in, logo) && save(logo, kImageLogo, in) && ok;
    ok = save(make_board(), kImageBoard, in) && ok;
    ok = save(make_right_mark(), kImageRight, in) && ok;
    ok = save(make_present_mark(), kImagePresent, in) && ok;
    ok = save(make_background(), kImageBackground, in, true) && ok;
    Canvas loading(kImages[kImageLoading].width, kImages[kImageLoading].height);
    ok = make_loading(in, loading) && save(loading, kImageLoading, in) && ok;
    ok = save(column(kImages[kImageLoadBar], bar_row), kImageLoadBar, in) && ok;
    ok = save(column(kImages[kImageLoadBarEdge], edge_row), kImageLoadBarEdge, in) && ok;
    ok = save(column(kImages[kImageLoadBarShadow], shadow_row), kImageLoadBarShadow, in) && ok;
    return ok;
}

} // namespace vantle_assets
