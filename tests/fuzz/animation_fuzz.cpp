// Fuzz target for animation files: any file gives nothing or an animation
// that owns its bitmaps, draws, clones, survives a display loss (its managed
// bitmaps unloaded and reloaded from the file), and saves and loads again with
// the same frames. Destroying it leaves no managed record behind.
#include "tests/fuzz/animation_use.h"
#include "tests/fuzz/owners.h"

#include "r7f/resource.h"

#include <memory>

namespace {
using vantle_fuzz::require;

using vantle_fuzz::animation_ptr;

void require_same_frames(const R7F_ANIMATION *a, const R7F_ANIMATION *b)
{
    require(a->frames == b->frames && a->flags == b->flags && a->bitmaps->count == b->bitmaps->count);
    for (int i = 0; i < a->frames; i++) {
        require(a->frame[i]->bitmap == b->frame[i]->bitmap && a->frame[i]->ticks == b->frame[i]->ticks);
        require(a->frame[i]->flags == b->frame[i]->flags);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    vantle_fuzz::start_allegro();
    const std::string path = vantle_fuzz::scratch_file("sprite.r7a", vantle_fuzz::as_text(data, size));
    {
        animation_ptr animation(r7f_load_animation(path.c_str()));
        if (animation) {
            vantle_fuzz::check_animation(animation.get());
            vantle_fuzz::draw_animation(animation.get());
            animation_ptr clone(r7f_clone_animation(animation.get()));
            if (clone) {
                vantle_fuzz::draw_animation(clone.get());
            }
            r7f_unload_resources();
            r7f_reload_resources();
            vantle_fuzz::draw_animation(animation.get());

            const std::string saved = vantle_fuzz::scratch_path("saved.r7a");
            if (r7f_save_animation(animation.get(), saved.c_str())) {
                animation_ptr again(r7f_load_animation(saved.c_str()));
                require(again != nullptr);
                require_same_frames(animation.get(), again.get());
            }
        }
    }
    require(r7f_get_resource_count() == 0);
    return 0;
}
