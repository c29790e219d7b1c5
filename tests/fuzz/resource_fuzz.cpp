// Fuzz target for the resource manager's loaders: one hostile file loaded as
// a managed resource of each built-in type, used (drawn or measured), then
// unloaded and reloaded as after a display loss, cloned and destroyed. Every
// record is gone afterwards.
//
// Input: one selector byte (the type, and the option bit), then two parts
// (see vantle_fuzz::split): the file, and the settings file beside it (used
// by saved glyph-sheet fonts).
#include "tests/fuzz/font_use.h"

#include "r7f/resource.h"

namespace {
using vantle_fuzz::require;

constexpr int types = 5;
constexpr int font_size = 12;

// File name by type and option: what each loader expects.
const char *file_name(int type, bool option)
{
    switch (type) {
    case R7F_RESOURCE_TYPE_FONT:
        return "resource.ttf";
    case R7F_RESOURCE_TYPE_FONT_GEN:
        return option ? "resource.ttf" : "resource.png";
    default:
        return "resource.png";
    }
}

void use(int type, void *object)
{
    switch (type) {
    case R7F_RESOURCE_TYPE_BITMAP:
        vantle_fuzz::clear_target();
        al_draw_bitmap(static_cast<ALLEGRO_BITMAP *>(object), 3.0f, 3.0f, 0);
        break;
    case R7F_RESOURCE_TYPE_FONT:
    case R7F_RESOURCE_TYPE_BITMAP_FONT:
        vantle_fuzz::use_font(static_cast<ALLEGRO_FONT *>(object));
        break;
    default:
        vantle_fuzz::use_font(static_cast<R7F_FONT *>(object));
        break;
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    vantle_fuzz::start_allegro();
    if (size < 1) {
        return 0;
    }
    const int type = data[0] % types;
    const bool option = (data[0] / types) & 1;
    const auto parts = vantle_fuzz::split(vantle_fuzz::as_text(data + 1, size - 1), 2);
    const std::string path = vantle_fuzz::scratch_file(file_name(type, option), parts[0]);
    vantle_fuzz::scratch_file("resource.ini", parts[1]);

    void *object = nullptr;
    r7f_load_resource(&object, type, path.c_str(), option ? 1 : font_size, 0, 0);
    if (object) {
        require(r7f_get_resource_count() == 1);
        use(type, object);
        r7f_unload_resources();
        require(object == nullptr);
        r7f_reload_resources();
        if (object) {
            use(type, object);
            void *clone = nullptr;
            r7f_clone_resource(&clone, object);
            if (clone) {
                use(type, clone);
                require(r7f_destroy_resource(clone));
            }
            require(r7f_destroy_resource(object));
        } else {
            require(r7f_destroy_resource_variable(&object));
        }
    }
    // A bitmap read from an open file at an offset reopens that file to reload.
    if (type == R7F_RESOURCE_TYPE_BITMAP) {
        ALLEGRO_FILE *file = al_fopen(path.c_str(), "rb");
        require(file != nullptr);
        void *bitmap = nullptr;
        r7f_load_resource_f(&bitmap, type, file, path.c_str(), option ? 1 : 0, 0);
        al_fclose(file);
        if (bitmap) {
            r7f_unload_resources();
            r7f_reload_resources();
            if (bitmap) {
                use(type, bitmap);
            }
            require(r7f_destroy_resource_variable(&bitmap));
        }
    }
    require(r7f_get_resource_count() == 0);
    return 0;
}
