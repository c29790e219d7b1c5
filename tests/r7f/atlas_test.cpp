// Texture atlases: placement figures, border pixels, row handling, the
// registry and the rebuild after a display loss. Pages are memory bitmaps
// here (no display), which pack and draw exactly like video ones.
#include <gtest/gtest.h>

#include <allegro5/allegro.h>

#include <cstring>
#include <deque>
#include <ostream>
#include <vector>

#include "r7f/atlas.h"
#include "tests/support/pixels.h"

namespace {

// Colours and pixels as the shared test support reads them.
using Rgba = r7f_test::rgba;
using r7f_test::pixel;

// A bitmap filled with one colour and marked corners, so borders can be told apart.
ALLEGRO_BITMAP *make_bitmap(int w, int h)
{
    ALLEGRO_BITMAP *bitmap = al_create_bitmap(w, h);
    ALLEGRO_STATE state;
    // Allegro draws to the current target, so it is saved here and put back below. Without that
    // the finished bitmap would stay the target, and every later drawing call of the test would
    // land in it.
    al_store_state(&state, ALLEGRO_STATE_TARGET_BITMAP);
    al_set_target_bitmap(bitmap);
    al_clear_to_color(al_map_rgba(10, 20, 30, 255));
    // The four corner colours name the corner: red top left, green top right, blue bottom left,
    // yellow bottom right. The tests below recognise a copied or extended corner by them.
    al_put_pixel(0, 0, al_map_rgba(255, 0, 0, 255));
    al_put_pixel(w - 1, 0, al_map_rgba(0, 255, 0, 255));
    al_put_pixel(0, h - 1, al_map_rgba(0, 0, 255, 255));
    al_put_pixel(w - 1, h - 1, al_map_rgba(255, 255, 0, 255));
    al_restore_state(&state);
    return bitmap;
}

// Keeps the atlases and the bitmap variables a test makes, so that TearDown can release them in
// the order they need even when an assertion ends the test early.
class AtlasTest : public ::testing::Test {
protected:
    // Allegro has to be initialised before any bitmap call, and once is enough for the whole
    // suite.
    static void SetUpTestSuite() { ASSERT_TRUE(al_init()); }

    // The variables may hold sub-bitmaps: they go before their pages.
    void TearDown() override
    {
        // The loop takes references so that the null is written into the variable itself. An atlas
        // remembers the variable's address, so it must not find a destroyed bitmap there when it
        // goes in the next loop.
        for (ALLEGRO_BITMAP *&bitmap : bitmaps_) {
            al_destroy_bitmap(bitmap);
            bitmap = nullptr;
        }
        for (R7F_ATLAS *atlas : atlases_) {
            r7f_destroy_atlas(atlas);
        }
        // The registry is shared by all tests, so an atlas left over here would shift the counts
        // and indices of the next one.
        EXPECT_EQ(r7f_get_atlas_count(), 0);
    }

    R7F_ATLAS *atlas(int w, int h)
    {
        R7F_ATLAS *a = r7f_create_atlas(w, h);
        // Only a successful creation is recorded; a null goes back to the test to assert on.
        if (a) {
            atlases_.push_back(a);
        }
        return a;
    }

    // The caller's variable; it must stay put while the atlas remembers it.
    ALLEGRO_BITMAP **variable(int w, int h)
    {
        bitmaps_.push_back(make_bitmap(w, h));
        return &bitmaps_.back();
    }

    // Sub-bitmaps belong to the callers; destroy them before their pages.
    void destroy(R7F_ATLAS *a)
    {
        // The atlas holds addresses of variables, so one dereference gives the sub-bitmap. Setting
        // the variable to null keeps TearDown from destroying the same bitmap again.
        for (int i = 0; i < a->bitmaps; i++) {
            al_destroy_bitmap(*a->bitmap[i]);
            *a->bitmap[i] = nullptr;
        }
        r7f_destroy_atlas(a);
        // The pointer is only compared here, not followed. If it stayed in the list, TearDown
        // would destroy the atlas a second time.
        std::erase(atlases_, a);
    }

    std::vector<R7F_ATLAS *> atlases_;
    std::deque<ALLEGRO_BITMAP *> bitmaps_; // a deque keeps the variables' addresses
};

TEST_F(AtlasTest, FirstBitmapGoesInsideAOnePixelBorder)
{
    R7F_ATLAS *a = atlas(256, 64);
    ASSERT_NE(a, nullptr);
    // The cursor starts at 1, so page column 0 and row 0 stay unused.
    EXPECT_EQ(a->x, 1);
    EXPECT_EQ(a->y, 1);
    EXPECT_EQ(a->line_height, 0);
    EXPECT_EQ(pixel(a->page, 100, 30), (Rgba{0, 0, 0, 0}));
    ALLEGRO_BITMAP **tile = variable(20, 20);
    ALLEGRO_BITMAP *original = *tile;
    ASSERT_TRUE(r7f_add_bitmap_to_atlas(a, tile, R7F_ATLAS_EXTEND_EDGES));
    EXPECT_NE(*tile, original);
    EXPECT_EQ(al_get_parent_bitmap(*tile), a->page);
    // The cursor 1 plus one border pixel puts the tile itself at 2.
    EXPECT_EQ(al_get_bitmap_x(*tile), 2);
    EXPECT_EQ(al_get_bitmap_y(*tile), 2);
    EXPECT_EQ(al_get_bitmap_width(*tile), 20);
    EXPECT_EQ(al_get_bitmap_height(*tile), 20);
    // The border adds a pixel on both sides: 1 + (20 + 2) = 23, and the row is 20 + 2 = 22 high.
    EXPECT_EQ(a->x, 23);
    EXPECT_EQ(a->line_height, 22);
    EXPECT_EQ(a->bitmaps, 1);
    // What gets registered is the variable's address, not the bitmap it holds. Unloading and
    // rebuilding later change the variable through it.
    EXPECT_EQ(a->bitmap[0], tile);
    EXPECT_EQ(pixel(*tile, 19, 19), (Rgba{255, 255, 0, 255}));
}

TEST_F(AtlasTest, BorderPixelsByType)
{
    // A 20x20 tile at (2, 2) covers pixels 2 to 21, so its border lies at 1 and 22 on both axes.
    // The sample at (1, 10) sits beside tile row 8, away from the corners, where an extended edge
    // shows the plain fill colour.
    struct Case {
        int type;
        Rgba top_left_border;
        Rgba top_right_border;
        Rgba bottom_left_border;
        Rgba left_edge_border;
    };
    const Case cases[] = {
        {R7F_ATLAS_EXTEND_EDGES, {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {10, 20, 30, 255}},
        {R7F_ATLAS_CLEAR_BORDER, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        // A fresh atlas per case makes the tile land at (2, 2) each time, which the fixed page
        // coordinates rely on.
        R7F_ATLAS *a = atlas(256, 64);
        ASSERT_TRUE(r7f_add_bitmap_to_atlas(a, variable(20, 20), c.type));
        EXPECT_EQ(pixel(a->page, 1, 1), c.top_left_border) << "type " << c.type;
        EXPECT_EQ(pixel(a->page, 22, 1), c.top_right_border) << "type " << c.type;
        EXPECT_EQ(pixel(a->page, 1, 22), c.bottom_left_border) << "type " << c.type;
        EXPECT_EQ(pixel(a->page, 1, 10), c.left_edge_border) << "type " << c.type;
        EXPECT_EQ(pixel(a->page, 2, 2), (Rgba{255, 0, 0, 255})) << "type " << c.type;
        EXPECT_EQ(pixel(a->page, 0, 0), (Rgba{0, 0, 0, 0})) << "type " << c.type;
    }
}

TEST_F(AtlasTest, RowsBreakOnlyWhenNoColumnIsLeftToTheRight)
{
    // The cursor is at 23 after the first tile. Width 231 gives 23 + 231 + 2 = 256, which is no
    // longer below the page width, so x returns to 1 and y moves to 1 + 22 = 23; the border then
    // puts the tile at (2, 24).
    struct Case {
        int second_width;
        int want_x;
        int want_y;
    };
    const Case cases[] = {
        {230, 24, 2}, // 23 + 230 + 2 = 255 < 256: same row
        {231, 2, 24}, // starts a new row below the 22-high first one
    };
    for (const Case &c : cases) {
        R7F_ATLAS *a = atlas(256, 64);
        ASSERT_TRUE(r7f_add_bitmap_to_atlas(a, variable(20, 20), R7F_ATLAS_EXTEND_EDGES));
        ALLEGRO_BITMAP **second = variable(c.second_width, 10);
        ASSERT_TRUE(r7f_add_bitmap_to_atlas(a, second, R7F_ATLAS_EXTEND_EDGES));
        // A true result does not prove placement, since a bitmap that finds no room also gives
        // true. The parent has to be checked before the position means anything.
        ASSERT_EQ(al_get_parent_bitmap(*second), a->page) << "width " << c.second_width;
        EXPECT_EQ(al_get_bitmap_x(*second), c.want_x) << "width " << c.second_width;
        EXPECT_EQ(al_get_bitmap_y(*second), c.want_y) << "width " << c.second_width;
    }
}

TEST_F(AtlasTest, LineHeightKeepsThePageWideMaximum)
{
    R7F_ATLAS *a = atlas(256, 256);
    ASSERT_TRUE(r7f_add_bitmap_to_atlas(a, variable(30, 30), R7F_ATLAS_EXTEND_EDGES));
    ALLEGRO_BITMAP **second = variable(240, 10);
    ALLEGRO_BITMAP **third = variable(240, 10);
    ASSERT_TRUE(r7f_add_bitmap_to_atlas(a, second, R7F_ATLAS_EXTEND_EDGES));
    ASSERT_TRUE(r7f_add_bitmap_to_atlas(a, third, R7F_ATLAS_EXTEND_EDGES));
    // After the 32-wide first bitmap the cursor is at 33, and 33 + 242 exceeds 256, so the second
    // starts a row at y = 33. That row is only 12 high with its border, yet the third one again
    // moves down by 32, to 65.
    EXPECT_EQ(al_get_bitmap_y(*second), 1 + 32 + 1);
    EXPECT_EQ(al_get_bitmap_y(*third), 1 + 64 + 1); // still 32 per row
    EXPECT_EQ(a->line_height, 32);
}

TEST_F(AtlasTest, AFullAtlasLeavesTheCallersBitmapAlone)
{
    R7F_ATLAS *a = atlas(64, 32);
    ASSERT_TRUE(r7f_add_bitmap_to_atlas(a, variable(20, 20), R7F_ATLAS_EXTEND_EDGES));
    ASSERT_TRUE(r7f_add_bitmap_to_atlas(a, variable(20, 20), R7F_ATLAS_EXTEND_EDGES));
    // Two tiles bring the cursor to 1 + 22 + 22 = 45. A third would end at 67, past the width of
    // 64, and a new row at y = 23 would end at 45, past the height of 32.
    ALLEGRO_BITMAP **third = variable(20, 20);
    ALLEGRO_BITMAP *original = *third;
    // Lack of room counts as success: the variable keeps its own bitmap, which remains usable, and
    // nothing is registered.
    EXPECT_TRUE(r7f_add_bitmap_to_atlas(a, third, R7F_ATLAS_EXTEND_EDGES));
    EXPECT_EQ(*third, original);
    EXPECT_EQ(a->bitmaps, 2);
}

TEST_F(AtlasTest, BitmapsThatCanNeverFitAreRefusedWithoutMovingTheCursor)
{
    R7F_ATLAS *a = atlas(64, 32);
    struct Case {
        int w, h;
    };
    // The far edge must stay below the page size even from the starting cursor: 1 + 61 + 2 = 64
    // fails for the width, 1 + 29 + 2 = 32 for the height. Each limit is tried just past it and
    // well past it.
    for (Case c : {Case{61, 4}, Case{100, 4}, Case{10, 29}, Case{10, 40}}) {
        ALLEGRO_BITMAP **big = variable(c.w, c.h);
        ALLEGRO_BITMAP *original = *big;
        EXPECT_TRUE(r7f_add_bitmap_to_atlas(a, big, R7F_ATLAS_EXTEND_EDGES)) << c.w << "x" << c.h;
        EXPECT_EQ(*big, original) << c.w << "x" << c.h;
        EXPECT_EQ(a->x, 1) << c.w << "x" << c.h;
        EXPECT_EQ(a->y, 1) << c.w << "x" << c.h;
    }
    // 60x28 is the largest size that fits, ending at 63 and 31. The count is checked as well
    // because the refused sizes also returned true.
    EXPECT_TRUE(r7f_add_bitmap_to_atlas(a, variable(60, 28), R7F_ATLAS_EXTEND_EDGES) && a->bitmaps == 1);
}

TEST_F(AtlasTest, NullVariablesAreRefused)
{
    R7F_ATLAS *a = atlas(64, 64);
    ALLEGRO_BITMAP *empty = nullptr;
    // Both a missing variable and a variable holding null give false, unlike a bitmap that merely
    // finds no room.
    EXPECT_FALSE(r7f_add_bitmap_to_atlas(a, nullptr, R7F_ATLAS_EXTEND_EDGES));
    EXPECT_FALSE(r7f_add_bitmap_to_atlas(a, &empty, R7F_ATLAS_EXTEND_EDGES));
    EXPECT_EQ(r7f_put_bitmap_on_atlas(a, &empty, R7F_ATLAS_EXTEND_EDGES), nullptr);
    EXPECT_EQ(a->bitmaps, 0);
    // A missing atlas is treated like a full one: true, with the bitmap left to its owner.
    EXPECT_TRUE(r7f_add_bitmap_to_atlas(nullptr, variable(4, 4), R7F_ATLAS_EXTEND_EDGES));
}

TEST_F(AtlasTest, PutReservesASlotForAnUnknownTypeWithoutDrawing)
{
    R7F_ATLAS *a = atlas(64, 64);
    ALLEGRO_BITMAP **tile = variable(8, 8);
    // Type 7 is neither of the two border types used in these tests. The space is still taken, 1 +
    // 8 + 2 = 11, but the page stays transparent.
    ALLEGRO_BITMAP *sub = r7f_put_bitmap_on_atlas(a, tile, 7);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(pixel(a->page, 2, 2), (Rgba{0, 0, 0, 0}));
    EXPECT_EQ(a->x, 11);
    EXPECT_EQ(a->bitmaps, 0); // placing does not register
    // No fixture variable holds this sub-bitmap, so it has to go here, before TearDown destroys
    // its page.
    al_destroy_bitmap(sub);
}

TEST_F(AtlasTest, DestroyingKeepsTheRegistryInOrder)
{
    EXPECT_TRUE(r7f_rebuild_atlases()); // nothing registered
    R7F_ATLAS *first = atlas(16, 16);
    R7F_ATLAS *second = atlas(16, 16);
    R7F_ATLAS *third = atlas(16, 16);
    ASSERT_EQ(r7f_get_atlas_count(), 3);
    // Removing the middle atlas shows that the later one moves down a slot instead of leaving a
    // gap.
    destroy(second);
    ASSERT_EQ(r7f_get_atlas_count(), 2);
    EXPECT_EQ(r7f_get_atlas(0), first);
    EXPECT_EQ(r7f_get_atlas(1), third);
    EXPECT_EQ(r7f_get_atlas(2), nullptr);
    EXPECT_EQ(r7f_get_atlas(-1), nullptr);
    r7f_destroy_atlas(nullptr);
}

TEST_F(AtlasTest, TheRegistryHoldsThirtyTwoAtlases)
{
    for (int i = 0; i < R7F_MAX_ATLASES; i++) {
        ASSERT_NE(atlas(8, 8), nullptr) << "atlas " << i;
    }
    // Called directly rather than through the fixture, because the registry is full and no atlas
    // is expected back.
    EXPECT_EQ(r7f_create_atlas(8, 8), nullptr);
    EXPECT_EQ(r7f_create_atlas(0, 8), nullptr);
}

TEST_F(AtlasTest, RebuildAfterUnloadRestoresDirectlyLoadedBitmaps)
{
    // Bitmaps loaded straight into variables (not managed resources): after
    // the pages are dropped they must never point into a destroyed page.
    R7F_ATLAS *a = atlas(256, 64);
    ALLEGRO_BITMAP **right = variable(20, 20);
    ALLEGRO_BITMAP **present = variable(24, 12);
    ASSERT_TRUE(r7f_add_bitmap_to_atlas(a, right, R7F_ATLAS_EXTEND_EDGES));
    ASSERT_TRUE(r7f_add_bitmap_to_atlas(a, present, R7F_ATLAS_CLEAR_BORDER));
    // Several rounds show that nothing accumulates: a bitmap registered again on rebuild would
    // raise the count, and a cursor not reset would shift the positions.
    for (int round = 0; round < 3; round++) {
        r7f_unload_atlases();
        EXPECT_EQ(a->page, nullptr);
        ASSERT_NE(*right, nullptr);
        // Unloading gives each variable a bitmap of its own with the pixels copied out, so it
        // outlives the page.
        EXPECT_EQ(al_get_parent_bitmap(*right), nullptr) << "round " << round;
        EXPECT_EQ(pixel(*right, 19, 0), (Rgba{0, 255, 0, 255})) << "round " << round;
        r7f_unload_atlases(); // a second unload changes nothing
        ASSERT_TRUE(r7f_rebuild_atlases());
        ASSERT_NE(a->page, nullptr);
        EXPECT_EQ(al_get_parent_bitmap(*right), a->page) << "round " << round;
        EXPECT_EQ(al_get_parent_bitmap(*present), a->page) << "round " << round;
        EXPECT_EQ(al_get_bitmap_x(*present), 24) << "round " << round;
        EXPECT_EQ(pixel(*right, 0, 19), (Rgba{0, 0, 255, 255})) << "round " << round;
        // Column 22 is the extended right border of the first tile and column 23 the cleared left
        // border of the second. Each bitmap's border type therefore survives the rebuild, as does
        // the packing order.
        EXPECT_EQ(pixel(a->page, 22, 1), (Rgba{0, 255, 0, 255})) << "round " << round;
        EXPECT_EQ(pixel(a->page, 23, 1), (Rgba{0, 0, 0, 0})) << "round " << round;
        EXPECT_EQ(a->bitmaps, 2);
        EXPECT_EQ(a->x, 1 + 22 + 26);
    }
}

TEST_F(AtlasTest, RebuildPacksWhatAReloadPutIntoTheVariable)
{
    // A managed resource is destroyed and loaded again between the unload
    // and the rebuild; the rebuild packs the fresh bitmap.
    R7F_ATLAS *a = atlas(64, 64);
    ALLEGRO_BITMAP **tile = variable(8, 8);
    ASSERT_TRUE(r7f_add_bitmap_to_atlas(a, tile, R7F_ATLAS_EXTEND_EDGES));
    r7f_unload_atlases();
    // After the unload the variable holds an independent bitmap, so it can be destroyed and
    // replaced without touching a page.
    al_destroy_bitmap(*tile);
    *tile = al_create_bitmap(8, 8);
    ALLEGRO_STATE state;
    al_store_state(&state, ALLEGRO_STATE_TARGET_BITMAP);
    al_set_target_bitmap(*tile);
    al_clear_to_color(al_map_rgba(1, 2, 3, 255));
    al_restore_state(&state);
    ASSERT_TRUE(r7f_rebuild_atlases());
    EXPECT_EQ(al_get_parent_bitmap(*tile), a->page);
    EXPECT_EQ(pixel(*tile, 4, 4), (Rgba{1, 2, 3, 255}));

    // A variable emptied by a failed reload is skipped.
    r7f_unload_atlases();
    al_destroy_bitmap(*tile);
    *tile = nullptr;
    // An empty variable is no failure: the rebuild succeeds, and the cursor stays at 1 because no
    // space was taken.
    ASSERT_TRUE(r7f_rebuild_atlases());
    EXPECT_EQ(*tile, nullptr);
    EXPECT_EQ(a->x, 1);
}

TEST_F(AtlasTest, PlacementLeavesTheCallersDrawingStateAlone)
{
    R7F_ATLAS *a = atlas(64, 64);
    ALLEGRO_BITMAP *target = al_create_bitmap(4, 4);
    // Allegro keeps the transform with the target bitmap, so the target has to be set before the
    // transform.
    al_set_target_bitmap(target);
    ALLEGRO_TRANSFORM shifted;
    al_identity_transform(&shifted);
    al_translate_transform(&shifted, 5, 5);
    al_use_transform(&shifted);
    al_set_blender(ALLEGRO_ADD, ALLEGRO_ALPHA, ALLEGRO_INVERSE_ALPHA);
    ASSERT_TRUE(r7f_add_bitmap_to_atlas(a, variable(8, 8), R7F_ATLAS_EXTEND_EDGES));
    EXPECT_EQ(al_get_target_bitmap(), target);
    // The horizontal shift of a translation is stored in m[3][0].
    EXPECT_EQ(al_get_current_transform()->m[3][0], 5.0f);
    int op, src, dst;
    al_get_blender(&op, &src, &dst);
    EXPECT_EQ(src, ALLEGRO_ALPHA);
    EXPECT_EQ(pixel(a->page, 2, 2), (Rgba{255, 0, 0, 255})); // the transform did not move the copy
    // The bitmap is released as target before it is destroyed.
    al_set_target_bitmap(nullptr);
    al_destroy_bitmap(target);
}

} // namespace
