// r7f_demo_icon: writes the small placeholder window icon the framework's demo
// and tests compile in. Drawn here rather than committed as a binary file.
//
//   r7f_demo_icon <file.png>
#include <allegro5/allegro.h>
#include <allegro5/allegro_image.h>
#include <allegro5/allegro_primitives.h>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::printf("usage: %s <file.png>\n", argc > 0 ? argv[0] : "r7f_demo_icon");
        return 2;
    }
    if (!al_init() || !al_init_image_addon() || !al_init_primitives_addon()) {
        std::printf("r7f_demo_icon: cannot start Allegro\n");
        return 1;
    }
    al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
    ALLEGRO_BITMAP *icon = al_create_bitmap(32, 32);
    if (!icon) {
        std::printf("r7f_demo_icon: cannot create the bitmap\n");
        return 1;
    }
    al_set_target_bitmap(icon);
    al_clear_to_color(al_map_rgba(0, 0, 0, 0));
    al_draw_filled_rounded_rectangle(1, 1, 31, 31, 5, 5, al_map_rgb(40, 90, 200));
    al_draw_filled_rectangle(8, 8, 24, 24, al_map_rgb(250, 200, 40));
    al_draw_filled_rectangle(12, 12, 20, 20, al_map_rgb(40, 90, 200));
    bool saved = al_save_bitmap(argv[1], icon);
    al_set_target_bitmap(nullptr);
    al_destroy_bitmap(icon);
    if (!saved) {
        std::printf("r7f_demo_icon: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
