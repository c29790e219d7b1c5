/*
 * Checks a fixed-size vertex cache from creation to flush: which sizes are accepted, how single
 * vertices and batches share the slots, and what reaches the target bitmap. Tests read the cache's
 * own counter and vertex array directly, so they depend on its layout as well as on its functions.
 * The cache tests need Allegro and its primitives add-on but no drawing target. The flush tests
 * add a small memory bitmap, fill the cache with triangles, flush it and compare pixels. The
 * owning pointers destroy caches and bitmaps even when an assertion leaves a test early.
 */
#include "r7f/primitives.h"
#include "r7f/owned.h"

#include <allegro5/allegro.h>
#include <allegro5/allegro_primitives.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using cache_ptr = r7f_owned<R7F_PRIMITIVES_CACHE, r7f_destroy_primitives_cache>;

using bitmap_ptr = r7f_owned<ALLEGRO_BITMAP, al_destroy_bitmap>;

// Gives each vertex its own index as x, so a test can tell afterwards which batch vertex landed in
// which slot.
std::vector<ALLEGRO_VERTEX> some_vertices(int n)
{
    std::vector<ALLEGRO_VERTEX> vertices(static_cast<size_t>(n));
    for (int i = 0; i < n; i++) {
        vertices[static_cast<size_t>(i)] =
            ALLEGRO_VERTEX{static_cast<float>(i), 0, 0, 0, 0, al_map_rgb(255, 255, 255)};
    }
    return vertices;
}

class Primitives : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Runs once per suite, so a second time for the suite derived from this one; Allegro
        // reports success again when it is already initialised.
        ASSERT_TRUE(al_init());
        ASSERT_TRUE(al_init_primitives_addon());
    }
};

TEST_F(Primitives, CreateGivesAnEmptyCacheOfTheSize)
{
    cache_ptr cache(r7f_create_primitives_cache(16));
    ASSERT_TRUE(cache);
    EXPECT_EQ(cache->size, 16);
    EXPECT_EQ(cache->vertices, 0);
    EXPECT_NE(cache->vertex, nullptr);
}

TEST_F(Primitives, CreateRefusesSizesWithoutRoom)
{
    const int sizes[] = {0, -1, -1000};
    for (int size : sizes) {
        EXPECT_EQ(r7f_create_primitives_cache(size), nullptr) << "size: " << size;
    }
    // Destroying null must be harmless, because a refused creation hands null to its caller.
    r7f_destroy_primitives_cache(nullptr);
}

// A batch is taken only while it leaves the last slot free.
TEST_F(Primitives, BatchesNeverFillTheLastSlot)
{
    struct Case {
        int size;
        int already;    // single vertices cached first
        int n;          // the batch
        int want_after; // vertices cached afterwards
    };
    // A batch is taken whole or not at all. With size 4 and one vertex cached, a batch of 2 gives
    // 3 and fits, while a batch of 3 would give 4 and leaves the count at 1. The largest int is
    // there because adding it to 50 would overflow a plain int sum.
    const Case cases[] = {
        {4, 0, 3, 3},
        {4, 0, 4, 0},
        {4, 0, 5, 0},
        {4, 1, 2, 3},
        {4, 1, 3, 1},
        {4, 3, 1, 3},
        {4, 4, 1, 4},
        {4, 0, 0, 0},
        {4, 0, -2, 0},
        {1, 0, 1, 0},
        {100, 50, 49, 99},
        {100, 50, 50, 50},
        {100, 50, 2147483647, 50},
    };
    for (const Case &c : cases) {
        cache_ptr cache(r7f_create_primitives_cache(c.size));
        ASSERT_TRUE(cache);
        for (int i = 0; i < c.already; i++) {
            ASSERT_TRUE(r7f_cache_vertex(cache.get(), i, 0, 0, al_map_rgb(0, 0, 0), 0, 0));
        }
        // Zero, negative and huge counts get a one-vertex buffer but are still passed on
        // unchanged, so the cache has to refuse them before it reads any vertex.
        const std::vector<ALLEGRO_VERTEX> batch = some_vertices(c.n > 0 && c.n < 1000 ? c.n : 1);
        r7f_cache_primitive(cache.get(), batch.data(), c.n);
        EXPECT_EQ(cache->vertices, c.want_after)
            << "size " << c.size << ", cached " << c.already << ", batch " << c.n;
    }
}

TEST_F(Primitives, AfterABatchOfThreeOneMoreVertexFits)
{
    cache_ptr cache(r7f_create_primitives_cache(4));
    ASSERT_TRUE(cache);
    const std::vector<ALLEGRO_VERTEX> batch = some_vertices(3);
    r7f_cache_primitive(cache.get(), batch.data(), 3);
    // Single vertices may use the last slot that batches leave free: the fourth vertex fits in a
    // cache of 4, the fifth is refused.
    EXPECT_TRUE(r7f_cache_vertex(cache.get(), 9, 9, 0, al_map_rgb(1, 2, 3), 0, 0));
    EXPECT_FALSE(r7f_cache_vertex(cache.get(), 9, 9, 0, al_map_rgb(1, 2, 3), 0, 0));
    EXPECT_EQ(cache->vertices, 4);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(cache->vertex[i].x, static_cast<float>(i)) << "batch vertex " << i;
    }
}

TEST_F(Primitives, VertexStoresEveryField)
{
    cache_ptr cache(r7f_create_primitives_cache(2));
    ASSERT_TRUE(cache);
    const ALLEGRO_COLOR color = al_map_rgba_f(0.25f, 0.5f, 0.75f, 1.0f);
    // These numbers are exact in binary floating point, so narrowing them to float loses nothing
    // and plain equality is enough.
    ASSERT_TRUE(r7f_cache_vertex(cache.get(), 1.25, -2.5, 3.75, color, 0.125, 64.0));
    const ALLEGRO_VERTEX &v = cache->vertex[0];
    EXPECT_EQ(v.x, 1.25f);
    EXPECT_EQ(v.y, -2.5f);
    EXPECT_EQ(v.z, 3.75f);
    EXPECT_EQ(v.u, 0.125f);
    EXPECT_EQ(v.v, 64.0f);
    EXPECT_EQ(v.color.r, color.r);
    EXPECT_EQ(v.color.g, color.g);
    EXPECT_EQ(v.color.b, color.b);
    EXPECT_EQ(v.color.a, color.a);
}

TEST_F(Primitives, NullCacheAndNullVerticesAreIgnored)
{
    EXPECT_FALSE(r7f_cache_vertex(nullptr, 0, 0, 0, al_map_rgb(0, 0, 0), 0, 0));
    const std::vector<ALLEGRO_VERTEX> batch = some_vertices(2);
    r7f_cache_primitive(nullptr, batch.data(), 2);
    r7f_flush_cached_primitives(nullptr, nullptr, ALLEGRO_PRIM_TRIANGLE_LIST);

    cache_ptr cache(r7f_create_primitives_cache(8));
    ASSERT_TRUE(cache);
    r7f_cache_primitive(cache.get(), nullptr, 2);
    EXPECT_EQ(cache->vertices, 0);
}

// Flushing draws for real: two triangles covering a square, onto a memory
// bitmap whose pixels are then read back.
class Flush : public Primitives {
protected:
    void SetUp() override
    {
        // Saved before the first change, so that TearDown can undo the target, bitmap flags,
        // transform and blender together.
        al_store_state(&state, ALLEGRO_STATE_TARGET_BITMAP | ALLEGRO_STATE_NEW_BITMAP_PARAMETERS |
                                   ALLEGRO_STATE_TRANSFORM | ALLEGRO_STATE_BLENDER);
        // A memory bitmap can be drawn on and read back without a display.
        al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
        al_set_new_bitmap_format(ALLEGRO_PIXEL_FORMAT_ABGR_8888);
        target.reset(al_create_bitmap(8, 8));
        ASSERT_TRUE(target);
        al_set_target_bitmap(target.get());
        ALLEGRO_TRANSFORM identity;
        al_identity_transform(&identity);
        // Allegro keeps the transform with the target bitmap, so the target has to be set first.
        al_use_transform(&identity);
        al_clear_to_color(al_map_rgb(0, 0, 0));
    }
    void TearDown() override
    {
        // The old target comes back before the bitmap is destroyed, so the current target is not
        // destroyed under Allegro.
        al_restore_state(&state);
        target.reset();
    }
    void cache_square(R7F_PRIMITIVES_CACHE *cache, float x1, float y1, float x2, float y2,
                      ALLEGRO_COLOR color)
    {
        // Two triangles share the diagonal from the first corner to the opposite one; a triangle
        // list needs all six vertices written out.
        const float corners[6][2] = {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y1}, {x2, y2}, {x1, y2}};
        for (const auto &corner : corners) {
            ASSERT_TRUE(r7f_cache_vertex(cache, corner[0], corner[1], 0, color, 0, 0));
        }
    }
    bool is_red(int x, int y)
    {
        unsigned char r, g, b;
        al_unmap_rgb(al_get_pixel(target.get(), x, y), &r, &g, &b);
        return r == 255 && g == 0 && b == 0;
    }

    ALLEGRO_STATE state;
    bitmap_ptr target;
};

TEST_F(Flush, DrawsTheCachedPrimitivesAndEmptiesTheCache)
{
    cache_ptr cache(r7f_create_primitives_cache(64));
    ASSERT_TRUE(cache);
    cache_square(cache.get(), 2, 2, 6, 6, al_map_rgb(255, 0, 0));
    r7f_flush_cached_primitives(cache.get(), nullptr, ALLEGRO_PRIM_TRIANGLE_LIST);
    EXPECT_EQ(cache->vertices, 0);
    for (int y = 0; y < 8; y++) {
        for (int x = 0; x < 8; x++) {
            // The square is half-open: corners 2 and 6 cover pixels 2 to 5.
            const bool inside = x >= 2 && x < 6 && y >= 2 && y < 6;
            EXPECT_EQ(is_red(x, y), inside) << "pixel (" << x << ", " << y << ")";
        }
    }
}

TEST_F(Flush, CacheIsReusedAfterAFlush)
{
    // Six slots hold exactly one square, so the second one fits only if the flush has set the
    // count back to zero.
    cache_ptr cache(r7f_create_primitives_cache(6));
    ASSERT_TRUE(cache);
    cache_square(cache.get(), 0, 0, 2, 2, al_map_rgb(255, 0, 0));
    r7f_flush_cached_primitives(cache.get(), nullptr, ALLEGRO_PRIM_TRIANGLE_LIST);
    cache_square(cache.get(), 6, 6, 8, 8, al_map_rgb(255, 0, 0));
    r7f_flush_cached_primitives(cache.get(), nullptr, ALLEGRO_PRIM_TRIANGLE_LIST);
    EXPECT_TRUE(is_red(0, 0));
    EXPECT_TRUE(is_red(7, 7));
    EXPECT_FALSE(is_red(4, 4));
}

TEST_F(Flush, EmptyCacheDrawsNothing)
{
    cache_ptr cache(r7f_create_primitives_cache(6));
    ASSERT_TRUE(cache);
    r7f_flush_cached_primitives(cache.get(), nullptr, ALLEGRO_PRIM_TRIANGLE_LIST);
    EXPECT_EQ(cache->vertices, 0);
    for (int y = 0; y < 8; y++) {
        for (int x = 0; x < 8; x++) {
            EXPECT_FALSE(is_red(x, y)) << "pixel (" << x << ", " << y << ")";
        }
    }
}

} // namespace
