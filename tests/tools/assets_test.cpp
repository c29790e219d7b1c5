// The generated data directory: every file the game loads is there, loads with
// Allegro and fits the places the game draws it at. Runs from the build root.

#include "tools/assets/asset_list.h"
#include "tools/assets/keyed_font.h"
#include "r7f/owned.h"

#include <allegro5/allegro.h>
#include <allegro5/allegro_acodec.h>
#include <allegro5/allegro_audio.h>
#include <allegro5/allegro_font.h>
#include <allegro5/allegro_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace vantle_assets;

using BitmapPtr = r7f_owned<ALLEGRO_BITMAP, al_destroy_bitmap>;
using FontPtr = r7f_owned<ALLEGRO_FONT, al_destroy_font>;
using SamplePtr = r7f_owned<ALLEGRO_SAMPLE, al_destroy_sample>;

// Runs once around the whole test program, so the tests can load pictures, fonts and samples
// without setting anything up themselves. The bitmap flag set at the end of SetUp stays in force
// for the tests; load_raw changes it for one load and puts it back.
class AllegroEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        ASSERT_TRUE(al_init());
        ASSERT_TRUE(al_init_image_addon());
        ASSERT_TRUE(al_init_font_addon());
        // Samples load without a sound device; the silent driver is enough.
        al_install_audio();
        // Registers the readers for the sample file types. Without it al_load_sample in the sound
        // test would have nothing to decode the files with.
        ASSERT_TRUE(al_init_acodec_addon());
        // Memory bitmaps: the files are checked as stored, with no display.
        al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
    }
    // Addons go before the core they rest on. Bitmaps, fonts and samples must be gone by then; the
    // tests hold them in local owning pointers, which let go when a test body ends.
    void TearDown() override
    {
        al_uninstall_audio();
        al_shutdown_font_addon();
        al_shutdown_image_addon();
        al_uninstall_system();
    }
};
// The initialiser is what matters: it registers the environment before main starts the tests.
// GoogleTest takes ownership of the object and deletes it, so nothing here may do so.
const auto *const kEnvironment = ::testing::AddGlobalTestEnvironment(new AllegroEnvironment);

// Channels are plain ints from 0 to 255, so checks can write sums such as red.g + 100 without
// wrapping. Equality takes in alpha too: two fully transparent pixels with different hidden
// colours are not equal.
struct Pixel {
    int r, g, b, a;
    bool operator==(const Pixel &o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

// Lets GoogleTest print the channel values when a comparison fails. It is found through the
// namespace of Pixel, so it has to stay in the same one.
std::ostream &operator<<(std::ostream &os, const Pixel &p)
{
    return os << "(" << p.r << ", " << p.g << ", " << p.b << ", " << p.a << ")";
}

// Gives the colour as the bitmap holds it, so whether it is premultiplied depends on how the
// bitmap was loaded. Use load_raw where stored colour values matter; alpha is the same either way.
Pixel pixel(ALLEGRO_BITMAP *bmp, int x, int y)
{
    unsigned char r, g, b, a;
    al_unmap_rgba(al_get_pixel(bmp, x, y), &r, &g, &b, &a);
    return {r, g, b, a};
}

// Loads a picture with its stored (not premultiplied) values.
BitmapPtr load_raw(const char *path)
{
    // The new-bitmap flags are a setting that outlives this call, so they are saved and put back.
    // Otherwise later plain loads would skip premultiplying as well. For example, a stored red of
    // 200 with alpha 128 reads as 200 through this function but as about 100 after a default load.
    ALLEGRO_STATE state;
    al_store_state(&state, ALLEGRO_STATE_NEW_BITMAP_PARAMETERS);
    al_set_new_bitmap_flags(static_cast<int>(ALLEGRO_MEMORY_BITMAP) |
                            static_cast<int>(ALLEGRO_NO_PREMULTIPLIED_ALPHA));
    // A file that fails to load gives a null pointer, and the flags are still restored on the way
    // out. Callers assert the pointer before they read pixels from it.
    BitmapPtr bmp(al_load_bitmap(path));
    al_restore_state(&state);
    return bmp;
}

// Smallest rectangle holding every pixel whose alpha reaches `threshold`.
struct Box {
    // The box starts inside out, so the first pixel found sets all four sides through min and max.
    // If none is found, right stays below left, which is what empty() looks for.
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1; // inclusive
    bool empty() const { return right < left; }
    // The edges are inclusive, so one is added to reach the far side of the last pixel. Columns 10
    // to 13 cover the span from 10.0 to 14.0, and (10 + 13 + 1) / 2 gives its middle, 12.0.
    float centre_x() const { return (left + right + 1) / 2.0f; }
    float centre_y() const { return (top + bottom + 1) / 2.0f; }
};

// The threshold decides what counts as ink. The default of 128 leaves out the faint half of a
// smoothed edge, 1 takes in every pixel that is not fully transparent, and 250 wants nearly solid
// ones. The result is an empty box when no pixel qualifies, so callers check that before using its
// sides.
Box ink_box(ALLEGRO_BITMAP *bmp, int threshold = 128)
{
    Box box;
    for (int y = 0; y < al_get_bitmap_height(bmp); ++y)
        for (int x = 0; x < al_get_bitmap_width(bmp); ++x)
            if (pixel(bmp, x, y).a >= threshold) {
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.top = std::min(box.top, y);
                box.bottom = std::max(box.bottom, y);
            }
    return box;
}

// Draws text on a transparent 640x480 memory bitmap the way the game does.
BitmapPtr draw_text(const ALLEGRO_FONT *font, float x, float y, const char *text)
{
    // The bitmap is a memory bitmap because of the flag the environment set. On a fully
    // transparent ground, opaque white text leaves its coverage in the alpha channel, which is
    // what ink_box measures.
    BitmapPtr bmp(al_create_bitmap(640, 480));
    ALLEGRO_STATE state;
    // The former target is put back before returning. The caller owns the bitmap and soon destroys
    // it, so it must not stay the current target.
    al_store_state(&state, ALLEGRO_STATE_TARGET_BITMAP);
    al_set_target_bitmap(bmp.get());
    al_clear_to_color(al_map_rgba(0, 0, 0, 0));
    al_draw_text(font, al_map_rgb(255, 255, 255), x, y, 0, text);
    al_restore_state(&state);
    return bmp;
}

// The enum value is used directly as a position in kFonts, so the enum and the table have to keep
// the same order.
FontPtr load_font(FontIndex i)
{
    return FontPtr(load_keyed_font(kFonts[i].path));
}

// A file that can't be opened reads as an empty vector, not as an error. Two missing files would
// therefore compare equal, which is why the loops of the reproducibility test also expect the
// built file to hold something.
std::vector<char> read_file(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// --- Files ---

TEST(AssetFiles, MarkerAndIconExist)
{
    EXPECT_TRUE(std::filesystem::is_regular_file(kMarkerPath));
    BitmapPtr icon(al_load_bitmap(kIconPath));
    ASSERT_TRUE(icon) << kIconPath;
    EXPECT_EQ(al_get_bitmap_width(icon.get()), kIconSize);
    EXPECT_EQ(al_get_bitmap_height(icon.get()), kIconSize);
    // Alpha is not changed by premultiplying, so a default load is good enough for this check.
    EXPECT_EQ(pixel(icon.get(), kIconSize / 2, kIconSize / 2).a, 255) << "the icon's tile covers its centre";
}

// The desktop icons, "<N>x<N>.png" beside the window icon: each at its size,
// the tile filling the middle and the corners left clear, so launchers and
// software centres show the same shape at every size.
std::string desktop_icon_name(int size)
{
    return std::to_string(size) + "x" + std::to_string(size) + ".png";
}

TEST(AssetFiles, DesktopIconsShowTheTileAtEverySize)
{
    // The desktop icons have no path table of their own: their directory comes from kIconPath and
    // their names from desktop_icon_name, so 48 gives "48x48.png" beside the window icon.
    const std::filesystem::path dir = std::filesystem::path(kIconPath).parent_path();
    for (int size : kDesktopIconSizes) {
        const std::string path = (dir / desktop_icon_name(size)).string();
        BitmapPtr icon(al_load_bitmap(path.c_str()));
        ASSERT_TRUE(icon) << "file: " << path;
        EXPECT_EQ(al_get_bitmap_width(icon.get()), size) << "file: " << path;
        EXPECT_EQ(al_get_bitmap_height(icon.get()), size) << "file: " << path;
        EXPECT_EQ(pixel(icon.get(), size / 2, size / 2).a, 255) << "file: " << path;
        // The corner must be exactly clear; even a faint smoothed edge reaching into it fails. The
        // two top corners are the ones sampled.
        EXPECT_EQ(pixel(icon.get(), 0, 0).a, 0) << "file: " << path;
        EXPECT_EQ(pixel(icon.get(), size - 1, 0).a, 0) << "file: " << path;
    }
}

TEST(AssetFiles, EveryPictureLoadsAtItsSize)
{
    // A picture that doesn't load ends the test at once, since the size calls below need a bitmap.
    for (const ImageFile &file : kImages) {
        BitmapPtr bmp(al_load_bitmap(file.path));
        ASSERT_TRUE(bmp) << "file: " << file.path;
        EXPECT_EQ(al_get_bitmap_width(bmp.get()), file.width) << "file: " << file.path;
        EXPECT_EQ(al_get_bitmap_height(bmp.get()), file.height) << "file: " << file.path;
    }
}

TEST(AssetFiles, GeneratorOutputIsReproducible)
{
    // The process id keeps test runs that go on at the same time out of each other's directory. An
    // earlier run may have left a directory under a reused id, so it is removed first and stale
    // files can't take the place of fresh output.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("vantle-assets-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    // The arguments are the output directory, the icon's path and the two source fonts, quoted so
    // that spaces in a path don't split it. Normal output is thrown away, while error output stays
    // visible in the test log.
    const std::string command = std::string("'") + VANTLE_ASSET_GENERATOR + "' '" + dir.string() + "' '" +
                                (dir / "icon.png").string() +
                                "' '" VANTLE_FONT_BOLD_SANS "' '" VANTLE_FONT_DISPLAY_BOLD "' >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::vector<std::string> paths = {kMarkerPath};
    for (const ImageFile &f : kImages)
        paths.push_back(f.path);
    for (const SoundFile &f : kSounds)
        paths.push_back(f.path);
    for (const FontFile &f : kFonts)
        paths.push_back(f.path);
    // The same relative path is read twice, from the build root and from below the fresh
    // directory. The paths in the tables have to stay relative: joining an absolute one to dir
    // would drop dir, and the file would be compared with itself.
    for (const std::string &path : paths) {
        const std::vector<char> built = read_file(path);
        EXPECT_FALSE(built.empty()) << "file: " << path;
        EXPECT_TRUE(built == read_file(dir / path)) << "file: " << path;
    }
    // The icon's path was a separate argument of the generator, so its fresh copy lies at icon.png
    // in the directory and not under kIconPath. The desktop icons are looked for beside it.
    EXPECT_TRUE(read_file(kIconPath) == read_file(dir / "icon.png"));
    const std::filesystem::path icon_dir = std::filesystem::path(kIconPath).parent_path();
    for (int size : kDesktopIconSizes) {
        const std::vector<char> built = read_file(icon_dir / desktop_icon_name(size));
        EXPECT_FALSE(built.empty()) << "size: " << size;
        EXPECT_TRUE(built == read_file(dir / desktop_icon_name(size))) << "size: " << size;
    }
    std::filesystem::remove_all(dir);
}

// --- Pictures in their places ---

TEST(AssetPictures, BackgroundIsOpaque)
{
    BitmapPtr bg = load_raw(kImages[kImageBackground].path);
    ASSERT_TRUE(bg);
    // Stopping at the first clear pixel keeps a bad picture from printing one failure for each of
    // its pixels.
    for (int y = 0; y < al_get_bitmap_height(bg.get()); ++y)
        for (int x = 0; x < al_get_bitmap_width(bg.get()); ++x)
            ASSERT_EQ(pixel(bg.get(), x, y).a, 255) << "at " << x << ", " << y;
}

TEST(AssetPictures, LogoClearsTheMenuAndTheStatistics)
{
    BitmapPtr logo = load_raw(kImages[kImageLogo].path);
    ASSERT_TRUE(logo);
    EXPECT_LE(al_get_bitmap_width(logo.get()), 640);
    // With a threshold of 1 even the softest edge of the logo counts as ink.
    const Box ink = ink_box(logo.get(), 1);
    ASSERT_FALSE(ink.empty());
    struct Case {
        const char *screen;
        int logo_top, first_below;
    } cases[] = {{"title (menu)", 70, 230}, {"game (statistics and board)", 35, 170}};
    // ink.bottom is the last inked row inside the picture, so adding logo_top gives its row on the
    // screen. The title screen allows rows up to 159 (70 + 159 = 229, below 230) and the game
    // screen up to 134 (35 + 134 = 169, below 170), which makes the game screen the tighter limit.
    for (const Case &c : cases)
        EXPECT_LT(c.logo_top + ink.bottom, c.first_below) << "screen: " << c.screen;
}

TEST(AssetPictures, BoardCoversTheGridAndItsWellsMatchTheMarks)
{
    BitmapPtr board = load_raw(kImages[kImageBoard].path);
    BitmapPtr right = load_raw(kImages[kImageRight].path);
    BitmapPtr present = load_raw(kImages[kImagePresent].path);
    ASSERT_TRUE(board && right && present);
    // The picture may be larger than the grid. Just the square of kGridSize at its top left has to
    // be opaque.
    ASSERT_GE(al_get_bitmap_width(board.get()), kGridSize);
    ASSERT_GE(al_get_bitmap_height(board.get()), kGridSize);
    for (int y = 0; y < kGridSize; ++y)
        for (int x = 0; x < kGridSize; ++x)
            ASSERT_EQ(pixel(board.get(), x, y).a, 255) << "grid pixel " << x << ", " << y;

    // A mark is drawn at (x - 30, y + 5) for the letter of column c, row r; the
    // board pixels it covers at its corners must be the mark's own corner colour,
    // or every mark would show a seam.
    const Pixel corner = pixel(right.get(), 0, 0);
    // Both marks need the same corner colour, because the one board colour under a cell has to
    // match whichever mark is drawn there.
    EXPECT_EQ(pixel(present.get(), 0, 0), corner);
    for (int r = 0; r < kBoardCells; ++r) {
        for (int c = 0; c < kBoardCells; ++c) {
            // The letter's origin plus the mark's offset is a place on the screen. Subtracting the
            // board's own place turns it into a pixel of the board picture.
            const int mx = kLetterX0 + kCellPitch * c + kMarkDx - kBoardX;
            const int my = kLetterY0 + kCellPitch * r + kMarkDy - kBoardY;
            // The four offsets are the mark's corner pixels, the far ones at kMarkSize - 1. Naming
            // the pair type in the first entry lets the others be bare braces.
            for (auto [dx, dy] :
                 {std::pair{0, 0}, {kMarkSize - 1, 0}, {0, kMarkSize - 1}, {kMarkSize - 1, kMarkSize - 1}})
                EXPECT_EQ(pixel(board.get(), mx + dx, my + dy), corner)
                    << "cell " << r << ", " << c << " corner " << dx << ", " << dy;
        }
    }
}

TEST(AssetPictures, MarksDifferInShapeAndColour)
{
    BitmapPtr right = load_raw(kImages[kImageRight].path);
    BitmapPtr present = load_raw(kImages[kImagePresent].path);
    ASSERT_TRUE(right && present);
    const Pixel ground = pixel(right.get(), 0, 0);
    // Near a corner the square is filled and the circle is not.
    EXPECT_FALSE(pixel(right.get(), 7, 7) == ground);
    EXPECT_EQ(pixel(present.get(), 7, 7), ground);
    // The square is red; the circle's rim (left of the centre) is yellow.
    const Pixel red = pixel(right.get(), kMarkSize / 2, kMarkSize / 2);
    // The raw load matters here, as these limits are meant for stored colours. The margins of 100
    // demand a clear red but leave its exact shade free.
    EXPECT_GT(red.r, red.g + 100) << red;
    EXPECT_GT(red.r, red.b + 100) << red;
    const Pixel rim = pixel(present.get(), 5, kMarkSize / 2);
    EXPECT_GT(rim.r, 200) << rim;
    EXPECT_GT(rim.g, 140) << rim;
    EXPECT_LT(rim.b, 100) << rim;
    // Inside the circle stays dark so a white letter reads on it.
    const Pixel inside = pixel(present.get(), kMarkSize / 2, kMarkSize / 2);
    // The limit holds the average channel below 110: a grey of 109 adds up to 327 and passes, one
    // of 110 adds up to 330 and fails.
    EXPECT_LT(inside.r + inside.g + inside.b, 3 * 110) << inside;
}

TEST(AssetPictures, ProgressBarPiecesFitTheLoadingPicture)
{
    BitmapPtr loading = load_raw(kImages[kImageLoading].path);
    BitmapPtr bar = load_raw(kImages[kImageLoadBar].path);
    BitmapPtr edge = load_raw(kImages[kImageLoadBarEdge].path);
    ASSERT_TRUE(loading && bar && edge);
    // The bar grows one slice to each side per step, so slices are one pixel wide.
    EXPECT_EQ(al_get_bitmap_width(bar.get()), 1);
    EXPECT_EQ(al_get_bitmap_width(edge.get()), 1);
    EXPECT_EQ(al_get_bitmap_height(edge.get()), al_get_bitmap_height(bar.get()));
    // The picture is centred and the bar drawn 60 pixels below the centre, up to
    // 66 slices each side plus the edges: the picture holds a trough there.
    const int w = al_get_bitmap_width(loading.get()), h = al_get_bitmap_height(loading.get());
    // The picture is centred, so the screen's centre falls on its own middle. The bar's top is 60
    // rows below that, and half its height more reaches its middle row: a picture 200 high and a
    // bar 20 high give row 60 + 100 + 10 = 170.
    const int y = 60 + h / 2 + al_get_bitmap_height(bar.get()) / 2;
    // These are the outermost columns and the middle of a span of 136 pixels, 68 to each side. In
    // a picture 400 wide they are columns 132, 200 and 267. A translucent trough passes, as alpha
    // just has to exceed 100.
    for (int x : {w / 2 - 68, w / 2, w / 2 + 67})
        EXPECT_GT(pixel(loading.get(), x, y).a, 100) << "trough at " << x << ", " << y;
}

// --- Fonts ---

TEST(AssetFonts, SheetsUseOnlyTheKeyedColours)
{
    for (const FontFile &file : kFonts) {
        BitmapPtr sheet = load_raw(file.path);
        ASSERT_TRUE(sheet) << "font: " << file.path;
        const Pixel separator{255, 255, 0, 255};
        EXPECT_EQ(pixel(sheet.get(), 0, 0), separator) << "font: " << file.path;
        int grey = 0;
        for (int y = 0; y < al_get_bitmap_height(sheet.get()); ++y)
            for (int x = 0; x < al_get_bitmap_width(sheet.get()); ++x) {
                const Pixel p = pixel(sheet.get(), x, y);
                if (p == separator)
                    continue;
                // Whatever isn't the separator has to be a pure grey. The count below then makes
                // sure that a sheet of nothing but separator colour does not pass.
                ASSERT_TRUE(p.r == p.g && p.g == p.b)
                    << "font: " << file.path << " pixel " << x << ", " << y << " " << p;
                ++grey;
            }
        EXPECT_GT(grey, 0) << "font: " << file.path;
    }
}

TEST(AssetFonts, EveryFontGrabsAllCharactersWithOneHeight)
{
    for (int i = 0; i < kFontCount; ++i) {
        FontPtr font = load_font(static_cast<FontIndex>(i));
        ASSERT_TRUE(font) << "font: " << kFonts[i].path;
        const int height = al_get_font_line_height(font.get());
        EXPECT_EQ(height, kFonts[i].line_height) << "font: " << kFonts[i].path;
        for (int ch = kFirstChar; ch <= kLastChar; ++ch) {
            // The bounds catch characters that were cut wrongly from the sheet: one narrower than
            // 2 pixels, or one wider than the line is high.
            const int w = al_get_glyph_width(font.get(), ch);
            EXPECT_GE(w, 2) << "font: " << kFonts[i].path << " char " << ch;
            EXPECT_LE(w, height) << "font: " << kFonts[i].path << " char " << ch;
        }
        EXPECT_GT(al_get_glyph_width(font.get(), 'W'), al_get_glyph_width(font.get(), 'i'))
            << "font: " << kFonts[i].path;
        // Digits share one width, so a number keeps its length while its digits change.
        for (int d = '1'; d <= '9'; ++d)
            EXPECT_EQ(al_get_glyph_width(font.get(), d), al_get_glyph_width(font.get(), '0'))
                << "font: " << kFonts[i].path << " digit " << static_cast<char>(d);
        // The keyed glyphs are white on a transparent ground.
        BitmapPtr text = draw_text(font.get(), 10, 10, "Hx");
        // The high threshold wants nearly solid pixels, so glyphs that came out merely faint leave
        // the box empty and fail. The pixel at (5, 5) lies above and to the left of the text and
        // has to stay clear.
        const Box ink = ink_box(text.get(), 250);
        ASSERT_FALSE(ink.empty()) << "font: " << kFonts[i].path;
        EXPECT_EQ(pixel(text.get(), 5, 5).a, 0) << "font: " << kFonts[i].path;
    }
}

TEST(AssetFonts, TextFitsTheLayout)
{
    FontPtr small = load_font(kFontSprint10);
    FontPtr medium = load_font(kFontSprint20);
    ASSERT_TRUE(small && medium);
    struct Case {
        const ALLEGRO_FONT *font;
        const char *text;
        int max_ink_height; // rows of the text's ink
        const char *why;
    } cases[] = {
        {small.get(), "Hints: 4", 11, "the hints and chances lines are 12 pixels apart"},
        {small.get(), "Chances: 5", 11, "the hints and chances lines are 12 pixels apart"},
        {small.get(), "Typography jq(|)", 19, "tutorial lines are 20 pixels apart"},
        {medium.get(), "Leaderboard", 31, "menu items are 32 pixels apart"},
        {medium.get(), "Wordsmith_99 (gj)", 31, "leaderboard rows are 32 pixels apart"},
        {medium.get(), "Score", 23, "the statistics labels sit 24 pixels above their values"},
    };
    for (const Case &c : cases) {
        // Starting at (20, 100) leaves room around the line, so ink that reaches outside it is
        // measured and not cut off.
        BitmapPtr bmp = draw_text(c.font, 20, 100, c.text);
        const Box ink = ink_box(bmp.get(), 1);
        ASSERT_FALSE(ink.empty()) << "text: " << c.text;
        // Both rows are inclusive, hence the plus one: ink in rows 103 to 113 is 11 high. Each
        // limit is one less than the line spacing, so at least one clear row stays between
        // neighbouring lines.
        EXPECT_LE(ink.bottom - ink.top + 1, c.max_ink_height) << "text: " << c.text << " (" << c.why << ")";
    }

    // The tutorial box is the widest line plus 15 pixels, centred near x = 312.
    const char *long_lines[] = {"the correct place are highlighted", "chance, but a new word is chosen",
                                "The object of the game is to try", "how much time you have left to"};
    // A line may be up to 465 pixels wide, which gives a box of 480. Centred on 312, that box runs
    // from about 72 to 552.
    for (const char *line : long_lines)
        EXPECT_LE(al_get_text_width(small.get(), line) + 15, 480) << "line: " << line;
    // The clock's two digits start at x 592 (596 when it turns red).
    EXPECT_LE(592 + al_get_text_width(medium.get(), "20"), 636);
    // A single digit is padded with a space in front, so the text keeps two places. From 596 it
    // may take 40 pixels, and from 592 the two digits above may take 44.
    EXPECT_LE(596 + al_get_text_width(medium.get(), " 5"), 636);
}

TEST(AssetFonts, BoardLettersAreCentredInTheirMarks)
{
    FontPtr font = load_font(kFontArial36);
    ASSERT_TRUE(font);
    // Column 2, row 2; the letter is drawn 2 pixels up and left of its shadow.
    const int x = kLetterX0 + 2 * kCellPitch, y = kLetterY0 + 2 * kCellPitch;
    // The centre is kept as a float, measured to the middle of the mark's span in the same way as
    // Box measures ink.
    const float mark_cx = x + kMarkDx + kMarkSize / 2.0f, mark_cy = y + kMarkDy + kMarkSize / 2.0f;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const char text[2] = {letter, 0};
        // Half the text width is taken off to centre the letter on x. The division drops the half
        // pixel of an odd width, so 27 moves it by 13; the tolerance of 1.0 below leaves room for
        // that.
        BitmapPtr bmp = draw_text(font.get(), x - 2 - al_get_text_width(font.get(), text) / 2, y - 2, text);
        const Box ink = ink_box(bmp.get());
        ASSERT_FALSE(ink.empty()) << "letter: " << letter;
        EXPECT_NEAR(ink.centre_x(), mark_cx, 1.0) << "letter: " << letter;
        // Q's tail hangs below the line the other capitals sit on.
        EXPECT_NEAR(ink.centre_y(), mark_cy, letter == 'Q' ? 4.5 : 1.0) << "letter: " << letter;
        // Together these two keep four columns clear on each side of the mark: offsets 0 to 3 on
        // the left, and the last four before kMarkSize on the right.
        EXPECT_GE(ink.left, x + kMarkDx + 4) << "letter: " << letter;
        EXPECT_LE(ink.right, x + kMarkDx + kMarkSize - 5) << "letter: " << letter;
    }
}

// --- Sounds ---

TEST(AssetSounds, EverySoundLoadsAtItsLengthAndIsClean)
{
    std::vector<std::vector<int16_t>> all;
    for (const SoundFile &file : kSounds) {
        EXPECT_LT(std::filesystem::file_size(file.path), 32u * 1024) << "file: " << file.path;
        SamplePtr sample(al_load_sample(file.path));
        ASSERT_TRUE(sample) << "file: " << file.path;
        EXPECT_EQ(al_get_sample_frequency(sample.get()), static_cast<unsigned>(kSoundRate))
            << "file: " << file.path;
        EXPECT_EQ(al_get_sample_channels(sample.get()), ALLEGRO_CHANNEL_CONF_1) << "file: " << file.path;
        // Depth and length are asserted, not just expected, because the code below reads the
        // buffer as file.frames values of 16 bits. With another depth or a shorter sample it would
        // misread the data or run past its end.
        ASSERT_EQ(al_get_sample_depth(sample.get()), ALLEGRO_AUDIO_DEPTH_INT16) << "file: " << file.path;
        ASSERT_EQ(al_get_sample_length(sample.get()), static_cast<unsigned>(file.frames))
            << "file: " << file.path;
        const auto *data = static_cast<const int16_t *>(al_get_sample_data(sample.get()));
        std::vector<int16_t> v(data, data + file.frames);
        int peak = 0;
        // The sample is widened to int before abs, since the magnitude of -32768 does not fit in
        // 16 bits.
        for (int16_t s : v)
            peak = std::max(peak, std::abs(static_cast<int>(s)));
        // The loudest sample has to lie between 3277 and 29489, which is above a tenth and below
        // nine tenths of full scale.
        EXPECT_GT(peak, 32767 / 10) << "file: " << file.path << " is audible";
        EXPECT_LT(peak, 32767 * 9 / 10) << "file: " << file.path << " leaves headroom for overlapping sounds";
        // No click: the first and last few samples are close to silence.
        for (int i = 0; i < 8; ++i) {
            // 330 is about one hundredth of full scale. Index i walks in from the start and size -
            // 1 - i from the end, so a sound needs at least eight frames.
            EXPECT_LT(std::abs(v[i]), 330) << "file: " << file.path << " start sample " << i;
            EXPECT_LT(std::abs(v[v.size() - 1 - i]), 330) << "file: " << file.path << " end sample " << i;
        }
        // The samples move away here, so this has to stay after the last use of v.
        all.push_back(std::move(v));
    }
    // Each pair is compared once, so two sounds with the same samples are caught. The index also
    // fits kSounds, because the loop above adds one entry per file in table order and a failed
    // assertion leaves the test.
    for (size_t i = 0; i < all.size(); ++i)
        for (size_t j = i + 1; j < all.size(); ++j)
            EXPECT_FALSE(all[i] == all[j]) << kSounds[i].path << " and " << kSounds[j].path;
}

} // namespace
