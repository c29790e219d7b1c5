// Glyph-sheet fonts and text. Built twice: without FONT_TEST_WITH_DISPLAY the
// tests run headless on memory bitmaps (measuring, wrapping, saved-font
// files); with it they open a window and generate sheets from real fonts and
// draw with them, checking pixels.
#include "r7f/font.h"
#include "r7f/resource.h"

#include "tests/support/display.h"
#include "tests/support/font_sheets.h"
#include "tests/support/pixels.h"
#include "r7f/owned.h"

#include <allegro5/allegro.h>
#include <allegro5/allegro_font.h>
#include <allegro5/allegro_image.h>
#include <allegro5/allegro_ttf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <tuple>
#include <iomanip>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using r7f_test::bitmap_ptr;
using r7f_test::make_bitmap;
using r7f_test::rgba;

using font_ptr = r7f_owned<R7F_FONT, r7f_destroy_font>;

using allegro_font_ptr = r7f_owned<ALLEGRO_FONT, al_destroy_font>;

// Every pixel of a bitmap, row by row, read under one lock.
std::vector<rgba> pixels_of(ALLEGRO_BITMAP *bitmap)
{
    // Width and height size both the reserve and the loops, so the result holds w * h entries and
    // pixel (x, y) is at index y * w + x. Tests that pick single pixels rely on that order.
    const int w = al_get_bitmap_width(bitmap);
    const int h = al_get_bitmap_height(bitmap);
    std::vector<rgba> pixels;
    pixels.reserve(static_cast<size_t>(w * h));
    // With the bitmap locked, al_get_pixel reads from the locked memory. For a video bitmap this
    // means one transfer for the whole image instead of one for each pixel.
    al_lock_bitmap(bitmap, ALLEGRO_PIXEL_FORMAT_ANY, ALLEGRO_LOCK_READONLY);
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            unsigned char r, g, b, a;
            // al_unmap_rgba returns the stored components without dividing out the alpha, so
            // premultiplied pixels are compared as premultiplied values.
            al_unmap_rgba(al_get_pixel(bitmap, x, y), &r, &g, &b, &a);
            pixels.push_back({r, g, b, a});
        }
    }
    al_unlock_bitmap(bitmap);
    return pixels;
}

// Joins the given number of copies of text end to end. Zero or fewer copies give an empty string.
std::string repeat(const std::string &text, int times)
{
    std::string out;
    for (int i = 0; i < times; i++) {
        out += text;
    }
    return out;
}

// A fresh directory for one test, removed with everything in it.
class scratch_directory {
public:
    scratch_directory()
    {
        // mkdtemp replaces the six X characters in place, so it needs a writable string that
        // outlives the call. The path is taken from it only on success, after the name has been
        // filled in.
        std::string pattern = (fs::temp_directory_path() / "r7f-font-XXXXXX").string();
        if (::mkdtemp(pattern.data())) {
            path = pattern;
        }
    }
    ~scratch_directory()
    {
        // The error_code overload reports trouble through its argument instead of throwing, which
        // matters in a destructor.
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    fs::path operator/(const std::string &name) const { return path / name; }
    fs::path path;
};

// A font put together by hand on one page: glyph b is width_of(b) wide and
// height high, in a 16 x 16 grid of 16 x 32 cells. The page is white ink of
// every coverage, premultiplied as Allegro keeps it, so a copy that loses
// half-covered pixels shows.
class hand_font {
public:
    // Cell b starts at column b % 16 and row b / 16, so 'Q' (81) sits at x = 1 * 16 = 16 and y = 5
    // * 32 = 160. width_of must stay within 16 and height within 32, or a glyph reaches into its
    // neighbour's cell.
    hand_font(const std::function<int(int)> &width_of, int height, float adjust, float scale)
    {
        font.page = make_bitmap(256, 512, [](int x, int y) {
            const int v = (x + y) % 256;
            return rgba{v, v, v, v};
        });
        for (int b = 0; b < R7F_FONT_GLYPHS; b++) {
            R7F_FONT_GLYPH &glyph = font.glyph[b];
            glyph = {nullptr, b % 16 * 16, b / 16 * 32, width_of(b), height};
            // The glyph bitmaps are sub-bitmaps that share the page's pixels, so the page has to
            // outlive them.
            glyph.bitmap = al_create_sub_bitmap(font.page, glyph.x, glyph.y, glyph.width, glyph.height);
        }
        font.adjust = adjust;
        font.scale = scale;
    }
    ~hand_font()
    {
        // Glyphs go before the page because they are views into its pixels.
        for (R7F_FONT_GLYPH &glyph : font.glyph) {
            al_destroy_bitmap(glyph.bitmap);
        }
        al_destroy_bitmap(font.page);
    }
    // A copy would hold the same bitmap pointers, and both destructors would then destroy them.
    hand_font(const hand_font &) = delete;
    hand_font &operator=(const hand_font &) = delete;

    // Value-initialised, so whatever the constructor does not set starts out as zero or null.
    R7F_FONT font{};
};

// The rectangles, margin and scale of two fonts agree.
void expect_same_layout(const R7F_FONT &got, const R7F_FONT &want)
{
    EXPECT_FLOAT_EQ(got.adjust, want.adjust);
    EXPECT_FLOAT_EQ(got.scale, want.scale);
    for (int b = 0; b < R7F_FONT_GLYPHS; b++) {
        const R7F_FONT_GLYPH &g = got.glyph[b];
        const R7F_FONT_GLYPH &w = want.glyph[b];
        // Comparing the four numbers as one vector prints the whole rectangle of both fonts when
        // any of them differs.
        EXPECT_EQ(std::vector<int>({g.x, g.y, g.width, g.height}),
                  std::vector<int>({w.x, w.y, w.width, w.height}))
            << "glyph " << b;
        // This ends only the helper at the first glyph without a bitmap, so the size checks below
        // have one to measure. The calling test goes on after it.
        ASSERT_NE(g.bitmap, nullptr) << "glyph " << b;
        // The rectangle numbers could be right while the bitmap was cut wrongly, so the size of
        // the bitmap is compared with the recorded size as well.
        EXPECT_EQ(al_get_bitmap_width(g.bitmap), g.width) << "glyph " << b;
        EXPECT_EQ(al_get_bitmap_height(g.bitmap), g.height) << "glyph " << b;
    }
}

#ifndef FONT_TEST_WITH_DISPLAY

// Puts text in double quotes and escapes inner quotes and backslashes, so empty strings and spaces
// at either end can be seen in failure messages. Newlines pass through unchanged.
std::string quoted(const std::string &text)
{
    std::ostringstream out;
    out << std::quoted(text);
    return out.str();
}

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened reads as an empty
// string, so a comparison with expected contents fails rather than crashes.
std::string read_file(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces what the file held. The stream closes when the function returns, so the bytes are on
// file before the code under test opens it.
void write_file(const fs::path &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Lists the plain names of the entries directly in the directory. Tests compare the complete list,
// so a leftover temporary file shows up as a failure.
std::vector<std::string> file_names_in(const fs::path &directory)
{
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(directory)) {
        names.push_back(entry.path().filename().string());
    }
    // directory_iterator gives entries in no set order, so they are sorted to compare with a fixed
    // list.
    std::sort(names.begin(), names.end());
    return names;
}

// The lines of a line data record, as strings.
std::vector<std::string> lines_of(const R7F_TEXT_LINE_DATA &data)
{
    std::vector<std::string> lines;
    for (int k = 0; k < data.lines; k++) {
        // Each line is read up to its terminator, so this suits records filled by
        // r7f_create_text_line_data and not ones with unterminated lines.
        lines.emplace_back(data.line[k]);
    }
    return lines;
}

// Headless: every bitmap is a memory bitmap.
class Headless : public ::testing::Test {
protected:
    // Runs once for each suite, before its first fixture object is constructed, so fixture members
    // may already create bitmaps.
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(al_init());
        ASSERT_TRUE(al_init_image_addon());
        ASSERT_TRUE(al_init_font_addon());
    }
    void SetUp() override
    {
        // Only the new-bitmap parameters are stored, since they are all that SetUp changes.
        // TearDown puts them back, so the memory flag does not leak into another test.
        al_store_state(&state, ALLEGRO_STATE_NEW_BITMAP_PARAMETERS);
        al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
    }
    void TearDown() override { al_restore_state(&state); }
    ALLEGRO_STATE state;
};

using FontMeasuring = Headless;

// Width is 2 plus (glyph width - adjust) * scale for each byte. For "ab", 'a' (97) is 5 wide and
// 'b' (98) is 6: the plain font gives 2 + 5 + 6 = 13, the outlined one 2 + 4 * 2 + 5 * 2 = 20. A
// newline inside the text counts like any other glyph.
TEST_F(FontMeasuring, TextWidthCountsEveryByteLessItsMargin)
{
    // Widths that differ from byte to byte, so a byte read as the wrong glyph shows.
    hand_font plain([](int b) { return 4 + b % 8; }, 20, 0.0f, 1.0f);
    // Adjust and scale are both different from their neutral values, so taking the margin off
    // after scaling instead of before would give another width.
    hand_font outlined([](int b) { return 4 + b % 8; }, 20, 1.0f, 2.0f);
    struct case_t {
        R7F_FONT *font;
        std::string text;
        float want;
    } cases[] = {
        {&plain.font, "", 2.0f},
        {&plain.font, "a", 2.0f + 4 + 'a' % 8},
        {&plain.font, "ab", 2.0f + 4 + 'a' % 8 + 4 + 'b' % 8},
        {&plain.font, "\xe9\xff", 2.0f + 4 + 233 % 8 + 4 + 255 % 8}, // bytes above 127 are glyphs too
        {&plain.font, "a\nb", 2.0f + 4 + 'a' % 8 + 4 + '\n' % 8 + 4 + 'b' % 8},
        {&outlined.font, "", 2.0f},
        {&outlined.font, "ab", 2.0f + ((4 + 'a' % 8) - 1.0f) * 2.0f + ((4 + 'b' % 8) - 1.0f) * 2.0f},
        {&outlined.font, "\x80", 2.0f + ((4 + 128 % 8) - 1.0f) * 2.0f},
    };
    for (const auto &c : cases) {
        EXPECT_FLOAT_EQ(r7f_get_text_width(c.font, c.text.c_str()), c.want)
            << "input: " << quoted(c.text) << " adjust " << c.font->adjust;
    }
}

// The margin comes off the top and the bottom before scaling: (20 - 2 * 1) * 2 = 36 for the
// outlined font, and plainly 20 where adjust is 0. Text width takes the margin off only once for
// each glyph.
TEST_F(FontMeasuring, LineHeightIsTheSpaceGlyphLessBothMargins)
{
    hand_font plain([](int) { return 8; }, 20, 0.0f, 1.0f);
    hand_font outlined([](int) { return 8; }, 20, 1.0f, 2.0f);
    EXPECT_FLOAT_EQ(r7f_get_font_line_height(&plain.font), 20.0f);
    EXPECT_FLOAT_EQ(r7f_get_font_line_height(&outlined.font), 36.0f);
}

// Missing text measures like empty text and keeps the constant 2, while a missing font gives 0 for
// both width and height.
TEST_F(FontMeasuring, MissingFontOrTextMeasuresSafely)
{
    hand_font plain([](int) { return 8; }, 20, 0.0f, 1.0f);
    EXPECT_FLOAT_EQ(r7f_get_text_width(nullptr, "abc"), 0.0f);
    EXPECT_FLOAT_EQ(r7f_get_text_width(&plain.font, nullptr), 2.0f);
    EXPECT_FLOAT_EQ(r7f_get_font_line_height(nullptr), 0.0f);
}

// Every glyph 10 pixels wide: a text of n bytes measures 10 n + 2.
class TextWrapping : public Headless {
protected:
    // Built with the fixture object, after SetUpTestSuite has initialised Allegro and before SetUp
    // runs.
    hand_font uniform{[](int) { return 10; }, 20, 0.0f, 1.0f};
};

// Width 52 holds five bytes, as 5 * 10 + 2 = 52, so "aa bb" fits exactly and a sixth byte does
// not. With a tab of 10 the later lines have 42, room for four bytes, and "cc dd" has to break.
TEST_F(TextWrapping, BreaksLines)
{
    // Sixty copies are 300 bytes. The first 255 end on the space after the 51st word, so that
    // space is dropped, the first line keeps 254 bytes and nine words are left for the second.
    const std::string abcd = "abcd ";
    struct case_t {
        std::string name;
        std::string text;
        // The width allowed for the first line; later lines get width - tab. That may fall below
        // zero, as with 32 - 40, and each later line then takes one glyph so that wrapping still
        // moves forward.
        float width;
        float tab;
        // Expected lines. One space is dropped where a line breaks at it and any further spaces
        // stay, so "aa bb  cc" continues with " cc". A newline stays at the end of its line unless
        // the line already holds its 255 bytes.
        std::vector<std::string> want;
    } cases[] = {
        {"empty text", "", 100, 0, {}},
        {"fits", "aa bb", 52, 0, {"aa bb"}},
        {"breaks at the last space that fits", "aa bb cc", 52, 0, {"aa bb", "cc"}},
        {"later lines fit width - tab", "aa bb cc dd", 52, 10, {"aa bb", "cc", "dd"}},
        {"tab of 0 keeps the width", "aa bb cc dd", 52, 0, {"aa bb", "cc dd"}},
        {"newline ends a line and stays in it", "ab\ncd", 1000, 0, {"ab\n", "cd"}},
        {"newline at the end adds no empty line", "ab\n", 1000, 0, {"ab\n"}},
        {"blank line between", "ab\n\ncd", 1000, 0, {"ab\n", "\n", "cd"}},
        {"newline only", "\n", 1000, 0, {"\n"}},
        {"space that overflows is dropped", "aa bb  cc", 52, 0, {"aa bb", " cc"}},
        {"two spaces keep one", "aa  bb", 52, 0, {"aa ", "bb"}},
        {"word longer than the line is broken", "abcdefghij", 52, 0, {"abcde", "fghij"}},
        {"long word after a short one", "ab abcdefghijkl", 52, 0, {"ab", "abcde", "fghij", "kl"}},
        {"long word after a leading space", " abcdefgh", 52, 0, {"abcde", "fgh"}},
        {"glyph wider than the line takes one line each", "abc", 5, 0, {"a", "b", "c"}},
        {"no room after the first line", "abc def", 32, 40, {"abc", "d", "e", "f"}},
        {"zero width", "ab", 0, 0, {"a", "b"}},
        {"line capacity", repeat("a", 300), 1e9f, 0, {repeat("a", 255), repeat("a", 45)}},
        {"line capacity breaks at a space",
         repeat(abcd, 60),
         1e9f,
         0,
         {repeat(abcd, 50) + "abcd", repeat(abcd, 9)}},
        {"line capacity at a space drops it", repeat("a", 255) + " b", 1e9f, 0, {repeat("a", 255), "b"}},
        {"line capacity at a newline", repeat("a", 255) + "\nb", 1e9f, 0, {repeat("a", 255), "b"}},
    };
    for (const auto &c : cases) {
        R7F_TEXT_LINE_DATA data;
        // The record is not initialised beforehand, so the call has to set each field that is read
        // afterwards.
        r7f_create_text_line_data(&data, &uniform.font, c.width, c.tab, c.text.c_str());
        EXPECT_EQ(lines_of(data), c.want)
            << c.name << ": " << quoted(c.text) << " width " << c.width << " tab " << c.tab;
        // The record keeps the font and tab it was made with, which lets r7f_draw_text_lines draw
        // it later without being given them again.
        EXPECT_EQ(data.font, &uniform.font) << c.name;
        EXPECT_FLOAT_EQ(data.tab, c.tab) << c.name;
    }
}

// Both texts need more lines than a record has: the first through 100 newlines, the second because
// width 12 is just one glyph (10 + 2) and there are 1000 of them. The surplus is dropped.
TEST_F(TextWrapping, KeepsAtMostTheRecordsLines)
{
    R7F_TEXT_LINE_DATA data;
    r7f_create_text_line_data(&data, &uniform.font, 1000, 0, repeat("a\n", 100).c_str());
    ASSERT_EQ(data.lines, R7F_TEXT_MAX_LINES);
    // The last slot holds an ordinary line, so the text beyond the limit is not squeezed into it.
    EXPECT_STREQ(data.line[R7F_TEXT_MAX_LINES - 1], "a\n");
    r7f_create_text_line_data(&data, &uniform.font, 12, 0, repeat("a", 1000).c_str());
    EXPECT_EQ(data.lines, R7F_TEXT_MAX_LINES);
}

TEST_F(TextWrapping, EmptyOrMissingTextLeavesAnEmptyRecord)
{
    R7F_TEXT_LINE_DATA data;
    // Filling the record with 'x' makes anything the call fails to reset visible, both in the line
    // count and in the first line's terminator.
    std::memset(&data, 'x', sizeof(data));
    r7f_create_text_line_data(&data, &uniform.font, 100, 7, "");
    EXPECT_EQ(data.lines, 0);
    EXPECT_STREQ(data.line[0], "");
    EXPECT_FLOAT_EQ(data.tab, 7);
    // Without a font nothing can be measured, so the record gets no lines and a null font,
    // replacing the font pointer left by the call before.
    r7f_create_text_line_data(&data, nullptr, 100, 0, "abc");
    EXPECT_EQ(data.lines, 0);
    EXPECT_EQ(data.font, nullptr);
    r7f_create_text_line_data(&data, &uniform.font, 100, 0, nullptr);
    EXPECT_EQ(data.lines, 0);
    // With no record to inspect, the check is simply that the call returns.
    r7f_create_text_line_data(nullptr, &uniform.font, 100, 0, "abc");
}

// Whatever the text, a wrapped line is never wider than its allowed width
// unless it is a single glyph, and only spaces and newlines go missing.
TEST_F(TextWrapping, LinesFitAndLoseOnlySpaces)
{
    // Spaces are 4 wide and other glyphs 3 to 13, so lines of equal length differ in width and
    // counting bytes in place of pixels would be caught.
    hand_font mixed([](int b) { return b == ' ' ? 4 : 3 + b % 11; }, 20, 0.0f, 1.0f);
    const std::string texts[] = {
        "The quick brown fox jumps over the lazy dog",
        "supercalifragilisticexpialidocious is long; so is pneumonoultramicroscopic",
        "a  b   c    d\n\ne f\ng  ",
        " leading and trailing spaces ",
        "x\xe9\xe8\xff y\x80\x81 zz",
    };
    // Wrapping may drop spaces and newlines, so both sides are stripped of them before they are
    // compared. What remains must match byte for byte and in order.
    auto without_spaces = [](const std::string &text) {
        std::string out;
        for (char c : text) {
            if (c != ' ' && c != '\n') {
                out += c;
            }
        }
        return out;
    };
    for (const std::string &text : texts) {
        // Width 1 is less than the constant 2 of an empty text, so nothing fits and each line
        // falls back to a single glyph. With a tab of 15 the later lines even have a negative
        // width.
        for (float width : {1.0f, 20.0f, 37.0f, 60.0f, 123.0f, 400.0f}) {
            for (float tab : {0.0f, 15.0f}) {
                R7F_TEXT_LINE_DATA data;
                r7f_create_text_line_data(&data, &mixed.font, width, tab, text.c_str());
                std::string joined;
                for (int k = 0; k < data.lines; k++) {
                    std::string line = data.line[k];
                    joined += line;
                    // The newline kept at the end of a line takes no part in the width limit. Left
                    // in, it would add its own glyph, 3 + 10 % 11 = 13 pixels.
                    if (!line.empty() && line.back() == '\n') {
                        line.pop_back();
                    }
                    const float allowed = k == 0 ? width : width - tab;
                    // A single glyph is allowed to be too wide, because a line has to take at
                    // least one byte for wrapping to end.
                    if (line.size() > 1) {
                        EXPECT_LE(r7f_get_text_width(&mixed.font, line.c_str()), allowed)
                            << quoted(text) << " width " << width << " tab " << tab << " line " << k << ": "
                            << quoted(line);
                    }
                }
                // A record that is full may have dropped the rest of the text.
                const std::string kept = without_spaces(joined);
                const std::string want = without_spaces(text);
                // Below the line limit the whole text must have been kept. At the limit only the
                // beginning can be demanded, so the lines are compared with a prefix of the same
                // length.
                if (data.lines < R7F_TEXT_MAX_LINES) {
                    EXPECT_EQ(kept, want) << quoted(text) << " width " << width << " tab " << tab;
                } else {
                    EXPECT_EQ(kept, want.substr(0, kept.size()))
                        << quoted(text) << " width " << width << " tab " << tab;
                }
            }
        }
    }
}

// Saved fonts: the page image and the settings file beside it.
class FontFiles : public Headless {
protected:
    // One directory for each test, removed with the fixture object, so the file lists checked
    // below start from an empty directory.
    scratch_directory directory;
};

// Widths of b % 17 run from 0 to 16, so glyphs without any width make the round trip as well as
// ones that fill their cell.
TEST_F(FontFiles, SaveAndLoadGiveTheSameFont)
{
    // Six decimals survive the settings file.
    hand_font original([](int b) { return b % 17; }, 27, 0.333333f, 1.25f);
    const fs::path name = directory / "font.png";
    ASSERT_TRUE(r7f_save_font(&original.font, name.c_str()));
    // Settings go beside the image under the same name with the extension .ini, and no other file
    // remains.
    EXPECT_EQ(file_names_in(directory.path), (std::vector<std::string>{"font.ini", "font.png"}));

    font_ptr loaded(r7f_load_font(name.c_str()));
    ASSERT_NE(loaded, nullptr);
    expect_same_layout(*loaded, original.font);
    // Equality is exact here because the ink is white: a pixel of value v at alpha v is full white
    // once the alpha is divided out, and multiplying again gives back v.
    EXPECT_EQ(pixels_of(loaded->page), pixels_of(original.font.page));
    // Glyph 'Q' is 81 % 17 = 13 wide and starts at (16, 160). Comparing its pixels shows that the
    // loaded glyph is cut from the right place on the page.
    EXPECT_EQ(pixels_of(loaded->glyph[int{'Q'}].bitmap), pixels_of(original.font.glyph[int{'Q'}].bitmap));
}

// Checks the file byte for byte: the margin and scale with six decimals, then one section for each
// glyph in ascending order with x, y, width and height. A change to the order or number format
// fails here even if the loader would still read it.
TEST_F(FontFiles, SettingsAreWrittenInOrder)
{
    hand_font original([](int b) { return b % 9; }, 11, 1.0f, 2.5f);
    ASSERT_TRUE(r7f_save_font(&original.font, (directory / "f.png").c_str()));
    std::string want = "[Settings]\nadjust=1.000000\nscale=2.500000\n";
    for (int b = 0; b < R7F_FONT_GLYPHS; b++) {
        const R7F_FONT_GLYPH &g = original.font.glyph[b];
        want += "[glyph " + std::to_string(b) + "]\nx=" + std::to_string(g.x) + "\ny=" + std::to_string(g.y) +
                "\nwidth=" + std::to_string(g.width) + "\nheight=" + std::to_string(g.height) + "\n";
    }
    EXPECT_EQ(read_file(directory / "f.ini"), want);
}

// The old files are not a valid image or valid settings, so loading succeeds only if both were
// really replaced.
TEST_F(FontFiles, SavingReplacesOldFilesAndLeavesNothingElse)
{
    const fs::path name = directory / "font.png";
    write_file(name, "old image");
    write_file(directory / "font.ini", "old settings");
    hand_font original([](int) { return 5; }, 9, 0.0f, 1.0f);
    ASSERT_TRUE(r7f_save_font(&original.font, name.c_str()));
    EXPECT_EQ(file_names_in(directory.path), (std::vector<std::string>{"font.ini", "font.png"}));
    font_ptr loaded(r7f_load_font(name.c_str()));
    ASSERT_NE(loaded, nullptr);
    expect_same_layout(*loaded, original.font);
}

// A save that cannot write both files reports it, and leaves what was there.
TEST_F(FontFiles, FailedSavesReportAndChangeNothing)
{
    // The file names match the "keep.xyz" case below, whose image and settings would land on
    // exactly these two files.
    write_file(directory / "keep.ini", "old settings");
    write_file(directory / "keep.xyz", "old image");
    hand_font original([](int) { return 5; }, 9, 0.0f, 1.0f);
    // All zero, so its page is null and there is nothing to save.
    R7F_FONT no_page{};
    struct case_t {
        std::string name;
        R7F_FONT *font;
        // "a.ini" is a case of its own because the settings name derived from it is the same file,
        // so image and settings would overwrite each other.
        std::string file_name;
    } cases[] = {
        {"no font", nullptr, (directory / "a.png").string()},
        {"font without a page", &no_page, (directory / "a.png").string()},
        {"empty name", &original.font, ""},
        {"no extension, so no image format", &original.font, (directory / "a").string()},
        {"unknown image format", &original.font, (directory / "keep.xyz").string()},
        {"image named like its settings", &original.font, (directory / "a.ini").string()},
        {"missing directory", &original.font, (directory / "none" / "a.png").string()},
        {"a directory", &original.font, (directory.path.string() + "/")},
    };
    for (const auto &c : cases) {
        EXPECT_FALSE(r7f_save_font(c.font, c.file_name.c_str())) << c.name;
        // Checked after each case, so a settings file written before the image failed would be
        // noticed, as would a temporary file left behind.
        EXPECT_EQ(file_names_in(directory.path), (std::vector<std::string>{"keep.ini", "keep.xyz"}))
            << c.name;
        EXPECT_EQ(read_file(directory / "keep.ini"), "old settings") << c.name;
        EXPECT_EQ(read_file(directory / "keep.xyz"), "old image") << c.name;
    }
    // Stands outside the table because a std::string cannot hold a null pointer.
    EXPECT_FALSE(r7f_save_font(&original.font, nullptr));
}

// Settings files as key lines in sections, to be damaged one way at a time.
struct setting {
    // All three parts are plain strings, so a test can put in values that are no numbers at all.
    std::string section;
    std::string key;
    std::string value;
};
using settings_t = std::vector<setting>;

// Writes a section header whenever the section differs from that of the entry before, so entries
// of one section have to be adjacent to share a header. An empty list gives an empty file.
std::string render(const settings_t &settings)
{
    std::string text;
    std::string section;
    for (const setting &s : settings) {
        // The test for empty text gives the first entry a header even if its section name is empty
        // and so equals the starting value.
        if (s.section != section || text.empty()) {
            section = s.section;
            text += "[" + section + "]\n";
        }
        text += s.key + "=" + s.value + "\n";
    }
    return text;
}

// Glyph b on a 64 x 64 page: a 6 x 7 box in an 8 x 8 grid that repeats every 64 glyphs.
settings_t valid_settings()
{
    // Glyph 9 lies at x = 9 % 8 * 8 = 8 and y = 9 / 8 % 8 * 8 = 8. Glyph 64 returns to (0, 0), so
    // glyphs share page areas, which the loader accepts. The largest right and bottom edges are 56
    // + 6 = 62 and 56 + 7 = 63, inside the 64 x 64 page.
    settings_t settings = {{"Settings", "adjust", "1.000000"}, {"Settings", "scale", "1.000000"}};
    for (int b = 0; b < R7F_FONT_GLYPHS; b++) {
        const std::string section = "glyph " + std::to_string(b);
        settings.push_back({section, "x", std::to_string(b % 8 * 8)});
        settings.push_back({section, "y", std::to_string(b / 8 % 8 * 8)});
        settings.push_back({section, "width", "6"});
        settings.push_back({section, "height", "7"});
    }
    return settings;
}

// Renders the valid settings with one value replaced, which leaves that value as the only possible
// cause when loading fails. A section or key that does not exist changes nothing.
std::string with_value(const std::string &section, const std::string &key, const std::string &value)
{
    settings_t settings = valid_settings();
    for (setting &s : settings) {
        if (s.section == section && s.key == key) {
            s.value = value;
        }
    }
    return render(settings);
}

// Renders the valid settings without one key, or without the whole section when key is empty. The
// header goes too, since render writes headers only for entries that are present.
std::string without(const std::string &section, const std::string &key)
{
    settings_t settings = valid_settings();
    std::erase_if(settings,
                  [&](const setting &s) { return s.section == section && (key.empty() || s.key == key); });
    return render(settings);
}

class FontLoading : public FontFiles {
protected:
    void SetUp() override
    {
        // The base SetUp must come first, since it makes new bitmaps memory bitmaps. The macro
        // stops this SetUp if the base one failed fatally.
        ASSERT_NO_FATAL_FAILURE(FontFiles::SetUp());
        // Each pixel's colour gives its position, so a glyph cut from the wrong place shows: page
        // pixel (8, 8) is (32, 32, 0, 255).
        bitmap_ptr page(make_bitmap(64, 64, [](int x, int y) { return rgba{x * 4, y * 4, 0, 255}; }));
        ASSERT_TRUE(al_save_bitmap((directory / "font.png").c_str(), page.get()));
    }

    // Replaces font.ini and loads the font with the image written by SetUp. The caller owns the
    // returned font, and the tests put it in a font_ptr.
    R7F_FONT *load(const std::string &settings)
    {
        write_file(directory / "font.ini", settings);
        return r7f_load_font((directory / "font.png").c_str());
    }
};

// Each case damages one thing in otherwise valid settings and expects no font at all, not a font
// with the bad part left out.
TEST_F(FontLoading, DamagedSettingsLoadNothing)
{
    // The text ends in "height=7" and a newline. Cutting two characters and adding a newline
    // leaves the last key in place with an empty value.
    const std::string valid = render(valid_settings());
    // The edge cases miss by a single pixel: x = 59 with width 6 ends at 65 and y = 58 with height
    // 7 ends at 65 on a 64-pixel page. At 2147483647 the sum no longer fits in 32 bits, so adding
    // first and comparing afterwards would not be a valid check.
    struct case_t {
        std::string name;
        // The binary case passes its length of 17 because its first byte is zero, and without a
        // length the string would end there. The oversized case adds a line of 2 << 20 = 2097152
        // characters to settings that are otherwise valid.
        std::string settings;
    } cases[] = {
        {"empty file", ""},
        {"truncated in the middle", valid.substr(0, valid.size() / 2)},
        {"truncated inside the last value", valid.substr(0, valid.size() - 2) + "\n"},
        {"glyph section missing", without("glyph 255", "")},
        {"glyph key missing", without("glyph 100", "height")},
        {"empty value", with_value("glyph 7", "x", "")},
        {"not a number", with_value("glyph 7", "x", "seven")},
        {"trailing garbage", with_value("glyph 7", "x", "12abc")},
        {"fraction", with_value("glyph 7", "width", "6.5")},
        {"negative width", with_value("glyph 65", "width", "-1")},
        {"negative height", with_value("glyph 65", "height", "-7")},
        {"negative x", with_value("glyph 65", "x", "-1")},
        {"negative y", with_value("glyph 65", "y", "-8")},
        {"off the right edge", with_value("glyph 0", "x", "59")},
        {"off the bottom edge", with_value("glyph 0", "y", "58")},
        {"far off the page", with_value("glyph 3", "x", "300")},
        {"x + width overflows", with_value("glyph 3", "x", "2147483647")},
        {"y + height overflows", with_value("glyph 3", "y", "2147483647")},
        {"beyond 32 bits", with_value("glyph 3", "width", "99999999999")},
        {"width larger than the page", with_value("glyph 0", "width", "65")},
        {"scale zero", with_value("Settings", "scale", "0.000000")},
        {"scale negative", with_value("Settings", "scale", "-1.000000")},
        {"scale not a number", with_value("Settings", "scale", "nan")},
        {"scale infinite", with_value("Settings", "scale", "inf")},
        {"scale absurd", with_value("Settings", "scale", "1e30")},
        {"scale garbage", with_value("Settings", "scale", "big")},
        {"adjust negative", with_value("Settings", "adjust", "-0.500000")},
        {"adjust absurd", with_value("Settings", "adjust", "1e9")},
        {"adjust garbage", with_value("Settings", "adjust", "1,5")},
        {"binary junk", std::string("\0\xff\x01[glyph 0]\nx=\x80\n", 17)},
        {"larger than any font's settings", valid + "# " + std::string(2 << 20, 'x') + "\n"},
    };
    for (const auto &c : cases) {
        font_ptr font(load(c.settings));
        EXPECT_EQ(font, nullptr) << c.name;
    }
}

// The counterpart of the damaged cases: margin and scale may be absent and then become 0 and 1.
// Glyph 0 at x = 58 ends at 58 + 6 = 64, exactly on the page edge, which is still allowed, as is a
// width of 0.
TEST_F(FontLoading, ToleratedSettings)
{
    struct case_t {
        std::string name;
        std::string settings;
        float adjust;
        float scale;
    } cases[] = {
        {"as written", render(valid_settings()), 1.0f, 1.0f},
        {"no margin given: none", without("Settings", "adjust"), 0.0f, 1.0f},
        {"no scale given: own size", without("Settings", "scale"), 1.0f, 1.0f},
        {"no settings section", without("Settings", ""), 0.0f, 1.0f},
        {"spaces and a plus sign", with_value("Settings", "scale", " +2.5 "), 1.0f, 2.5f},
        {"glyph at the very edge", with_value("glyph 0", "x", "58"), 1.0f, 1.0f},
        {"empty glyph", with_value("glyph 9", "width", "0"), 1.0f, 1.0f},
        {"more than six decimals", with_value("Settings", "scale", "0.1234567"), 1.0f, 0.1234567f},
        {"unknown sections and keys", render(valid_settings()) + "[glyph 256]\nx=-5\n[Other]\nk=v\n", 1.0f,
         1.0f},
    };
    for (const auto &c : cases) {
        font_ptr font(load(c.settings));
        // Stops the test here, since the checks below read through the pointer.
        ASSERT_NE(font, nullptr) << c.name;
        EXPECT_FLOAT_EQ(font->adjust, c.adjust) << c.name;
        EXPECT_FLOAT_EQ(font->scale, c.scale) << c.name;
        EXPECT_EQ(al_get_bitmap_width(font->page), 64) << c.name;
    }
}

// Reads back all 256 rectangles with the same formula that valid_settings writes them with, so a
// loader that mixed up keys or sections would fail.
TEST_F(FontLoading, ReadsEveryGlyphsRectangle)
{
    font_ptr font(load(render(valid_settings())));
    ASSERT_NE(font, nullptr);
    for (int b = 0; b < R7F_FONT_GLYPHS; b++) {
        const R7F_FONT_GLYPH &g = font->glyph[b];
        EXPECT_EQ(std::vector<int>({g.x, g.y, g.width, g.height}),
                  std::vector<int>({b % 8 * 8, b / 8 % 8 * 8, 6, 7}))
            << "glyph " << b;
    }
    // The glyph bitmap shows the page at its rectangle.
    const std::vector<rgba> glyph = pixels_of(font->glyph[9].bitmap);
    // Glyph 9 is 6 x 7, hence 42 pixels, and its first one is page pixel (8, 8). The size check
    // comes first because the next line indexes the vector.
    ASSERT_EQ(glyph.size(), 42u);
    EXPECT_EQ(glyph[0], (rgba{8 * 4, 8 * 4, 0, 255}));
}

TEST_F(FontLoading, MissingOrDamagedImageLoadsNothing)
{
    // The settings stay valid throughout, so only the image can be the reason for a failed load.
    const std::string settings = render(valid_settings());
    // PCX: Allegro's PNG reader itself leaks on a truncated file.
    bitmap_ptr page(make_bitmap(64, 64, [](int x, int y) { return rgba{x * 4, y * 4, 0, 255}; }));
    // The image is saved once through Allegro to get real PCX bytes, which the truncated case then
    // cuts in half.
    ASSERT_TRUE(al_save_bitmap((directory / "font.pcx").c_str(), page.get()));
    const std::string pcx = read_file(directory / "font.pcx");
    struct case_t {
        std::string name;
        std::string image; // empty: no image file
    } cases[] = {
        {"no image", ""},
        {"truncated image", pcx.substr(0, pcx.size() / 2)},
        {"not an image", "this is text"},
    };
    for (const auto &c : cases) {
        // Removes the image of the case before, so the case without an image really has none.
        // Settings are found as font.ini for a .pcx image too.
        fs::remove(directory / "font.pcx");
        if (!c.image.empty()) {
            write_file(directory / "font.pcx", c.image);
        }
        write_file(directory / "font.ini", settings);
        font_ptr font(r7f_load_font((directory / "font.pcx").c_str()));
        EXPECT_EQ(font, nullptr) << c.name;
    }
}

// SetUp wrote only font.png, so the first load has an image and no settings. The last name ends in
// a slash and names a directory.
TEST_F(FontLoading, MissingSettingsOrNameLoadsNothing)
{
    EXPECT_EQ(r7f_load_font((directory / "font.png").c_str()), nullptr);
    EXPECT_EQ(r7f_load_font(nullptr), nullptr);
    EXPECT_EQ(r7f_load_font(""), nullptr);
    EXPECT_EQ(r7f_load_font((directory.path.string() + "/").c_str()), nullptr);
}

// There is no result to compare; the test passes when the call returns.
TEST_F(FontFiles, DestroyAcceptsNull)
{
    r7f_destroy_font(nullptr);
}

#else // FONT_TEST_WITH_DISPLAY

// Both fonts must be installed at these paths. If one is missing, r7f_generate_font returns null
// and the tests that use it fail.
constexpr const char *LIBERATION = "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf";
constexpr const char *DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

using r7f_test::display_ptr;

std::string utf8_of(int code_point)
{
    // al_utf8_encode writes at most four bytes and no terminator, so the zeroed buffer supplies
    // it. Code point 0xe9 becomes the two bytes c3 a9.
    char text[8] = {};
    al_utf8_encode(text, code_point);
    return text;
}

// Ink a source font puts left of a character's origin.
int shift_of(ALLEGRO_FONT *font, const std::string &text)
{
    // bx is where the ink starts relative to the origin. A bx of -2 gives a shift of 2, and ink
    // that starts at or right of the origin gives 0. Generated glyphs are expected to be wider by
    // this shift.
    int bx, by, bw, bh;
    al_get_text_dimensions(font, text.c_str(), &bx, &by, &bw, &bh);
    return bx < 0 ? -bx : 0;
}

// The comparisons are strict, so boxes that only touch do not overlap: one from x = 0 with width 6
// and one starting at x = 6 are apart. An empty box lying inside another still counts, so the
// caller leaves empty glyphs out.
bool overlap(const R7F_FONT_GLYPH &a, const R7F_FONT_GLYPH &b)
{
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// Every glyph lies on the page and no two glyphs that draw something share pixels.
void expect_glyphs_on_the_page(const R7F_FONT &font)
{
    const int page_width = al_get_bitmap_width(font.page);
    const int page_height = al_get_bitmap_height(font.page);
    for (int b = 0; b < R7F_FONT_GLYPHS; b++) {
        const R7F_FONT_GLYPH &g = font.glyph[b];
        EXPECT_TRUE(g.x >= 0 && g.y >= 0 && g.width >= 0 && g.height >= 0 && g.x + g.width <= page_width &&
                    g.y + g.height <= page_height)
            << "glyph " << b << " at " << g.x << ", " << g.y << " size " << g.width << " x " << g.height
            << " on " << page_width;
        // Looking only at lower-numbered glyphs tests each pair once and never compares a glyph
        // with itself.
        for (int other = 0; other < b; other++) {
            const R7F_FONT_GLYPH &o = font.glyph[other];
            // A glyph that draws nothing is as wide as the margin, 0 plain or 1 outlined. Such
            // glyphs may lie on top of others, so only wider ones are compared.
            if (g.width > static_cast<int>(font.adjust) && o.width > static_cast<int>(font.adjust)) {
                EXPECT_FALSE(overlap(g, o)) << "glyphs " << other << " and " << b;
            }
        }
    }
}

// One window for each suite; bitmaps are video bitmaps.
class Display : public ::testing::Test {
protected:
    // Made by the first test of a suite rather than in SetUpTestSuite, so
    // that a missing display fails every test instead of skipping them.
    void SetUp() override
    {
        // Later tests of the suite find the window already there and skip the set-up.
        // TearDownTestSuite clears the pointer, so the next suite opens its own.
        if (!display) {
            ASSERT_TRUE(al_init());
            ASSERT_TRUE(al_init_image_addon());
            ASSERT_TRUE(al_init_font_addon());
            ASSERT_TRUE(al_init_ttf_addon());
            al_set_new_display_flags(ALLEGRO_WINDOWED);
            // al_create_display also makes the new window current, which the video bitmaps of the
            // tests depend on.
            display.reset(al_create_display(320, 240));
            ASSERT_NE(display, nullptr) << "no display; is DISPLAY set?";
            r7f_test::pin_dri_drivers();
        }
    }
    static void TearDownTestSuite() { display.reset(); }

    // A target bitmap cleared to a colour.
    static bitmap_ptr canvas(int w, int h, ALLEGRO_COLOR colour)
    {
        // al_create_bitmap leaves the contents undefined, so the bitmap is cleared before use.
        // Clearing acts on the target bitmap, so the caller's target is stored first and restored
        // afterwards. The caller owns the result.
        bitmap_ptr bitmap(al_create_bitmap(w, h));
        ALLEGRO_STATE state;
        al_store_state(&state, ALLEGRO_STATE_TARGET_BITMAP);
        al_set_target_bitmap(bitmap.get());
        al_clear_to_color(colour);
        al_restore_state(&state);
        return bitmap;
    }

    // The pixels of a 200 x 80 transparent canvas after draw has drawn on it.
    static std::vector<rgba> drawn(const std::function<void()> &draw)
    {
        // The canvas starts fully transparent, so any pixel with alpha above 0 was drawn. Whatever
        // falls outside 200 x 80 is clipped and takes no part in a comparison.
        bitmap_ptr target = canvas(200, 80, al_map_rgba(0, 0, 0, 0));
        ALLEGRO_STATE state;
        al_store_state(&state, ALLEGRO_STATE_TARGET_BITMAP);
        al_set_target_bitmap(target.get());
        draw();
        // The old target comes back before this canvas is destroyed at the end of the function, so
        // Allegro is not left with a destroyed target.
        al_restore_state(&state);
        return pixels_of(target.get());
    }

    static bool any_ink(const std::vector<rgba> &pixels)
    {
        return std::any_of(pixels.begin(), pixels.end(), [](const rgba &p) { return p.a > 0; });
    }

    // Static, because the window belongs to the suite while each test has its own fixture object
    // and its own scratch directory.
    static display_ptr display;
    scratch_directory directory;
};

display_ptr Display::display;

using FontGenerating = Display;

// Loads the same file at the same size straight through Allegro as the reference. For printable
// ASCII a glyph is as wide as the character's advance plus any ink left of its origin, and as high
// as the font's line.
TEST_F(FontGenerating, PlainGlyphsAreTheSourceCharacters)
{
    font_ptr font(r7f_generate_font(LIBERATION, 20, 0));
    ASSERT_NE(font, nullptr);
    allegro_font_ptr source(al_load_ttf_font(LIBERATION, 20, 0));
    EXPECT_FLOAT_EQ(font->adjust, 0.0f);
    EXPECT_FLOAT_EQ(font->scale, 1.0f);
    const int line_height = al_get_font_line_height(source.get());
    for (int b = 32; b < 127; b++) {
        const std::string text(1, static_cast<char>(b));
        const R7F_FONT_GLYPH &g = font->glyph[b];
        EXPECT_EQ(g.width, al_get_text_width(source.get(), text.c_str()) + shift_of(source.get(), text))
            << "glyph " << b;
        EXPECT_EQ(g.height, line_height) << "glyph " << b;
    }
    EXPECT_FLOAT_EQ(r7f_get_font_line_height(font.get()), static_cast<float>(line_height));
    // Text width adds up glyph widths without kerning, so this equality needs a word that the
    // source font neither kerns nor starts left of the origin. The extra 2 is the constant in
    // every text width of the sheet.
    EXPECT_FLOAT_EQ(r7f_get_text_width(font.get(), "Hello"),
                    static_cast<float>(al_get_text_width(source.get(), "Hello") + 2));
    expect_glyphs_on_the_page(*font);
}

// The outline takes one pixel on each side, which is recorded as adjust = 1. The line height comes
// out as in the source font again: (line height + 2) - 2 * 1.
TEST_F(FontGenerating, OutlinedGlyphsAreTwoPixelsLarger)
{
    font_ptr font(r7f_generate_font(LIBERATION, 20, R7F_FONT_OUTLINE));
    ASSERT_NE(font, nullptr);
    allegro_font_ptr source(al_load_ttf_font(LIBERATION, 20, 0));
    EXPECT_FLOAT_EQ(font->adjust, 1.0f);
    EXPECT_FLOAT_EQ(font->scale, 1.0f);
    const int line_height = al_get_font_line_height(source.get());
    for (int b = 32; b < 127; b++) {
        const std::string text(1, static_cast<char>(b));
        const R7F_FONT_GLYPH &g = font->glyph[b];
        EXPECT_EQ(g.width, al_get_text_width(source.get(), text.c_str()) + shift_of(source.get(), text) + 2)
            << "glyph " << b;
        EXPECT_EQ(g.height, line_height + 2) << "glyph " << b;
    }
    EXPECT_FLOAT_EQ(r7f_get_font_line_height(font.get()), static_cast<float>(line_height));
    expect_glyphs_on_the_page(*font);
}

// Bytes 160 to 255 are the source's Latin-1 characters; control characters
// and characters it lacks draw nothing and take no room.
TEST_F(FontGenerating, BytesBeyondAsciiAndControlCharacters)
{
    for (int flags : {0, R7F_FONT_OUTLINE}) {
        font_ptr font(r7f_generate_font(DEJAVU, 16, flags));
        ASSERT_NE(font, nullptr);
        allegro_font_ptr source(al_load_ttf_font(DEJAVU, 16, 0));
        // An outlined glyph with a character in it has this margin on both sides, hence 2 * margin
        // below. Byte 0xa0, the no-break space, has no ink but still advances, so it is wider than
        // its margins.
        const int margin = flags ? 1 : 0;
        for (int b : {0xe9, 0xb3, 0xa0, 0xc5, 0xff}) {
            const std::string text = utf8_of(b);
            EXPECT_EQ(font->glyph[b].width, al_get_text_width(source.get(), text.c_str()) +
                                                shift_of(source.get(), text) + 2 * margin)
                << "glyph " << b << " flags " << flags;
            EXPECT_GT(font->glyph[b].width, 2 * margin) << "glyph " << b;
        }
        for (int b : {0, 1, 10, 13, 31, 127, 128, 150, 159}) {
            // Empty glyphs are one margin wide, not two. Text width subtracts the margin once, so
            // with an outline they advance by (1 - 1) * 1 = 0 and without one by 0 as well.
            EXPECT_EQ(font->glyph[b].width, margin) << "glyph " << b << " flags " << flags;
        }
        // Follows from the widths above: the newline and bytes 0x01 and 0x85 add nothing, so only
        // 'a' and 'b' count.
        EXPECT_FLOAT_EQ(r7f_get_text_width(font.get(), "a\nb\x01\x85"), r7f_get_text_width(font.get(), "ab"))
            << "flags " << flags;
        expect_glyphs_on_the_page(*font);
    }
}

// Pages are square, so one number is checked against both sides. The cases cover three sheet
// sizes, 256, 512 and 1024, and the layout is checked again on each.
TEST_F(FontGenerating, PageGrowsUntilEveryGlyphFits)
{
    struct case_t {
        int size;
        int flags;
        int want_page;
    } cases[] = {
        {20, 0, 256},
        {24, 0, 512},
        {16, R7F_FONT_OUTLINE, 512},
        {40, R7F_FONT_OUTLINE, 1024},
    };
    for (const auto &c : cases) {
        font_ptr font(r7f_generate_font(LIBERATION, c.size, c.flags));
        ASSERT_NE(font, nullptr) << "size " << c.size;
        EXPECT_EQ(al_get_bitmap_width(font->page), c.want_page) << "size " << c.size;
        EXPECT_EQ(al_get_bitmap_height(font->page), c.want_page) << "size " << c.size;
        expect_glyphs_on_the_page(*font);
    }
}

// Glyphs too large for the largest sheet give no font rather than an
// attempt at a page no texture can hold.
TEST_F(FontGenerating, SourceTooLargeForAnySheetGivesNothing)
{
    // Sources that do not load print a message. Capturing an empty output shows that this font did
    // load and was turned down later, for its size.
    testing::internal::CaptureStdout();
    font_ptr font(r7f_generate_font(LIBERATION, 800, 0));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(font, nullptr);
}

TEST_F(FontGenerating, MissingOrUnusableSourcesGiveNothing)
{
    struct case_t {
        std::string name;
        // Names inside the scratch directory, which is empty, so neither file exists. One case has
        // a TrueType extension and one an image extension, and both must end in the same message.
        std::string file_name;
        int size;
    } cases[] = {
        {"missing TrueType font", (directory / "none.ttf").string(), 20},
        {"missing bitmap font", (directory / "none.png").string(), 20},
    };
    for (const auto &c : cases) {
        // Each capture must be ended by GetCapturedStdout before the next one starts, so the
        // output is fetched before the result is checked.
        testing::internal::CaptureStdout();
        font_ptr font(r7f_generate_font(c.file_name.c_str(), c.size, 0));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "font did not load\n") << c.name;
        EXPECT_EQ(font, nullptr) << c.name;
    }
    testing::internal::CaptureStdout();
    EXPECT_EQ(r7f_generate_font(nullptr, 20, 0), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "font did not load\n");
}

// The copy differs from the original only in its upper-case extension. A matching width for 'W' at
// size 14 shows that the file was opened as a TrueType font at the size asked for.
TEST_F(FontGenerating, TrueTypeExtensionInAnyCase)
{
    const fs::path copy = directory / "Font.TTF";
    fs::copy_file(LIBERATION, copy);
    font_ptr font(r7f_generate_font(copy.c_str(), 14, 0));
    ASSERT_NE(font, nullptr);
    allegro_font_ptr source(al_load_ttf_font(LIBERATION, 14, 0));
    EXPECT_EQ(font->glyph[int{'W'}].width, al_get_text_width(source.get(), "W"));
}

TEST_F(FontGenerating, KeepsTheCallersTargetAndTransform)
{
    bitmap_ptr target = canvas(50, 50, al_map_rgb(0, 0, 0));
    ALLEGRO_STATE state;
    // Stored before anything is changed, so the restore below brings back both the target and its
    // transform.
    al_store_state(&state, ALLEGRO_STATE_TARGET_BITMAP | ALLEGRO_STATE_TRANSFORM);
    al_set_target_bitmap(target.get());
    ALLEGRO_TRANSFORM moved;
    al_identity_transform(&moved);
    al_translate_transform(&moved, 7, 9);
    // al_use_transform acts on the current target bitmap, so it has to follow
    // al_set_target_bitmap.
    al_use_transform(&moved);
    font_ptr font(r7f_generate_font(LIBERATION, 12, R7F_FONT_OUTLINE));
    EXPECT_EQ(al_get_target_bitmap(), target.get());
    const ALLEGRO_TRANSFORM *now = al_get_current_transform();
    // Row 3 of Allegro's matrix holds the translation, x in column 0 and y in column 1, so these
    // are the 7 and 9 set above.
    EXPECT_FLOAT_EQ(now->m[3][0], 7.0f);
    EXPECT_FLOAT_EQ(now->m[3][1], 9.0f);
    al_restore_state(&state);
    // Checked after the state is restored, and without ending the test early, so a failed
    // generation cannot leave the transformed bitmap as the target.
    EXPECT_NE(font, nullptr);
}

TEST_F(FontGenerating, SavedAndLoadedFontIsTheSame)
{
    font_ptr generated(r7f_generate_font(LIBERATION, 18, R7F_FONT_OUTLINE));
    ASSERT_NE(generated, nullptr);
    // The outlined sheet is saved and loaded through real files, this time as a video bitmap with
    // anti-aliased glyphs, unlike the hand-made page of the headless tests.
    const fs::path name = directory / "liberation18.png";
    ASSERT_TRUE(r7f_save_font(generated.get(), name.c_str()));
    font_ptr loaded(r7f_load_font(name.c_str()));
    ASSERT_NE(loaded, nullptr);
    expect_same_layout(*loaded, *generated);
    // Half-covered pixels survive within rounding: the file holds straight
    // alpha, the page premultiplied.
    const std::vector<rgba> got = pixels_of(loaded->page);
    const std::vector<rgba> want = pixels_of(generated->page);
    ASSERT_EQ(got.size(), want.size());
    size_t partly_covered = 0;
    for (size_t i = 0; i < got.size(); i++) {
        const rgba &g = got[i];
        const rgba &w = want[i];
        // Dividing by alpha and multiplying again in 8 bits can lose one step: 33 at alpha 100
        // becomes 84, and 84 * 100 / 255 is 32.9. Alpha is stored directly and must match exactly.
        // The assertion ends the test at the first bad pixel rather than reporting thousands.
        ASSERT_TRUE(std::abs(g.r - w.r) <= 1 && std::abs(g.g - w.g) <= 1 && std::abs(g.b - w.b) <= 1 &&
                    g.a == w.a)
            << "pixel " << i << ": " << g << " want " << w;
        partly_covered += w.a > 0 && w.a < 255;
    }
    // Without half-covered pixels the comparison would prove little, so a minimum number of them
    // is required.
    EXPECT_GT(partly_covered, 100u);
}

using TextDrawing = Display;

// Without outline the sheet's glyphs sit where the source font puts them, so
// drawing through the sheet matches drawing with the source font itself.
TEST_F(TextDrawing, PlainTextMatchesTheSourceFont)
{
    font_ptr font(r7f_generate_font(LIBERATION, 20, 0));
    ASSERT_NE(font, nullptr);
    allegro_font_ptr source(al_load_ttf_font(LIBERATION, 20, 0));
    const ALLEGRO_COLOR white = al_map_rgb(255, 255, 255);
    for (const char *text : {"H", "Hello", "jump_", "glyph sheet"}) {
        // Both drawings use the same position and colour on equal canvases. A width of 0 draws the
        // text as one line without wrapping.
        const std::vector<rgba> through_sheet =
            drawn([&] { r7f_draw_text(font.get(), white, 10, 20, 0, 0, 0, 0, text); });
        const std::vector<rgba> direct = drawn([&] { al_draw_text(source.get(), white, 10, 20, 0, text); });
        EXPECT_TRUE(any_ink(through_sheet)) << text;
        // Pixels are compared only for texts without an underscore whose ink does not begin left
        // of the origin. The others are still required to draw something.
        if (shift_of(source.get(), text) == 0 && std::string(text).find('_') == std::string::npos) {
            EXPECT_EQ(through_sheet, direct) << "input: " << text;
        }
    }
}

TEST_F(TextDrawing, OutlineSurroundsTheInk)
{
    font_ptr font(r7f_generate_font(LIBERATION, 20, R7F_FONT_OUTLINE));
    ASSERT_NE(font, nullptr);
    // Mid grey tells the dark outline and the white ink apart from the background, which neither a
    // black nor a white canvas would do.
    bitmap_ptr target = canvas(60, 40, al_map_rgb(128, 128, 128));
    ALLEGRO_STATE state;
    al_store_state(&state, ALLEGRO_STATE_TARGET_BITMAP);
    al_set_target_bitmap(target.get());
    r7f_draw_text(font.get(), al_map_rgb(255, 255, 255), 10, 10, 0, 0, 0, 0, "I");
    al_restore_state(&state);
    const std::vector<rgba> pixels = pixels_of(target.get());
    // Across the stem of the I, a row runs grey, dark outline, white ink,
    // dark outline, grey: the darkest pixel on either side of the ink is
    // darker than the background.
    int rows_checked = 0;
    for (int y = 0; y < 40; y++) {
        const rgba *row = &pixels[static_cast<size_t>(y * 60)];
        int left = -1;
        int right = -1;
        for (int x = 0; x < 60; x++) {
            // Only full white counts as ink here, so anti-aliased edge pixels stay outside the
            // span from left to right.
            if (row[x] == rgba{255, 255, 255, 255}) {
                left = left < 0 ? x : left;
                right = x;
            }
        }
        // Skips rows without white ink, where left is still -1, and rows whose three neighbours
        // would lie outside the canvas: right = 56 still allows index 59, the last one.
        if (left < 3 || right > 56) {
            continue;
        }
        // Three pixels are looked at because a blended pixel may lie between the ink and the
        // darkest part of the outline.
        const int darkest_left = std::min({row[left - 1].r, row[left - 2].r, row[left - 3].r});
        const int darkest_right = std::min({row[right + 1].r, row[right + 2].r, row[right + 3].r});
        EXPECT_LT(darkest_left, 100) << "row " << y;
        EXPECT_LT(darkest_right, 100) << "row " << y;
        rows_checked++;
    }
    // The loop skips rows it cannot judge, so this makes sure that at least six were really
    // checked.
    EXPECT_GT(rows_checked, 5);
}

// Alignment moves the whole text by its width or half of it; both flags centre.
TEST_F(TextDrawing, AlignmentShiftsTheText)
{
    font_ptr font(r7f_generate_font(LIBERATION, 16, R7F_FONT_OUTLINE));
    ASSERT_NE(font, nullptr);
    const ALLEGRO_COLOR white = al_map_rgb(255, 255, 255);
    const char *text = "Centre me";
    // Alignment uses the measured width, including its constant 2, so the expected positions are
    // derived from the same call. If the text measured 80, right alignment at 150 would start at
    // 70 and centring at 110.
    const float width = r7f_get_text_width(font.get(), text);
    struct case_t {
        std::string name;
        int flags;
        float left_at; // where the same text drawn left-aligned looks the same
    } cases[] = {
        {"right", R7F_FONT_ALIGN_RIGHT, 150 - width},
        {"centre", R7F_FONT_ALIGN_CENTER, 150 - width * 0.5f},
        {"centre wins over right", R7F_FONT_ALIGN_CENTER | R7F_FONT_ALIGN_RIGHT, 150 - width * 0.5f},
    };
    for (const auto &c : cases) {
        const std::vector<rgba> aligned =
            drawn([&] { r7f_draw_text(font.get(), white, 150, 20, 0, 0, 0, c.flags, text); });
        const std::vector<rgba> left =
            drawn([&] { r7f_draw_text(font.get(), white, c.left_at, 20, 0, 0, 0, 0, text); });
        EXPECT_TRUE(any_ink(aligned)) << c.name;
        // Both drawings start from the same x even when half the width is a fraction, so the
        // pixels can be compared exactly.
        EXPECT_EQ(aligned, left) << c.name;
    }
}

TEST_F(TextDrawing, WrappedTextIsDrawnLineByLine)
{
    font_ptr font(r7f_generate_font(LIBERATION, 12, 0));
    ASSERT_NE(font, nullptr);
    const ALLEGRO_COLOR white = al_map_rgb(255, 255, 255);
    const char *text = "wrap this text over lines";
    // The width just holds the first two words and the space after them, so the rest of the text
    // needs further lines.
    const float width = r7f_get_text_width(font.get(), "wrap this ");
    R7F_TEXT_LINE_DATA data;
    r7f_create_text_line_data(&data, font.get(), width, 10, text);
    // Three lines cover the first line and more than one indented line, so both the tab and the
    // repeated line step are exercised.
    ASSERT_GE(data.lines, 3);
    const float line_height = r7f_get_font_line_height(font.get());
    // Alignment does not apply to wrapped text.
    const std::vector<rgba> wrapped =
        drawn([&] { r7f_draw_text(font.get(), white, 5, 2, 0, width, 10, R7F_FONT_ALIGN_CENTER, text); });
    const std::vector<rgba> by_lines = drawn([&] { r7f_draw_text_lines(&data, white, 5, 2, 0); });
    const std::vector<rgba> one_by_one = drawn([&] {
        for (int k = 0; k < data.lines; k++) {
            // Spells out the layout: the first line starts at x = 5, later ones at 5 + 10 = 15,
            // and line k is k line heights below y = 2.
            r7f_draw_text(font.get(), white, k == 0 ? 5 : 15, 2 + k * line_height, 0, 0, 0, 0, data.line[k]);
        }
    });
    EXPECT_TRUE(any_ink(wrapped));
    EXPECT_EQ(wrapped, one_by_one);
    EXPECT_EQ(by_lines, one_by_one);
}

// The newline's empty glyph is as wide as the margin, so it advances by 0. Text that is not
// wrapped therefore draws "ab\ncd" in the same pixels as "abcd", without starting a new line.
TEST_F(TextDrawing, NewlineDrawsNothingAndKeepsThePen)
{
    font_ptr font(r7f_generate_font(LIBERATION, 16, R7F_FONT_OUTLINE));
    ASSERT_NE(font, nullptr);
    const ALLEGRO_COLOR white = al_map_rgb(255, 255, 255);
    EXPECT_EQ(drawn([&] { r7f_draw_text(font.get(), white, 5, 5, 0, 0, 0, 0, "ab\ncd"); }),
              drawn([&] { r7f_draw_text(font.get(), white, 5, 5, 0, 0, 0, 0, "abcd"); }));
}

TEST_F(TextDrawing, NothingToDraw)
{
    font_ptr font(r7f_generate_font(LIBERATION, 16, 0));
    ASSERT_NE(font, nullptr);
    const ALLEGRO_COLOR white = al_map_rgb(255, 255, 255);
    R7F_TEXT_LINE_DATA empty;
    r7f_create_text_line_data(&empty, font.get(), 100, 0, "");
    // All the calls share one canvas, so ink from any of them fails the check. They cover the
    // unwrapped, wrapped, prepared-lines and formatted paths.
    EXPECT_FALSE(any_ink(drawn([&] {
        r7f_draw_text(font.get(), white, 5, 5, 0, 0, 0, 0, "");
        r7f_draw_text(font.get(), white, 5, 5, 0, 100, 0, 0, "");
        r7f_draw_text(font.get(), white, 5, 5, 0, 0, 0, 0, nullptr);
        r7f_draw_text(nullptr, white, 5, 5, 0, 0, 0, 0, "text");
        r7f_draw_text_lines(&empty, white, 5, 5, 0);
        r7f_draw_text_lines(nullptr, white, 5, 5, 0);
        r7f_draw_textf(font.get(), white, 5, 5, 0, 0, 0, 0, "%s", "");
    })));
}

// Line data is a plain record callers may fill themselves: a line count
// beyond the table or a line without its terminator stays inside the record.
TEST_F(TextDrawing, HandFilledLineDataStaysInsideTheRecord)
{
    font_ptr font(r7f_generate_font(LIBERATION, 10, 0));
    ASSERT_NE(font, nullptr);
    auto data = std::make_unique<R7F_TEXT_LINE_DATA>();
    data->font = font.get();
    data->tab = 0;
    // Fills the whole table of lines, terminators included. A draw that looked only for a
    // terminator would run from one line into the next and out of the record.
    std::memset(data->line, 'x', sizeof(data->line));
    // One line too many, a count far beyond the table and a negative count. Counts that are too
    // large still draw the lines the record has, and a negative one draws nothing.
    for (int lines : {R7F_TEXT_MAX_LINES + 1, 1 << 30, -5}) {
        data->lines = lines;
        const std::vector<rgba> pixels =
            drawn([&] { r7f_draw_text_lines(data.get(), al_map_rgb(255, 255, 255), 0, 0, 0); });
        EXPECT_EQ(any_ink(pixels), lines > 0) << "lines " << lines;
    }
}

// A caller who holds bitmap drawing still holds it afterwards; otherwise it
// is released again.
TEST_F(TextDrawing, LeavesHeldDrawingAsItWas)
{
    font_ptr font(r7f_generate_font(LIBERATION, 16, 0));
    ASSERT_NE(font, nullptr);
    R7F_TEXT_LINE_DATA data;
    // Prepared before the loop, so that only drawing calls run while drawing is held.
    r7f_create_text_line_data(&data, font.get(), 50, 0, "a few words");
    for (bool held : {false, true}) {
        al_hold_bitmap_drawing(held);
        r7f_draw_text(font.get(), al_map_rgb(255, 255, 255), 5, 5, 0, 0, 0, 0, "text");
        EXPECT_EQ(al_is_bitmap_drawing_held(), held);
        // A width of 40 takes the wrapping path, which must keep the held state just as the
        // single-line call does.
        r7f_draw_text(font.get(), al_map_rgb(255, 255, 255), 5, 5, 0, 40, 0, 0, "wrapped text");
        EXPECT_EQ(al_is_bitmap_drawing_held(), held);
        r7f_draw_text_lines(&data, al_map_rgb(255, 255, 255), 5, 5, 0);
        EXPECT_EQ(al_is_bitmap_drawing_held(), held);
        // Ends the hold in both rounds, so the next round and later tests do not start with
        // drawing held.
        al_hold_bitmap_drawing(false);
    }
}

TEST_F(TextDrawing, FormattedTextIsCutAt1023Bytes)
{
    font_ptr font(r7f_generate_font(LIBERATION, 10, 0));
    ASSERT_NE(font, nullptr);
    const ALLEGRO_COLOR white = al_map_rgb(255, 255, 255);
    // A short text checks the formatting itself, so the comparison below is only about length.
    EXPECT_EQ(drawn([&] { r7f_draw_textf(font.get(), white, 5, 5, 0, 0, 0, 0, "%d-%s", 42, "x"); }),
              drawn([&] { r7f_draw_text(font.get(), white, 5, 5, 0, 0, 0, 0, "42-x"); }));
    // Only the end of a long text can tell the cut; draw it right-aligned.
    const std::string long_text = repeat("0123456789", 200) + "tail";
    // The long text has 200 * 10 + 4 = 2004 bytes. The first 1023 are 102 full groups of digits
    // and "012", so the cut text ends in 2, while the uncut one would end in "tail".
    const std::string cut = long_text.substr(0, 1023);
    const float right = 190;
    EXPECT_EQ(drawn([&] {
                  r7f_draw_textf(font.get(), white, right, 5, 0, 0, 0, R7F_FONT_ALIGN_RIGHT, "%s",
                                 long_text.c_str());
              }),
              drawn([&] {
                  r7f_draw_text(font.get(), white, right, 5, 0, 0, 0, R7F_FONT_ALIGN_RIGHT, cut.c_str());
              }));
}

// Colour-keyed font images: a yellow frame around each glyph box, magenta
// background, ink as grey levels.
class BitmapFonts : public Display {
protected:
    static constexpr int GLYPH_HEIGHT = 9;

    // Widths run from 3 to 6 and differ between neighbouring characters, so a font whose glyphs
    // were shifted by one would be noticed. 'A' (65) is 3 + 1 = 4 wide.
    static int box_width(int c) { return 3 + c % 4; }

    // Writes the image: characters 32 to 126 in one row of boxes. Glyph "A"
    // has a column of white ink, one of mid grey and its background magenta.
    fs::path write_font_image()
    {
        std::vector<int> box_left;
        // Starts at 1 for the frame on the left, and each box adds its width and one separator
        // column. The space is at 1 and 3 wide, so '!' starts at 5. The finished image is 522
        // pixels wide.
        int width = 1;
        for (int c = 32; c <= 126; c++) {
            box_left.push_back(width);
            width += box_width(c) + 1;
        }
        const int a_left = box_left['A' - 32];
        bitmap_ptr image(make_bitmap(width, GLYPH_HEIGHT + 2, [&](int x, int y) {
            // The frame's top and bottom rows, which leave exactly GLYPH_HEIGHT rows for the boxes
            // between them.
            if (y == 0 || y == GLYPH_HEIGHT + 1) {
                return rgba{255, 255, 0, 255};
            }
            for (size_t i = 0; i < box_left.size(); i++) {
                const int left = box_left[i];
                // Finds the box that contains column x. The index counts from the space, so adding
                // 32 gives the character whose width applies.
                if (x >= left && x < left + box_width(static_cast<int>(i) + 32)) {
                    if (x == a_left) {
                        return rgba{255, 255, 255, 255};
                    }
                    if (x == a_left + 1) {
                        return rgba{128, 128, 128, 255};
                    }
                    return rgba{255, 0, 255, 255};
                }
            }
            // Columns in no box are the separators, drawn in the frame's yellow so that a scan can
            // tell where one box ends and the next begins.
            return rgba{255, 255, 0, 255};
        }));
        const fs::path name = directory / "keyed.png";
        al_save_bitmap(name.c_str(), image.get());
        return name;
    }
};

TEST_F(BitmapFonts, KeyedImageBecomesAFont)
{
    const fs::path name = write_font_image();
    allegro_font_ptr font(r7f_load_bitmap_font(name.c_str()));
    ASSERT_NE(font, nullptr);
    // The yellow separators survived: every box became one glyph of its width.
    for (int c = 32; c <= 126; c++) {
        const std::string text(1, static_cast<char>(c));
        EXPECT_EQ(al_get_text_width(font.get(), text.c_str()), box_width(c)) << "character " << c;
    }
    EXPECT_EQ(al_get_font_line_height(font.get()), GLYPH_HEIGHT);

    // Magenta is see-through, white ink opaque and grey ink half covering.
    bitmap_ptr target = canvas(20, 20, al_map_rgb(255, 0, 0));
    ALLEGRO_STATE state;
    al_store_state(&state, ALLEGRO_STATE_TARGET_BITMAP);
    al_set_target_bitmap(target.get());
    al_draw_text(font.get(), al_map_rgb(255, 255, 255), 5, 5, 0, "A");
    al_restore_state(&state);
    const std::vector<rgba> pixels = pixels_of(target.get());
    // Looks up a pixel of the 20 x 20 target in the row-by-row list.
    auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y * 20 + x)]; };
    // The A is drawn at (5, 5), so its white column is at x = 5, the grey one at 6 and its magenta
    // background from 7. Row 8 is the fourth row of the glyph.
    EXPECT_EQ(at(5, 8), (rgba{255, 255, 255, 255}));
    // Grey 128 acts as about half coverage of white over red: green rises from 0 to about 128 and
    // red stays at 255. The tolerance of 2 allows for rounding in the blend.
    EXPECT_NEAR(at(6, 8).g, 128, 2);
    EXPECT_EQ(at(6, 8).r, 255);
    EXPECT_EQ(at(7, 8), (rgba{255, 0, 0, 255}));
}

TEST_F(BitmapFonts, KeepsTheCallersNewBitmapParameters)
{
    const fs::path name = write_font_image();
    ALLEGRO_STATE state;
    al_store_state(&state, ALLEGRO_STATE_NEW_BITMAP_PARAMETERS);
    // A combination chosen by the test itself, so flags that were replaced during loading and not
    // put back would differ from it.
    const int flags = ALLEGRO_VIDEO_BITMAP | ALLEGRO_MIN_LINEAR;
    al_set_new_bitmap_flags(flags);
    allegro_font_ptr font(r7f_load_bitmap_font(name.c_str()));
    EXPECT_NE(font, nullptr);
    EXPECT_EQ(al_get_new_bitmap_flags(), flags);
    allegro_font_ptr missing(r7f_load_bitmap_font((directory / "none.png").c_str()));
    EXPECT_EQ(missing, nullptr);
    // Checked again after a load that failed, since that path leaves the function early and has to
    // restore the flags too.
    EXPECT_EQ(al_get_new_bitmap_flags(), flags);
    al_restore_state(&state);
    EXPECT_EQ(r7f_load_bitmap_font(nullptr), nullptr);
}

// Allegro's glyph-box scan reads each pixel's right and lower neighbours
// unchecked: images without two rows and two columns are refused before it.
TEST_F(BitmapFonts, ImagesTooSmallToScanLoadNothing)
{
    // The parent of "directory/." is the directory itself. Each sheet is tried through every way
    // of loading it: directly, as a source for a generated font and through the resource handler
    // with 1 and with 0 as its third argument.
    for (const std::string &file :
         r7f_test::write_too_small_sheets((directory / ".").parent_path().string())) {
        EXPECT_EQ(r7f_load_bitmap_font(file.c_str()), nullptr) << "sheet: " << file;
        EXPECT_EQ(r7f_generate_font(file.c_str(), 12, 0), nullptr) << "sheet: " << file;
        EXPECT_EQ(r7f_bitmap_font_resource_handler_proc(nullptr, file.c_str(), 1, 0, 0), nullptr)
            << "sheet: " << file;
        EXPECT_EQ(r7f_bitmap_font_resource_handler_proc(nullptr, file.c_str(), 0, 0, 0), nullptr)
            << "sheet: " << file;
    }
    EXPECT_FALSE(r7f_can_grab_font(nullptr));
    // The smallest accepted sheet is 2 x 2. A single row or a single column is refused however
    // long the other side is.
    for (auto [width, height, want] :
         {std::tuple{1, 1, false}, std::tuple{1, 40, false}, std::tuple{40, 1, false}, std::tuple{2, 2, true},
          std::tuple{40, 9, true}}) {
        bitmap_ptr sheet(al_create_bitmap(width, height));
        EXPECT_EQ(r7f_can_grab_font(sheet.get()), want) << width << " x " << height;
    }
}

// A sheet made from a bitmap font has its characters 32 to 126, empty glyphs
// elsewhere, and a plain "3" for the superscript three it lacks.
TEST_F(BitmapFonts, GeneratedSheetFromABitmapFont)
{
    const fs::path name = write_font_image();
    // The size of 999 has no effect for a bitmap font: the widths and heights below are those of
    // the image.
    font_ptr font(r7f_generate_font(name.c_str(), 999, 0));
    ASSERT_NE(font, nullptr);
    for (int c = 32; c <= 126; c++) {
        EXPECT_EQ(font->glyph[c].width, box_width(c)) << "character " << c;
        EXPECT_EQ(font->glyph[c].height, GLYPH_HEIGHT) << "character " << c;
    }
    // Samples from the ranges the image has no characters for. Without an outline such glyphs are
    // 0 wide, so they add nothing to a text's width.
    for (int c : {0, 10, 31, 127, 160, 200, 255}) {
        EXPECT_EQ(font->glyph[c].width, 0) << "character " << c;
    }
    // Byte 179 is the superscript three. It takes the width of '3' (51), which is 3 + 51 % 4 = 6.
    EXPECT_EQ(font->glyph[179].width, font->glyph[int{'3'}].width);
    EXPECT_EQ(pixels_of(font->glyph[179].bitmap), pixels_of(font->glyph[int{'3'}].bitmap));
    expect_glyphs_on_the_page(*font);

    // The white column of the A is white on the sheet.
    const std::vector<rgba> a = pixels_of(font->glyph[int{'A'}].bitmap);
    // Index 0 is the top left pixel, in the white column, and index 2 lies in the magenta
    // background, which must be fully transparent on the sheet.
    EXPECT_EQ(a[0], (rgba{255, 255, 255, 255}));
    EXPECT_EQ(a[2], (rgba{0, 0, 0, 0}));
}

#endif

} // namespace
