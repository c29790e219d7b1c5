// Fuzz target for vector object files: any file gives nothing or an object
// that draws (plain, stretched, tinted and extruded) into the memory target
// and saves and loads again with the same segments.
#include "tests/fuzz/owners.h"
#include "tests/fuzz/support.h"

#include "r7f/vector.h"

#include <cstring>
#include <memory>

namespace {
using vantle_fuzz::require;

using object_ptr = vantle_fuzz::vector_object_ptr;

void draw(const R7F_VECTOR_OBJECT *object)
{
    vantle_fuzz::clear_target();
    r7f_draw_vector_object(object, 100.0f, 75.0f, 0.0f, 1.0f);
    r7f_draw_morphed_vector_object(object, 50.0f, 40.0f, 10.0f, 2.0f, 0.5f, 1.0f, 2.0f);
    r7f_draw_tinted_vector_object(object, 10.0f, 10.0f, 0.0f, 0.0f, al_map_rgb(0, 255, 0));
    r7f_draw_morphed_vector_object_extrusion(object, 120.0f, 90.0f, 0.0f, 1.0f, 1.0f, 1.0f, 20.0f, 1.0f);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    vantle_fuzz::start_allegro();
    const std::string path = vantle_fuzz::scratch_file("shape.r7v", vantle_fuzz::as_text(data, size));
    object_ptr object(r7f_load_vector_object(path.c_str()));
    if (!object) {
        return 0;
    }
    require(object->segments >= 0 && object->segments <= R7F_MAX_VECTOR_SEGMENTS);
    draw(object.get());

    const std::string saved = vantle_fuzz::scratch_path("saved.r7v");
    require(r7f_save_vector_object(object.get(), saved.c_str()));
    object_ptr again(r7f_load_vector_object(saved.c_str()));
    require(again != nullptr && again->segments == object->segments);
    return 0;
}
