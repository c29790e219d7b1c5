// Fuzz target for colour-keyed font images, through both loaders: the game's
// (its start-up fonts, data/fonts/*.pcx) and the framework's
// r7f_load_bitmap_font, and the glyph sheet r7f_generate_font makes from such
// an image. Any image gives nothing or a font that measures and draws.
//
// Input: a PCX image, or a PNG image when it starts with PNG's signature.
#include "game/startup.h"
#include "tests/fuzz/font_use.h"

namespace {
constexpr std::string_view png_signature = "\x89PNG";

void use_and_destroy(ALLEGRO_FONT *font)
{
    if (font) {
        vantle_fuzz::use_font(font);
        al_destroy_font(font);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    vantle_fuzz::start_allegro();
    const std::string_view bytes = vantle_fuzz::as_text(data, size);
    const bool png = bytes.substr(0, png_signature.size()) == png_signature;
    const std::string path = vantle_fuzz::scratch_file(png ? "font.png" : "font.pcx", bytes);

    use_and_destroy(load_font(path.c_str()));
    use_and_destroy(r7f_load_bitmap_font(path.c_str()));
    for (int flags : {0, R7F_FONT_OUTLINE}) {
        R7F_FONT *sheet = r7f_generate_font(path.c_str(), 0, flags);
        if (sheet) {
            vantle_fuzz::use_font(sheet);
            r7f_destroy_font(sheet);
        }
    }
    return 0;
}
