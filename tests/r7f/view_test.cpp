// Views without a display: the mapping table, composition with the default
// view, mouse and touch projection, clipping and depth projection.
#include <allegro5/allegro.h>
#include <gtest/gtest.h>

#include "r7f/r7f.h"
#include "r7f/view.h"

namespace {
// The tests build views over a 640x480 virtual screen, then either read the computed mapping from
// the view or feed in display positions and check the projected result. They work through the
// library's global state: the flags, the default and current view, the virtual size, and the mouse
// and touch slots. The ViewTest fixture therefore saves the flags and releases the default view
// around each test. ClippingTest adds a target bitmap on top of that, because Allegro keeps the
// clipping rectangle and the transformation with the target.
constexpr int BOTH_ASPECT_FLAGS = R7F_FORCE_ASPECT | R7F_FILL_SCREEN;

// A 640x480 virtual screen and a default view of the given display size.
class ViewTest : public ::testing::Test {
protected:
    // The virtual size has to be in place before a test creates a view, because a new view takes
    // its virtual width and height from these globals.
    void SetUp() override
    {
        saved_flags = r7f_flags;
        r7f_virtual_display_width = 640;
        r7f_virtual_display_height = 480;
    }

    void TearDown() override
    {
        // The current view is cleared first when it is the default view, so that no dangling
        // pointer reaches the next test. The comparison only works before the default view is
        // destroyed and its pointer reset.
        if (r7f_current_view == r7f_default_view) {
            r7f_current_view = nullptr;
        }
        r7f_destroy_view(r7f_default_view);
        r7f_default_view = nullptr;
        r7f_flags = saved_flags;
    }

    // The view's own width and height play the part of the display. The focus is (320, 240), the
    // centre of the virtual screen, and the depth projection tests rely on that point.
    void make_default_view(float width, float height, int flags)
    {
        r7f_default_view = r7f_create_view(0, 0, width, height, 320, 240, flags);
        ASSERT_NE(r7f_default_view, nullptr);
    }

    int saved_flags = 0;
};

struct MappingCase {
    const char *name;
    float width, height;
    int flags;
    // Expected mapping from virtual to display coordinates: display = virtual * scale + translate.
    float translate_x, translate_y, scale_x, scale_y;
    // Expected edges of the visible part, in virtual coordinates rather than display pixels.
    float top, bottom, left, right;
};

TEST_F(ViewTest, MappingFollowsAspectAndFillFlags)
{
    // On 1280x720 the axis ratios are 1280/640 = 2 and 720/480 = 1.5. Letterboxing uses the
    // smaller for both axes: the picture is 960 wide and starts at (1280 - 960) / 2 = 160.
    // Cropping uses the larger: the picture is 960 high and starts at (720 - 960) / 2 = -120, so
    // rows 120 / 2 = 60 to 60 + 720 / 2 = 420 stay visible. Without R7F_FORCE_ASPECT each axis
    // keeps its own ratio, even when R7F_FILL_SCREEN is set.
    const MappingCase cases[] = {
        {"letterbox wide display", 1280, 720, R7F_FORCE_ASPECT, 160, 0, 1.5f, 1.5f, 0, 480, 0, 640},
        {"crop wide display", 1280, 720, BOTH_ASPECT_FLAGS, 0, -120, 2, 2, 60, 420, 0, 640},
        {"letterbox tall display", 400, 700, R7F_FORCE_ASPECT, 0, 200, 0.625f, 0.625f, 0, 480, 0, 640},
        {"crop tall display", 400, 700, BOTH_ASPECT_FLAGS, -266.666f, 0, 1.458333f, 1.458333f, 0, 480,
         182.857f, 457.143f},
        {"stretch", 1280, 720, 0, 0, 0, 2, 1.5f, 0, 480, 0, 640},
        {"same size, stretch", 640, 480, 0, 0, 0, 1, 1, 0, 480, 0, 640},
        {"same size, letterbox", 640, 480, R7F_FORCE_ASPECT, 0, 0, 1, 1, 0, 480, 0, 640},
        {"same size, crop", 640, 480, BOTH_ASPECT_FLAGS, 0, 0, 1, 1, 0, 480, 0, 640},
        {"fill without force aspect stretches", 1280, 720, R7F_FILL_SCREEN, 0, 0, 2, 1.5f, 0, 480, 0, 640},
    };
    for (const MappingCase &c : cases) {
        R7F_VIEW *view = r7f_create_view(0, 0, c.width, c.height, 320, 240, c.flags);
        ASSERT_NE(view, nullptr);
        r7f_update_view_mapping(view);
        EXPECT_NEAR(view->translate_x, c.translate_x, 0.01f) << c.name;
        EXPECT_NEAR(view->translate_y, c.translate_y, 0.01f) << c.name;
        // Scales get a tighter tolerance than positions, because an error in the scale is
        // multiplied by coordinates of up to 640.
        EXPECT_NEAR(view->scale_x, c.scale_x, 0.0001f) << c.name;
        EXPECT_NEAR(view->scale_y, c.scale_y, 0.0001f) << c.name;
        EXPECT_NEAR(view->top, c.top, 0.01f) << c.name;
        EXPECT_NEAR(view->bottom, c.bottom, 0.01f) << c.name;
        EXPECT_NEAR(view->left, c.left, 0.01f) << c.name;
        EXPECT_NEAR(view->right, c.right, 0.01f) << c.name;
        r7f_destroy_view(view);
    }
}

TEST_F(ViewTest, OffsetAppliesOnlyWhenAspectIsKept)
{
    // 320x240 has the same shape as the virtual screen, so both views scale by 0.5 and need no
    // centring. The offset (100, 50) is then the only thing that can differ between them.
    R7F_VIEW *stretched = r7f_create_view(100, 50, 320, 240, 0, 0, 0);
    R7F_VIEW *kept = r7f_create_view(100, 50, 320, 240, 0, 0, R7F_FORCE_ASPECT);
    r7f_update_view_mapping(stretched);
    r7f_update_view_mapping(kept);
    EXPECT_EQ(stretched->translate_x, 0.0f);
    EXPECT_EQ(stretched->translate_y, 0.0f);
    EXPECT_EQ(stretched->scale_x, 0.5f);
    EXPECT_EQ(kept->translate_x, 100.0f);
    EXPECT_EQ(kept->translate_y, 50.0f);
    EXPECT_EQ(kept->scale_x, 0.5f);
    r7f_destroy_view(stretched);
    r7f_destroy_view(kept);
}

TEST_F(ViewTest, CreationCopiesTheVirtualSizeAndSettersMarkForUpdate)
{
    R7F_VIEW *view = r7f_create_view(0, 0, 10, 10, 1, 2, R7F_FORCE_ASPECT);
    EXPECT_EQ(view->virtual_width, 640);
    EXPECT_EQ(view->virtual_height, 480);
    EXPECT_TRUE(view->need_update);
    // The mark is cleared by hand before each setter, so that a mark found afterwards can only
    // come from that call.
    view->need_update = false;
    r7f_set_view_focus(view, 5, 6);
    EXPECT_FALSE(view->need_update) << "the focus is not part of the mapping";
    EXPECT_EQ(view->vp_x, 5.0f);
    r7f_set_view_virtual_dimensions(view, 320, 200);
    EXPECT_TRUE(view->need_update);
    EXPECT_EQ(view->virtual_width, 320);
    view->need_update = false;
    // The arguments are position (1, 2), size 3x4, focus (5, 6) and flags 0, which is why the
    // height must read 4.
    r7f_adjust_view(view, 1, 2, 3, 4, 5, 6, 0);
    EXPECT_TRUE(view->need_update);
    EXPECT_EQ(view->height, 4.0f);
    r7f_destroy_view(view);
    // Destroying a null view must simply return; TearDown depends on this in tests that never make
    // a default view.
    r7f_destroy_view(nullptr);
}

struct ProjectionCase {
    const char *name;
    int real_x, real_y;
    float want_x, want_y;
};

TEST_F(ViewTest, MouseAndTouchProjectIntoTheDefaultView)
{
    make_default_view(1280, 720, R7F_FORCE_ASPECT);
    // Both inputs are enabled, so that one selection has to project the mouse and the touch slots
    // alike.
    r7f_flags = R7F_USE_MOUSE | R7F_USE_TOUCH;
    // The letterboxed picture starts at x 160 with scale 1.5, so display x 1120 becomes (1120 -
    // 160) / 1.5 = 640. Positions on the bars are not clamped: x 0 becomes -160 / 1.5 = -106.667.
    const ProjectionCase cases[] = {
        {"top-left of the picture", 160, 0, 0, 0},
        {"centre", 640, 360, 320, 240},
        {"bottom-right of the picture", 1120, 720, 640, 480},
        {"left bar, outside the picture", 0, 0, -106.667f, 0},
    };
    for (const ProjectionCase &c : cases) {
        r7f_real_mouse_x = c.real_x;
        r7f_real_mouse_y = c.real_y;
        // Slot 5 is used because slot 0 also follows the mouse, which would hide a missing touch
        // projection.
        r7f_touch[5].real_x = c.real_x;
        r7f_touch[5].real_y = c.real_y;
        r7f_select_input_view(r7f_default_view);
        EXPECT_NEAR(r7f_mouse_x, c.want_x, 0.01f) << c.name;
        EXPECT_NEAR(r7f_mouse_y, c.want_y, 0.01f) << c.name;
        EXPECT_NEAR(r7f_touch[5].x, c.want_x, 0.01f) << c.name;
        EXPECT_NEAR(r7f_touch[5].y, c.want_y, 0.01f) << c.name;
    }
}

TEST_F(ViewTest, InputProjectsThroughACroppingDefaultView)
{
    make_default_view(1280, 720, BOTH_ASPECT_FLAGS);
    r7f_flags = R7F_USE_MOUSE;
    // Here the scale is 2 and the vertical offset is -120, so display y 0 becomes (0 + 120) / 2 =
    // 60 and y 720 becomes 420.
    const ProjectionCase cases[] = {
        {"top edge of the display", 0, 0, 0, 60},
        {"centre", 640, 360, 320, 240},
        {"bottom-right of the display", 1280, 720, 640, 420},
    };
    for (const ProjectionCase &c : cases) {
        r7f_real_mouse_x = c.real_x;
        r7f_real_mouse_y = c.real_y;
        // A null view stands for the default view.
        r7f_select_input_view(nullptr);
        EXPECT_NEAR(r7f_mouse_x, c.want_x, 0.01f) << c.name;
        EXPECT_NEAR(r7f_mouse_y, c.want_y, 0.01f) << c.name;
    }
}

// The game's arrangement: its own letterboxed view over exactly the
// visible part of a cropping default view.
TEST_F(ViewTest, ChildViewOnTheVisiblePartComposesWithTheDefaultView)
{
    make_default_view(1280, 720, BOTH_ASPECT_FLAGS);
    // The edges are read directly below, so the mapping has to be computed first.
    r7f_update_view_mapping(r7f_default_view);
    const R7F_VIEW *base = r7f_default_view;
    // The visible part is 640x360 at (0, 60). Letterboxing 640x480 into it gives scale 0.75 and a
    // left margin of (640 - 480) / 2 = 80. Display x 160 is thus 160 / 2 = 80 in the default view
    // and (80 - 80) / 0.75 = 0 in the game's view.
    R7F_VIEW *game = r7f_create_view(base->left, base->top, base->right - base->left,
                                     base->bottom - base->top, 320, 240, R7F_FORCE_ASPECT);
    r7f_flags = R7F_USE_MOUSE;
    const ProjectionCase cases[] = {
        {"top-left of the game screen", 160, 0, 0, 0},
        {"centre", 640, 360, 320, 240},
        {"bottom-right of the game screen", 1120, 720, 640, 480},
    };
    for (const ProjectionCase &c : cases) {
        r7f_real_mouse_x = c.real_x;
        r7f_real_mouse_y = c.real_y;
        r7f_select_input_view(game);
        EXPECT_NEAR(r7f_mouse_x, c.want_x, 0.01f) << c.name;
        EXPECT_NEAR(r7f_mouse_y, c.want_y, 0.01f) << c.name;
    }
    // Selecting a view for input has to refresh its mapping as well, since nothing here updates
    // the game's view explicitly.
    EXPECT_FALSE(game->need_update);
    r7f_destroy_view(game);
}

TEST_F(ViewTest, InputProjectionLeavesTheDrawingViewAlone)
{
    make_default_view(1280, 720, R7F_FORCE_ASPECT);
    R7F_VIEW *other = r7f_create_view(0, 0, 320, 240, 0, 0, 0);
    // The current view is set directly, without selecting it, because this test has no target
    // bitmap to receive a transformation.
    r7f_current_view = r7f_default_view;
    r7f_flags = R7F_USE_MOUSE;
    r7f_select_input_view(other);
    EXPECT_EQ(r7f_current_view, r7f_default_view);
    r7f_destroy_view(other);
}

TEST_F(ViewTest, MouseSlotFollowsTheMouseWithoutTouchInput)
{
    make_default_view(1280, 720, R7F_FORCE_ASPECT);
    // Touch input stays off, yet slot 0 must still be projected: (640 - 160) / 1.5 = 320 and 360 /
    // 1.5 = 240.
    r7f_flags = R7F_USE_MOUSE;
    r7f_touch[0].real_x = 640;
    r7f_touch[0].real_y = 360;
    r7f_select_input_view(r7f_default_view);
    EXPECT_NEAR(r7f_touch[0].x, 320, 0.01f);
    EXPECT_NEAR(r7f_touch[0].y, 240, 0.01f);
}

struct DepthCase {
    float x, z;
    float want;
};

TEST_F(ViewTest, DepthProjectionTowardTheFocus)
{
    make_default_view(640, 480, 0);
    r7f_current_view = r7f_default_view;
    // The focal length is the virtual width, 640, and a point's distance from the focus is scaled
    // by 640 / (640 + z). For x 0 and z 640 that gives 320 - 320 * 0.5 = 160. For z -320 the
    // factor is 2, giving 320 - 640 = -320. From z -640 on the divisor is zero or negative, and
    // the fixed value -65536 is returned instead.
    const DepthCase cases[] = {
        {100, 0, 100},          {0, 640, 160},    // twice the focal length away: halfway to the focus
        {640, 640, 480},        {320, 1000, 320}, // the focus itself never moves
        {0, -320, -320},                          // nearer than the screen: pushed away from the focus
        {100, -640, -65536.0f},                   // at the viewer
        {100, -700, -65536.0f},                   // behind the viewer
    };
    for (const DepthCase &c : cases) {
        EXPECT_NEAR(r7f_project_x(c.x, c.z), c.want, 0.001f) << "x " << c.x << " z " << c.z;
    }
    EXPECT_NEAR(r7f_project_y(0, 640), 120, 0.001f) << "the focal length is the virtual width for y too";
    EXPECT_EQ(r7f_project_y(10, -640), -65536.0f);
}

TEST_F(ViewTest, ProjectCoordinatesUpdatesOnlyWhatItIsGiven)
{
    float x = 10;
    float y = 20;
    // With focal length 100, focus (0, 0) and depth 100 the factor is 100 / 200 = 0.5, which
    // halves both coordinates in place.
    EXPECT_TRUE(r7f_project_coordinates(100, 0, 0, &x, &y, 100));
    EXPECT_FLOAT_EQ(x, 5);
    EXPECT_FLOAT_EQ(y, 10);
    // Either coordinate pointer may be null. Depth 0 gives a factor of 1, so y stays 10.
    EXPECT_TRUE(r7f_project_coordinates(100, 0, 0, nullptr, &y, 0));
    EXPECT_FLOAT_EQ(y, 10);
    x = 7;
    EXPECT_FALSE(r7f_project_coordinates(100, 0, 0, &x, nullptr, -100));
    EXPECT_FLOAT_EQ(x, 7) << "left unchanged behind the viewer";
}

// Clipping lands on a memory bitmap standing in for the display.
class ClippingTest : public ViewTest {
protected:
    void SetUp() override
    {
        // The base set-up runs first and its tear-down last, so the bitmap exists only while the
        // view state is prepared.
        ViewTest::SetUp();
        ASSERT_TRUE(al_init());
        // The flag affects only bitmaps created after this call, and a memory bitmap needs no
        // display.
        al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
        // Larger than the 1280x720 display, so clamping by the bitmap never hides a result.
        target = al_create_bitmap(1400, 800);
        ASSERT_NE(target, nullptr);
        al_set_target_bitmap(target);
    }

    void TearDown() override
    {
        // The bitmap is detached before it is destroyed, so Allegro is not left with a released
        // target.
        al_set_target_bitmap(nullptr);
        al_destroy_bitmap(target);
        ViewTest::TearDown();
    }

    void expect_clip(int x, int y, int w, int h, const char *what)
    {
        // The rectangle is read back from Allegro, so the expected values are display pixels after
        // scaling and clamping.
        int cx, cy, cw, ch;
        al_get_clipping_rectangle(&cx, &cy, &cw, &ch);
        EXPECT_EQ(cx, x) << what;
        EXPECT_EQ(cy, y) << what;
        EXPECT_EQ(cw, w) << what;
        EXPECT_EQ(ch, h) << what;
    }

    ALLEGRO_BITMAP *target = nullptr;
};

TEST_F(ClippingTest, SelectingAViewClipsToItsVisiblePart)
{
    make_default_view(1280, 720, BOTH_ASPECT_FLAGS);
    r7f_select_view(nullptr);
    EXPECT_EQ(r7f_get_current_view(), r7f_default_view);
    expect_clip(0, 0, 1280, 720, "cropping view: the visible part fills the display");

    r7f_set_clipping_rectangle(0, 0, 0, 0);
    expect_clip(0, 0, 1280, 720, "all zeros: the visible part, not the whole virtual screen");

    // Only the position is clamped: y 0 moves to the first visible row, 60, which is 60 * 2 - 120
    // = 0 on the display. The height stays 100 and becomes 200.
    r7f_set_clipping_rectangle(0, 0, 100, 100);
    expect_clip(0, 0, 200, 200, "top clamped to the visible part, size kept");

    r7f_set_clipping_rectangle(100, 100, 10, 0);
    expect_clip(0, 0, 1280, 720, "one zero extent means the visible part");

    // (700, 500) is pulled back to the visible corner (640, 420), which is (1280, 720) on the
    // display. The 10x10 size is still scaled to 20x20.
    r7f_set_clipping_rectangle(700, 500, 10, 10);
    expect_clip(1280, 720, 20, 20, "clamped to the right and bottom of the visible part");
}

TEST_F(ClippingTest, LetterboxedViewClipsToThePicture)
{
    make_default_view(1280, 720, R7F_FORCE_ASPECT);
    r7f_select_view(r7f_default_view);
    expect_clip(160, 0, 960, 720, "the bars are outside");
    r7f_set_clipping_rectangle(10, 20, 30, 40);
    expect_clip(175, 30, 45, 60, "scaled by 1.5 and moved right by 160");
}

TEST_F(ClippingTest, SelectionAppliesTheComposedTransformation)
{
    make_default_view(1280, 720, R7F_FORCE_ASPECT);
    // This stretched view halves coordinates, so (640, 480) becomes (320, 240) in the default
    // view. The default view then scales by 1.5 and adds 160 to x, giving (640, 360).
    R7F_VIEW *half = r7f_create_view(0, 0, 320, 240, 0, 0, 0);
    r7f_select_view(half);
    float x = 640;
    float y = 480;
    al_transform_coordinates(al_get_current_transform(), &x, &y);
    EXPECT_FLOAT_EQ(x, 160 + 320 * 1.5f);
    EXPECT_FLOAT_EQ(y, 240 * 1.5f);
    EXPECT_TRUE(r7f_default_view->need_update) << "the default view stays marked until it is selected itself";
    EXPECT_FALSE(half->need_update);
    r7f_select_view(r7f_default_view);
    EXPECT_FALSE(r7f_default_view->need_update);
    r7f_destroy_view(half);
}
} // namespace
