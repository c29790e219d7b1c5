// The logo, the letter tiles it is made of and the window icon.

#include "tools/assets/art.h"
#include "tools/assets/asset_list.h"

#include <allegro5/allegro_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

namespace vantle_assets {

namespace {

constexpr const char kName[] = "VANTLE";
// One style per letter of the name: the tiles show the board's marks, so the
// logo reads as a row of a solved guess in progress.
constexpr TileStyle kNameStyles[] = {TileStyle::kRed, TileStyle::kGold,  TileStyle::kSlate,
                                     TileStyle::kRed, TileStyle::kSlate, TileStyle::kGold};
// Small vertical offsets give the row of tiles a hand-placed look.
constexpr int kNameLift[] = {0, -4, 2, -2, 3, -3};
constexpr const char kStrap[] = "FIVE LETTERS \xC2\xB7 TWENTY SECONDS";

struct TileColours {
    Rgba top, bottom, ink;
};

TileColours colours_of(TileStyle style)
{
    switch (style) {
    case TileStyle::kRed:
        return {palette::kRedTop, palette::kRedBottom, palette::kInk};
    case TileStyle::kGold:
        return {palette::kGoldTop, palette::kGoldBottom, palette::kDarkInk};
    case TileStyle::kSlate:
        break;
    }
    return {palette::kSlateTop, palette::kSlateBottom, palette::kInk};
}

// Centres the ink of a letter on (cx, cy) and returns its coverage on a mask of w x h.
Mask centred_letter(const ALLEGRO_FONT *font, char letter, int w, int h, float cx, float cy)
{
    int bx = 0, by = 0, bw = 0, bh = 0;
    al_get_glyph_dimensions(font, static_cast<unsigned char>(letter), &bx, &by, &bw, &bh);
    const std::string text(1, letter);
    return text_mask(font, text, w, h, std::round(cx - bx - bw / 2.0f), std::round(cy - by - bh / 2.0f));
}

// Splits UTF-8 text into its characters.
std::vector<std::string> characters(const std::string &text)
{
    std::vector<std::string> out;
    for (unsigned char ch : text) {
        if ((ch & 0xC0) == 0x80 && !out.empty())
            out.back() += static_cast<char>(ch);
        else
            out.emplace_back(1, static_cast<char>(ch));
    }
    return out;
}

} // namespace

Mask spaced_text_mask(const ALLEGRO_FONT *font, const std::string &text, int spacing, int w, int h, float y)
{
    const std::vector<std::string> chars = characters(text);
    int width = -spacing;
    for (const std::string &ch : chars)
        width += text_width(font, ch) + spacing;
    Mask mask(w, h);
    float pen = std::floor((w - width) / 2.0f);
    for (const std::string &ch : chars) {
        mask = mask.plus(text_mask(font, ch, w, h, pen, y));
        pen += text_width(font, ch) + spacing;
    }
    return mask;
}

FontPtr load_art_font(const std::string &path, int size)
{
    FontPtr font(al_load_ttf_font(path.c_str(), size, 0));
    if (!font)
        std::printf("assets: cannot load font %s\n", path.c_str());
    return font;
}

void draw_tile(Canvas &canvas, int x, int y, int size, TileStyle style, const ALLEGRO_FONT *font, char letter)
{
    const int pad = 8;
    const int w = size + 2 * pad;
    const float c = pad + size / 2.0f;
    const float half = size / 2.0f;
    const float radius = std::round(size * 0.17f);
    const TileColours tc = colours_of(style);

    const Mask face = Mask::from_distance(
        w, w, [&](float px, float py) { return box_distance(px, py, c, c, half, half, radius); });
    // Drop shadow below and to the right.
    canvas.paint(face.shifted(2, 4).blurred(5), rgb8(0, 0, 0, 130), x - pad, y - pad);
    canvas.paint(
        face, [&](float, float py) { return mix(tc.top, tc.bottom, (py - pad) / size); }, x - pad, y - pad);
    // A lit top rim and a darker bottom rim give the tile some thickness.
    const int rim = std::max(1, size / 24);
    canvas.paint(face.minus(face.shifted(0, rim)), rgb8(255, 255, 255, 110), x - pad, y - pad);
    canvas.paint(face.minus(face.shifted(0, -rim)), rgb8(0, 0, 0, 70), x - pad, y - pad);
    // A soft sheen over the upper half.
    const Mask sheen = face.times(Mask::from_distance(w, w, [&](float px, float py) {
                                      return circle_distance(px, py, c, c - size * 1.05f, size * 0.95f);
                                  }).blurred(2));
    canvas.paint(sheen, rgb8(255, 255, 255, 36), x - pad, y - pad);

    const Mask glyph = centred_letter(font, letter, w, w, c, c);
    if (tc.ink.r > 0.5f)
        canvas.paint(glyph.shifted(1, 2).blurred(2), rgb8(0, 0, 0, 110), x - pad, y - pad);
    canvas.paint(glyph, tc.ink, x - pad, y - pad);
}

bool paint_logo(const GeneratorInput &in, Canvas &logo)
{
    const ImageFile &file = kImages[kImageLogo];
    const int tile = 62, gap = 10;
    const int row_w = 6 * tile + 5 * gap;
    FontPtr letters = load_art_font(in.bold_sans, 44);
    FontPtr strap = load_art_font(in.display_bold, 15);
    if (!letters || !strap)
        return false;

    const int left = (file.width - row_w) / 2;
    const int top = 10;
    for (int i = 0; i < 6; ++i)
        draw_tile(logo, left + i * (tile + gap), top + kNameLift[i], tile, kNameStyles[i], letters.get(),
                  kName[i]);

    // The strap line, letter-spaced, under the tiles.
    const float strap_y = top + tile + 16;
    const Mask strap_mask = spaced_text_mask(strap.get(), kStrap, 2, file.width, file.height, strap_y);
    logo.paint(strap_mask.shifted(1, 2).blurred(2), rgb8(0, 0, 0, 150));
    logo.paint(strap_mask, [&](float, float py) {
        return mix(rgb8(236, 240, 255), rgb8(168, 182, 255), (py - strap_y) / 18.0f);
    });
    return true;
}

bool write_icon(const GeneratorInput &in)
{
    FontPtr font = load_art_font(in.bold_sans, 46);
    if (!font)
        return false;
    Canvas icon(kIconSize, kIconSize);
    draw_tile(icon, 4, 3, kIconSize - 10, TileStyle::kRed, font.get(), 'V');
    return save_canvas(icon, in.icon_path, ".png", false);
}

bool write_desktop_icons(const GeneratorInput &in)
{
    // The window icon's layout, scaled up to the largest size.
    const int largest = *std::max_element(std::begin(kDesktopIconSizes), std::end(kDesktopIconSizes));
    const float k = static_cast<float>(largest) / kIconSize;
    FontPtr font = load_art_font(in.bold_sans, static_cast<int>(std::lround(46 * k)));
    if (!font)
        return false;
    Canvas master(largest, largest);
    draw_tile(master, static_cast<int>(std::lround(4 * k)), static_cast<int>(std::lround(3 * k)),
              largest - static_cast<int>(std::lround(10 * k)), TileStyle::kRed, font.get(), 'V');

    const std::filesystem::path dir = std::filesystem::path(in.icon_path).parent_path();
    bool ok = true;
    for (int size : kDesktopIconSizes) {
        const std::string name = std::to_string(size) + "x" + std::to_string(size) + ".png";
        const Canvas icon = size == largest ? master : master.shrunk(size, size);
        ok = save_canvas(icon, (dir / name).string(), ".png", false) && ok;
    }
    return ok;
}

} // namespace vantle_assets
