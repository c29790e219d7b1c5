// The drawing fixture of the framework's projected-drawing tests (animations,
// tilemaps, vector objects): a 200 x 150 video bitmap on a real display,
// drawn through a view with focal length (virtual width) 200 and its focus at
// (100, 75). The display is opened once per suite; every test gets a fresh
// black target and view and leaves the framework's view globals as it found
// them.
#pragma once

#include "r7f/r7f.h"
#include "r7f/view.h"
#include "tests/support/display.h"
#include "tests/support/pixels.h"

#include <allegro5/allegro.h>
#include <allegro5/allegro_primitives.h>
#include <gtest/gtest.h>

namespace r7f_test {
class ViewTarget : public ::testing::Test {
public:
    static constexpr int target_width = 200;
    static constexpr int target_height = 150;
    static constexpr float focal_length = 200;
    static constexpr float focus_x = 100;
    static constexpr float focus_y = 75;

protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(al_init());
        ASSERT_TRUE(al_init_primitives_addon());
        al_set_new_display_flags(ALLEGRO_WINDOWED);
        display.reset(al_create_display(target_width, target_height));
        ASSERT_TRUE(display) << "no display; run under X";
        pin_dri_drivers();
    }
    static void TearDownTestSuite() { display.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(display);
        al_store_state(&state, ALLEGRO_STATE_TARGET_BITMAP | ALLEGRO_STATE_NEW_BITMAP_PARAMETERS);
        al_set_new_bitmap_flags(ALLEGRO_VIDEO_BITMAP);
        target.reset(al_create_bitmap(target_width, target_height));
        ASSERT_TRUE(target);
        r7f_virtual_display_width = target_width;
        r7f_virtual_display_height = target_height;
        view = r7f_create_view(0, 0, target_width, target_height, focus_x, focus_y, 0);
        ASSERT_NE(view, nullptr);
        r7f_current_view = view;
        clear();
    }
    void TearDown() override
    {
        r7f_current_view = nullptr;
        r7f_destroy_view(view);
        view = nullptr;
        r7f_virtual_display_width = 0;
        r7f_virtual_display_height = 0;
        target.reset();
        al_restore_state(&state);
    }

    // Clearing writes the colour as it is, whatever blender is set.
    void clear(ALLEGRO_COLOR color = al_map_rgb(0, 0, 0))
    {
        al_set_target_bitmap(target.get());
        al_clear_to_color(color);
    }

    static inline display_ptr display;
    ALLEGRO_STATE state;
    bitmap_ptr target;
    R7F_VIEW *view = nullptr;
};
} // namespace r7f_test
