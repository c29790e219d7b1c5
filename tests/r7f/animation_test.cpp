// Animations. Built twice: the frame, editing, cloning, atlas and file tests
// run headless on memory bitmaps; with ANIMATION_TEST_DISPLAY defined the same
// file builds the drawing tests, which render on a real display.
#include "r7f/animation.h"

#include "r7f/atlas.h"
#include "r7f/r7f.h"
#include "r7f/resource.h"
#include "r7f/view.h"

#include "tests/support/r7f_test_env.h"
#include "tests/support/bytes.h"
#include "tests/support/display.h"
#include "tests/support/pixels.h"
#include "tests/support/view_target.h"
#include "r7f/owned.h"

#include <allegro5/allegro.h>
#include <allegro5/allegro_image.h>
#include <allegro5/allegro_memfile.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using animation_ptr = r7f_owned<R7F_ANIMATION, r7f_destroy_animation>;

using r7f_test::bitmap_ptr;
using r7f_test::color_of;
using r7f_test::file_ptr;
using r7f_test::pixel;
using r7f_test::read_file;
using r7f_test::rgba;
using r7f_test::write_file;

// Each colour differs from the others in a whole channel, so a swapped half or a swapped bitmap
// cannot pass for the expected one. All four are opaque, so alpha plays no part in the
// comparisons.
constexpr rgba red{255, 0, 0, 255};
constexpr rgba green{0, 255, 0, 255};
constexpr rgba blue{0, 0, 255, 255};
constexpr rgba yellow{255, 255, 0, 255};

// A w x h bitmap, its left half `left` and its right half `right`, made with
// the new-bitmap parameters in force; flips show as swapped halves.
ALLEGRO_BITMAP *make_bitmap(int w, int h, rgba left, rgba right)
{
    ALLEGRO_BITMAP *bitmap = al_create_bitmap(w, h);
    // A failed creation is passed on as null. r7f_animation_add_bitmap refuses null, so in
    // make_animation it shows up as a failed expectation.
    if (!bitmap) {
        return nullptr;
    }
    ALLEGRO_STATE state;
    // The helper draws into its own bitmap, so the caller's target and blender are put back
    // afterwards. The drawing tests call it while they have a render target of their own.
    al_store_state(&state, ALLEGRO_STATE_TARGET_BITMAP | ALLEGRO_STATE_BLENDER);
    al_set_target_bitmap(bitmap);
    al_set_blender(ALLEGRO_ADD, ALLEGRO_ONE, ALLEGRO_ZERO);
    al_clear_to_color(color_of(left));
    for (int y = 0; y < h; y++) {
        // The right part starts at w / 2 rounded down, so an odd width gives it the extra column:
        // 7 wide is 3 columns of left and 4 of right. A bitmap 1 wide shows only the right colour.
        for (int x = w / 2; x < w; x++) {
            al_put_pixel(x, y, color_of(right));
        }
    }
    al_restore_state(&state);
    return bitmap;
}

// An animation of the given bitmaps (left, right halves) and frames.
struct frame_spec {
    // The fields follow the argument order of r7f_animation_add_frame, without the angle, which
    // make_animation passes as 0. A test that needs an angle sets it on the finished frame.
    int bitmap;
    float x, y, z, width, height;
    int ticks;
    int flags;
};

// Bitmaps go in before frames because a negative frame size is resolved from the named bitmap at
// the moment the frame is added. The default size of 8 x 4 puts the colour change between columns
// 3 and 4.
animation_ptr make_animation(std::initializer_list<std::pair<rgba, rgba>> bitmaps,
                             std::initializer_list<frame_spec> frames, int w = 8, int h = 4)
{
    animation_ptr animation(r7f_create_animation());
    for (const auto &[left, right] : bitmaps) {
        // A bitmap that is added belongs to the animation from here on; no pointer to it is kept
        // and nothing here frees it. The expectation is non-fatal, so the building goes on after a
        // refused item and the test reports both.
        EXPECT_TRUE(r7f_animation_add_bitmap(animation.get(), make_bitmap(w, h, left, right)));
    }
    for (const frame_spec &f : frames) {
        EXPECT_TRUE(r7f_animation_add_frame(animation.get(), f.bitmap, f.x, f.y, f.z, f.width, f.height, 0.0f,
                                            f.ticks, f.flags));
    }
    return animation;
}

// Animation files field by field.
struct byte_writer : r7f_test::byte_fields<byte_writer> {
    // Each method returns the writer itself, so a whole file can be written as one chain of calls
    // in file order, ending in the bytes member.
    byte_writer &animation_header(int version)
    {
        // The length is given because the text holds zero bytes: without it the string would end
        // after the five letters. Five letters, six zero bytes and one version byte make a header
        // of 12 bytes, with the version at index 11.
        return raw(std::string("ZQXAS\0\0\0\0\0\0", 11)).u8(version);
    }
    // Writes one frame record in file order: a 16-bit bitmap index, six floats with the angle
    // last, then ticks and flags as 32-bit values. The bitmap index is signed, so tests can write
    // negative ones.
    byte_writer &frame(int bitmap, float x, float y, float z, float w, float h, float angle, int64_t ticks,
                       int flags)
    {
        return i16(bitmap).f(x).f(y).f(z).f(w).f(h).f(angle).i32(ticks).i32(flags);
    }
};

// The scratch directory stands in for the per-user data directory, which
// the embedded-bitmap writer uses for its temporary PNG.
class AnimationEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // The library must be up before its image addon, and the addon is what lets the tests save
        // and read PNG files. A fatal failure here keeps the tests from running on a
        // half-initialised library.
        ASSERT_TRUE(al_init());
        ASSERT_TRUE(al_init_image_addon());
        r7f_data_path = al_create_path_for_directory(r7f_test::scratch->root.c_str());
    }
    void TearDown() override
    {
        // The path was allocated in SetUp and is owned by this environment. The global is cleared
        // after it so that nothing can reach the destroyed path.
        al_destroy_path(r7f_data_path);
        r7f_data_path = nullptr;
    }
};

// The variable exists only for its initialiser, which registers the environment during static
// initialisation and so before the tests run. googletest takes ownership of the object and deletes
// it.
[[maybe_unused]] auto *environment = ::testing::AddGlobalTestEnvironment(new AnimationEnvironment);

// Tests share these names, loaded.ani above all, and each write replaces what an earlier test
// left. A test that needs two files at the same time has to give them different names.
std::filesystem::path scratch_file(const std::string &name)
{
    return r7f_test::scratch->root / name;
}

// PNG bytes of a bitmap.
[[maybe_unused]] std::string png_of(ALLEGRO_BITMAP *bitmap)
{
    // The bitmap goes through a real file because al_save_bitmap chooses the format by the file
    // name's extension. Each call overwrites the same file, which is why the bytes are read back
    // before returning.
    const std::filesystem::path path = scratch_file("png_of.png");
    EXPECT_TRUE(al_save_bitmap(path.c_str(), bitmap));
    return read_file(path);
}

} // namespace

#ifndef ANIMATION_TEST_DISPLAY

// ---------------------------------------------------------------------------
// Frame list and the frame for a tick

TEST(AnimationFrames, FrameListAndFrameForTick)
{
    struct Case {
        const char *what;
        std::vector<int> ticks; // of frames 0, 1, ...
        int flags;
        std::vector<int> want_list;
        std::vector<std::pair<int, int>> tick_frame; // tick, frame shown (-1: none)
    };
    // With ticks {2, 0, 3} the list is 0 0 2 2 2. Looping takes the tick modulo 5, so tick 7 reads
    // entry 2 and shows frame 2; with the once flag tick 100000 stays on entry 4. With ticks {1,
    // 2} the list is 0 1 1, so tick -1 reads the last entry, -3 the first, and -4 wraps round to
    // the last again.
    const Case cases[] = {
        {"zero-tick frame is skipped",
         {2, 0, 3},
         0,
         {0, 0, 2, 2, 2},
         {{0, 0}, {1, 0}, {2, 2}, {4, 2}, {5, 0}, {6, 0}, {7, 2}}},
        {"once stays on the last entry",
         {2, 0, 3},
         R7F_ANIMATION_FLAG_ONCE,
         {0, 0, 2, 2, 2},
         {{1, 0}, {4, 2}, {5, 2}, {6, 2}, {100000, 2}}},
        {"one frame", {1}, 0, {0}, {{0, 0}, {1, 0}, {999, 0}}},
        {"negative ticks count back from the end",
         {1, 2},
         0,
         {0, 1, 1},
         {{-1, 1}, {-2, 1}, {-3, 0}, {-4, 1}}},
        {"negative ticks with once", {1, 2}, R7F_ANIMATION_FLAG_ONCE, {0, 1, 1}, {{-1, 1}, {-3, 0}}},
        {"all frames zero ticks show nothing", {0, 0}, 0, {}, {{0, -1}, {5, -1}, {-1, -1}}},
        {"no frames show nothing", {}, R7F_ANIMATION_FLAG_ONCE, {}, {{0, -1}, {3, -1}}},
        {"negative ticks count as zero", {-4, 2}, 0, {1, 1}, {{0, 1}, {3, 1}}},
    };
    for (const Case &c : cases) {
        animation_ptr animation(r7f_create_animation());
        ASSERT_TRUE(animation);
        for (int ticks : c.ticks) {
            // The animation has no bitmaps at all: the frame list depends on ticks alone. The size
            // of 1 x 1 is not negative, so adding the frame needs no bitmap to measure either.
            ASSERT_TRUE(r7f_animation_add_frame(animation.get(), 0, 0, 0, 0, 1, 1, 0, ticks, 0)) << c.what;
        }
        // The flag is set after the list is built and the list is expected to be the same either
        // way; the once flag only changes how a tick is turned into an entry.
        animation->flags = c.flags;
        EXPECT_EQ(
            std::vector<int>(animation->frame_list, animation->frame_list + animation->frame_list_total),
            c.want_list)
            << c.what;
        for (const auto &[tick, want] : c.tick_frame) {
            const R7F_ANIMATION_FRAME *frame = r7f_animation_get_frame(animation.get(), tick);
            // The returned pointer is turned back into an index by identity, so two frames with
            // equal contents are still told apart. A null frame ends the loop at once and leaves
            // -1, the table's mark for nothing shown.
            int index = -1;
            for (int i = 0; frame && i < animation->frames; i++) {
                index = animation->frame[i] == frame ? i : index;
            }
            EXPECT_EQ(index, want) << c.what << ", tick " << tick;
        }
    }
}

TEST(AnimationFrames, TicksEditedByHandNeverOverrunTheList)
{
    animation_ptr animation(r7f_create_animation());
    ASSERT_TRUE(r7f_animation_add_frame(animation.get(), 0, 0, 0, 0, 1, 1, 0, 10, 0));
    ASSERT_TRUE(r7f_animation_add_frame(animation.get(), 0, 0, 0, 0, 1, 1, 0, 10, 0));
    // Writing to the field goes round the limit that adding a frame enforces, and the frame list
    // is stale until it is rebuilt. The two values add up to 4000000000, more than a 32-bit int
    // holds, so the builder cannot rely on a plain sum.
    animation->frame[0]->ticks = 2000000000;
    animation->frame[1]->ticks = 2000000000;
    // Rebuilding succeeds and cuts the list off at its capacity. The first frame alone fills it,
    // so the last entry is still frame 0 and frame 1 never appears.
    EXPECT_TRUE(r7f_animation_build_frame_list(animation.get()));
    EXPECT_EQ(animation->frame_list_total, R7F_ANIMATION_MAX_FRAME_LIST);
    EXPECT_EQ(animation->frame_list[R7F_ANIMATION_MAX_FRAME_LIST - 1], 0);
    // A total set by hand beyond the list is not read past the list either.
    animation->frame_list_total = 5000;
    EXPECT_NE(r7f_animation_get_frame(animation.get(), 4999), nullptr);
}

// ---------------------------------------------------------------------------
// Editing

TEST(AnimationEditing, NegativeSizeTakesTheBitmapsOwn)
{
    // Width and height differ from each other and from the helper's default, so a mix-up of the
    // two or a size taken from elsewhere shows.
    animation_ptr animation = make_animation({{red, green}}, {}, 12, 7);
    struct Case {
        int bitmap;
        float width, height;
        bool want_added;
        float want_width, want_height;
    };
    // Width and height are resolved separately: a negative one is replaced by the bitmap's, while
    // zero and positive values are kept. So {5, -2} on the 12 x 7 bitmap becomes 5 x 7. Only a
    // size that has to be looked up makes a missing bitmap an error, which is why bitmap 9 with 4
    // x 4 is accepted and bitmap 1 with -1 x 4 is not.
    const Case cases[] = {
        {0, -1, -1, true, 12, 7}, {0, -1, 3, true, 12, 3}, {0, 5, -2, true, 5, 7},
        {0, 0, 0, true, 0, 0},    {1, -1, 4, false, 0, 0}, // no bitmap 1 to take the width from
        {-1, 4, -1, false, 0, 0}, {9, 4, 4, true, 4, 4}, // an index without a bitmap is kept; it draws nothing
    };
    for (const Case &c : cases) {
        const int before = animation->frames;
        EXPECT_EQ(r7f_animation_add_frame(animation.get(), c.bitmap, 1, 2, 3, c.width, c.height, 0.5f, 1, 0),
                  c.want_added)
            << "bitmap " << c.bitmap << " size " << c.width << " x " << c.height;
        if (c.want_added) {
            ASSERT_EQ(animation->frames, before + 1);
            const R7F_ANIMATION_FRAME *f = animation->frame[before];
            EXPECT_EQ(f->width, c.want_width);
            EXPECT_EQ(f->height, c.want_height);
            EXPECT_EQ(f->bitmap, c.bitmap);
            EXPECT_EQ(f->angle, 0.5f);
        } else {
            // A refused frame must leave the count as it was; the next case indexes the new frame
            // by the count taken before the call.
            EXPECT_EQ(animation->frames, before);
        }
    }
    // Every accepted case adds one tick, so the last list entry belongs to the last frame added,
    // the one naming bitmap 9. Five frames are accepted, which makes this tick 4.
    EXPECT_EQ(r7f_animation_get_bitmap(animation.get(), animation->frame_list_total - 1), nullptr)
        << "the frame of bitmap 9 has none";
}

TEST(AnimationEditing, Limits)
{
    animation_ptr animation(r7f_create_animation());
    for (int i = 0; i < R7F_ANIMATION_MAX_BITMAPS; i++) {
        ASSERT_TRUE(r7f_animation_add_bitmap(animation.get(), make_bitmap(1, 1, red, red)));
    }
    // A refused bitmap stays with the caller, so this one is held by an owner that frees it at the
    // end of the test. The loop above needs no such owner because its bitmaps are accepted.
    bitmap_ptr extra(make_bitmap(1, 1, red, red));
    EXPECT_FALSE(r7f_animation_add_bitmap(animation.get(), extra.get())) << "257th bitmap";
    EXPECT_FALSE(r7f_animation_add_bitmap(animation.get(), nullptr));
    EXPECT_EQ(animation->bitmaps->count, R7F_ANIMATION_MAX_BITMAPS);

    // One pass holds at most 1024 ticks.
    ASSERT_TRUE(r7f_animation_add_frame(animation.get(), 0, 0, 0, 0, 1, 1, 0, 1000, 0));
    // 1000 + 25 is 1025, one more than a pass may hold, while 1000 + 24 fills it exactly. The
    // refused frame must leave no ticks behind, or the 24 would not fit either.
    EXPECT_FALSE(r7f_animation_add_frame(animation.get(), 0, 0, 0, 0, 1, 1, 0, 25, 0));
    EXPECT_TRUE(r7f_animation_add_frame(animation.get(), 0, 0, 0, 0, 1, 1, 0, 24, 0));
    EXPECT_EQ(animation->frame_list_total, 1024);
    // The list already holds 1024 ticks, so adding this value in 32 bits would overflow and could
    // look small or negative. The limit has to be checked without that sum wrapping round.
    EXPECT_FALSE(r7f_animation_add_frame(animation.get(), 0, 0, 0, 0, 1, 1, 0, 2147483647, 0));
    // A frame of zero ticks takes a frame slot but no list entry, so the frame limit can still be
    // reached with a full list. The loop starts from the two frames accepted above.
    while (animation->frames < R7F_ANIMATION_MAX_FRAMES) {
        ASSERT_TRUE(r7f_animation_add_frame(animation.get(), 0, 0, 0, 0, 1, 1, 0, 0, 0));
    }
    EXPECT_FALSE(r7f_animation_add_frame(animation.get(), 0, 0, 0, 0, 1, 1, 0, 0, 0)) << "1025th frame";
}

TEST(AnimationEditing, DeleteFrameAndBitmap)
{
    animation_ptr animation =
        make_animation({{red, red}, {green, green}, {blue, blue}},
                       {{0, 0, 0, 0, 8, 4, 1, 0}, {1, 0, 0, 0, 8, 4, 2, 0}, {2, 0, 0, 0, 8, 4, 3, 0}});
    // Below the range, exactly the count and far beyond it. There are three frames and three
    // bitmaps here, so 3 is the first index past the end for both calls.
    for (int bad : {-1, 3, 1000}) {
        EXPECT_FALSE(r7f_animation_delete_frame(animation.get(), bad)) << bad;
        EXPECT_FALSE(r7f_animation_delete_bitmap(animation.get(), bad)) << bad;
    }
    // Later frames move down one place and the list is rebuilt with the new numbers: the frame of
    // 2 ticks becomes frame 0 and the one of 3 ticks becomes frame 1, giving 0 0 1 1 1.
    ASSERT_TRUE(r7f_animation_delete_frame(animation.get(), 0));
    EXPECT_EQ(animation->frames, 2);
    EXPECT_EQ(std::vector<int>(animation->frame_list, animation->frame_list + animation->frame_list_total),
              (std::vector<int>{0, 0, 1, 1, 1}));

    // Frames keep their bitmap indices: the frame of the last bitmap now names none.
    ASSERT_TRUE(r7f_animation_delete_bitmap(animation.get(), 0));
    // The bitmaps left are green at 0 and blue at 1, while the two frames still name 1 and 2. Tick
    // 0 therefore shows blue and tick 2 finds no bitmap.
    EXPECT_EQ(animation->bitmaps->count, 2);
    EXPECT_EQ(pixel(r7f_animation_get_bitmap(animation.get(), 0), 0, 0), blue)
        << "frame of bitmap 1 now shows the former bitmap 2";
    EXPECT_EQ(r7f_animation_get_bitmap(animation.get(), 2), nullptr) << "frame of bitmap 2 shows nothing";
    // The frame for a tick is still returned when its bitmap is gone. Callers have to check the
    // bitmap separately and cannot take a frame as proof that there is something to draw.
    EXPECT_NE(r7f_animation_get_frame(animation.get(), 2), nullptr);
}

// ---------------------------------------------------------------------------
// Cloning

TEST(AnimationClone, OwnBitmapsAreCopied)
{
    // The frames name the bitmaps in reverse order, and the second has zero ticks. It therefore
    // has to be copied although it never appears in the frame list, which stays at the 2 entries
    // of the first.
    animation_ptr source =
        make_animation({{red, green}, {blue, yellow}},
                       {{1, 2, 3, 4, 8, 4, 2, ALLEGRO_FLIP_VERTICAL}, {0, -1, -2, -3, 16, 8, 0, 0}});
    source->flags = R7F_ANIMATION_FLAG_ONCE;
    source->frame[1]->angle = 0.25f;
    animation_ptr clone(r7f_clone_animation(source.get()));
    ASSERT_TRUE(clone);
    EXPECT_NE(clone->bitmaps, source->bitmaps);
    ASSERT_EQ(clone->bitmaps->count, 2);
    ASSERT_EQ(clone->frames, 2);
    EXPECT_EQ(clone->flags, R7F_ANIMATION_FLAG_ONCE);
    for (int i = 0; i < 2; i++) {
        const R7F_ANIMATION_FRAME &a = *source->frame[i];
        const R7F_ANIMATION_FRAME &b = *clone->frame[i];
        // Comparing the raw bytes covers every field at once, including the angle set by hand
        // above, so a field that cloning leaves out shows up here.
        EXPECT_EQ(std::memcmp(&a, &b, sizeof(a)), 0) << "frame " << i;
        EXPECT_NE(clone->bitmaps->bitmap[i], source->bitmaps->bitmap[i]);
    }
    EXPECT_EQ(clone->frame_list_total, 2);
    // The source is destroyed before the clone is read, so bitmaps or a list still held in common
    // would be gone by the time the pixels are checked.
    source.reset();
    EXPECT_EQ(pixel(clone->bitmaps->bitmap[0], 0, 0), red) << "the clone's bitmaps outlive the source";
    EXPECT_EQ(pixel(clone->bitmaps->bitmap[1], 7, 0), yellow);
}

TEST(AnimationClone, SharedBitmapsStayWithTheirOwner)
{
    animation_ptr owner = make_animation({{red, green}}, {{0, 0, 0, 0, 8, 4, 1, 0}});
    // The owner lends its list: a clone of a sharing animation shares it too.
    animation_ptr lender(r7f_create_animation());
    // A new animation comes with an empty list of its own, which is released before the borrowed
    // one takes its place. Without the shared flag set below, the lender would destroy the owner's
    // bitmaps along with itself.
    std::free(lender->bitmaps);
    lender->bitmaps = owner->bitmaps;
    lender->flags = R7F_ANIMATION_FLAG_SHARED_BITMAPS;
    ASSERT_TRUE(r7f_animation_add_frame(lender.get(), 0, 0, 0, 0, 8, 4, 0, 3, 0));
    animation_ptr clone(r7f_clone_animation(lender.get()));
    ASSERT_TRUE(clone);
    // Only the bitmap list is shared. The clone has its own frames and its own frame list, here 3
    // entries for the lender's single frame of 3 ticks, while the owner's frame has 1.
    EXPECT_EQ(clone->bitmaps, owner->bitmaps);
    EXPECT_EQ(clone->flags, R7F_ANIMATION_FLAG_SHARED_BITMAPS);
    EXPECT_EQ(clone->frame_list_total, 3);
    // Both sharers go first and the owner is checked while it is still alive. It must outlive
    // them, since neither holds a claim on the list that would keep it in memory.
    clone.reset();
    lender.reset();
    ASSERT_EQ(owner->bitmaps->count, 1);
    EXPECT_EQ(pixel(owner->bitmaps->bitmap[0], 0, 0), red) << "destroying sharers leaves the owner's bitmaps";
}

// ---------------------------------------------------------------------------
// Atlas packing

class AnimationAtlas : public ::testing::Test {
protected:
    // Every test of this fixture has to destroy its atlas itself; one left behind would also
    // distort the count for the tests after it.
    void TearDown() override { EXPECT_EQ(r7f_get_atlas_count(), 0); }
};

TEST_F(AnimationAtlas, BitmapsBecomeSubBitmapsOfThePage)
{
    animation_ptr animation =
        make_animation({{red, green}, {blue, yellow}}, {{0, 0, 0, 0, 8, 4, 1, 0}, {1, 0, 0, 0, 8, 4, 1, 0}});
    // The page has room for both 8 x 4 bitmaps and their borders, so a bitmap left unpacked here
    // would not be for lack of space.
    R7F_ATLAS *atlas = r7f_create_atlas(64, 64);
    ASSERT_NE(atlas, nullptr);
    EXPECT_TRUE(r7f_add_animation_to_atlas(atlas, animation.get(), R7F_ATLAS_EXTEND_EDGES));
    EXPECT_EQ(atlas->bitmaps, 2);
    for (int i = 0; i < 2; i++) {
        // Packing replaces the bitmap in each slot of the animation's list by a sub-bitmap of the
        // page. Pointers to the bitmaps taken before packing must not be used afterwards.
        EXPECT_EQ(al_get_parent_bitmap(animation->bitmaps->bitmap[i]), atlas->page) << "bitmap " << i;
    }
    // The corners at (0, 0) and (7, 3) are read through the sub-bitmap, so both the copied pixels
    // and the position and size of the region are checked.
    EXPECT_EQ(pixel(r7f_animation_get_bitmap(animation.get(), 1), 0, 0), blue);
    EXPECT_EQ(pixel(r7f_animation_get_bitmap(animation.get(), 1), 7, 3), yellow);

    // A list that is on an atlas keeps its slots: the atlas writes to them.
    EXPECT_FALSE(r7f_animation_delete_bitmap(animation.get(), 0));
    EXPECT_EQ(animation->bitmaps->count, 2);

    // Packing again, or packing a clone sharing the list, adds nothing twice.
    animation->flags = R7F_ANIMATION_FLAG_SHARED_BITMAPS;
    // Cloning looks at the source's flag to decide between copying and sharing, so the flag is set
    // just for this call. It is cleared again right after, or the animation would no longer
    // release its own bitmaps.
    animation_ptr sharer(r7f_clone_animation(animation.get()));
    animation->flags = 0;
    EXPECT_TRUE(r7f_add_animation_to_atlas(atlas, sharer.get(), R7F_ATLAS_EXTEND_EDGES));
    EXPECT_TRUE(r7f_add_animation_to_atlas(atlas, animation.get(), R7F_ATLAS_EXTEND_EDGES));
    EXPECT_EQ(atlas->bitmaps, 2);
    // The sharer goes before the animation that owns the list, and both before the atlas, whose
    // page the sub-bitmaps are part of.
    sharer.reset();
    animation.reset();
    r7f_destroy_atlas(atlas);
}

TEST_F(AnimationAtlas, EmptySlotOrNoRoom)
{
    // A 40 x 40 bitmap fits the 48 x 48 page with a few pixels to spare for its border; the 50 x 5
    // one can never fit, however empty the page is.
    animation_ptr animation = make_animation({{red, green}}, {}, 40, 40);
    ASSERT_TRUE(r7f_animation_add_bitmap(animation.get(), make_bitmap(50, 5, blue, blue)));
    R7F_ATLAS *atlas = r7f_create_atlas(48, 48);
    ASSERT_NE(atlas, nullptr);
    // The second bitmap is wider than the page: it stays the animation's own.
    EXPECT_TRUE(r7f_add_animation_to_atlas(atlas, animation.get(), R7F_ATLAS_CLEAR_BORDER));
    // Having no room is not an error: the call still returns true, and whether a bitmap was packed
    // can only be told from its parent. Drawing works either way, so callers need not care.
    EXPECT_EQ(al_get_parent_bitmap(animation->bitmaps->bitmap[0]), atlas->page);
    EXPECT_EQ(al_get_parent_bitmap(animation->bitmaps->bitmap[1]), nullptr);
    // An empty slot makes the result false; the others are still packed.
    animation_ptr holey = make_animation({}, {});
    // Raising the count by hand makes slot 0 part of the list while it still holds null. The same
    // state arises when a display loss empties the slots of managed bitmaps.
    holey->bitmaps->count = 1;
    EXPECT_FALSE(r7f_add_animation_to_atlas(atlas, holey.get(), R7F_ATLAS_CLEAR_BORDER));
    // A null atlas is refused with false and not dereferenced, and the animation that was passed
    // along stays usable.
    EXPECT_FALSE(r7f_add_animation_to_atlas(nullptr, animation.get(), R7F_ATLAS_CLEAR_BORDER));
    animation.reset();
    r7f_destroy_atlas(atlas);
}

// ---------------------------------------------------------------------------
// Files

class AnimationFile : public ::testing::Test {
protected:
    // The baseline is taken per test, so the checks compare differences and do not depend on how
    // many managed resources exist before the test starts.
    void SetUp() override { records_before = r7f_get_resource_count(); }
    // This runs after the test body has ended and its local animations are destroyed, so any
    // record above the baseline belongs to a bitmap that was not released.
    void TearDown() override
    {
        EXPECT_EQ(r7f_get_resource_count(), records_before)
            << "every managed bitmap is released with its animation";
    }

    // A saved animation of two bitmaps and three frames, as bytes.
    std::string saved_bytes()
    {
        // The values are chosen for an exact round trip: 1.5 and -2.25 have exact binary forms.
        // The middle frame has zero ticks, so it must survive in the file although the frame list
        // leaves it out, and the frames' sizes differ from the 8 x 4 bitmaps.
        animation_ptr animation =
            make_animation({{red, green}, {blue, yellow}}, {{0, 1.5f, -2.25f, 3, 8, 4, 2, 0},
                                                            {1, 0, 0, 0, 16, 8, 0, ALLEGRO_FLIP_HORIZONTAL},
                                                            {1, -7, 8, 9, 4, 2, 3, ALLEGRO_FLIP_VERTICAL}});
        animation->flags = R7F_ANIMATION_FLAG_ONCE;
        const std::filesystem::path path = scratch_file("saved.ani");
        EXPECT_TRUE(r7f_save_animation(animation.get(), path.c_str()));
        return read_file(path);
    }

    // The bytes go through a real file, so the loader under test sees an actual path and an actual
    // end of file. The result is null when loading fails, and most tests use that as the outcome
    // to check.
    animation_ptr load_bytes(const std::string &bytes)
    {
        const std::filesystem::path path = scratch_file("loaded.ani");
        write_file(path, bytes);
        return animation_ptr(r7f_load_animation(path.c_str()));
    }

    int records_before = 0;
};

TEST_F(AnimationFile, RoundTripKeepsFramesTicksFlagsAndBitmaps)
{
    const std::string bytes = saved_bytes();
    // The size is checked with a fatal assertion first because the lines below read the byte at
    // index 11.
    ASSERT_GT(bytes.size(), 12u);
    EXPECT_EQ(bytes.substr(0, 11), std::string("ZQXAS\0\0\0\0\0\0", 11));
    EXPECT_EQ(bytes[11], 1) << "version byte";
    animation_ptr loaded = load_bytes(bytes);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->flags, R7F_ANIMATION_FLAG_ONCE);
    ASSERT_EQ(loaded->bitmaps->count, 2);
    EXPECT_EQ(pixel(loaded->bitmaps->bitmap[0], 0, 0), red);
    EXPECT_EQ(pixel(loaded->bitmaps->bitmap[0], 7, 3), green);
    EXPECT_EQ(pixel(loaded->bitmaps->bitmap[1], 0, 0), blue);
    EXPECT_EQ(pixel(loaded->bitmaps->bitmap[1], 7, 3), yellow);
    ASSERT_EQ(loaded->frames, 3);
    // The fields are bitmap, x, y, z, width, height, angle, ticks, flags. The comparison is bit
    // for bit, so floats must come back exactly and a negative zero would count as different from
    // zero.
    const R7F_ANIMATION_FRAME want[] = {{0, 1.5f, -2.25f, 3, 8, 4, 0, 2, 0},
                                        {1, 0, 0, 0, 16, 8, 0, 0, ALLEGRO_FLIP_HORIZONTAL},
                                        {1, -7, 8, 9, 4, 2, 0, 3, ALLEGRO_FLIP_VERTICAL}};
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(std::memcmp(loaded->frame[i], &want[i], sizeof(R7F_ANIMATION_FRAME)), 0) << "frame " << i;
    }
    // The frame list is not copied from the file but has to follow from the ticks 2, 0 and 3: two
    // entries of frame 0, none of frame 1, three of frame 2.
    EXPECT_EQ(std::vector<int>(loaded->frame_list, loaded->frame_list + loaded->frame_list_total),
              (std::vector<int>{0, 0, 2, 2, 2}));
    // Saving what was loaded gives the same bytes again.
    const std::filesystem::path again = scratch_file("again.ani");
    // This catches a value that is changed slightly on loading and yet passes the field checks,
    // and it needs the embedded images to be encoded the same way each time.
    ASSERT_TRUE(r7f_save_animation(loaded.get(), again.c_str()));
    EXPECT_EQ(read_file(again), bytes);
}

TEST_F(AnimationFile, SaveToAnOpenFileAndLoadFromIt)
{
    animation_ptr animation = make_animation({{red, green}}, {{0, 0, 0, 0, 8, 4, 1, 0}});
    const std::filesystem::path path = scratch_file("two.bin");
    {
        // The inner block closes the writing handle, which flushes it, before the same file is
        // opened for reading.
        file_ptr file(al_fopen(path.c_str(), "wb"));
        ASSERT_TRUE(file);
        // Two animations are written one behind the other. The saver must write at the current
        // position and leave the file open, and the loader must not read beyond its own data,
        // since an open file may hold other things too.
        ASSERT_TRUE(r7f_save_animation_f(animation.get(), file.get()));
        ASSERT_TRUE(r7f_save_animation_f(animation.get(), file.get()));
    }
    file_ptr file(al_fopen(path.c_str(), "rb"));
    animation_ptr first(r7f_load_animation_f(file.get(), path.c_str()));
    animation_ptr second(r7f_load_animation_f(file.get(), path.c_str()));
    ASSERT_TRUE(first);
    ASSERT_TRUE(second) << "the first load stops right after its animation";
    EXPECT_EQ(pixel(second->bitmaps->bitmap[0], 7, 0), green);
    // After the second load nothing is left, so the loader consumed exactly what the saver wrote:
    // reading too little would leave a byte here.
    EXPECT_EQ(al_fgetc(file.get()), EOF);
    // Without a name the bitmaps load as plain bitmaps.
    al_fseek(file.get(), 0, ALLEGRO_SEEK_SET);
    // The count is taken while the first two animations are still alive, so their managed bitmaps
    // are part of both numbers and only the third load is measured.
    const int records = r7f_get_resource_count();
    animation_ptr plain(r7f_load_animation_f(file.get(), nullptr));
    ASSERT_TRUE(plain);
    EXPECT_EQ(r7f_get_resource_count(), records);
}

TEST_F(AnimationFile, VersionsOtherThanZeroAndOne)
{
    struct Case {
        int version;
        bool want_animation;
    };
    // Versions 2 to 127 load as an empty animation and 128 to 255 fail, as they would with the
    // byte taken as signed: 0x85 is 133, or -123 when signed. The count of -5 that follows would
    // make a version 1 file fail, so a successful load proves that it was not read.
    for (const Case c : {Case{5, true}, Case{2, true}, Case{127, true}, Case{128, false}, Case{0x85, false},
                         Case{255, false}}) {
        // Whatever follows is not read.
        animation_ptr loaded =
            load_bytes(byte_writer().animation_header(c.version).i16(-5).raw("junk").bytes);
        EXPECT_EQ(loaded != nullptr, c.want_animation) << "version " << c.version;
        if (loaded) {
            EXPECT_EQ(loaded->frames, 0);
            EXPECT_EQ(loaded->bitmaps->count, 0);
            EXPECT_EQ(r7f_animation_get_frame(loaded.get(), 0), nullptr);
        }
    }
}

TEST_F(AnimationFile, VersionZeroHoldsPlainImagesBackToBack)
{
    // Version 0 has no length in front of an image, so the reader has to find the end of the first
    // PNG by itself to reach the second. Different sizes and colours make a wrong start visible.
    bitmap_ptr a(make_bitmap(6, 3, red, green));
    bitmap_ptr b(make_bitmap(4, 5, blue, yellow));
    const std::string bytes = byte_writer()
                                  .animation_header(0)
                                  .i16(2)
                                  .raw(png_of(a.get()))
                                  .raw(png_of(b.get()))
                                  .i16(2)
                                  .frame(1, 1, 2, 3, 4, 5, 0, 2, 0)
                                  .frame(0, 0, 0, 0, 6, 3, 0, 1, 0)
                                  .i32(0)
                                  .bytes;
    const int records = r7f_get_resource_count();
    animation_ptr loaded = load_bytes(bytes);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(r7f_get_resource_count(), records + 2) << "both bitmaps are managed";
    ASSERT_EQ(loaded->bitmaps->count, 2);
    EXPECT_EQ(al_get_bitmap_width(loaded->bitmaps->bitmap[0]), 6);
    EXPECT_EQ(pixel(loaded->bitmaps->bitmap[1], 3, 4), yellow);
    EXPECT_EQ(loaded->frames, 2);
    // The first frame in the file names bitmap 1 and lasts 2 ticks, so tick 2 is the first of the
    // second frame, which names bitmap 0. Its top left pixel is red.
    EXPECT_EQ(pixel(r7f_animation_get_bitmap(loaded.get(), 2), 0, 0), red);
}

TEST_F(AnimationFile, HostileAndBrokenFilesFailCleanly)
{
    bitmap_ptr small(make_bitmap(4, 2, red, green));
    const std::string png = png_of(small.get());
    // A PNG whose header claims 30000 x 30000 pixels, backed by a few bytes.
    std::string giant = png;
    // 30000 is 0x7530, written with the high byte first as PNG does. Eight signature bytes and the
    // header chunk's length and type take 16 bytes, so the width is at offset 16 and the height at
    // offset 20. At four bytes a pixel such an image would need about 3.6 GB.
    const unsigned char side[4] = {0, 0, 0x75, 0x30};
    giant.replace(16, 4, reinterpret_cast<const char *>(side), 4);
    giant.replace(20, 4, reinterpret_cast<const char *>(side), 4);
    // In version 1 an image is stored as a 32-bit byte count followed by that many bytes of PNG.
    const auto embedded = [](const std::string &data) {
        return byte_writer().i32(static_cast<int64_t>(data.size())).raw(data).bytes;
    };
    // Everything up to the end of the bitmap is valid here, so the case fails in the frame part
    // and only after a bitmap was loaded. That makes these the cases where a loader could leave a
    // managed bitmap behind.
    const auto one_bitmap = [&](const std::string &frames) {
        return byte_writer().animation_header(1).i16(1).raw(embedded(png)).raw(frames).bytes;
    };
    struct Case {
        const char *what;
        std::string bytes;
    };
    // Each entry breaks one thing in a file that is otherwise in order. Counts are tried just
    // outside their ranges: -1 and 257 for bitmaps, -1 and 1025 for frames. Two frames of 600
    // ticks make 1200, more than the 1024 a pass holds, though each would fit alone; two of
    // 2147483647 would wrap to -2 in a 32-bit sum and pass a careless check. The length byte of
    // 200 announces more text than the three characters that follow.
    const Case cases[] = {
        {"empty file", ""},
        {"wrong name", byte_writer().raw(std::string("ZQXAT\0\0\0\0\0\0\1", 12)).i16(0).i16(0).i32(0).bytes},
        {"non-zero padding",
         byte_writer().raw(std::string("ZQXAS\0\0\0\0\1\0\1", 12)).i16(0).i16(0).i32(0).bytes},
        {"bitmap count -1", byte_writer().animation_header(1).i16(-1).bytes},
        {"bitmap count 257", byte_writer().animation_header(1).i16(257).raw(embedded(png)).bytes},
        {"embedded length negative", byte_writer().animation_header(1).i16(1).i32(-20).raw(png).bytes},
        {"embedded length zero", byte_writer().animation_header(1).i16(1).i32(0).i16(0).i32(0).bytes},
        {"embedded length past the end",
         byte_writer().animation_header(1).i16(1).i32(static_cast<int64_t>(png.size()) + 1).raw(png).bytes},
        {"embedded length 2^31 - 1", byte_writer().animation_header(1).i16(1).i32(2147483647).raw(png).bytes},
        {"embedded data not an image",
         byte_writer().animation_header(1).i16(1).raw(embedded(std::string(64, 'x'))).i16(0).i32(0).bytes},
        {"embedded image claims 30000 x 30000",
         byte_writer().animation_header(1).i16(1).raw(embedded(giant)).i16(0).i32(0).bytes},
        {"version 0 image claims 30000 x 30000",
         byte_writer().animation_header(0).i16(1).raw(giant).i16(0).i32(0).bytes},
        {"version 0 data not an image",
         byte_writer().animation_header(0).i16(1).raw(std::string(64, 'x')).i16(0).i32(0).bytes},
        {"frame count -1", one_bitmap(byte_writer().i16(-1).i32(0).bytes)},
        {"frame count 1025",
         one_bitmap(byte_writer().i16(1025).frame(0, 0, 0, 0, 1, 1, 0, 0, 0).i32(0).bytes)},
        {"frame float longer than the file",
         one_bitmap(byte_writer().i16(1).i16(0).u8(200).raw("1.0").bytes)},
        {"frame float not a number", one_bitmap(byte_writer()
                                                    .i16(1)
                                                    .i16(0)
                                                    .text_float("nan")
                                                    .f(0)
                                                    .f(0)
                                                    .f(1)
                                                    .f(1)
                                                    .f(0)
                                                    .i32(1)
                                                    .i32(0)
                                                    .i32(0)
                                                    .bytes)},
        {"frame float infinite", one_bitmap(byte_writer()
                                                .i16(1)
                                                .i16(0)
                                                .f(0)
                                                .text_float("inf")
                                                .f(0)
                                                .f(1)
                                                .f(1)
                                                .f(0)
                                                .i32(1)
                                                .i32(0)
                                                .i32(0)
                                                .bytes)},
        {"ticks past the frame list", one_bitmap(byte_writer()
                                                     .i16(2)
                                                     .frame(0, 0, 0, 0, 1, 1, 0, 600, 0)
                                                     .frame(0, 0, 0, 0, 1, 1, 0, 600, 0)
                                                     .i32(0)
                                                     .bytes)},
        {"ticks overflowing 32 bits in sum", one_bitmap(byte_writer()
                                                            .i16(2)
                                                            .frame(0, 0, 0, 0, 1, 1, 0, 2147483647, 0)
                                                            .frame(0, 0, 0, 0, 1, 1, 0, 2147483647, 0)
                                                            .i32(0)
                                                            .bytes)},
        {"flags missing", one_bitmap(byte_writer().i16(1).frame(0, 0, 0, 0, 1, 1, 0, 1, 0).bytes)},
    };
    // Returning null is not enough: the record count is checked after every input, so a leak is
    // reported with the input that caused it and not at the end of the test.
    for (const Case &c : cases) {
        EXPECT_EQ(load_bytes(c.bytes), nullptr) << "input: " << c.what;
        EXPECT_EQ(r7f_get_resource_count(), records_before)
            << "input: " << c.what << " leaves no managed bitmap behind";
    }
    // The well-formed file the cases are cut from loads.
    EXPECT_NE(load_bytes(one_bitmap(byte_writer().i16(1).frame(0, 0, 0, 0, 1, 1, 0, 1, 0).i32(0).bytes)),
              nullptr);
}

TEST_F(AnimationFile, EveryTruncationFails)
{
    const std::string bytes = saved_bytes();
    // Covers every cut from the empty file to one byte short, including cuts inside an image,
    // inside a number and inside the final flags. No prefix may load as a shorter animation, since
    // that would hide a damaged file.
    for (size_t length = 0; length < bytes.size(); length++) {
        EXPECT_EQ(load_bytes(bytes.substr(0, length)), nullptr)
            << "input: the first " << length << " of " << bytes.size() << " bytes";
    }
    EXPECT_NE(load_bytes(bytes), nullptr);
}

TEST_F(AnimationFile, FailedSaveLeavesTheOldFile)
{
    const std::filesystem::path path = scratch_file("kept.ani");
    write_file(path, "old contents");
    animation_ptr holey = make_animation({{red, green}}, {{0, 0, 0, 0, 8, 4, 1, 0}});
    // The first bitmap and the header are fine, so the failure comes after part of the animation
    // could already have been written. That is the point at which an old file would be lost if it
    // were overwritten in place.
    holey->bitmaps->count = 2; // slot 1 is empty: it cannot be written
    // The reason for the failure is printed to standard output, so it is captured around this one
    // call. The capture has to be ended even if the save wrongly succeeds, which the next
    // expectation, being non-fatal, allows.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(r7f_save_animation(holey.get(), path.c_str()));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("failed to save bitmap\n"), std::string::npos);
    EXPECT_EQ(read_file(path), "old contents");
    // No entry of the scratch directory may have a name with .tmp. in it, so a failed save must
    // also clean up after itself.
    for (const auto &entry : std::filesystem::directory_iterator(r7f_test::scratch->root)) {
        EXPECT_EQ(entry.path().string().find(".tmp."), std::string::npos) << entry.path() << " left behind";
    }
    // Values the format cannot hold are refused before anything is written.
    animation_ptr odd = make_animation({{red, green}}, {{0, 0, 0, 0, 8, 4, 1, 0}});
    odd->frame[0]->x = std::nanf("");
    EXPECT_FALSE(r7f_save_animation(odd.get(), path.c_str()));
    odd->frame[0]->x = 0;
    // The frame's bitmap index is stored in 16 bits with a sign, which ends at 32767; 40000 would
    // come back as -25536. The x value is put right first, so that this is the only one the format
    // cannot hold.
    odd->frame[0]->bitmap = 40000;
    EXPECT_FALSE(r7f_save_animation(odd.get(), path.c_str()));
    EXPECT_EQ(read_file(path), "old contents");
    EXPECT_FALSE(r7f_save_animation(odd.get(), (r7f_test::scratch->root / "no such dir" / "x.ani").c_str()));
    EXPECT_FALSE(r7f_save_animation(nullptr, path.c_str()));
}

TEST_F(AnimationFile, FrameNamingAMissingBitmapLoadsAndShowsNothing)
{
    bitmap_ptr small(make_bitmap(4, 2, red, green));
    const std::string png = png_of(small.get());
    // Both frames give their size in the file, so loading needs no bitmap to measure. The indices
    // 7 and -3 lie on either side of the one valid index, 0.
    animation_ptr loaded = load_bytes(byte_writer()
                                          .animation_header(1)
                                          .i16(1)
                                          .i32(static_cast<int64_t>(png.size()))
                                          .raw(png)
                                          .i16(2)
                                          .frame(7, 0, 0, 0, 4, 2, 0, 1, 0)
                                          .frame(-3, 0, 0, 0, 4, 2, 0, 1, 0)
                                          .i32(0)
                                          .bytes);
    ASSERT_TRUE(loaded);
    // The load succeeds and ticks 0 and 1, one for each frame, still find their frames; only the
    // lookup of the bitmap gives null. A range check on one side only would read outside the list
    // for the other frame.
    EXPECT_NE(r7f_animation_get_frame(loaded.get(), 0), nullptr);
    EXPECT_EQ(r7f_animation_get_bitmap(loaded.get(), 0), nullptr);
    EXPECT_EQ(r7f_animation_get_bitmap(loaded.get(), 1), nullptr);
}

// ---------------------------------------------------------------------------
// Managed bitmaps

TEST_F(AnimationFile, LoadedBitmapsAreReloadedAfterADisplayLoss)
{
    const std::string bytes = saved_bytes();
    animation_ptr loaded = load_bytes(bytes);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(r7f_get_resource_count(), records_before + 2);
    // Unloading empties the slots in place and reloading fills the same slots again. Code that
    // uses an animation between the two has to expect null bitmaps, and pointers kept from before
    // are no longer valid.
    r7f_unload_resources();
    EXPECT_EQ(loaded->bitmaps->bitmap[0], nullptr);
    EXPECT_EQ(loaded->bitmaps->bitmap[1], nullptr);
    r7f_reload_resources();
    ASSERT_NE(loaded->bitmaps->bitmap[1], nullptr);
    EXPECT_EQ(pixel(loaded->bitmaps->bitmap[0], 7, 0), green);
    EXPECT_EQ(pixel(loaded->bitmaps->bitmap[1], 0, 0), blue);
}

// Destroying an animation while the display is lost must forget its managed
// bitmaps: the next reload would otherwise write into the freed list.
TEST_F(AnimationFile, DestroyedDuringADisplayLossLeavesNoRecordBehind)
{
    animation_ptr loaded = load_bytes(saved_bytes());
    ASSERT_TRUE(loaded);
    ASSERT_EQ(r7f_get_resource_count(), records_before + 2);
    r7f_unload_resources();
    // At this point both slots are null, so the records have to be dropped by slot and not by
    // bitmap. A destructor that skips empty slots would leave them behind.
    loaded.reset();
    EXPECT_EQ(r7f_get_resource_count(), records_before);
    // There is nothing left to expect after this call: a leftover record would make it write
    // through a slot of the freed list.
    r7f_reload_resources();
}

// A file cannot make its own bitmaps "shared": destroying the animation would
// then release neither the list nor its bitmaps, and their managed records
// would stay behind (the fixture checks that none does).
TEST_F(AnimationFile, SharedBitmapsFlagFromAFileIsIgnored)
{
    std::string bytes = saved_bytes();
    ASSERT_GE(bytes.size(), 4u);
    // The flag alone, together with one that must be kept, and with all 32 bits set. Every round
    // overwrites all four bytes, so nothing of the previous value stays in the buffer.
    for (int flags : {R7F_ANIMATION_FLAG_SHARED_BITMAPS,
                      R7F_ANIMATION_FLAG_SHARED_BITMAPS | R7F_ANIMATION_FLAG_ONCE, -1}) {
        // The animation flags are the file's last four bytes.
        for (int i = 0; i < 4; i++) {
            // The value is stored with its low byte first, so byte i holds bits 8 * i and up. The
            // conversion to unsigned comes first so that shifting -1 brings in zeros.
            bytes[bytes.size() - 4 + static_cast<std::size_t>(i)] =
                static_cast<char>(static_cast<unsigned>(flags) >> (8 * i));
        }
        animation_ptr loaded = load_bytes(bytes);
        ASSERT_TRUE(loaded) << "flags " << flags;
        // Only the shared bit is removed. For -1 every other bit comes through, so bits without a
        // known meaning are kept as well.
        EXPECT_EQ(loaded->flags, flags & ~R7F_ANIMATION_FLAG_SHARED_BITMAPS) << "flags " << flags;
        EXPECT_EQ(r7f_get_resource_count(), records_before + 2) << "flags " << flags;
    }
}

TEST_F(AnimationFile, DeletingABitmapKeepsTheOthersReloadable)
{
    bitmap_ptr a(make_bitmap(2, 2, red, red));
    bitmap_ptr b(make_bitmap(2, 2, green, green));
    bitmap_ptr c(make_bitmap(2, 2, blue, blue));
    // The same length-prefixed form as saved files use, built here by hand so that the three
    // bitmaps have one plain colour each and can be recognised after they move.
    const auto embedded = [](ALLEGRO_BITMAP *bitmap) {
        const std::string png = png_of(bitmap);
        return byte_writer().i32(static_cast<int64_t>(png.size())).raw(png).bytes;
    };
    animation_ptr loaded = load_bytes(byte_writer()
                                          .animation_header(1)
                                          .i16(3)
                                          .raw(embedded(a.get()))
                                          .raw(embedded(b.get()))
                                          .raw(embedded(c.get()))
                                          .i16(0)
                                          .i32(0)
                                          .bytes);
    ASSERT_TRUE(loaded);
    // Green and blue move down to slots 0 and 1. Their managed records refer to slots, so the
    // records have to move along with the bitmaps, and the deleted one's record has to go, leaving
    // 2 of 3.
    ASSERT_TRUE(r7f_animation_delete_bitmap(loaded.get(), 0));
    ASSERT_EQ(loaded->bitmaps->count, 2);
    EXPECT_EQ(r7f_get_resource_count(), records_before + 2);
    EXPECT_EQ(pixel(loaded->bitmaps->bitmap[0], 0, 0), green);
    EXPECT_EQ(pixel(loaded->bitmaps->bitmap[1], 0, 0), blue);
    // After a display loss every slot holds its own bitmap again, and nothing
    // is written past the list.
    r7f_unload_resources();
    r7f_reload_resources();
    ASSERT_NE(loaded->bitmaps->bitmap[0], nullptr);
    ASSERT_NE(loaded->bitmaps->bitmap[1], nullptr);
    // If the records still pointed to the old slots, green would be written to slot 1 and blue to
    // slot 2, and slot 0 would stay empty. The last expectation looks at slot 2 for that reason.
    EXPECT_EQ(pixel(loaded->bitmaps->bitmap[0], 0, 0), green);
    EXPECT_EQ(pixel(loaded->bitmaps->bitmap[1], 0, 0), blue);
    EXPECT_EQ(loaded->bitmaps->bitmap[2], nullptr);
}

TEST_F(AnimationFile, CloneOfALoadedAnimationHasItsOwnManagedBitmaps)
{
    animation_ptr loaded = load_bytes(saved_bytes());
    ASSERT_TRUE(loaded);
    animation_ptr clone(r7f_clone_animation(loaded.get()));
    ASSERT_TRUE(clone);
    // Two records for the loaded animation and two more for the clone. A clone without records
    // would keep working until the first display loss and then lose its bitmaps.
    EXPECT_EQ(r7f_get_resource_count(), records_before + 4);
    // Destroying the source may drop only its own two records. The reload that follows then has to
    // fill the clone's slots without any help from the source.
    loaded.reset();
    r7f_unload_resources();
    r7f_reload_resources();
    ASSERT_NE(clone->bitmaps->bitmap[0], nullptr);
    EXPECT_EQ(pixel(clone->bitmaps->bitmap[0], 0, 0), red);
}

TEST_F(AnimationFile, FromOneBitmapFile)
{
    bitmap_ptr image(make_bitmap(10, 6, red, blue));
    const std::filesystem::path path = scratch_file("single.png");
    ASSERT_TRUE(al_save_bitmap(path.c_str(), image.get()));
    animation_ptr animation(r7f_load_animation_from_bitmap(path.c_str()));
    ASSERT_TRUE(animation);
    EXPECT_EQ(r7f_get_resource_count(), records_before + 1);
    ASSERT_EQ(animation->frames, 1);
    // The frame takes the image's size, 10 x 6, at no offset, and lasts one tick. One tick is the
    // least that makes it show, since a frame of zero ticks never enters the frame list.
    const R7F_ANIMATION_FRAME want{0, 0, 0, 0, 10, 6, 0, 1, 0};
    EXPECT_EQ(std::memcmp(animation->frame[0], &want, sizeof(want)), 0);
    // With a single list entry every tick shows the same frame, so a large one is as good as 0.
    // The pixel is the bottom right corner, in the blue half.
    EXPECT_EQ(pixel(r7f_animation_get_bitmap(animation.get(), 12345), 9, 5), blue);
    EXPECT_EQ(r7f_load_animation_from_bitmap(scratch_file("missing.png").c_str()), nullptr);
    EXPECT_EQ(r7f_load_animation_from_bitmap(nullptr), nullptr);
    EXPECT_EQ(r7f_load_animation(scratch_file("missing.ani").c_str()), nullptr);
}

#else // ANIMATION_TEST_DISPLAY

namespace {

// The colour differences() expects outside the given areas. An empty list of areas therefore means
// that nothing at all was drawn.
constexpr rgba black{0, 0, 0, 255};

// A rectangle of the target and the colour all its pixels must have.
struct area {
    int left, top, right, bottom; // right and bottom excluded
    rgba color;
};

class AnimationDrawing : public r7f_test::ViewTarget {
protected:
    // Every area has its colour and everything outside them is black; the
    // first few differences are listed. A pixel wide margin around each area
    // is left out, where rasterisers may differ.
    std::string differences(const std::vector<area> &areas)
    {
        std::ostringstream out;
        int count = 0;
        // The target is locked once for the whole scan, so that reading each pixel does not have
        // to transfer it from the display separately. A failed lock returns text and not an empty
        // string, so the caller's comparison with "" fails.
        ALLEGRO_LOCKED_REGION *region =
            al_lock_bitmap(target.get(), ALLEGRO_PIXEL_FORMAT_ANY, ALLEGRO_LOCK_READONLY);
        if (!region) {
            return "cannot lock the target";
        }
        for (int y = 0; y < target_height; y++) {
            for (int x = 0; x < target_width; x++) {
                const rgba got = pixel(target.get(), x, y);
                bool edge = false;
                const area *inside = nullptr;
                for (const area &a : areas) {
                    // For an area from x 55 to 65, columns 55 and 64 are left out as its inner
                    // margin and columns 54 and 65 as its outer one, so 56 to 63 are compared. Two
                    // areas that meet leave out the two columns at their seam. Where areas
                    // overlap, the later one sets the colour.
                    if (x >= a.left && x < a.right && y >= a.top && y < a.bottom) {
                        inside = &a;
                        edge = edge || x == a.left || x == a.right - 1 || y == a.top || y == a.bottom - 1;
                    }
                    edge = edge || ((x == a.left - 1 || x == a.right) && y >= a.top - 1 && y <= a.bottom) ||
                           ((y == a.top - 1 || y == a.bottom) && x >= a.left - 1 && x <= a.right);
                }
                const rgba want = inside ? inside->color : black;
                // The increment stands last, so it runs only for a real difference: the count
                // covers all of them while the text lists the first five.
                if (!edge && !(got == want) && count++ < 5) {
                    out << " (" << x << ", " << y << ") is " << got << " not " << want << ";";
                }
            }
        }
        al_unlock_bitmap(target.get());
        return count ? std::to_string(count) + " pixels differ:" + out.str() : "";
    }
};

// Tinting multiplies each channel by the tint, so white leaves the bitmap's colours as they are.
ALLEGRO_COLOR white()
{
    return al_map_rgba(255, 255, 255, 255);
}

} // namespace

TEST_F(AnimationDrawing, FramePlacementFlipsAndScale)
{
    // Bitmap 0 is 20 x 10, red left and green right; the first frame is the
    // box flips mirror inside: x 0 ... 40 (width 40).
    struct Case {
        // Lets a failure name its case, since all of them go through the same drawing calls below.
        const char *what;
        frame_spec second; // drawn at tick 1
        int draw_flags;
        float scale; // 0: r7f_draw_animation
        std::vector<area> want;
    };
    // The origin is (50, 40) and offsets are added to it: 5, 7 gives 55, 47. A horizontal flip
    // mirrors the box as well: offset 5 and width 10 in a first frame 40 wide become 40 - 5 - 10 =
    // 25, so x 75 to 85, and at scale 2 twice that, x 100 to 120. Vertically, 20 - 2 - 4 = 14
    // gives y 54. When the frame is flipped too, the two flips cancel and its box stays at offset
    // 5.
    const Case cases[] = {
        {"own size at its offset",
         {0, 5, 7, 0, 20, 10, 1, 0},
         0,
         0,
         {{55, 47, 65, 57, red}, {65, 47, 75, 57, green}}},
        {"stretched to the frame's size",
         {0, 0, 0, 0, 40, 20, 1, 0},
         0,
         0,
         {{50, 40, 70, 60, red}, {70, 40, 90, 60, green}}},
        {"the frame's own flip",
         {0, 0, 0, 0, 40, 10, 1, ALLEGRO_FLIP_HORIZONTAL},
         0,
         0,
         {{50, 40, 70, 50, green}, {70, 40, 90, 50, red}}},
        {"drawn flipped: mirrored inside the first frame",
         {0, 5, 0, 0, 10, 10, 1, 0},
         ALLEGRO_FLIP_HORIZONTAL,
         0,
         {{75, 40, 80, 50, green}, {80, 40, 85, 50, red}}},
        {"flip of a flipped frame draws it unflipped",
         {0, 5, 0, 0, 10, 10, 1, ALLEGRO_FLIP_HORIZONTAL},
         ALLEGRO_FLIP_HORIZONTAL,
         0,
         {{55, 40, 60, 50, red}, {60, 40, 65, 50, green}}},
        {"vertical flip mirrors in the first frame's height",
         {0, 0, 2, 0, 20, 4, 1, 0},
         ALLEGRO_FLIP_VERTICAL,
         0,
         {{50, 54, 60, 58, red}, {60, 54, 70, 58, green}}},
        {"scaled offsets and size",
         {0, 5, 2, 0, 20, 10, 1, 0},
         0,
         2,
         {{60, 44, 80, 64, red}, {80, 44, 100, 64, green}}},
        {"scaled and mirrored",
         {0, 5, 0, 0, 10, 10, 1, 0},
         ALLEGRO_FLIP_HORIZONTAL,
         2,
         {{100, 40, 110, 60, green}, {110, 40, 120, 60, red}}},
    };
    // The first frame, 40 x 20 and one tick long, is not drawn: it only supplies the box for
    // mirroring. Tick 1 is the first tick of the case's own frame.
    for (const Case &c : cases) {
        animation_ptr animation =
            make_animation({{red, green}}, {{0, 0, 0, 0, 40, 20, 1, 0}, c.second}, 20, 10);
        clear();
        // A scale of 0 is the table's mark for the plain drawing function, so both entry points
        // are covered by the same list of expectations.
        if (c.scale == 0) {
            r7f_draw_animation(animation.get(), white(), 1, 50, 40, 0, c.draw_flags);
        } else {
            r7f_draw_scaled_animation(animation.get(), white(), 1, 50, 40, 0, c.scale, c.draw_flags);
        }
        EXPECT_EQ(differences(c.want), "") << c.what;
    }
}

TEST_F(AnimationDrawing, DepthTintAndNothingToDraw)
{
    animation_ptr animation =
        make_animation({{red, green}}, {{0, 0, 0, 0, 40, 20, 1, 0}, {0, 0, 0, 200, 40, 20, 1, 0}}, 20, 10);
    // Frame 1 lies 200 deep: half size, toward the focus (100, 75).
    r7f_draw_animation(animation.get(), white(), 1, 100, 75, 0, 0);
    // The origin lies exactly on the focus, so depth does not move it and only the size changes:
    // 40 x 20 becomes 20 x 10, with the colours meeting at x 110.
    EXPECT_EQ(differences({{100, 75, 110, 85, red}, {110, 75, 120, 85, green}}), "");
    clear();
    r7f_draw_animation(animation.get(), al_map_rgba(0, 0, 255, 255), 0, 10, 10, 0, 0);
    EXPECT_EQ(differences({{10, 10, 50, 30, black}}), "") << "red and green tinted blue are black";
    clear();
    r7f_draw_animation(animation.get(), al_map_rgba(255, 255, 255, 255), 0, 10, 10, -200, 0);
    EXPECT_EQ(differences({}), "") << "behind the viewer";
    // The index has no bitmap, which the drawing functions must take as nothing to draw. Plain,
    // rotated and region drawing are tried in turn, and one check covers all three because each
    // may leave no pixel at all.
    animation->frame[0]->bitmap = 3;
    r7f_draw_animation(animation.get(), white(), 0, 10, 10, 0, 0);
    r7f_draw_rotated_animation(animation.get(), white(), 0, 0, 0, 10, 10, 0, 1, 0);
    r7f_draw_scaled_rotated_animation_region(animation.get(), 0, 0, 10, 10, white(), 0, 0, 0, 10, 10, 0, 1, 0,
                                             0);
    EXPECT_EQ(differences({}), "") << "a frame naming no bitmap";
    // No frames and no animation at all are both accepted and draw nothing, so callers need not
    // test for either before drawing.
    animation_ptr empty(r7f_create_animation());
    r7f_draw_animation(empty.get(), white(), 0, 10, 10, 0, 0);
    r7f_draw_scaled_animation(nullptr, white(), 0, 10, 10, 0, 1, 0);
    EXPECT_EQ(differences({}), "") << "no frames";
}

TEST_F(AnimationDrawing, RotatedDrawingTurnsAboutTheAnimationsPoint)
{
    // Angle 0 must put every frame where r7f_draw_animation puts it with the
    // origin at (x - cx, y - cy): offsets, stretched bitmaps and mirroring.
    struct Case {
        const char *what;
        frame_spec frame;
        int flags;
        float scale;
    };
    const Case cases[] = {
        {"plain", {0, 0, 0, 0, 20, 10, 1, 0}, 0, 1},
        {"offset", {0, 6, 4, 0, 20, 10, 1, 0}, 0, 1},
        {"offset and stretched", {0, 10, 4, 0, 40, 20, 1, 0}, 0, 1},
        {"offset, stretched, mirrored", {0, 4, 4, 0, 40, 20, 1, 0}, ALLEGRO_FLIP_HORIZONTAL, 1},
        {"offset and scaled", {0, 6, 4, 0, 20, 10, 1, 0}, 0, 2},
    };
    for (const Case &c : cases) {
        // The first frame has zero ticks, so tick 0 already shows the case's frame. Its size of 60
        // x 30 still sets the box that the mirrored case is flipped inside.
        animation_ptr animation =
            make_animation({{red, green}}, {{0, 0, 0, 0, 60, 30, 0, 0}, c.frame}, 20, 10);
        clear();
        // The pivot (12, 8) is to land on (100, 60), so the origin is moved back by the pivot
        // times the scale: at scale 2 to (76, 44).
        r7f_draw_scaled_animation(animation.get(), white(), 0, 100 - 12 * c.scale, 60 - 8 * c.scale, 0,
                                  c.scale, c.flags);
        // The reference picture is copied before the target is cleared and drawn again. Both
        // drawings use the same target, so differences between bitmaps cannot disturb the
        // comparison.
        const bitmap_ptr expected(al_clone_bitmap(target.get()));
        clear();
        if (c.scale == 1) {
            r7f_draw_rotated_animation(animation.get(), white(), 0, 12, 8, 100, 60, 0, 0, c.flags);
        } else {
            r7f_draw_rotated_scaled_animation(animation.get(), white(), 0, 12, 8, 100, 60, 0, 0, c.scale,
                                              c.flags);
        }
        // There is no margin here, unlike in differences(): both calls should put the same shapes
        // on the same pixels, so the edges have to agree too.
        int differing = 0;
        for (int y = 0; y < target_height; y++) {
            for (int x = 0; x < target_width; x++) {
                differing += !(pixel(target.get(), x, y) == pixel(expected.get(), x, y));
            }
        }
        EXPECT_EQ(differing, 0) << c.what;
    }
    // A quarter turn clockwise about the frame's corner: the red half ends up
    // above the green one, left of the pivot.
    animation_ptr animation = make_animation({{red, green}}, {{0, 0, 0, 0, 20, 10, 1, 0}}, 20, 10);
    clear();
    // With y pointing down, a clockwise quarter turn takes (x, y) to (-y, x). The 20 x 10 frame
    // thus covers x 90 to 100 and y 60 to 80, and its red half, x 0 to 10, becomes y 60 to 70.
    r7f_draw_rotated_animation(animation.get(), white(), 0, 0, 0, 100, 60, 0, static_cast<float>(M_PI / 2),
                               0);
    EXPECT_EQ(differences({{90, 60, 100, 70, red}, {90, 70, 100, 80, green}}), "");
}

TEST_F(AnimationDrawing, RegionOfAFrame)
{
    // A 40 x 20 frame of a 20 x 10 bitmap; the region is in the frame's pixels.
    animation_ptr animation =
        make_animation({{red, green}}, {{0, 0, 0, 0, 40, 20, 1, ALLEGRO_FLIP_HORIZONTAL}}, 20, 10);
    // The frame shows the 20 x 10 bitmap at twice its size, so the region of 20 x 20 frame pixels
    // covers 10 x 10 pixels of the bitmap, exactly the red half. It is drawn at 20 x 20, the size
    // it has in the frame.
    r7f_draw_scaled_rotated_animation_region(animation.get(), 0, 0, 20, 20, white(), 0, 0, 0, 30, 30, 0, 1, 0,
                                             0);
    EXPECT_EQ(differences({{30, 30, 50, 50, red}}), "") << "left half, the frame's own flip not applied";
    clear();
    // Starting at 20 in the frame means starting at 10 in the bitmap, where green begins. Scale 2
    // turns the 20 x 20 region into 40 x 40, from 30 to 70 both ways.
    r7f_draw_scaled_rotated_animation_region(animation.get(), 20, 0, 20, 20, white(), 0, 0, 0, 30, 30, 0, 2,
                                             0, 0);
    EXPECT_EQ(differences({{30, 30, 70, 70, green}}), "") << "right half, scaled 2";
    clear();
    // The whole frame as region, with the depth given in the call and not by the frame. It comes
    // out as large as the frame that carries that depth itself in the test of depth and tint.
    r7f_draw_scaled_rotated_animation_region(animation.get(), 0, 0, 40, 20, white(), 0, 0, 0, 100, 75, 200, 1,
                                             0, 0);
    EXPECT_EQ(differences({{100, 75, 110, 85, red}, {110, 75, 120, 85, green}}), "") << "200 deep: half size";
}

TEST_F(AnimationDrawing, PackedOnAnAtlasDrawsTheSame)
{
    animation_ptr animation = make_animation(
        {{red, green}, {blue, yellow}}, {{0, 0, 0, 0, 20, 10, 1, 0}, {1, 30, 0, 0, 20, 10, 1, 0}}, 20, 10);
    R7F_ATLAS *atlas = r7f_create_atlas(64, 64);
    ASSERT_NE(atlas, nullptr);
    ASSERT_TRUE(r7f_add_animation_to_atlas(atlas, animation.get(), R7F_ATLAS_EXTEND_EDGES));
    EXPECT_EQ(al_get_parent_bitmap(animation->bitmaps->bitmap[1]), atlas->page);
    // Drawing goes to whatever bitmap is the current target, so the test's own is selected again
    // once the atlas has been created and filled.
    al_set_target_bitmap(target.get());
    r7f_draw_animation(animation.get(), white(), 0, 10, 10, 0, 0);
    // Tick 1 shows the second frame, whose offset of 30 moves it to x 40. The two drawings do not
    // overlap, so a sub-bitmap taken from the wrong place on the page shows as a wrong colour in
    // its own area.
    r7f_draw_animation(animation.get(), white(), 1, 10, 30, 0, 0);
    EXPECT_EQ(differences({{10, 10, 20, 20, red},
                           {20, 10, 30, 20, green},
                           {40, 30, 50, 40, blue},
                           {50, 30, 60, 40, yellow}}),
              "");
    // The animation's bitmaps are parts of the atlas page by now, so they go before the page does.
    animation.reset();
    r7f_destroy_atlas(atlas);
}

TEST_F(AnimationDrawing, LoadedBitmapsAreDisplayBitmaps)
{
    animation_ptr animation = make_animation({{red, green}}, {{0, 0, 0, 0, 20, 10, 1, 0}}, 20, 10);
    const std::filesystem::path path = scratch_file("display.ani");
    ASSERT_TRUE(r7f_save_animation(animation.get(), path.c_str()));
    animation_ptr loaded(r7f_load_animation(path.c_str()));
    ASSERT_TRUE(loaded);
    // Loading must not leave the bitmap in main memory, where it would still draw, only slowly;
    // the pixels alone could not show the difference.
    EXPECT_FALSE(al_get_bitmap_flags(loaded->bitmaps->bitmap[0]) & ALLEGRO_MEMORY_BITMAP);
    al_set_target_bitmap(target.get());
    r7f_draw_animation(loaded.get(), white(), 0, 10, 10, 0, 0);
    EXPECT_EQ(differences({{10, 10, 20, 20, red}, {20, 10, 30, 20, green}}), "");
}

#endif // ANIMATION_TEST_DISPLAY
