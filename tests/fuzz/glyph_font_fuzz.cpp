// Fuzz target for saved glyph-sheet fonts (a page image and its settings file
// beside it): any pair of files gives nothing or a font whose glyphs all lie
// on its page, which measures, wraps, draws, and saves and loads again with
// the same glyph rectangles.
//
// Input: two parts (see vantle_fuzz::split): the PNG page, then the settings.
#include "tests/fuzz/font_use.h"
#include "tests/fuzz/owners.h"

#include <memory>

namespace {
using vantle_fuzz::require;

using vantle_fuzz::font_ptr;

void check_glyphs(const R7F_FONT *font)
{
    const int page_width = al_get_bitmap_width(font->page);
    const int page_height = al_get_bitmap_height(font->page);
    for (const R7F_FONT_GLYPH &glyph : font->glyph) {
        require(glyph.bitmap != nullptr);
        require(glyph.x >= 0 && glyph.y >= 0 && glyph.width >= 0 && glyph.height >= 0);
        require(glyph.x <= page_width - glyph.width && glyph.y <= page_height - glyph.height);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    vantle_fuzz::start_allegro();
    const auto parts = vantle_fuzz::split(vantle_fuzz::as_text(data, size), 2);
    const std::string page = vantle_fuzz::scratch_file("font.png", parts[0]);
    vantle_fuzz::scratch_file("font.ini", parts[1]);
    font_ptr font(r7f_load_font(page.c_str()));
    if (!font) {
        return 0;
    }
    check_glyphs(font.get());
    vantle_fuzz::use_font(font.get());

    const std::string saved = vantle_fuzz::scratch_path("saved.png");
    require(r7f_save_font(font.get(), saved.c_str()));
    font_ptr again(r7f_load_font(saved.c_str()));
    require(again != nullptr);
    for (int i = 0; i < R7F_FONT_GLYPHS; i++) {
        const R7F_FONT_GLYPH &a = font->glyph[i];
        const R7F_FONT_GLYPH &b = again->glyph[i];
        require(a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height);
    }
    return 0;
}
