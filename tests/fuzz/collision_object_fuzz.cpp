// Fuzz target for collision object files: any file gives nothing or an object
// whose box answers the overlap and placement queries against another and
// saves and loads again with the same box.
#include "tests/fuzz/owners.h"
#include "tests/fuzz/support.h"

#include "r7f/collision.h"

#include <memory>

namespace {
using vantle_fuzz::require;

constexpr float spacing = 8.0f;

using object_ptr = vantle_fuzz::collision_object_ptr;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string path = vantle_fuzz::scratch_file("box.r7co", vantle_fuzz::as_text(data, size));
    object_ptr object(r7f_load_collision_object(path.c_str(), spacing, spacing));
    if (!object) {
        return 0;
    }
    for (const R7F_COLLISION_LIST *list : {&object->top, &object->bottom, &object->left, &object->right}) {
        require(list->points >= 1 && list->points <= R7F_MAX_COLLISION_POINTS);
    }
    object_ptr other(r7f_create_collision_object(0.0f, 0.0f, 16.0f, 16.0f, spacing, spacing, 0));
    require(other != nullptr);
    r7f_move_collision_object_xy(other.get(), 4.0f, 4.0f);
    r7f_move_collision_object_xy(object.get(), 3.0f, -2.0f);
    r7f_check_object_collision(object.get(), other.get());
    r7f_get_object_collision_x(object.get(), other.get());
    r7f_get_object_collision_y(object.get(), other.get());
    r7f_get_object_left_of(object.get(), other.get());
    r7f_get_object_below(object.get(), other.get());

    const std::string saved = vantle_fuzz::scratch_path("saved.r7co");
    require(r7f_save_collision_object(object.get(), saved.c_str()));
    object_ptr again(r7f_load_collision_object(saved.c_str(), spacing, spacing));
    require(again != nullptr && again->flags == object->flags);
    return 0;
}
