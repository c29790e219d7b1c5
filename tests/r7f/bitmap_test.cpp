/*
 * Checks interpolate, r7f_resize_bitmap and r7f_squeeze_bitmap against colours worked out by hand.
 * The bitmap tests build a source from a lambda of x and y, call the function and pass the result
 * with a second lambda to differences, where an empty string means a match. The Bitmap fixture
 * saves Allegro's state and sets memory bitmaps of one known format, so its tests need no window.
 * Squeeze adds a real display and points the global r7f_display at it, since the squeeze limit
 * comes from there.
 */
#include "r7f/bitmap.h"

#include "r7f/r7f.h"

#include "tests/support/display.h"
#include "tests/support/pixels.h"

#include <allegro5/allegro.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using r7f_test::bitmap_ptr;
using r7f_test::display_ptr;
using r7f_test::make_bitmap;
using r7f_test::pixel;
using r7f_test::rgba;

// Equal within one step of 8-bit rounding.
bool close(const rgba &got, const rgba &want)
{
    // The tolerance holds for each channel by itself, alpha included: 127 is accepted for 128, but
    // one channel two steps off fails the pixel.
    return std::abs(got.r - want.r) <= 1 && std::abs(got.g - want.g) <= 1 && std::abs(got.b - want.b) <= 1 &&
           std::abs(got.a - want.a) <= 1;
}

// Compares a whole bitmap with the expected colours; lists the first few misses.
std::string differences(ALLEGRO_BITMAP *bitmap, int w, int h, const std::function<rgba(int, int)> &want_at)
{
    // The size comes first because the loop reads w x h positions; on a mismatch only the size is
    // reported and no pixel is read.
    if (al_get_bitmap_width(bitmap) != w || al_get_bitmap_height(bitmap) != h) {
        return "size " + std::to_string(al_get_bitmap_width(bitmap)) + " x " +
               std::to_string(al_get_bitmap_height(bitmap));
    }
    std::ostringstream out;
    int count = 0;
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            const rgba got = pixel(bitmap, x, y);
            const rgba want = want_at(x, y);
            // close() is tested before count++, so only misses are counted. Seven misses list five
            // pixels but still report "7 pixels differ".
            if (!close(got, want) && count++ < 5) {
                out << " (" << x << ", " << y << ") is " << got << " not " << want << ";";
            }
        }
    }
    // Empty means equal, so callers compare with "" and gtest prints the list of misses on
    // failure.
    return count ? std::to_string(count) + " pixels differ:" + out.str() : "";
}

constexpr rgba black{0, 0, 0, 255};
constexpr rgba white{255, 255, 255, 255};
constexpr rgba red{255, 0, 0, 255};
constexpr rgba blue{0, 0, 255, 255};

// Tests may change the target, flags or format freely; TearDown puts back what SetUp stored.
class Bitmap : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(al_init()); }

    void SetUp() override
    {
        // Stored before the two settings below, otherwise TearDown would restore the test's own
        // settings.
        al_store_state(&state, ALLEGRO_STATE_TARGET_BITMAP | ALLEGRO_STATE_NEW_BITMAP_PARAMETERS);
        al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
        // Eight bits a channel with alpha keep the 0 to 255 colours within the one step that
        // close() allows; a coarser format would round further.
        al_set_new_bitmap_format(ALLEGRO_PIXEL_FORMAT_ABGR_8888);
    }
    void TearDown() override { al_restore_state(&state); }

    ALLEGRO_STATE state;
};

TEST_F(Bitmap, InterpolateMovesEveryChannel)
{
    struct Case {
        float t;
        float want_r, want_g, want_b, want_a;
    };
    // Red and alpha rise, green falls and blue moves between two fractions, so mixed-up channels
    // show. At t 0.25 green is 1 - 0.25 = 0.75 and blue 0.2 + 0.25 * 0.4 = 0.3. Outside 0 to 1 the
    // line simply goes on, without clamping: t 2 gives green -1.
    const ALLEGRO_COLOR a = al_map_rgba_f(0.0f, 1.0f, 0.2f, 0.0f);
    const ALLEGRO_COLOR b = al_map_rgba_f(1.0f, 0.0f, 0.6f, 1.0f);
    const Case cases[] = {
        {0.0f, 0.0f, 1.0f, 0.2f, 0.0f},     {1.0f, 1.0f, 0.0f, 0.6f, 1.0f},  {0.5f, 0.5f, 0.5f, 0.4f, 0.5f},
        {0.25f, 0.25f, 0.75f, 0.3f, 0.25f}, {2.0f, 2.0f, -1.0f, 1.0f, 2.0f}, // beyond b
        {-1.0f, -1.0f, 2.0f, -0.2f, -1.0f},                                  // before a
    };
    for (const Case &c : cases) {
        const ALLEGRO_COLOR got = interpolate(a, b, c.t);
        EXPECT_FLOAT_EQ(got.r, c.want_r) << "t: " << c.t;
        EXPECT_FLOAT_EQ(got.g, c.want_g) << "t: " << c.t;
        EXPECT_FLOAT_EQ(got.b, c.want_b) << "t: " << c.t;
        EXPECT_FLOAT_EQ(got.a, c.want_a) << "t: " << c.t;
    }
}

// Equal sizes are a case of their own: sampling at i / n of the first size - 1 pixels would read
// column 1 of 3 at 2/3 and give red 67, not 100.
TEST_F(Bitmap, ResizeToTheSameSizeIsACopy)
{
    bitmap_ptr source(make_bitmap(3, 2, [](int x, int y) { return rgba{x * 100, y * 200, 7, 255}; }));
    ASSERT_TRUE(source);
    bitmap_ptr copy(r7f_resize_bitmap(source.get(), 3, 2));
    ASSERT_TRUE(copy);
    // Even a plain copy must be a new bitmap, as source and copy each have their own owner.
    EXPECT_NE(copy.get(), source.get());
    EXPECT_EQ(differences(copy.get(), 3, 2, [](int x, int y) { return rgba{x * 100, y * 200, 7, 255}; }), "");
}

// Pixels of the result, as expected from bilinear sampling where result pixel
// i of n reads the source at i / n of the way across its first size - 1 pixels.
TEST_F(Bitmap, ResizeSamplesBilinearly)
{
    // source is called with positions in the source bitmap, want with positions in the result;
    // what names the case in failure messages.
    struct Case {
        std::string what;
        int source_w, source_h;
        std::function<rgba(int, int)> source;
        int w, h;
        std::function<rgba(int, int)> want;
    };
    const Case cases[] = {
        {"black to white, stretched", 2, 1, [](int x, int) { return x ? white : black; }, 5, 1,
         [](int x, int) {
             // One step between two pixels is spread over five: 255 / 5 = 51 a pixel. The last one
             // is 204, so pure white is never reached.
             const int v = x * 51;
             return rgba{v, v, v, 255};
         }},
        {"ramp shrunk", 5, 1,
         [](int x, int) {
             return rgba{x * 60, 0, 0, 255};
         },
         3, 1,
         [](int x, int) {
             // The step is 4 / 3 source pixels: pixel 1 reads at 1.33, which is 60 + 0.33 * 60 =
             // 80.
             return rgba{x * 80, 0, 0, 255};
         }},
        {"halved in both directions", 4, 4,
         [](int x, int y) {
             return rgba{x * 80, y * 80, 0, 255};
         },
         2, 2,
         [](int x, int y) {
             // The step is 3 / 2 in both directions, so pixel 1 lies between 80 and 160 at 120.
             return rgba{x * 120, y * 120, 0, 255};
         }},
        {"height halved", 2, 3,
         [](int, int y) {
             return rgba{0, y * 100, 0, 255};
         },
         2, 2,
         [](int, int y) {
             // The row step is 2 / 2 = 1: rows 0 and 1 are taken as they are and the source's row
             // 2 is not used.
             return rgba{0, y * 100, 0, 255};
         }},
        {"a uniform colour stays uniform", 3, 8,
         [](int, int) {
             return rgba{30, 60, 90, 120};
         },
         7, 2,
         [](int, int) {
             // Holds only if the blending weights add up to one. The colours also come back
             // unscaled by the alpha of 120.
             return rgba{30, 60, 90, 120};
         }},
        {"alpha is interpolated too", 2, 1,
         [](int x, int) {
             return x ? rgba{255, 255, 255, 255} : rgba{0, 0, 0, 0};
         },
         3, 1,
         [](int x, int) {
             const int v = x * 85;
             // Alpha follows the same steps of 255 / 3 = 85 as the colours.
             return rgba{v, v, v, v};
         }},
        {"two dimensions at once", 2, 2,
         [](int x, int y) {
             return rgba{x * 255, y * 255, 0, 255};
         },
         3, 3,
         [](int x, int y) {
             // Red depends on x alone and green on y alone, so swapped axes would show: pixel (1,
             // 2) is red 85, green 170.
             return rgba{x * 85, y * 85, 0, 255};
         }},
    };
    for (const Case &c : cases) {
        bitmap_ptr source(make_bitmap(c.source_w, c.source_h, c.source));
        ASSERT_TRUE(source) << c.what;
        bitmap_ptr result(r7f_resize_bitmap(source.get(), c.w, c.h));
        ASSERT_TRUE(result) << c.what;
        EXPECT_EQ(differences(result.get(), c.w, c.h, c.want), "") << c.what;
    }
}

// A source of one pixel in a direction has no neighbour to blend with: that
// pixel is repeated, nothing beyond the source is read.
TEST_F(Bitmap, ResizeOfOnePixelWideOrHighSources)
{
    struct Case {
        std::string what;
        int source_w, source_h;
        std::function<rgba(int, int)> source;
        int w, h;
        std::function<rgba(int, int)> want;
    };
    const Case cases[] = {
        {"one column", 1, 3,
         [](int, int y) {
             return rgba{y * 100, 0, 0, 255};
         },
         4, 2,
         [](int, int y) {
             // Across, the step is 0 / 4, so the four columns repeat column 0; down, it is 2 / 2,
             // giving rows 0 and 1.
             return rgba{y * 100, 0, 0, 255};
         }},
        {"one row", 3, 1,
         [](int x, int) {
             return rgba{0, x * 100, 0, 255};
         },
         2, 5,
         [](int x, int) {
             return rgba{0, x * 100, 0, 255};
         }},
        {"one pixel", 1, 1,
         [](int, int) {
             return rgba{10, 20, 30, 40};
         },
         6, 4,
         [](int, int) {
             return rgba{10, 20, 30, 40};
         }},
        {"down to one pixel: the first one", 3, 3, [](int x, int y) { return x == 0 && y == 0 ? red : blue; },
         1, 1, [](int, int) { return red; }},
        {"down to one column", 3, 3,
         [](int x, int y) {
             return rgba{x * 100, y * 100, 0, 255};
         },
         1, 2,
         [](int, int y) {
             // A single result column samples at 0, so red stays 0 whatever the source holds
             // further right.
             return rgba{0, y * 100, 0, 255};
         }},
    };
    for (const Case &c : cases) {
        bitmap_ptr source(make_bitmap(c.source_w, c.source_h, c.source));
        ASSERT_TRUE(source) << c.what;
        bitmap_ptr result(r7f_resize_bitmap(source.get(), c.w, c.h));
        ASSERT_TRUE(result) << c.what;
        EXPECT_EQ(differences(result.get(), c.w, c.h, c.want), "") << c.what;
    }
}

TEST_F(Bitmap, ResizeRefusesImpossibleSizes)
{
    bitmap_ptr source(make_bitmap(4, 4, [](int, int) { return red; }));
    ASSERT_TRUE(source);
    // Zero and negative sizes, in either direction or both, give null instead of a bitmap.
    const int sizes[][2] = {{0, 4}, {4, 0}, {-1, 4}, {4, -3}, {0, 0}};
    for (const auto &size : sizes) {
        EXPECT_EQ(r7f_resize_bitmap(source.get(), size[0], size[1]), nullptr) << size[0] << " x " << size[1];
    }
    EXPECT_EQ(r7f_resize_bitmap(nullptr, 4, 4), nullptr);
}

TEST_F(Bitmap, ResizeKeepsTheCallersTargetAndUsesItsParameters)
{
    bitmap_ptr target(al_create_bitmap(2, 2));
    bitmap_ptr source(make_bitmap(4, 4, [](int, int) { return red; }));
    ASSERT_TRUE(target);
    ASSERT_TRUE(source);
    // Set before the call: if the resize left another target behind, the caller's next drawing
    // would land in the wrong bitmap.
    al_set_target_bitmap(target.get());
    // Changed after the source was made, so a 565 result shows that the format comes from the
    // caller's current settings and not from the source.
    al_set_new_bitmap_format(ALLEGRO_PIXEL_FORMAT_RGB_565);
    bitmap_ptr result(r7f_resize_bitmap(source.get(), 8, 2));
    ASSERT_TRUE(result);
    EXPECT_EQ(al_get_target_bitmap(), target.get());
    EXPECT_EQ(al_get_bitmap_format(result.get()), ALLEGRO_PIXEL_FORMAT_RGB_565);
    EXPECT_TRUE(al_get_bitmap_flags(result.get()) & ALLEGRO_MEMORY_BITMAP);
}

TEST_F(Bitmap, ResizeLeavesALockedSourceLocked)
{
    bitmap_ptr source(make_bitmap(2, 1, [](int x, int) { return x ? white : black; }));
    ASSERT_TRUE(source);
    // Allegro refuses to lock a bitmap twice, so the resize has to read through the lock already
    // held and leave it in place.
    ASSERT_TRUE(al_lock_bitmap(source.get(), ALLEGRO_PIXEL_FORMAT_ANY, ALLEGRO_LOCK_READONLY));
    bitmap_ptr result(r7f_resize_bitmap(source.get(), 3, 1));
    EXPECT_TRUE(al_is_bitmap_locked(source.get()));
    // Unlocked before the assertion below, which would otherwise leave the test with the lock
    // still held.
    al_unlock_bitmap(source.get());
    ASSERT_TRUE(result);
    EXPECT_EQ(differences(result.get(), 3, 1,
                          [](int x, int) {
                              const int v = x * 85;
                              return rgba{v, v, v, 255};
                          }),
              "");
}

// Squeezing asks the display for its largest bitmap: these run with a window.
class Squeeze : public Bitmap {
protected:
    void SetUp() override
    {
        // A fatal failure in the base SetUp only returns from that function; the wrapper makes
        // this one stop too.
        ASSERT_NO_FATAL_FAILURE(Bitmap::SetUp());
        al_set_new_display_flags(ALLEGRO_WINDOWED);
        display.reset(al_create_display(64, 64));
        ASSERT_TRUE(display);
        // This global is where the squeeze finds its size limit, so it has to be set before each
        // call that should have one.
        r7f_display = display.get();
        max = al_get_display_option(display.get(), ALLEGRO_MAX_BITMAP_SIZE);
        ASSERT_GT(max, 0);
        // Sources are memory bitmaps, which may be larger than max; a test that wants another kind
        // of result changes the flags after making its source.
        al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
    }
    void TearDown() override
    {
        // The order matters: the global is cleared and the old target restored while the display
        // still exists, and only then is the display destroyed.
        r7f_display = nullptr;
        Bitmap::TearDown();
        display.reset();
    }

    display_ptr display;
    // Depends on the graphics driver, so the tests derive their sizes from it instead of fixing
    // numbers.
    int max = 0;
};

TEST_F(Squeeze, TooWideBitmapIsShrunkToTheMaximum)
{
    // Twice the largest width, four rows of their own colour; the first
    // column green and the last blue mark the ends.
    const int w = 2 * max;
    auto source_at = [w](int x, int y) { return rgba{y * 80, x == 0 ? 255 : 0, x == w - 1 ? 255 : 0, 255}; };
    bitmap_ptr source(make_bitmap(w, 4, source_at));
    ASSERT_TRUE(source);

    al_set_new_bitmap_flags(0);
    // No bitmap has a size of -1, so a value left unwritten shows.
    int width = -1;
    int height = -1;
    testing::internal::CaptureStdout();
    bitmap_ptr squeezed(r7f_squeeze_bitmap(source.get(), &width, &height));
    // Fetched before any assertion can return, so the capture always ends; gtest allows only one
    // at a time.
    const std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(squeezed);
    // The sizes reported are those of the source, not of the shrunk bitmap.
    EXPECT_EQ(width, w);
    EXPECT_EQ(height, 4);
    EXPECT_EQ(printed, "max size = " + std::to_string(max) + "\n");
    EXPECT_FALSE(al_get_bitmap_flags(squeezed.get()) & ALLEGRO_MEMORY_BITMAP)
        << "made with the caller's parameters";
    // Result pixel i of n samples the source at i / n of its first size - 1
    // pixels: the rows, kept at four, land a quarter step apart; only the first
    // column is green and the source's last column is never reached.
    EXPECT_EQ(differences(squeezed.get(), max, 4,
                          [](int x, int y) {
                              // Rows step by 3 / 4, so 80 becomes 60. Columns step by (2 * max -
                              // 1) / max, just under 2: column 1 already reads past the green one,
                              // and the last reads at 2 * max - 3 + 1 / max, short of the blue
                              // one.
                              return rgba{y * 60, x == 0 ? 255 : 0, 0, 255};
                          }),
              "");
}

TEST_F(Squeeze, TooHighBitmapIsShrunkToTheMaximum)
{
    const int h = max + max / 2;
    bitmap_ptr source(make_bitmap(2, h, [](int x, int) { return x ? red : blue; }));
    ASSERT_TRUE(source);
    int width = -1;
    int height = -1;
    testing::internal::CaptureStdout();
    bitmap_ptr squeezed(r7f_squeeze_bitmap(source.get(), &width, &height));
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(squeezed);
    EXPECT_EQ(width, 2);
    EXPECT_EQ(height, h);
    // The second column samples half way between the source's two columns.
    EXPECT_EQ(differences(squeezed.get(), 2, max,
                          [](int x, int) {
                              // The width stays 2 but the step is 1 / 2, giving 127.5 for red and
                              // blue; either rounding is within tolerance.
                              return x ? rgba{127, 0, 128, 255} : blue;
                          }),
              "");
}

TEST_F(Squeeze, BitmapThatFitsIsCloned)
{
    struct Case {
        int w, h;
    };
    // A side of exactly max still fits: only larger bitmaps are shrunk.
    const Case cases[] = {{32, 16}, {1, 1}, {max, 2}, {2, max}};
    for (const Case &c : cases) {
        // The remainder keeps channels within 0 to 255 when a side is as long as max.
        bitmap_ptr source(make_bitmap(c.w, c.h, [](int x, int y) { return rgba{x % 256, y % 256, 9, 255}; }));
        ASSERT_TRUE(source) << c.w << " x " << c.h;
        int width = -1;
        int height = -1;
        testing::internal::CaptureStdout();
        bitmap_ptr squeezed(r7f_squeeze_bitmap(source.get(), &width, &height));
        const std::string printed = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(squeezed) << c.w << " x " << c.h;
        EXPECT_NE(squeezed.get(), source.get());
        EXPECT_EQ(width, c.w);
        EXPECT_EQ(height, c.h);
        std::ostringstream want;
        // Cloning prints a second line after the limit; the shrinking path prints the limit alone.
        want << "max size = " << max << "\nclone (" << c.w << ", " << c.h << ") (" << c.w << ", " << c.h
             << ")\n";
        EXPECT_EQ(printed, want.str());
        EXPECT_EQ(differences(squeezed.get(), c.w, c.h,
                              [](int x, int y) {
                                  return rgba{x % 256, y % 256, 9, 255};
                              }),
                  "")
            << c.w << " x " << c.h;
    }
}

TEST_F(Squeeze, SizesNeedNotBeAskedFor)
{
    bitmap_ptr source(make_bitmap(2 * max, 1, [](int, int) { return red; }));
    ASSERT_TRUE(source);
    testing::internal::CaptureStdout();
    // Both size pointers may be null, in which case the sizes are just not reported.
    bitmap_ptr squeezed(r7f_squeeze_bitmap(source.get(), nullptr, nullptr));
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(squeezed);
    EXPECT_EQ(al_get_bitmap_width(squeezed.get()), max);
    EXPECT_EQ(r7f_squeeze_bitmap(nullptr, nullptr, nullptr), nullptr);
}

TEST_F(Squeeze, WithoutADisplayThereIsNoLimit)
{
    // Only the global is cleared; the window stays open, so max still gives a width that would
    // otherwise be shrunk.
    r7f_display = nullptr;
    bitmap_ptr source(make_bitmap(2 * max, 1, [](int, int) { return red; }));
    ASSERT_TRUE(source);
    testing::internal::CaptureStdout();
    bitmap_ptr squeezed(r7f_squeeze_bitmap(source.get(), nullptr, nullptr));
    const std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(squeezed);
    EXPECT_EQ(al_get_bitmap_width(squeezed.get()), 2 * max);
    // Thirteen characters are exactly the first line; a limit of 0 means none, not that nothing
    // fits.
    EXPECT_EQ(printed.substr(0, 13), "max size = 0\n");
}

TEST_F(Squeeze, ResizeReportsABitmapItCannotMake)
{
    // A video bitmap wider than the display allows cannot be made.
    bitmap_ptr source(make_bitmap(4, 4, [](int, int) { return red; }));
    ASSERT_TRUE(source);
    // Set after the source is made, so only the result has to be a video bitmap.
    al_set_new_bitmap_flags(ALLEGRO_VIDEO_BITMAP);
    testing::internal::CaptureStdout();
    ALLEGRO_BITMAP *result = r7f_resize_bitmap(source.get(), max + 1, 4);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, nullptr);
    // Does nothing for null, so it only has work when the expectation above has failed.
    al_destroy_bitmap(result);
    EXPECT_EQ(printed, "failed to create return bitmap\n");
}

} // namespace
