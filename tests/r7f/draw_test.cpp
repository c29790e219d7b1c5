/*
 * Draws small bitmaps into a 100 x 100 memory target and compares the pixels with rectangles
 * worked out by hand from the perspective rule, in which a distance from the focus is multiplied
 * by focal length / (focal length + z). The fixture installs a view in the global
 * r7f_current_view, which the draw calls read, and makes its own bitmap Allegro's target; TearDown
 * undoes both. Drawings add up on that target, so a test that draws again clears it first.
 * Rectangle checks go through differences(), whose empty result means a match.
 */
#include "r7f/draw.h"

#include "r7f/r7f.h"
#include "r7f/view.h"
#include "r7f/owned.h"

#include <allegro5/allegro.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>

namespace {

using bitmap_ptr = r7f_owned<ALLEGRO_BITMAP, al_destroy_bitmap>;

// Pixels are compared as bytes: the drawing is done in 8 bits per channel.
struct rgb {
    // These are ints rather than bytes so that the stream operator prints numbers; an unsigned
    // char would come out as a character.
    int r, g, b;
    bool operator==(const rgb &) const = default;
};

// GoogleTest finds this operator by argument-dependent lookup and uses it to show colours in
// failed comparisons.
std::ostream &operator<<(std::ostream &out, const rgb &c)
{
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// Black is also the cleared background, so a sprite drawn in black could not be told from one that
// was not drawn.
constexpr rgb black{0, 0, 0};
constexpr rgb red{255, 0, 0};
constexpr rgb blue{0, 0, 255};
constexpr rgb green{0, 255, 0};

// A rectangle of the target, right and bottom edges excluded.
struct area {
    int left, top, right, bottom;
    // With the far edges excluded, an 8 pixel wide bitmap at x = 10 covers columns 10 to 17 and is
    // written as left 10, right 18. An area of four zeros contains no pixel.
    bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

std::ostream &operator<<(std::ostream &out, const area &a)
{
    // Prints the x range and then the y range, not the member order: {10, 20, 18, 28} appears as
    // [10, 18) x [20, 28).
    return out << "[" << a.left << ", " << a.right << ") x [" << a.top << ", " << a.bottom << ")";
}

constexpr float pi = 3.14159265358979f;

// Draws on a memory bitmap through a view whose focal length (virtual width)
// is 100 and whose focus is the origin, so that depth 100 halves every
// distance from the origin and depth -50 doubles it.
class Draw : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(al_init()); }

    void SetUp() override
    {
        // Saved before anything is changed, so that TearDown can put back the target, the
        // new-bitmap flags and format, and the blender.
        al_store_state(&state, ALLEGRO_STATE_TARGET_BITMAP | ALLEGRO_STATE_NEW_BITMAP_PARAMETERS |
                                   ALLEGRO_STATE_BLENDER);
        // Memory bitmaps need no display, and the fixed 8-bit format lets colours be compared
        // exactly. Both settings must come before the bitmaps below are created, since they affect
        // new bitmaps only.
        al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
        al_set_new_bitmap_format(ALLEGRO_PIXEL_FORMAT_ABGR_8888);
        r7f_virtual_display_width = 100;
        r7f_virtual_display_height = 100;
        view = r7f_create_view(0, 0, 100, 100, 0, 0, 0);
        ASSERT_NE(view, nullptr);
        // The draw functions take no view argument; this global is how they get the focal length
        // and the focus.
        r7f_current_view = view;

        target.reset(al_create_bitmap(100, 100));
        ASSERT_TRUE(target);
        sprite.reset(solid(8, 8, red));
        ASSERT_TRUE(sprite);
        // Besides blackening the target this makes it Allegro's current target, without which the
        // draw calls would go elsewhere.
        clear();
    }
    void TearDown() override
    {
        // Restoring the state first takes the fixture's bitmap out of use as the target before the
        // owning members destroy it.
        al_restore_state(&state);
        // Cleared before the view is destroyed so that the global does not dangle between tests.
        r7f_current_view = nullptr;
        r7f_destroy_view(view);
        r7f_virtual_display_width = 0;
        r7f_virtual_display_height = 0;
    }

    // The caller owns the result, which is null if creation fails. The previous target is put
    // back, so a test can make further bitmaps halfway through and still draw on the fixture's
    // target.
    static ALLEGRO_BITMAP *solid(int w, int h, rgb color)
    {
        ALLEGRO_BITMAP *bitmap = al_create_bitmap(w, h);
        if (bitmap) {
            ALLEGRO_STATE saved;
            al_store_state(&saved, ALLEGRO_STATE_TARGET_BITMAP);
            al_set_target_bitmap(bitmap);
            al_clear_to_color(al_map_rgb(color.r, color.g, color.b));
            al_restore_state(&saved);
        }
        return bitmap;
    }
    // An 8 x 8 bitmap, red on its left half and blue on its right half.
    static ALLEGRO_BITMAP *halves()
    {
        // Starts out all blue and then overwrites columns 0 to 3. The two different halves make
        // flips and turns visible, which a plain sprite cannot show.
        ALLEGRO_BITMAP *bitmap = solid(8, 8, blue);
        if (bitmap) {
            ALLEGRO_STATE saved;
            al_store_state(&saved, ALLEGRO_STATE_TARGET_BITMAP);
            al_set_target_bitmap(bitmap);
            for (int y = 0; y < 8; y++) {
                for (int x = 0; x < 4; x++) {
                    al_put_pixel(x, y, al_map_rgb(255, 0, 0));
                }
            }
            al_restore_state(&saved);
        }
        return bitmap;
    }
    void clear()
    {
        al_set_target_bitmap(target.get());
        al_clear_to_color(al_map_rgb(0, 0, 0));
    }
    rgb pixel(int x, int y) const
    {
        unsigned char r, g, b;
        // Converts Allegro's floating point colour back to bytes; alpha is left out of the
        // comparison.
        al_unmap_rgb(al_get_pixel(target.get(), x, y), &r, &g, &b);
        return {r, g, b};
    }
    // Every pixel inside the area has the colour, every other one is black;
    // the first few differences are listed.
    std::string differences(const area &a, rgb inside) const
    {
        std::ostringstream out;
        int count = 0;
        for (int y = 0; y < 100; y++) {
            for (int x = 0; x < 100; x++) {
                const rgb want = a.contains(x, y) ? inside : black;
                const rgb got = pixel(x, y);
                // The count is raised for each differing pixel, but text is added for the first
                // five. A red 8 x 8 sprite one pixel too far right gives 16 differences: 8 pixels
                // missing and 8 too many.
                if (!(got == want) && count++ < 5) {
                    out << " (" << x << ", " << y << ") is " << got << " not " << want << ";";
                }
            }
        }
        return count ? std::to_string(count) + " pixels differ:" + out.str() : "";
    }
    // The empty area makes black the wanted colour everywhere, so the colour argument has no
    // effect here.
    bool untouched() const { return differences({0, 0, 0, 0}, black).empty(); }

    ALLEGRO_STATE state;
    R7F_VIEW *view = nullptr;
    bitmap_ptr target;
    bitmap_ptr sprite;
    // White is the neutral tint: it multiplies the bitmap's colours by one.
    const ALLEGRO_COLOR white = al_map_rgb_f(1, 1, 1);
};

// A corner lands on focus + (position - focus) * 100 / (100 + z). For x = 10, z = 100 and focus 50
// that is 50 - 40 / 2 = 30, and the 8 pixel side becomes 4. At z = 300 the factor is 1/4, so 90
// goes to 60 and the side is 2.
TEST_F(Draw, BitmapLandsOnItsProjectedRectangle)
{
    struct Case {
        float x, y, z;
        float vp_x, vp_y;
        area want;
    };
    const Case cases[] = {
        {10, 20, 0, 0, 0, {10, 20, 18, 28}},     // flat: unscaled at (x, y)
        {10, 20, 0, 50, 50, {10, 20, 18, 28}},   // the focus does not matter at depth 0
        {40, 60, 100, 0, 0, {20, 30, 24, 34}},   // twice as far: half the size and distance
        {10, 10, -50, 0, 0, {20, 20, 36, 36}},   // closer: twice the size and distance
        {10, 10, 100, 50, 50, {30, 30, 34, 34}}, // shrinks toward the focus
        {90, 90, 300, 50, 50, {60, 60, 62, 62}},
    };
    for (const Case &c : cases) {
        clear();
        r7f_set_view_focus(view, c.vp_x, c.vp_y);
        r7f_draw_bitmap(sprite.get(), white, c.x, c.y, c.z, 0);
        EXPECT_EQ(differences(c.want, red), "") << "at (" << c.x << ", " << c.y << ", " << c.z << ") focus ("
                                                << c.vp_x << ", " << c.vp_y << "), want " << c.want;
    }
}

// The width and height given are the size at depth 0 and are projected like the position: 30 x 20
// at (10, 10) and depth 100 becomes 15 x 10 at (5, 5).
TEST_F(Draw, ScaledBitmapFillsItsProjectedSize)
{
    struct Case {
        float x, y, z, w, h;
        area want;
    };
    const Case cases[] = {
        {10, 10, 0, 30, 20, {10, 10, 40, 30}},
        {10, 10, 0, 4, 4, {10, 10, 14, 14}},
        {10, 10, 100, 30, 20, {5, 5, 20, 15}},
        {10, 10, -50, 6, 10, {20, 20, 32, 40}},
    };
    for (const Case &c : cases) {
        clear();
        r7f_draw_scaled_bitmap(sprite.get(), white, c.x, c.y, c.z, c.w, c.h, 0);
        EXPECT_EQ(differences(c.want, red), "") << "at (" << c.x << ", " << c.y << ", " << c.z << ") size "
                                                << c.w << " x " << c.h << ", want " << c.want;
    }
}

// The angle stays 0 so that the edges remain straight and a whole rectangle can be checked. Scale
// and depth multiply: 2 x 1 at depth 100 makes the sprite 8 x 4 around (25, 25), hence columns 21
// to 28 and rows 23 to 26.
TEST_F(Draw, RotatedBitmapsScaleWithDepth)
{
    struct Case {
        std::string what;
        float x, y, z;
        float scale_x, scale_y;
        area want;
    };
    // Pivot (4, 4): the middle of the 8 x 8 bitmap lands on the projection of (x, y).
    const Case cases[] = {
        {"rotated, flat", 50, 50, 0, 1, 1, {46, 46, 54, 54}},
        {"rotated, far", 50, 50, 100, 1, 1, {23, 23, 27, 27}},
        {"rotated, near", 20, 20, -50, 1, 1, {32, 32, 48, 48}},
        {"scaled and rotated, flat", 50, 50, 0, 2, 1, {42, 46, 58, 54}},
        {"scaled and rotated, far", 50, 50, 100, 2, 1, {21, 23, 29, 27}},
        {"scaled and rotated, near", 20, 20, -50, 1, 0.5f, {32, 36, 48, 44}},
    };
    for (const Case &c : cases) {
        clear();
        // The start of the label picks the function, so a new row's wording matters. The rotated
        // call takes no scale, which is why its rows carry 1, 1.
        if (c.what.starts_with("rotated")) {
            r7f_draw_rotated_bitmap(sprite.get(), white, 4, 4, c.x, c.y, c.z, 0, 0);
        } else {
            r7f_draw_scaled_rotated_bitmap(sprite.get(), white, 4, 4, c.x, c.y, c.z, 0, c.scale_x, c.scale_y,
                                           0);
        }
        EXPECT_EQ(differences(c.want, red), "")
            << c.what << " at (" << c.x << ", " << c.y << ", " << c.z << "), want " << c.want;
    }
}

TEST_F(Draw, RotationTurnsClockwiseAboutThePivot)
{
    bitmap_ptr split(halves());
    ASSERT_TRUE(split);
    // A quarter turn clockwise takes the red left half to the top.
    r7f_draw_rotated_bitmap(split.get(), white, 4, 4, 50, 50, 0, pi / 2, 0);
    // The turned bitmap covers 46 to 53 both ways, so row 47 lies in its upper half and row 52 in
    // its lower half. A turn the other way would swap the colours.
    EXPECT_EQ(pixel(48, 47), red);
    EXPECT_EQ(pixel(51, 47), red);
    EXPECT_EQ(pixel(48, 52), blue);
    EXPECT_EQ(pixel(51, 52), blue);

    // The second drawing lands where the first one did; without clearing, the old pixels could
    // pass for the new ones.
    clear();
    r7f_draw_scaled_rotated_bitmap(split.get(), white, 4, 4, 100, 100, 100, pi / 2, 2, 2, 0);
    // At depth 100 the scale 2 is halved back to 1, the pivot lands on (50, 50).
    EXPECT_EQ(pixel(48, 47), red);
    EXPECT_EQ(pixel(48, 52), blue);
    // Rows 45 and 54 lie just outside the expected 46 to 53. Had the scale 2 not been halved by
    // depth, the bitmap would cover 42 to 57 and colour both points.
    EXPECT_EQ(pixel(50, 45), black);
    EXPECT_EQ(pixel(50, 54), black);
}

TEST_F(Draw, TintAndFlagsArePassedOn)
{
    // White is needed here because a tint multiplies: red tinted with green would be black, the
    // same as the background.
    bitmap_ptr white_sprite(solid(8, 8, {255, 255, 255}));
    ASSERT_TRUE(white_sprite);
    r7f_draw_bitmap(white_sprite.get(), al_map_rgb_f(0, 1, 0), 10, 10, 0, 0);
    EXPECT_EQ(differences({10, 10, 18, 18}, green), "");

    bitmap_ptr split(halves());
    ASSERT_TRUE(split);
    struct Case {
        std::string draw;
        rgb want_left, want_right;
    };
    const Case cases[] = {
        {"plain", red, blue},
        {"flipped", blue, red},
        {"scaled flipped", blue, red},
        {"rotated flipped", blue, red},
        {"scaled rotated flipped", blue, red},
    };
    // Whichever function draws, the bitmap covers 10 to 17 both ways, since pivot (4, 4) placed at
    // (14, 14) also starts at 10. Columns 11 and 16 therefore sample the left and right halves in
    // all cases.
    for (const Case &c : cases) {
        clear();
        const int flags = c.draw == "plain" ? 0 : ALLEGRO_FLIP_HORIZONTAL;
        // This must be tested before plain "scaled", which is a prefix of the same label.
        if (c.draw.starts_with("scaled rotated")) {
            r7f_draw_scaled_rotated_bitmap(split.get(), white, 4, 4, 14, 14, 0, 0, 1, 1, flags);
        } else if (c.draw.starts_with("rotated")) {
            r7f_draw_rotated_bitmap(split.get(), white, 4, 4, 14, 14, 0, 0, flags);
        } else if (c.draw.starts_with("scaled")) {
            r7f_draw_scaled_bitmap(split.get(), white, 10, 10, 0, 8, 8, flags);
        } else {
            r7f_draw_bitmap(split.get(), white, 10, 10, 0, flags);
        }
        EXPECT_EQ(pixel(11, 14), c.want_left) << c.draw;
        EXPECT_EQ(pixel(16, 14), c.want_right) << c.draw;
    }
}

// Depth -100 puts the bitmap in the viewer's own plane (focal length 100):
// there and behind it nothing is drawn, whichever function draws.
TEST_F(Draw, NothingBehindTheViewer)
{
    // At -100 the divisor 100 + z is zero; beyond that it is negative, which would mirror the
    // bitmap through the focus.
    const float depths[] = {-100, -100.5f, -150, -1000, -INFINITY};
    for (float z : depths) {
        r7f_draw_bitmap(sprite.get(), white, 10, 10, z, 0);
        r7f_draw_scaled_bitmap(sprite.get(), white, 10, 10, z, 20, 20, 0);
        r7f_draw_rotated_bitmap(sprite.get(), white, 4, 4, 10, 10, z, 0.5f, 0);
        r7f_draw_scaled_rotated_bitmap(sprite.get(), white, 4, 4, 10, 10, z, 0.5f, 2, 2, 0);
        EXPECT_TRUE(untouched()) << "depth " << z << ": " << differences({0, 0, 0, 0}, black);
    }
    // Just in front of the viewer everything is drawn again (hugely enlarged).
    r7f_draw_bitmap(sprite.get(), white, 0, 0, -99, 0);
    // At depth -99 the factor is 100 / 1, so the sprite covers 800 x 800 pixels from the origin
    // and takes in this point.
    EXPECT_EQ(pixel(50, 50), red);
}

TEST_F(Draw, FocalLengthIsTheViewsVirtualWidth)
{
    r7f_set_view_virtual_dimensions(view, 200, 100);
    r7f_draw_bitmap(sprite.get(), white, 10, 10, -150, 0);
    // Focal length 200 at depth -150: four times the size and distance.
    EXPECT_EQ(differences({40, 40, 72, 72}, red), "");
}

TEST_F(Draw, WithoutAViewDrawingIsFlat)
{
    // The fixture's own pointer still holds the view, so TearDown can destroy it.
    r7f_current_view = nullptr;
    r7f_draw_bitmap(sprite.get(), white, 10, 20, 500, 0);
    EXPECT_EQ(differences({10, 20, 18, 28}, red), "");
    // Both drawings want the same rectangle, so the first must be gone before the second is
    // judged.
    clear();
    r7f_draw_bitmap(sprite.get(), white, 10, 20, -500, 0);
    EXPECT_EQ(differences({10, 20, 18, 28}, red), "");
}

TEST_F(Draw, NullBitmapDrawsNothing)
{
    r7f_draw_bitmap(nullptr, white, 10, 10, 0, 0);
    r7f_draw_scaled_bitmap(nullptr, white, 10, 10, 0, 20, 20, 0);
    r7f_draw_rotated_bitmap(nullptr, white, 4, 4, 10, 10, 0, 0, 0);
    r7f_draw_scaled_rotated_bitmap(nullptr, white, 4, 4, 10, 10, 0, 0, 1, 1, 0);
    EXPECT_TRUE(untouched());
}

} // namespace
