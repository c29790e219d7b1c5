// Fuzz target for vector font files: any file gives nothing or a font whose
// texts measure and draw (every byte value, plain, stretched and extruded)
// and which saves and loads again with the same characters.
#include "tests/fuzz/owners.h"
#include "tests/fuzz/support.h"

#include "r7f/vector.h"

#include <memory>
#include <string>

namespace {
using vantle_fuzz::require;

using font_ptr = vantle_fuzz::vector_font_ptr;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    vantle_fuzz::start_allegro();
    const std::string path = vantle_fuzz::scratch_file("lines.r7vf", vantle_fuzz::as_text(data, size));
    font_ptr font(r7f_load_vector_font(path.c_str()));
    if (!font) {
        return 0;
    }
    std::string text = "SCORE 25";
    for (int c = 1; c < 256; c++) {
        text.push_back(static_cast<char>(c));
    }
    r7f_get_vector_text_width(font.get(), text.c_str());
    r7f_get_morphed_vector_text_width(font.get(), 2.0f, text.c_str());
    r7f_get_vector_text_height(font.get());
    const ALLEGRO_COLOR color = al_map_rgb(255, 255, 0);
    vantle_fuzz::clear_target();
    r7f_draw_vector_text(font.get(), color, 5.0f, 5.0f, 0.0f, 1.0f, text.c_str());
    r7f_draw_morphed_vector_text(font.get(), color, 5.0f, 60.0f, 5.0f, 0.5f, 2.0f, 1.0f, 1.0f, "Vantle");
    r7f_draw_morphed_vector_text_extrusion(font.get(), color, 5.0f, 100.0f, 0.0f, 1.0f, 1.0f, 1.0f, 10.0f,
                                           1.0f, "Vantle");

    const std::string saved = vantle_fuzz::scratch_path("saved.r7vf");
    require(r7f_save_vector_font(font.get(), saved.c_str()));
    font_ptr again(r7f_load_vector_font(saved.c_str()));
    require(again != nullptr);
    for (int c = 0; c < R7F_MAX_VECTOR_CHARACTERS; c++) {
        require((font->character[c] == nullptr) == (again->character[c] == nullptr));
    }
    return 0;
}
