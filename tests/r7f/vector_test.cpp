// Vector objects and fonts. Built twice: the record, file, measuring and
// geometry tests run headless; with VECTOR_TEST_DISPLAY defined the same file
// builds the drawing tests, which render into a bitmap on a real display.
#include "r7f/vector.h"

#include "r7f/r7f.h"
#include "r7f/view.h"

#include "tests/support/bytes.h"
#include "tests/support/display.h"
#include "tests/support/pixels.h"
#include "tests/support/view_target.h"
#include "r7f/owned.h"

#include <allegro5/allegro.h>
#include <allegro5/allegro_memfile.h>
#include <allegro5/allegro_primitives.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using object_ptr = r7f_owned<R7F_VECTOR_OBJECT, r7f_destroy_vector_object>;

using font_ptr = r7f_owned<R7F_VECTOR_FONT, r7f_destroy_vector_font>;

using r7f_test::file_ptr;

// A segment as the tests write it down.
struct line {
    // Both end points in the object's own coordinates. Colour and thickness are left out because
    // make_object applies one pair to all the lines it is given.
    float x1, y1, z1, x2, y2, z2;
};

// Adds the lines in order, so slot i holds the i-th line. One refused segment gives up the whole
// object, so a caller that asserts the result never goes on with a partly filled one. An empty
// list yields an object with 0 segments, not null.
object_ptr make_object(std::initializer_list<line> lines,
                       ALLEGRO_COLOR color = al_map_rgba(255, 255, 255, 255), float thickness = 1.0f)
{
    object_ptr object(r7f_create_vector_object());
    for (const line &l : lines) {
        if (!object ||
            !r7f_add_vector_segment(object.get(), l.x1, l.y1, l.z1, l.x2, l.y2, l.z2, color, thickness)) {
            return nullptr;
        }
    }
    return object;
}

// Gives the object to the font; on failure the test still frees it.
bool add_character(R7F_VECTOR_FONT *font, int character, object_ptr object, float width)
{
    // The font gets the bare pointer while `object` still owns it, so a refusal here lets the
    // destructor free the shape on return.
    if (!r7f_add_vector_character(font, character, object.get(), width)) {
        return false;
    }
    // From here the font frees the shape. Without the release it would be freed twice; releasing
    // before the call would leak it when the font refuses.
    object.release();
    return true;
}

} // namespace

#ifndef VECTOR_TEST_DISPLAY

namespace {

// File contents built field by field.
struct bytes {
    // Grows at the end only; the builders return *this so that a file reads as one chain in the
    // order its bytes are laid down.
    std::vector<unsigned char> data;

    // Appends the characters alone, with no length and no terminator. An embedded zero byte is
    // kept, because the size comes from the string.
    bytes &raw(const std::string &text)
    {
        data.insert(data.end(), text.begin(), text.end());
        return *this;
    }
    // Always 16 bytes: a shorter name is padded with zeros, so "R7FV" becomes 4 letters and 12
    // zero bytes. A longer name would be cut.
    bytes &header(const std::string &name)
    {
        std::string field = name;
        field.resize(16, '\0');
        return raw(field);
    }
    // Least significant byte first on any host: 257 becomes 01 01 00 00. The conversion to
    // unsigned makes the shifts well defined for negative counts too, so -5 becomes FB FF FF FF.
    bytes &int32(int32_t value)
    {
        const auto bits = static_cast<uint32_t>(value);
        for (int shift = 0; shift < 32; shift += 8) {
            data.push_back(static_cast<unsigned char>(bits >> shift));
        }
        return *this;
    }
    // Keeps the low 8 bits only.
    bytes &byte(int value)
    {
        data.push_back(static_cast<unsigned char>(value));
        return *this;
    }
    // A float as text, spelled as given.
    bytes &number(const std::string &text)
    {
        // The length goes in one byte, so the text may have at most 255 characters. "1.000000"
        // takes 9 bytes: the length 8 and its 8 characters. An empty text is a single zero byte.
        byte(static_cast<int>(text.size()));
        return raw(text);
    }
    // One whole segment: six coordinates, colour, thickness.
    bytes &segment(const std::string &value = "1.000000")
    {
        // The same text serves for all six coordinates, while the thickness stays "1.000000". With
        // the default text a segment is 6 * 9 + 4 + 9 = 67 bytes; the cut offsets in the tests
        // below rely on this.
        for (int i = 0; i < 6; i++) {
            number(value);
        }
        return byte(10).byte(20).byte(30).byte(255).number("1.000000");
    }
    // A whole object file with the given number of segments.
    bytes &object(int segments)
    {
        // 16 bytes of name and 4 of count, then 67 for each segment, so object(2) is 20 + 2 * 67 =
        // 154 bytes. No limit is applied here, which lets a test write 257 segments.
        header("R7FV").int32(segments);
        for (int i = 0; i < segments; i++) {
            segment();
        }
        return *this;
    }
    // Returns a shortened copy and leaves the original whole for the next cut. The minimum matters
    // because resize would otherwise pad with zeros when asked for more than there is.
    bytes cut(size_t size) const
    {
        bytes shorter = *this;
        shorter.data.resize(std::min(size, data.size()));
        return shorter;
    }
};

// Reads through an Allegro memory file over a copy of the bytes.
template <typename Load>
auto load_from(const bytes &content, Load load)
{
    // The memory file works directly on the buffer it is given, so the copy must outlive it. Being
    // declared first, it is destroyed after the file is closed.
    std::vector<unsigned char> copy = content.data;
    // Allegro's memory files cannot be empty; an empty file is an empty file.
    file_ptr file(copy.empty() ? al_fopen("/dev/null", "rb")
                               : al_open_memfile(copy.data(), static_cast<int64_t>(copy.size()), "rb"));
    // A file that cannot be opened also gives null below, which a test of refused files would take
    // for success; this expectation makes that case fail. An ASSERT is not possible here, since it
    // needs a function returning void.
    EXPECT_TRUE(file) << "memory file";
    return file ? load(file.get()) : nullptr;
}

// Null means that the loader refused the content. A loaded object is owned by the result, so a
// test may compare it with nullptr and drop it without a leak.
object_ptr load_object(const bytes &content)
{
    return object_ptr(load_from(content, r7f_load_vector_object_f));
}

font_ptr load_font(const bytes &content)
{
    return font_ptr(load_from(content, r7f_load_vector_font_f));
}

// What a save wrote into a memory file of the given capacity.
struct saved {
    // `ok` is what the save function returned; `data` is what reached the file, whether or not the
    // save succeeded. Tests need both to tell a save refused at the start from one that broke off
    // midway.
    bool ok;
    std::vector<unsigned char> data;
};

template <typename Save>
saved save_into(size_t capacity, Save save)
{
    // One byte more than the file is told about, filled with a marker. If that last byte changes,
    // something was written past the capacity.
    std::vector<unsigned char> memory(capacity + 1, 0xEE);
    // Allegro's memory files cannot be empty: a file without room is one
    // that takes no writes at all.
    file_ptr file(capacity == 0 ? al_fopen("/dev/null", "rb")
                                : al_open_memfile(memory.data(), static_cast<int64_t>(capacity), "wb"));
    // The function returns a value, so it reports the failure without a fatal assertion and hands
    // back a failed save.
    if (!file) {
        ADD_FAILURE() << "memory file";
        return {false, {}};
    }
    const bool ok = save(file.get());
    // The file position is the number of bytes written, because each save starts at 0. The buffer
    // itself cannot tell, as its unused rest still holds the 0xEE filling.
    const auto written = static_cast<size_t>(al_ftell(file.get()));
    EXPECT_EQ(memory[capacity], 0xEE) << "written beyond the file";
    return {ok, std::vector<unsigned char>(memory.begin(), memory.begin() + static_cast<long>(written))};
}

// The default of 64 KiB leaves room for a full object: 256 segments of up to about 90 bytes each
// come to roughly 23 KiB. Tests pass a smaller capacity to make writes fail.
saved save_object(const R7F_VECTOR_OBJECT *object, size_t capacity = 1 << 16)
{
    return save_into(capacity,
                     [object](ALLEGRO_FILE *file) { return r7f_save_vector_object_f(object, file); });
}

saved save_font(const R7F_VECTOR_FONT *font, size_t capacity = 1 << 20)
{
    return save_into(capacity, [font](ALLEGRO_FILE *file) { return r7f_save_vector_font_f(font, file); });
}

bytes as_bytes(const std::vector<unsigned char> &data)
{
    return bytes{data};
}

// For failure messages: the total size, then the first 48 bytes at most. Two contents that differ
// only further on print alike, so a comparison of these texts does not replace one of the bytes.
std::string printable(const bytes &content)
{
    std::ostringstream out;
    out << content.data.size() << " bytes:";
    for (size_t i = 0; i < content.data.size() && i < 48; i++) {
        const unsigned char c = content.data[i];
        if (c >= 32 && c < 127) {
            out << static_cast<char>(c);
        } else {
            // The stream is set back to decimal after each byte. The value is not padded, so byte
            // 10 appears as \xa.
            out << "\\x" << std::hex << static_cast<int>(c) << std::dec;
        }
    }
    return out.str();
}

using r7f_test::rgba;

// Colours are compared as bytes because that is how the files hold them; the float components need
// not come back bit for bit.
rgba bytes_of(ALLEGRO_COLOR color)
{
    unsigned char r, g, b, a;
    al_unmap_rgba(color, &r, &g, &b, &a);
    return {r, g, b, a};
}

// Compares count, coordinates, thickness and colour, and checks that the unused slots are null.
// The assertions leave only this helper, so a caller goes on after a mismatch. Floats are compared
// exactly, so test values must survive being written with six decimals.
void expect_same_segments(const R7F_VECTOR_OBJECT *got, const R7F_VECTOR_OBJECT *want,
                          const std::string &what)
{
    ASSERT_NE(got, nullptr) << what;
    ASSERT_EQ(got->segments, want->segments) << what;
    for (int i = 0; i < want->segments; i++) {
        const R7F_VECTOR_SEGMENT &g = *got->segment[i];
        const R7F_VECTOR_SEGMENT &w = *want->segment[i];
        // Gathered into arrays so that one loop covers all fields; "value 6" in a message is the
        // thickness, 0 to 5 the coordinates in order.
        const float got_values[] = {g.x1, g.y1, g.z1, g.x2, g.y2, g.z2, g.thickness};
        const float want_values[] = {w.x1, w.y1, w.z1, w.x2, w.y2, w.z2, w.thickness};
        for (size_t v = 0; v < std::size(want_values); v++) {
            EXPECT_EQ(got_values[v], want_values[v]) << what << ", segment " << i << ", value " << v;
        }
        EXPECT_EQ(bytes_of(g.color), bytes_of(w.color)) << what << ", segment " << i;
    }
    // Slots past the count have to be null, since a leftover pointer there would be invisible to
    // code that goes by the count.
    for (int i = want->segments; i < R7F_MAX_VECTOR_SEGMENTS; i++) {
        EXPECT_EQ(got->segment[i], nullptr) << what << ", slot " << i;
    }
}

// A directory of its own for every test that touches real files.
class VectorFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(al_init());
        // mkdtemp writes the chosen name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/r7f-vector.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory = pattern;
    }
    void TearDown() override
    {
        // The overload with an error code does not throw, so a failed clean-up cannot turn a
        // passing test into a failing one.
        std::error_code ignored;
        std::filesystem::remove_all(directory, ignored);
    }
    std::string path(const char *name) const { return (directory / name).string(); }
    // Names only, in whatever order the directory gives them. Callers that expect more than an
    // empty list sort the result before comparing.
    std::vector<std::string> entries() const
    {
        std::vector<std::string> names;
        for (const auto &entry : std::filesystem::directory_iterator(directory)) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }
    // A file that cannot be opened also reads as empty, so a test that needs the old contents must
    // first check that they are not empty.
    static std::vector<unsigned char> read_file(const std::string &name)
    {
        std::ifstream in(name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    std::filesystem::path directory;
};

class VectorMemory : public ::testing::Test {
protected:
    // Runs once for the suite: these tests share no other state, so they need no set-up of their
    // own.
    static void SetUpTestSuite() { ASSERT_TRUE(al_init()); }
};

} // namespace

// ---------------------------------------------------------------- objects

TEST(VectorObject, HoldsAtMost256Segments)
{
    object_ptr object(r7f_create_vector_object());
    ASSERT_TRUE(object);
    EXPECT_EQ(object->segments, 0);
    // Each segment carries its index in x1, which later shows what moved where.
    for (int i = 0; i < R7F_MAX_VECTOR_SEGMENTS; i++) {
        ASSERT_TRUE(r7f_add_vector_segment(object.get(), static_cast<float>(i), 0, 0, 1, 1, 1,
                                           al_map_rgb(1, 2, 3), 2.0f))
            << "segment " << i;
    }
    EXPECT_FALSE(r7f_add_vector_segment(object.get(), 0, 0, 0, 1, 1, 1, al_map_rgb(1, 2, 3), 2.0f))
        << "the 257th segment";
    EXPECT_EQ(object->segments, R7F_MAX_VECTOR_SEGMENTS);
    EXPECT_EQ(object->segment[255]->x1, 255.0f);

    // Room made by a removal can be used again.
    ASSERT_TRUE(r7f_remove_vector_segment(object.get(), 0));
    // After slot 0 is removed, the old segment 1 sits in slot 0 and the old 255 in slot 254. The
    // new one must therefore land in slot 255, behind the rest, and not in the slot that was
    // removed.
    EXPECT_TRUE(r7f_add_vector_segment(object.get(), 999, 0, 0, 1, 1, 1, al_map_rgb(1, 2, 3), 2.0f));
    EXPECT_EQ(object->segment[255]->x1, 999.0f);
    EXPECT_EQ(object->segment[0]->x1, 1.0f);
}

TEST(VectorObject, AddedSegmentKeepsEveryField)
{
    object_ptr object(r7f_create_vector_object());
    // Every argument has a different value, so two fields swapped on the way in cannot go
    // unnoticed.
    ASSERT_TRUE(r7f_add_vector_segment(object.get(), 1, 2, 3, 4, 5, 6, al_map_rgba(10, 20, 30, 40), 7.5f));
    const R7F_VECTOR_SEGMENT &s = *object->segment[0];
    EXPECT_EQ((std::vector<float>{s.x1, s.y1, s.z1, s.x2, s.y2, s.z2, s.thickness}),
              (std::vector<float>{1, 2, 3, 4, 5, 6, 7.5f}));
    EXPECT_EQ(bytes_of(s.color), (rgba{10, 20, 30, 40}));
}

TEST(VectorObject, RemovingMovesLaterSegmentsDown)
{
    struct Case {
        int index;
        bool want_ok;
        std::vector<float> want_left; // x1 of the segments that remain, in order
    };
    // Four segments with x1 from 0 to 3. Removing index 1 leaves 0, 2, 3. Index 4 is the first one
    // past the end, and the extreme integers would show index arithmetic that overflows before the
    // range check.
    const Case cases[] = {
        {0, true, {1, 2, 3}},
        {1, true, {0, 2, 3}},
        {3, true, {0, 1, 2}},
        {4, false, {0, 1, 2, 3}},
        {-1, false, {0, 1, 2, 3}},
        {std::numeric_limits<int>::max(), false, {0, 1, 2, 3}},
        {std::numeric_limits<int>::min(), false, {0, 1, 2, 3}},
    };
    for (const Case &c : cases) {
        // Built anew for each case, because a successful removal changes the object.
        object_ptr object =
            make_object({{0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0}, {2, 0, 0, 0, 0, 0}, {3, 0, 0, 0, 0, 0}});
        ASSERT_TRUE(object);
        EXPECT_EQ(r7f_remove_vector_segment(object.get(), c.index), c.want_ok) << "index " << c.index;
        std::vector<float> left;
        for (int i = 0; i < object->segments; i++) {
            left.push_back(object->segment[i]->x1);
        }
        EXPECT_EQ(left, c.want_left) << "index " << c.index;
        // Holds after refusals as well: with 4 segments left, slot 4 was never filled. After a
        // removal it shows that the last pointer was cleared and does not stay behind as a second
        // reference to the moved segment.
        EXPECT_EQ(object->segment[object->segments], nullptr)
            << "index " << c.index << ": the slot after the last is cleared";
    }
}

TEST(VectorObject, EmptyAndMissingObjectsAreRefused)
{
    object_ptr empty(r7f_create_vector_object());
    // Index 0 is out of range while the count is 0.
    EXPECT_FALSE(r7f_remove_vector_segment(empty.get(), 0));
    EXPECT_FALSE(r7f_remove_vector_segment(nullptr, 0));
    EXPECT_FALSE(r7f_add_vector_segment(nullptr, 0, 0, 0, 0, 0, 0, al_map_rgb(0, 0, 0), 1));
    // Passing null to the destroy function must do nothing, as with free.
    r7f_destroy_vector_object(nullptr);
}

TEST(VectorObject, CountOutsideTheTableIsNotTrusted)
{
    // The count is a public field; a bad value must not lead outside the table.
    object_ptr object = make_object({{0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0}});
    // 300 lies above the 256 slots. Adding at slot 300 would write past the table, and index 299
    // below passes a comparison with the count alone, so the functions must check against the
    // table's size too.
    object->segments = 300;
    EXPECT_FALSE(r7f_add_vector_segment(object.get(), 0, 0, 0, 0, 0, 0, al_map_rgb(0, 0, 0), 1));
    EXPECT_FALSE(r7f_remove_vector_segment(object.get(), 299));
    // With a negative count, adding would write in front of the table, and even index 0 is not
    // below the count.
    object->segments = -4;
    EXPECT_FALSE(r7f_add_vector_segment(object.get(), 0, 0, 0, 0, 0, 0, al_map_rgb(0, 0, 0), 1));
    EXPECT_FALSE(r7f_remove_vector_segment(object.get(), 0));
    // Destroying still frees both segments (the leak checker would tell).
}

// ---------------------------------------------------------------- fonts

TEST(VectorFont, CharactersAreSetReplacedAndRemoved)
{
    font_ptr font(r7f_create_vector_font());
    ASSERT_TRUE(font);
    EXPECT_EQ(font->height, 0.0f);
    for (const R7F_VECTOR_CHARACTER *record : font->character) {
        EXPECT_EQ(record, nullptr);
    }

    // The first and last slots and one in between. Code 0 is a slot like any other, although a C
    // string can never reach it.
    for (int character : {0, int('A'), 255}) {
        ASSERT_TRUE(add_character(font.get(), character, make_object({{0, 0, 0, 1, 1, 0}}), 5.0f))
            << character;
        ASSERT_NE(font->character[character], nullptr) << character;
        EXPECT_EQ(font->character[character]->width, 5.0f) << character;
    }

    // Replacing a character frees the old shape (the leak checker watches).
    object_ptr replacement = make_object({{0, 0, 0, 2, 2, 0}, {0, 0, 0, 3, 3, 0}});
    // Taken before the move, since `replacement` is empty afterwards and the test still needs the
    // address to compare with.
    R7F_VECTOR_OBJECT *shape = replacement.get();
    ASSERT_TRUE(add_character(font.get(), 'A', std::move(replacement), 7.0f));
    EXPECT_EQ(font->character[int{'A'}]->object, shape);
    EXPECT_EQ(font->character[int{'A'}]->width, 7.0f);

    // Setting the same shape again only changes the width.
    ASSERT_TRUE(r7f_add_vector_character(font.get(), 'A', shape, 9.0f));
    EXPECT_EQ(font->character[int{'A'}]->object, shape);
    EXPECT_EQ(shape->segments, 2);
    EXPECT_EQ(font->character[int{'A'}]->width, 9.0f);

    // A blank: no shape, only an advance.
    ASSERT_TRUE(r7f_add_vector_character(font.get(), ' ', nullptr, 4.0f));
    // Two blanks of width 4 give 8: an entry without a shape still advances the text.
    EXPECT_EQ(r7f_get_vector_text_width(font.get(), "  "), 8.0f);

    EXPECT_TRUE(r7f_remove_vector_character(font.get(), 'A'));
    EXPECT_EQ(font->character[int{'A'}], nullptr);
    // Removing what is not there counts as success; only a code outside the table, or no font at
    // all, is refused.
    EXPECT_TRUE(r7f_remove_vector_character(font.get(), 'A')) << "an empty slot";
    EXPECT_TRUE(r7f_remove_vector_character(font.get(), 255));
    EXPECT_EQ(font->character[255], nullptr);
}

TEST(VectorFont, CharacterOutsideTheTableIsRefused)
{
    font_ptr font(r7f_create_vector_font());
    // 256 is the first code past the table. -1 and -128 are what the bytes 0xFF and 0x80 become
    // when a signed char is passed on as an int; they must be refused, not used as an index.
    for (int character : {-1, 256, -128, std::numeric_limits<int>::max()}) {
        object_ptr object = make_object({{0, 0, 0, 1, 1, 0}});
        EXPECT_FALSE(r7f_add_vector_character(font.get(), character, object.get(), 1.0f)) << character;
        EXPECT_FALSE(r7f_remove_vector_character(font.get(), character)) << character;
        // The object stayed the caller's and is freed here.
    }
    // Both functions must refuse a missing font even with a valid code, and the object again
    // remains with its pointer here.
    object_ptr object = make_object({{0, 0, 0, 1, 1, 0}});
    EXPECT_FALSE(r7f_add_vector_character(nullptr, 'A', object.get(), 1.0f));
    EXPECT_FALSE(r7f_remove_vector_character(nullptr, 'A'));
    r7f_destroy_vector_font(nullptr);
}

TEST(VectorFont, HeightIsTheLowestPointOfAnyCharacter)
{
    struct Case {
        const char *what;
        std::vector<line> a, b;
        float want;
    };
    // y grows downwards, so the height is the largest y of either end point in any character, and
    // never less than 0. In the third case one character reaches 4 and the other 9, so the font's
    // height is 9; in the fourth all points are negative and 0 remains.
    const Case cases[] = {
        {"segments reaching y = 12", {{0, 0, 0, 5, 12, 0}}, {{0, 3, 0, 5, 8, 0}}, 12.0f},
        {"reached by a first end point", {{0, 12.5f, 0, 5, 1, 0}}, {}, 12.5f},
        {"taken over both characters", {{0, 0, 0, 0, 4, 0}}, {{0, 9, 0, 0, 0, 0}}, 9.0f},
        {"only above y = 0", {{0, -10, 0, 5, -2, 0}}, {{0, -1, 0, 0, -3, 0}}, 0.0f},
        {"no segments", {}, {}, 0.0f},
    };
    for (const Case &c : cases) {
        font_ptr font(r7f_create_vector_font());
        object_ptr a(r7f_create_vector_object());
        object_ptr b(r7f_create_vector_object());
        // Objects are filled here and not by make_object so that an empty list of lines also goes
        // through the same path.
        for (const line &l : c.a) {
            r7f_add_vector_segment(a.get(), l.x1, l.y1, l.z1, l.x2, l.y2, l.z2, al_map_rgb(0, 0, 0), 1);
        }
        for (const line &l : c.b) {
            r7f_add_vector_segment(b.get(), l.x1, l.y1, l.z1, l.x2, l.y2, l.z2, al_map_rgb(0, 0, 0), 1);
        }
        ASSERT_TRUE(add_character(font.get(), 'a', std::move(a), 1));
        ASSERT_TRUE(add_character(font.get(), 'b', std::move(b), 1));
        EXPECT_EQ(r7f_get_vector_text_height(font.get()), c.want) << c.what;
        // The factor multiplies the height directly: 12 at 0.5 gives 6.
        EXPECT_EQ(r7f_get_morphed_vector_text_height(font.get(), 0.5f), 0.5f * c.want) << c.what;

        // The height survives a save and a load, where it is computed afresh.
        const saved file = save_font(font.get());
        ASSERT_TRUE(file.ok) << c.what;
        font_ptr loaded = load_font(as_bytes(file.data));
        ASSERT_TRUE(loaded) << c.what;
        EXPECT_EQ(loaded->height, c.want) << c.what;
    }
    EXPECT_EQ(r7f_get_vector_text_height(nullptr), 0.0f);
    EXPECT_EQ(r7f_get_morphed_vector_text_height(nullptr, 2.0f), 0.0f);
}

TEST(VectorFont, TextWidthCountsOnlyCharactersThatExist)
{
    // The widths 10, 2.5, 7 and 100 differ, so a byte that ends up at the wrong character changes
    // the sum.
    font_ptr font(r7f_create_vector_font());
    ASSERT_TRUE(add_character(font.get(), 'A', make_object({{0, 0, 0, 1, 1, 0}}), 10.0f));
    ASSERT_TRUE(add_character(font.get(), 'i', make_object({{0, 0, 0, 0, 1, 0}}), 2.5f));
    ASSERT_TRUE(add_character(font.get(), 0xE9, make_object({{0, 0, 0, 1, 1, 0}}), 7.0f));
    ASSERT_TRUE(add_character(font.get(), 0x80, make_object({{0, 0, 0, 1, 1, 0}}), 100.0f));

    struct Case {
        const char *text;
        float scale_x;
        float want;
    };
    // "A\xE9i" is 10 + 7 + 2.5 = 19.5. The letter after \xE9 must not be a hexadecimal digit, as
    // the compiler would read it into the escape. "AiA" is 22.5, so scale 2 gives 45 and scale 0.5
    // gives 11.25; a negative scale gives a negative width.
    const Case
        cases[] =
            {
                {"", 1, 0},           {"A", 1, 10},
                {"AiA", 1, 22.5f},    {"A?A", 1, 20}, // '?' has no character and no width
                {"???", 1, 0},        {"\xE9", 1, 7}, // bytes above 127 reach their own characters
                {"A\xE9i", 1, 19.5f}, {"\x80", 1, 100},
                {"AiA", 2, 45},       {"AiA", 0.5f, 11.25f},
                {"AiA", 0, 0},        {"A", -1, -10},
            };
    for (const Case &c : cases) {
        EXPECT_FLOAT_EQ(r7f_get_morphed_vector_text_width(font.get(), c.scale_x, c.text), c.want)
            << "text \"" << c.text << "\" scale " << c.scale_x;
        // At scale 1 the plain function has to agree with the scaled one, so the same rows serve
        // for both.
        if (c.scale_x == 1) {
            EXPECT_FLOAT_EQ(r7f_get_vector_text_width(font.get(), c.text), c.want)
                << "text \"" << c.text << "\"";
        }
    }
    // Without a text or a font the width is 0 and nothing is read.
    EXPECT_EQ(r7f_get_vector_text_width(font.get(), nullptr), 0.0f);
    EXPECT_EQ(r7f_get_morphed_vector_text_width(nullptr, 2.0f, "A"), 0.0f);
}

// ---------------------------------------------------------------- geometry

// A view with focal length (virtual width) 200 and its focus at (100, 75):
// depth 200 halves every distance from the focus, depth -100 doubles it.
class VectorGeometry : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The focal length comes from these globals, so they have to be set before anything is
        // projected; 200 makes the factor for a depth z equal to 200 / (200 + z).
        r7f_virtual_display_width = 200;
        r7f_virtual_display_height = 150;
        view = r7f_create_view(0, 0, 200, 150, 100, 75, 0);
        ASSERT_NE(view, nullptr);
        r7f_current_view = view;
    }
    void TearDown() override
    {
        // The global is cleared before the view is destroyed, so it never points at a freed view.
        // The test without a view also requires it to be null.
        r7f_current_view = nullptr;
        r7f_destroy_view(view);
        // Put back to 0 so that tests running later in the same process do not inherit this
        // display size.
        r7f_virtual_display_width = 0;
        r7f_virtual_display_height = 0;
    }
    R7F_VIEW *view = nullptr;
};

// Where an object is put: the anchor and a scale for each axis. An object point p lands at anchor
// + p * scale before the projection.
struct placed {
    float x, y, z, sx, sy, sz;
};

// Lets the failure messages show the placement along with the case's name.
std::ostream &operator<<(std::ostream &out, const placed &p)
{
    return out << "at (" << p.x << ", " << p.y << ", " << p.z << ") scales (" << p.sx << ", " << p.sy << ", "
               << p.sz << ")";
}

// Arrays would compare by address; a vector compares by value and is printed in full by a failed
// expectation.
std::vector<float> as_vector(const float line[4])
{
    return {line[0], line[1], line[2], line[3]};
}

TEST_F(VectorGeometry, SegmentLandsOnItsProjectedPoints)
{
    struct Case {
        const char *what;
        line segment;
        placed at;
        std::vector<float> want;
    };
    // Each end is scaled, moved to the anchor, projected and shifted by half a pixel. Point (0,
    // 15) at depth 200 has the factor 200 / 400 = 0.5: x = 100 + (0 - 100) * 0.5 = 50 and y = 75 +
    // (15 - 75) * 0.5 = 45, giving (50.5, 45.5). The two ends may have different depths: with
    // scale z 2, an end at z 100 lies at depth 200 while the other stays at 0.
    const Case cases[] = {
        {"flat, stretched twice in x",
         {0, 0, 0, 10, 0, 0},
         {100, 50, 0, 2, 1, 1},
         {100.5f, 50.5f, 120.5f, 50.5f}},
        {"morph 1", {-10, -20, 0, 10, 20, 0}, {50, 60, 0, 1, 1, 1}, {40.5f, 40.5f, 60.5f, 80.5f}},
        {"morph 0.5", {-10, -20, 0, 10, 20, 0}, {50, 60, 0, 0.5f, 0.5f, 0.5f}, {45.5f, 50.5f, 55.5f, 70.5f}},
        {"morph 0 collapses to the anchor",
         {-10, -20, 0, 10, 20, 0},
         {50, 60, 0, 0, 0, 0},
         {50.5f, 60.5f, 50.5f, 60.5f}},
        {"mirrored by a negative scale",
         {0, 0, 0, 10, 5, 0},
         {50, 60, 0, -1, -1, 1},
         {50.5f, 60.5f, 40.5f, 55.5f}},
        {"twice as far, halfway to the focus",
         {0, 0, 0, 100, 0, 0},
         {0, 15, 200, 1, 1, 1},
         {50.5f, 45.5f, 100.5f, 45.5f}},
        {"depth from the segment times scale z",
         {0, 0, 0, 100, 0, 100},
         {0, 15, 0, 1, 1, 2},
         {0.5f, 15.5f, 100.5f, 45.5f}},
        {"closer, twice the distance",
         {50, 75, 0, 150, 75, 0},
         {0, 0, -100, 1, 1, 1},
         {0.5f, 75.5f, 200.5f, 75.5f}},
        {"scale z 0 keeps the object flat",
         {0, 0, 50, 10, 0, -300},
         {20, 30, 0, 1, 1, 0},
         {20.5f, 30.5f, 30.5f, 30.5f}},
    };
    for (const Case &c : cases) {
        // Colour and thickness are only there to complete the record; the projection returns four
        // coordinates and nothing else.
        const R7F_VECTOR_SEGMENT segment{c.segment.x1, c.segment.y1, c.segment.z1,        c.segment.x2,
                                         c.segment.y2, c.segment.z2, al_map_rgb(0, 0, 0), 1};
        float got[4] = {};
        ASSERT_TRUE(
            r7f_project_vector_segment(&segment, c.at.x, c.at.y, c.at.z, c.at.sx, c.at.sy, c.at.sz, got))
            << c.what << " " << c.at;
        // Exact comparison works because the factors used are 0.5, 1 and 2, which floats hold
        // without rounding.
        EXPECT_EQ(as_vector(got), c.want) << c.what << " " << c.at;
    }
}

TEST_F(VectorGeometry, NothingBehindTheViewer)
{
    struct Case {
        const char *what;
        line segment;
        placed at;
    };
    // A depth of -200 makes the divisor 200 + z zero, so the limit itself is refused as well as
    // everything beyond it. One such end is enough to refuse the whole segment. The scale counts:
    // z = -50 with scale z 4 is exactly -200. NaN needs a check of its own, because comparisons
    // with it are false.
    const Case cases[] = {
        {"at the viewer", {0, 0, 0, 10, 0, 0}, {0, 0, -200, 1, 1, 1}},
        {"behind the viewer", {0, 0, 0, 10, 0, 0}, {0, 0, -500, 1, 1, 1}},
        {"first end behind", {0, 0, -250, 10, 0, 0}, {0, 0, 0, 1, 1, 1}},
        {"second end behind", {0, 0, 0, 10, 0, -200}, {0, 0, 0, 1, 1, 1}},
        {"behind once scaled in depth", {0, 0, -50, 10, 0, 0}, {0, 0, 0, 1, 1, 4}},
        {"depth not a number", {0, 0, 0, 10, 0, 0}, {0, 0, std::nanf(""), 1, 1, 1}},
        {"position not a number", {0, 0, 0, 10, 0, 0}, {std::nanf(""), 0, 0, 1, 1, 1}},
        {"position infinite", {0, 0, 0, 10, 0, 0}, {0, std::numeric_limits<float>::infinity(), 0, 1, 1, 1}},
    };
    for (const Case &c : cases) {
        const R7F_VECTOR_SEGMENT segment{c.segment.x1, c.segment.y1, c.segment.z1,        c.segment.x2,
                                         c.segment.y2, c.segment.z2, al_map_rgb(0, 0, 0), 1};
        // Four distinct values make any write into the output visible, even when just one
        // coordinate was stored before the refusal.
        float got[4] = {1, 2, 3, 4};
        EXPECT_FALSE(
            r7f_project_vector_segment(&segment, c.at.x, c.at.y, c.at.z, c.at.sx, c.at.sy, c.at.sz, got))
            << c.what;
        EXPECT_EQ(as_vector(got), (std::vector<float>{1, 2, 3, 4}))
            << c.what << ": the line is left as it was";
    }
    float got[4];
    EXPECT_FALSE(r7f_project_vector_segment(nullptr, 0, 0, 0, 1, 1, 1, got));
}

TEST_F(VectorGeometry, ExtrusionRecedesFromTheFirstPoint)
{
    struct Case {
        const char *what;
        line segment;
        placed at;
        float depth;
        std::vector<float> want;
        bool want_ok;
    };
    // The line runs from the first point to the same point `depth` further away. The depth is
    // added after scaling: z 100 with scale 2 starts at 200 and ends at 400, where the factor is
    // 1/3, so x = 100 - 100 / 3 + 0.5 = 67.1667 and y = 75 - 60 / 3 + 0.5 = 55.5. The last case
    // would end at depth 200, in front of the viewer, but is refused because it starts at -300.
    const Case cases[] = {
        // The second end point never matters.
        {"into the distance",
         {0, 15, 0, 7, 7, 7},
         {0, 0, 0, 1, 1, 1},
         200,
         {0.5f, 15.5f, 50.5f, 45.5f},
         true},
        {"from a scaled depth",
         {0, 15, 100, -3, -3, -3},
         {0, 0, 0, 1, 1, 2},
         200,
         {50.5f, 45.5f, 67.16666f, 55.5f},
         true},
        {"towards the viewer",
         {100, 15, 0, 0, 0, 0},
         {0, 0, 0, 1, 1, 1},
         -100,
         {100.5f, 15.5f, 100.5f, -44.5f},
         true},
        {"no depth: a point",
         {10, 20, 0, 0, 0, 0},
         {5, 5, 0, 2, 2, 1},
         0,
         {25.5f, 45.5f, 25.5f, 45.5f},
         true},
        {"reaching behind the viewer", {0, 0, 0, 0, 0, 0}, {0, 0, 0, 1, 1, 1}, -200, {9, 9, 9, 9}, false},
        {"starting behind the viewer", {0, 0, -300, 0, 0, 0}, {0, 0, 0, 1, 1, 1}, 500, {9, 9, 9, 9}, false},
    };
    for (const Case &c : cases) {
        const R7F_VECTOR_SEGMENT segment{c.segment.x1, c.segment.y1, c.segment.z1,        c.segment.x2,
                                         c.segment.y2, c.segment.z2, al_map_rgb(0, 0, 0), 1};
        // The refused cases expect these nines back, so they also show that the output was not
        // touched.
        float got[4] = {9, 9, 9, 9};
        EXPECT_EQ(r7f_project_vector_extrusion(&segment, c.at.x, c.at.y, c.at.z, c.at.sx, c.at.sy, c.at.sz,
                                               c.depth, got),
                  c.want_ok)
            << c.what;
        for (int i = 0; i < 4; i++) {
            // A tolerance is needed here since the factor 1/3 cannot be held exactly.
            EXPECT_NEAR(got[i], c.want[i], 1e-3) << c.what << ", coordinate " << i;
        }
    }
}

TEST(VectorGeometryWithoutView, DrawsFlat)
{
    // Depends on the fixture above having cleared the global in its TearDown.
    ASSERT_EQ(r7f_current_view, nullptr);
    // With a view, a depth of -5000 would be far behind the viewer and 500 would shrink the line.
    // Without one, depth is ignored: x = 3 + 10 + 0.5 = 13.5 for the second end.
    const R7F_VECTOR_SEGMENT segment{0, 0, 500, 10, 0, -5000, al_map_rgb(0, 0, 0), 1};
    float got[4] = {};
    ASSERT_TRUE(r7f_project_vector_segment(&segment, 3, 4, 0, 1, 1, 1, got));
    EXPECT_EQ(as_vector(got), (std::vector<float>{3.5f, 4.5f, 13.5f, 4.5f}));
}

// ---------------------------------------------------------------- object files

TEST_F(VectorMemory, ObjectIsWrittenByteForByte)
{
    // Fixes the layout: name, count, six coordinates, four colour bytes in the order red, green,
    // blue, alpha, then the thickness. Numbers are text with six decimals behind a length byte,
    // which is 8 for "1.500000" and 9 for "-2.000000". A change in any of this would make existing
    // files unreadable.
    object_ptr object(r7f_create_vector_object());
    ASSERT_TRUE(r7f_add_vector_segment(object.get(), 1.5f, -2, 0, 10, 0.25f, -0.125f,
                                       al_map_rgba(255, 128, 1, 0), 3));
    const saved file = save_object(object.get());
    ASSERT_TRUE(file.ok);
    bytes want;
    want.header("R7FV").int32(1);
    for (const char *value : {"1.500000", "-2.000000", "0.000000", "10.000000", "0.250000", "-0.125000"}) {
        want.number(value);
    }
    want.byte(255).byte(128).byte(1).byte(0).number("3.000000");
    // Compared as text first for a readable message. It shows only the first 48 bytes, so the full
    // comparison that follows is still needed.
    EXPECT_EQ(printable(as_bytes(file.data)), printable(want));
    EXPECT_EQ(file.data, want.data);
}

TEST_F(VectorMemory, ObjectsSurviveSaveAndLoad)
{
    struct Case {
        const char *what;
        object_ptr object;
    };
    // A full table with different values in every segment. Quarters and eighths of whole numbers
    // need at most three decimals, so they come back from six-decimal text exactly, as the
    // comparison requires.
    object_ptr full(r7f_create_vector_object());
    for (int i = 0; i < R7F_MAX_VECTOR_SEGMENTS; i++) {
        const auto f = static_cast<float>(i);
        r7f_add_vector_segment(full.get(), f, -f, f / 4, 1000.5f - f, f * 8, -0.75f,
                               al_map_rgba(i, 255 - i, i / 2, 255), f / 8);
    }
    Case cases[] = {
        {"empty", object_ptr(r7f_create_vector_object())},
        {"one segment", make_object({{1, 2, 3, 4, 5, 6}}, al_map_rgba(9, 8, 7, 6), 0.5f)},
        {"hairline, large values",
         make_object({{-123456.5f, 98765.25f, 0, 0, 0, 1e6f}}, al_map_rgb(0, 0, 0), 0)},
        {"full", std::move(full)},
    };
    for (const Case &c : cases) {
        const saved file = save_object(c.object.get());
        ASSERT_TRUE(file.ok) << c.what;
        object_ptr loaded = load_object(as_bytes(file.data));
        expect_same_segments(loaded.get(), c.object.get(), c.what);
    }
}

TEST_F(VectorMemory, ObjectsAreReadFromTheFilePosition)
{
    // Two objects back to back, as a game would keep them in one data file.
    object_ptr a = make_object({{1, 1, 1, 2, 2, 2}});
    object_ptr b = make_object({{3, 3, 3, 4, 4, 4}, {5, 5, 5, 6, 6, 6}});
    const saved first_file = save_object(a.get());
    const saved second_file = save_object(b.get());
    ASSERT_TRUE(first_file.ok && second_file.ok);
    // Both files share one buffer, and each load must stop right after its last thickness. Reading
    // a byte too many or too few would put the second load in the middle of a name and make it
    // fail.
    std::vector<unsigned char> memory = first_file.data;
    memory.insert(memory.end(), second_file.data.begin(), second_file.data.end());
    file_ptr file(al_open_memfile(memory.data(), static_cast<int64_t>(memory.size()), "rb"));
    ASSERT_TRUE(file);
    // The order matters: the second load starts at the position the first one left.
    object_ptr first(r7f_load_vector_object_f(file.get()));
    object_ptr second(r7f_load_vector_object_f(file.get()));
    expect_same_segments(first.get(), a.get(), "first");
    expect_same_segments(second.get(), b.get(), "second");
}

TEST_F(VectorMemory, HostileObjectFilesAreRefused)
{
    // 154 bytes: the name ends at 16, the count at 20, and the first segment runs from 20 to 87
    // with its colour at 74.
    const bytes whole = bytes{}.object(2);
    struct Case {
        const char *what;
        bytes content;
    };
    // Cuts follow that layout: 20 + 5 ends inside the first coordinate and 20 + 6 * 9 just before
    // the colour. The file with all 257 segments present shows that the limit itself refuses it
    // and not a lack of data. "R7FVX" shows that the zero byte after the name is compared. 1e39 is
    // a valid number but above the largest float, about 3.4e38.
    const Case cases[] = {
        {"nothing", bytes{}},
        {"short header", bytes{}.raw("R7FV").raw(std::string(11, '\0'))},
        {"wrong name", bytes{}.header("R7FX").int32(0)},
        {"lower case", bytes{}.header("r7fv").int32(0)},
        {"a font header", bytes{}.header("R7FVF").int32(0)},
        {"name without its terminator", bytes{}.header("R7FVX").int32(0)},
        {"header without count", bytes{}.header("R7FV")},
        {"half a count", bytes{}.header("R7FV").byte(1).byte(0)},
        {"257 segments", bytes{}.header("R7FV").int32(257)},
        {"257 segments all there", bytes{}.object(257)},
        {"huge count", bytes{}.header("R7FV").int32(std::numeric_limits<int32_t>::max()).segment()},
        {"count 2, one segment", bytes{}.header("R7FV").int32(2).segment()},
        {"count 1, no segment", bytes{}.header("R7FV").int32(1)},
        {"float length past the end", bytes{}.header("R7FV").int32(1).byte(200).raw("1.0")},
        {"float length byte only", bytes{}.header("R7FV").int32(1).byte(8)},
        {"not a number", bytes{}.header("R7FV").int32(1).segment("nan")},
        {"infinite", bytes{}.header("R7FV").int32(1).segment("inf")},
        {"beyond float range", bytes{}.header("R7FV").int32(1).segment("1e39")},
        {"cut in the header", whole.cut(10)},
        {"cut in the count", whole.cut(18)},
        {"cut in a coordinate", whole.cut(20 + 5)},
        {"cut before the colour", whole.cut(20 + 6 * 9)},
        {"cut in the colour", whole.cut(20 + 6 * 9 + 2)},
        {"cut before the thickness", whole.cut(20 + 6 * 9 + 4)},
        {"cut in the last thickness", whole.cut(whole.data.size() - 1)},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(load_object(c.content), nullptr) << c.what << ": " << printable(c.content);
    }
    // The cut cases only mean something if the same bytes load when left whole.
    EXPECT_NE(load_object(whole), nullptr) << "the uncut file";
    EXPECT_EQ(r7f_load_vector_object_f(nullptr), nullptr);
}

TEST_F(VectorMemory, UnusualButValidObjectFilesLoad)
{
    struct Case {
        const char *what;
        bytes content;
        int want_segments;
    };
    // The counterpart of the refusals above. A count of 0 or less gives an empty object, not an
    // error. The name is compared up to and including its zero byte: 4 + 1 + 11 bytes fill the 16,
    // and the last 11 may be anything.
    const Case cases[] = {
        {"no segments", bytes{}.header("R7FV").int32(0), 0},
        {"negative count: empty", bytes{}.header("R7FV").int32(-5), 0},
        {"most negative count: empty", bytes{}.header("R7FV").int32(std::numeric_limits<int32_t>::min()), 0},
        {"header bytes after the name are not compared",
         bytes{}.raw("R7FV").raw(std::string(1, '\0')).raw("anything!!!").int32(1).segment(), 1},
        {"256 segments", bytes{}.object(256), 256},
        {"trailing bytes are left unread", bytes{}.object(1).raw("more"), 1},
        {"empty number reads 0", bytes{}.header("R7FV").int32(1).segment(""), 1},
        {"number with a blank and a plus", bytes{}.header("R7FV").int32(1).segment(" +2.5"), 1},
    };
    for (const Case &c : cases) {
        object_ptr object = load_object(c.content);
        ASSERT_NE(object, nullptr) << c.what << ": " << printable(c.content);
        EXPECT_EQ(object->segments, c.want_segments) << c.what;
    }
    // Loading alone would not show what was read, so the blank and the plus sign are checked by
    // value here.
    object_ptr read = load_object(bytes{}.header("R7FV").int32(1).segment(" +2.5"));
    EXPECT_EQ(read->segment[0]->y2, 2.5f);
    EXPECT_EQ(bytes_of(read->segment[0]->color), (rgba{10, 20, 30, 255}));
}

TEST_F(VectorMemory, ObjectSavesReportEveryFailedWrite)
{
    object_ptr object = make_object({{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}});
    // The complete size, 157 bytes, is needed to place the cuts near the end: both size - 5 and
    // size - 1 fall inside the last thickness.
    const saved whole = save_object(object.get());
    ASSERT_TRUE(whole.ok);
    // A file that takes only part of the object: every cut is reported, not
    // just one in the header, so a half-written object never passes as saved.
    for (size_t capacity : {size_t(0), size_t(15), size_t(16), size_t(19), size_t(25), whole.data.size() - 5,
                            whole.data.size() - 1}) {
        const saved cut = save_object(object.get(), capacity);
        EXPECT_FALSE(cut.ok) << "room for " << capacity << " of " << whole.data.size() << " bytes";
    }
    // Without this, a save that always demanded spare room would pass the loop above.
    EXPECT_TRUE(save_object(object.get(), whole.data.size()).ok) << "exactly enough room";
    EXPECT_FALSE(r7f_save_vector_object_f(object.get(), nullptr));
    EXPECT_FALSE(save_object(nullptr).ok);
}

TEST_F(VectorMemory, UnsaveableObjectsWriteNothing)
{
    struct Case {
        const char *what;
        object_ptr object;
    };
    // The first three start as ordinary objects, because neither a wrong count nor a missing
    // segment can be made by adding segments; they are spoiled below.
    Case cases[] = {
        {"count above the table", make_object({{0, 0, 0, 0, 0, 0}})},
        {"negative count", make_object({{0, 0, 0, 0, 0, 0}})},
        {"missing segment", make_object({{0, 0, 0, 0, 0, 0}})},
        {"coordinate not a number", make_object({{0, 0, std::nanf(""), 0, 0, 0}})},
        {"infinite thickness",
         make_object({{0, 0, 0, 0, 0, 0}}, al_map_rgb(0, 0, 0), std::numeric_limits<float>::infinity())},
    };
    cases[0].object->segments = 257;
    cases[1].object->segments = -1;
    // One segment with a count of 2: slot 1 is inside the table and below the count, but null.
    cases[2].object->segments = 2;
    for (Case &c : cases) {
        const saved file = save_object(c.object.get());
        EXPECT_FALSE(file.ok) << c.what;
        // No byte at all may be written, so the whole object has to be checked before its header
        // goes out.
        EXPECT_TRUE(file.data.empty()) << c.what << ": " << file.data.size() << " bytes written";
    }
}

TEST_F(VectorMemory, ColoursAreStoredAsClampedBytes)
{
    struct Case {
        ALLEGRO_COLOR color;
        rgba want;
    };
    // Components outside 0 to 1 are clamped: 2.0 becomes 255 and -1.0 becomes 0. In between they
    // are rounded: 0.5 * 255 = 127.5 is stored as 128. NaN is stored as 0.
    const Case cases[] = {
        {al_map_rgba(0, 1, 254, 255), {0, 1, 254, 255}},
        {al_map_rgba(127, 128, 129, 7), {127, 128, 129, 7}},
        {al_map_rgba_f(2.0f, -1.0f, 0.5f, 1.0f), {255, 0, 128, 255}},
        {al_map_rgba_f(std::nanf(""), 1.0f, 1.0f, 0.0f), {0, 255, 255, 0}},
    };
    for (const Case &c : cases) {
        object_ptr object = make_object({{0, 0, 0, 0, 0, 0}}, c.color);
        const saved file = save_object(object.get());
        ASSERT_TRUE(file.ok);
        object_ptr loaded = load_object(as_bytes(file.data));
        ASSERT_TRUE(loaded);
        EXPECT_EQ(bytes_of(loaded->segment[0]->color), c.want)
            << "colour (" << c.color.r << ", " << c.color.g << ", " << c.color.b << ", " << c.color.a << ")";
    }
}

// ---------------------------------------------------------------- font files

namespace {

// A small font: 'A' (two segments), 'b', a blank ' ' and byte 255.
font_ptr sample_font()
{
    // The entries cover the different kinds of record: several segments, a negative y, no shape,
    // and the last slot of the table. The height is 12, from 'A', since 'b' reaches only 10.
    font_ptr font(r7f_create_vector_font());
    if (!font ||
        !add_character(
            font.get(), 'A',
            make_object({{0, 12, 0, 5, 0, 0}, {5, 0, 0, 10, 12, 0}}, al_map_rgb(200, 100, 50), 1.5f),
            11.0f) ||
        !add_character(font.get(), 'b', make_object({{0, -2, 0, 0, 10, 1}}), 6.25f) ||
        !r7f_add_vector_character(font.get(), ' ', nullptr, 4.0f) ||
        !add_character(font.get(), 255, make_object({{1, 1, 1, 2, 2, 2}}), 3.0f)) {
        return nullptr;
    }
    return font;
}

// Walks the whole table, so an additional character in `got` is found as well as a missing one.
// Widths and heights are compared exactly, which the values in sample_font allow.
void expect_same_font(const R7F_VECTOR_FONT *got, const R7F_VECTOR_FONT *want, const std::string &what)
{
    ASSERT_NE(got, nullptr) << what;
    EXPECT_EQ(got->height, want->height) << what;
    for (int c = 0; c < R7F_MAX_VECTOR_CHARACTERS; c++) {
        const R7F_VECTOR_CHARACTER *g = got->character[c];
        const R7F_VECTOR_CHARACTER *w = want->character[c];
        // An assertion, because the lines below read through both pointers.
        ASSERT_EQ(g == nullptr, w == nullptr) << what << ", character " << c;
        if (!w) {
            continue;
        }
        EXPECT_EQ(g->width, w->width) << what << ", character " << c;
        if (w->object) {
            expect_same_segments(g->object, w->object, what + ", character " + std::to_string(c));
        } else {
            // A blank comes back as a shape without segments.
            ASSERT_NE(g->object, nullptr) << what << ", character " << c;
            EXPECT_EQ(g->object->segments, 0) << what << ", character " << c;
        }
    }
}

} // namespace

TEST_F(VectorMemory, FontIsWrittenInItsLayout)
{
    font_ptr font(r7f_create_vector_font());
    // A character with an empty shape keeps the expected bytes short, yet contains a complete
    // object file.
    ASSERT_TRUE(add_character(font.get(), 'x', make_object({}), 2.0f));
    const saved file = save_font(font.get());
    ASSERT_TRUE(file.ok);
    bytes want;
    want.header("R7FVF");
    // One byte per code in ascending order, 0 for an absent character. The 1 for 'x' (code 120) is
    // followed at once by its object and its width, before the byte for 121. The total is 16 + 256
    // + 20 + 9 = 301 bytes.
    for (int c = 0; c < 'x'; c++) {
        want.byte(0);
    }
    want.byte(1).header("R7FV").int32(0).number("2.000000");
    for (int c = 'x' + 1; c < 256; c++) {
        want.byte(0);
    }
    EXPECT_EQ(file.data, want.data);

    // The temporary font lives until the end of the full expression, so it is still there while it
    // is saved.
    const saved empty = save_font(font_ptr(r7f_create_vector_font()).get());
    ASSERT_TRUE(empty.ok);
    EXPECT_EQ(empty.data.size(), 16u + 256u);
}

TEST_F(VectorMemory, FontsSurviveSaveAndLoad)
{
    font_ptr font = sample_font();
    ASSERT_TRUE(font);
    EXPECT_EQ(font->height, 12.0f);
    const saved file = save_font(font.get());
    ASSERT_TRUE(file.ok);
    font_ptr loaded = load_font(as_bytes(file.data));
    expect_same_font(loaded.get(), font.get(), "sample font");
    // 11 + 6.25 + 4 + 3 = 24.25; '?' is not in the font and adds nothing. The blank must have kept
    // its width through the file although it has no shape.
    EXPECT_EQ(r7f_get_vector_text_width(loaded.get(), "Ab \xFF?"), 11.0f + 6.25f + 4.0f + 3.0f);

    font_ptr empty(r7f_create_vector_font());
    const saved empty_file = save_font(empty.get());
    ASSERT_TRUE(empty_file.ok);
    expect_same_font(load_font(as_bytes(empty_file.data)).get(), empty.get(), "empty font");
}

TEST_F(VectorMemory, AnyNonZeroPresenceByteMeansACharacter)
{
    bytes content;
    // 0x80 tells apart a reader that tests for non-zero from one that compares with 1. The height
    // of 1 expected below comes from the builder's segment, whose coordinates are all 1.
    content.header("R7FVF").byte(0x80).object(1).number("5.000000");
    for (int c = 1; c < 256; c++) {
        content.byte(0);
    }
    font_ptr font = load_font(content);
    ASSERT_TRUE(font);
    ASSERT_NE(font->character[0], nullptr);
    EXPECT_EQ(font->character[0]->width, 5.0f);
    EXPECT_EQ(font->character[0]->object->segments, 1);
    EXPECT_EQ(font->height, 1.0f);
}

TEST_F(VectorMemory, HostileFontFilesAreRefused)
{
    font_ptr sample = sample_font();
    const bytes whole = as_bytes(save_font(sample.get()).data);
    // The first character in the file is the blank, byte 32.
    const size_t blank = 16 + 32;
    // A font with exactly one character. `record` is everything after the presence byte, so it has
    // to bring the width too; leaving it out is how a missing width is built.
    auto font_with = [](int character, const bytes &record) {
        bytes content;
        content.header("R7FVF");
        for (int c = 0; c < 256; c++) {
            if (c == character) {
                content.byte(1);
                content.data.insert(content.data.end(), record.data.begin(), record.data.end());
            } else {
                content.byte(0);
            }
        }
        return content;
    };
    struct Case {
        const char *what;
        bytes content;
    };
    const Case cases[] = {
        {"nothing", bytes{}},
        {"short header", bytes{}.raw("R7FVF")},
        {"an object header", bytes{}.object(0)},
        {"name without its terminator", bytes{}.header("R7FVFF").raw(std::string(256, '\0'))},
        {"header only", bytes{}.header("R7FVF")},
        {"presence bytes cut short", whole.cut(16 + 20)},
        {"character announced, nothing follows", whole.cut(blank + 1)},
        {"cut inside the first character's object", whole.cut(blank + 10)},
        {"cut before the first character's width", whole.cut(blank + 1 + 20)},
        {"cut in the middle", whole.cut(whole.data.size() / 2)},
        {"cut in the last width", whole.cut(whole.data.size() - 1)},
        {"cut before the last presence bytes", whole.cut(whole.data.size() - 10 - 28)},
        {"character with a font header", font_with('a', bytes{}.header("R7FVF").int32(0).number("1.0"))},
        {"character with a bad header", font_with('a', bytes{}.header("R7FX").int32(0).number("1.0"))},
        {"character with 257 segments", font_with('a', bytes{}.object(257).number("1.0"))},
        {"character with a huge count",
         font_with('a', bytes{}.header("R7FV").int32(std::numeric_limits<int32_t>::max()).number("1.0"))},
        {"character width not a number", font_with('a', bytes{}.object(1).number("nan"))},
        {"character width missing", font_with(255, bytes{}.object(1))},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(load_font(c.content), nullptr) << c.what << ": " << printable(c.content);
    }
    // Shows that the uncut sample is accepted.
    EXPECT_NE(load_font(whole), nullptr) << "the uncut file";
    // Shows the same for font_with, so the refusals above are due to the records and not to how
    // the helper puts the file together.
    EXPECT_NE(load_font(font_with('a', bytes{}.object(1).number("1.0"))), nullptr)
        << "a well-formed one-character font";
    EXPECT_EQ(r7f_load_vector_font_f(nullptr), nullptr);
}

TEST_F(VectorMemory, FontSavesReportEveryFailedWriteAndRefuseBadRecords)
{
    font_ptr font = sample_font();
    const saved whole = save_font(font.get());
    ASSERT_TRUE(whole.ok);
    // 15 ends inside the header, 16 right after it, and 40 among the presence bytes in front of
    // the first character.
    for (size_t capacity :
         {size_t(0), size_t(15), size_t(16), size_t(40), whole.data.size() / 2, whole.data.size() - 1}) {
        EXPECT_FALSE(save_font(font.get(), capacity).ok)
            << "room for " << capacity << " of " << whole.data.size() << " bytes";
    }
    EXPECT_TRUE(save_font(font.get(), whole.data.size()).ok);

    font->character[int{'b'}]->width = std::nanf("");
    saved refused = save_font(font.get());
    EXPECT_FALSE(refused.ok) << "width not a number";
    // 'b' comes long after the header in the file, so an empty result means that every character
    // is checked before the first byte is written.
    EXPECT_TRUE(refused.data.empty());
    // The width is mended first, so that the next refusal can only come from the count.
    font->character[int{'b'}]->width = 1.0f;
    font->character[int{'A'}]->object->segments = 300;
    refused = save_font(font.get());
    EXPECT_FALSE(refused.ok) << "character with a bad count";
    EXPECT_TRUE(refused.data.empty());
    font->character[int{'A'}]->object->segments = 2;
    EXPECT_FALSE(save_font(nullptr).ok);
}

// ---------------------------------------------------------------- named files

TEST_F(VectorFiles, NamedFilesRoundTrip)
{
    object_ptr object = make_object({{1, 2, 3, 4, 5, 6}}, al_map_rgba(1, 2, 3, 4), 2.0f);
    // The string made by path() lives until the end of the full expression, long enough for its
    // c_str() to be used in the call.
    ASSERT_TRUE(r7f_save_vector_object(object.get(), path("shape.r7v").c_str()));
    object_ptr loaded(r7f_load_vector_object(path("shape.r7v").c_str()));
    expect_same_segments(loaded.get(), object.get(), "object file");

    font_ptr font = sample_font();
    ASSERT_TRUE(r7f_save_vector_font(font.get(), path("letters.r7vf").c_str()));
    font_ptr loaded_font(r7f_load_vector_font(path("letters.r7vf").c_str()));
    expect_same_font(loaded_font.get(), font.get(), "font file");

    // The two loaders do not take each other's files.
    EXPECT_EQ(object_ptr(r7f_load_vector_object(path("letters.r7vf").c_str())), nullptr);
    EXPECT_EQ(font_ptr(r7f_load_vector_font(path("shape.r7v").c_str())), nullptr);

    std::vector<std::string> names = entries();
    // The directory gives no fixed order, so both lists are brought into the same one.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"letters.r7vf", "shape.r7v"})) << "no temporary file is left";
}

TEST_F(VectorFiles, MissingFilesAndNamesFail)
{
    EXPECT_EQ(object_ptr(r7f_load_vector_object(path("absent.r7v").c_str())), nullptr);
    EXPECT_EQ(font_ptr(r7f_load_vector_font(path("absent.r7vf").c_str())), nullptr);
    EXPECT_EQ(object_ptr(r7f_load_vector_object(nullptr)), nullptr);
    EXPECT_EQ(font_ptr(r7f_load_vector_font(nullptr)), nullptr);
    // On Linux a directory can be opened for reading, and only the reads then fail, so this case
    // gets further than a missing name.
    EXPECT_EQ(object_ptr(r7f_load_vector_object(directory.c_str())), nullptr) << "a directory";

    object_ptr object = make_object({{1, 2, 3, 4, 5, 6}});
    font_ptr font = sample_font();
    EXPECT_FALSE(r7f_save_vector_object(object.get(), path("no/such/dir/shape.r7v").c_str()));
    EXPECT_FALSE(r7f_save_vector_font(font.get(), path("no/such/dir/letters.r7vf").c_str()));
    EXPECT_FALSE(r7f_save_vector_object(object.get(), nullptr));
    EXPECT_FALSE(r7f_save_vector_object(object.get(), ""));
    EXPECT_FALSE(r7f_save_vector_font(font.get(), nullptr));
    EXPECT_FALSE(r7f_save_vector_object(nullptr, path("x").c_str()));
    EXPECT_FALSE(r7f_save_vector_font(nullptr, path("x").c_str()));
    // The refused saves must leave nothing behind, not even a file under a temporary name.
    EXPECT_TRUE(entries().empty());
}

TEST_F(VectorFiles, FailedSaveKeepsTheOldFile)
{
    object_ptr object = make_object({{1, 2, 3, 4, 5, 6}});
    const std::string name = path("shape.r7v");
    ASSERT_TRUE(r7f_save_vector_object(object.get(), name.c_str()));
    const std::vector<unsigned char> before = read_file(name);
    // An empty result would also mean that the file could not be read, and the comparison after
    // the failed save would then prove nothing.
    ASSERT_FALSE(before.empty());

    // Refused because of its values, while the target name is perfectly writable. Opening the
    // target for writing before checking the object would already have emptied the old file.
    object_ptr bad = make_object({{std::nanf(""), 0, 0, 0, 0, 0}});
    EXPECT_FALSE(r7f_save_vector_object(bad.get(), name.c_str()));
    EXPECT_EQ(read_file(name), before);

    // A target that cannot be replaced (a directory of that name).
    std::filesystem::create_directory(path("taken"));
    // The object is valid here, so this failure comes at the target's name. The listing below then
    // checks that no file remains from the attempt.
    EXPECT_FALSE(r7f_save_vector_object(object.get(), path("taken").c_str()));
    EXPECT_TRUE(std::filesystem::is_directory(path("taken")));

    std::vector<std::string> names = entries();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"shape.r7v", "taken"})) << "no temporary file is left";

    // A successful save replaces the file whole.
    object_ptr bigger = make_object({{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}});
    ASSERT_TRUE(r7f_save_vector_object(bigger.get(), name.c_str()));
    expect_same_segments(object_ptr(r7f_load_vector_object(name.c_str())).get(), bigger.get(), "replaced");
}

#else // VECTOR_TEST_DISPLAY

// ---------------------------------------------------------------- drawing

namespace {

using r7f_test::bitmap_ptr;

// Alpha is left out: the drawing tests compare only the colour that shows in the target.
struct rgb {
    int r, g, b;
    bool operator==(const rgb &) const = default;
};

std::ostream &operator<<(std::ostream &out, const rgb &c)
{
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

constexpr rgb black{0, 0, 0};
constexpr rgb red{255, 0, 0};
constexpr rgb green{0, 255, 0};
constexpr rgb blue{0, 0, 255};

// Pixels a drawing is required to cover, and pixels it must leave alone; the
// pixels along a line's ends and edges, where rasterisers may differ by one,
// are in neither.
struct area {
    // In target pixels. When left equals right the area contains nothing, which lets a case
    // require no pixel at all.
    int left, top, right, bottom; // right and bottom excluded
    bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

class VectorDrawing : public r7f_test::ViewTarget {
protected:
    // Reads the whole target once, after drawing.
    void capture()
    {
        // Starts out black, so a failed lock leaves a valid array of the right size for the
        // callers, which go on after the assertion.
        pixels.assign(static_cast<size_t>(target_width * target_height), black);
        // Reading pixel by pixel without a lock would be very slow on a bitmap held by the
        // graphics card. Drawing has to be finished before this, and the lock released before the
        // next drawing.
        ALLEGRO_LOCKED_REGION *region =
            al_lock_bitmap(target.get(), ALLEGRO_PIXEL_FORMAT_ANY, ALLEGRO_LOCK_READONLY);
        ASSERT_NE(region, nullptr);
        for (int y = 0; y < target_height; y++) {
            for (int x = 0; x < target_width; x++) {
                unsigned char r, g, b;
                al_unmap_rgb(al_get_pixel(target.get(), x, y), &r, &g, &b);
                pixels[static_cast<size_t>(y * target_width + x)] = {r, g, b};
            }
        }
        al_unlock_bitmap(target.get());
    }
    rgb pixel(int x, int y) const { return pixels[static_cast<size_t>(y * target_width + x)]; }

    // Every pixel of `covered` has the colour and every pixel outside
    // `allowed` is black; the first few differences are listed.
    std::string differences(const std::vector<std::pair<area, rgb>> &covered,
                            const std::vector<area> &allowed)
    {
        // Takes a new copy of the target each time, so callers need only draw and then ask.
        capture();
        std::ostringstream out;
        int count = 0;
        for (int y = 0; y < target_height; y++) {
            for (int x = 0; x < target_width; x++) {
                const rgb got = pixel(x, y);
                bool inside_allowed = false;
                for (const area &a : allowed) {
                    inside_allowed = inside_allowed || a.contains(x, y);
                }
                for (const auto &[a, want] : covered) {
                    // The order of the conditions matters: `count` rises only for a pixel that
                    // really differs, and goes on rising after the first five, so the message
                    // gives the full number but lists just five.
                    if (a.contains(x, y) && !(got == want) && count++ < 5) {
                        out << " (" << x << ", " << y << ") is " << got << " not " << want << ";";
                    }
                }
                // Pixels in `allowed` but not in `covered` may have any colour. This is the margin
                // for rasterisers that differ by a pixel.
                if (!inside_allowed && !(got == black) && count++ < 5) {
                    out << " (" << x << ", " << y << ") is " << got << ", outside the drawing;";
                }
            }
        }
        // Empty means that the picture is right, so tests compare with "" and a failure prints the
        // list.
        return count ? std::to_string(count) + " pixels differ:" + out.str() : "";
    }
    // A horizontal line of thickness 1 from x1 to x2 on row y: its inner
    // pixels must be covered, and nothing may be drawn beyond one pixel of it.
    static std::pair<area, rgb> row_covered(int x1, int x2, int y, rgb color)
    {
        // For a line from 100 to 120 on row 50 the pixels 101 to 118 are required, while
        // row_allowed lets 99 to 121 on rows 49 to 51 be drawn.
        return {{x1 + 1, y, x2 - 1, y + 1}, color};
    }
    static area row_allowed(int x1, int x2, int y) { return {x1 - 1, y - 1, x2 + 2, y + 2}; }
    static std::pair<area, rgb> column_covered(int x, int y1, int y2, rgb color)
    {
        return {{x, y1 + 1, x + 1, y2 - 1}, color};
    }
    static area column_allowed(int x, int y1, int y2) { return {x - 1, y1 - 1, x + 2, y2 + 2}; }
    // No covered and no allowed area: every pixel of the target has to be black.
    bool untouched() { return differences({}, {}).empty(); }

    std::vector<rgb> pixels;
};

} // namespace

TEST_F(VectorDrawing, SegmentLandsWhereProjected)
{
    struct Case {
        const char *what;
        line segment;
        float x, y, z, scale_x;
        std::pair<area, rgb> covered;
        area allowed;
    };
    // "morph 0.5" shrinks -40..40 around x 100 to 80..120. "twice as far" halves the distance from
    // the focus at (100, 75): x 0 becomes 50, x 200 becomes 150 and y 15 becomes 45. For "morph 0"
    // the covered area is empty and the allowed one 5 pixels wide, so both a dot and no drawing
    // pass.
    const Case cases[] = {
        // (100.5, 50.5) to (120.5, 50.5): the point at depth 0 stays where it is.
        {"flat, stretched twice in x",
         {0, 0, 0, 10, 0, 0},
         100,
         50,
         0,
         2,
         row_covered(100, 120, 50, red),
         row_allowed(100, 120, 50)},
        {"morph 1",
         {-40, 0, 0, 40, 0, 0},
         100,
         75,
         0,
         1,
         row_covered(60, 140, 75, red),
         row_allowed(60, 140, 75)},
        {"morph 0.5",
         {-40, 0, 0, 40, 0, 0},
         100,
         75,
         0,
         0.5f,
         row_covered(80, 120, 75, red),
         row_allowed(80, 120, 75)},
        {"morph 0: at most a dot",
         {-40, 0, 0, 40, 0, 0},
         100,
         75,
         0,
         0,
         {{0, 0, 0, 0}, red},
         {98, 73, 103, 78}},
        {"twice as far, halfway to the focus",
         {0, 0, 0, 200, 0, 0},
         0,
         15,
         200,
         1,
         row_covered(50, 150, 45, red),
         row_allowed(50, 150, 45)},
        {"vertical",
         {0, 0, 0, 0, 30, 0},
         20,
         30,
         0,
         1,
         column_covered(20, 30, 60, red),
         column_allowed(20, 30, 60)},
    };
    for (const Case &c : cases) {
        // Without clearing, the previous case's line would count as drawn outside the allowed
        // area.
        clear();
        object_ptr object = make_object({c.segment}, al_map_rgb(255, 0, 0), 1.0f);
        r7f_draw_morphed_vector_object(object.get(), c.x, c.y, c.z, c.scale_x, 1, 1, 1);
        EXPECT_EQ(differences({c.covered}, {c.allowed}), "") << c.what;
    }
}

TEST_F(VectorDrawing, ThicknessIsScaled)
{
    // Thickness 2 times 3: rows 47.5 to 53.5 around the line at 50.5.
    object_ptr object = make_object({{0, 0, 0, 100, 0, 0}}, al_map_rgb(0, 0, 255), 2.0f);
    r7f_draw_vector_object(object.get(), 50, 50, 0, 3.0f);
    // Rows 48 to 52 lie fully inside the band and are required; rows 46 to 55 are allowed, leaving
    // the half-covered edges open.
    EXPECT_EQ(differences({{{51, 48, 149, 53}, blue}}, {{49, 46, 152, 56}}), "");
}

TEST_F(VectorDrawing, SegmentsKeepTheirColoursUnlessTinted)
{
    object_ptr object(r7f_create_vector_object());
    ASSERT_TRUE(r7f_add_vector_segment(object.get(), 0, 0, 0, 100, 0, 0, al_map_rgb(255, 0, 0), 1));
    ASSERT_TRUE(r7f_add_vector_segment(object.get(), 0, 20, 0, 100, 20, 0, al_map_rgb(0, 0, 255), 1));
    // The tint must not move anything, so the same areas serve for the first two drawings.
    const std::vector<area> allowed = {row_allowed(50, 150, 40), row_allowed(50, 150, 60)};

    r7f_draw_vector_object(object.get(), 50, 40, 0, 1);
    EXPECT_EQ(differences({row_covered(50, 150, 40, red), row_covered(50, 150, 60, blue)}, allowed), "")
        << "own colours";

    clear();
    // Both lines have to come out pure green, so the tint replaces the segment's colour.
    // Multiplying red by green would give black instead.
    r7f_draw_tinted_vector_object(object.get(), 50, 40, 0, 1, al_map_rgb(0, 255, 0));
    EXPECT_EQ(differences({row_covered(50, 150, 40, green), row_covered(50, 150, 60, green)}, allowed), "")
        << "tinted";

    clear();
    r7f_draw_tinted_morphed_vector_object(object.get(), 50, 40, 0, 0.5f, 1, 1, 1, al_map_rgb(0, 255, 0));
    // The x scale of 0.5 shortens both lines to 50..100, while y is unscaled, so they stay on rows
    // 40 and 60.
    EXPECT_EQ(differences({row_covered(50, 100, 40, green), row_covered(50, 100, 60, green)},
                          {row_allowed(50, 100, 40), row_allowed(50, 100, 60)}),
              "")
        << "tinted and morphed";
}

// Segments read from a file can be millions of pixels long or thick. Only
// what can show is drawn, and it looks as the whole line would.
TEST_F(VectorDrawing, HugeSegmentsDrawTheirVisiblePart)
{
    // Both a thickness of 0 and one of 1 must show as a line one pixel wide.
    for (float thickness : {0.0f, 1.0f}) {
        clear();
        // 106,000,000 pixels across the target's row 75.
        object_ptr object =
            make_object({{-53000000.0f, 0, 0, 53000000.0f, 0, 0}}, al_map_rgb(255, 0, 0), thickness);
        r7f_draw_vector_object(object.get(), 100, 75, 0, 1);
        EXPECT_EQ(
            differences({row_covered(-1, target_width + 1, 75, red)}, {row_allowed(-1, target_width, 75)}),
            "")
            << "thickness " << thickness;
    }
    clear();
    // A short segment a billion pixels thick covers the strip alongside it.
    object_ptr thick = make_object({{0, 0, 0, 10, 0, 0}}, al_map_rgb(0, 0, 255), 1.0e9f);
    r7f_draw_vector_object(thick.get(), 95, 75, 0, 1);
    // The line runs from about x 95 to 105 and is thick only across its direction. The strip must
    // therefore fill the full height without spreading sideways.
    EXPECT_EQ(differences({{{97, 0, 104, target_height}, blue}}, {{94, 0, 107, target_height}}), "");
    clear();
    object_ptr away = make_object({{1.0e8f, 1.0e8f, 0, 2.0e8f, 1.0e8f, 0}}, al_map_rgb(255, 0, 0), 0.0f);
    // Starts 100,000,000 pixels to the right and below, so no part of it can reach the target.
    r7f_draw_vector_object(away.get(), 0, 0, 0, 1);
    EXPECT_TRUE(untouched()) << "far outside the target";
}

TEST_F(VectorDrawing, NothingIsDrawnBehindTheViewer)
{
    object_ptr object = make_object({{0, 0, 0, 100, 0, 0}, {0, 0, 0, 0, 50, 0}}, al_map_rgb(255, 0, 0), 3.0f);
    // The second end is at depth -400. The part of the line in front of the viewer is not drawn
    // either: a segment with one end behind is left out whole.
    object_ptr half_behind = make_object({{0, 0, 0, 100, 0, -400}}, al_map_rgb(255, 0, 0), 3.0f);
    font_ptr font(r7f_create_vector_font());
    ASSERT_TRUE(add_character(font.get(), 'I', make_object({{0, 0, 0, 0, 20, 0}}), 10));
    const ALLEGRO_COLOR red_color = al_map_rgb(255, 0, 0);

    struct Case {
        const char *what;
        // The entries call different functions with different arguments, so each is kept as a
        // callable. The lambdas refer to the objects above, which live until the test ends.
        std::function<void()> draw;
    };
    // The viewer is at depth -200. Scaling -400 by 0.5 in depth lands exactly there, and an
    // extrusion of -250 from depth 0 goes past it. The one that starts at -250 and is 1000 deep
    // would end in front, yet must not be drawn since its start is behind.
    const Case cases[] = {
        {"at the viewer", [&] { r7f_draw_vector_object(object.get(), 50, 50, -200, 1); }},
        {"behind the viewer", [&] { r7f_draw_vector_object(object.get(), 50, 50, -1000, 1); }},
        {"one end behind", [&] { r7f_draw_vector_object(half_behind.get(), 50, 50, 0, 1); }},
        {"behind once scaled in depth",
         [&] { r7f_draw_morphed_vector_object(half_behind.get(), 50, 50, 0, 1, 1, 0.5f, 1); }},
        {"tinted, behind", [&] { r7f_draw_tinted_vector_object(object.get(), 50, 50, -300, 1, red_color); }},
        {"extrusion reaching behind",
         [&] { r7f_draw_morphed_vector_object_extrusion(object.get(), 50, 50, 0, 1, 1, 1, -250, 1); }},
        {"extrusion from behind",
         [&] {
             r7f_draw_tinted_morphed_vector_object_extrusion(object.get(), 50, 50, -250, 1, 1, 1, 1000, 1,
                                                             red_color);
         }},
        {"text behind", [&] { r7f_draw_vector_text(font.get(), red_color, 50, 50, -200, 1, "III"); }},
        {"morphed text behind",
         [&] { r7f_draw_morphed_vector_text(font.get(), red_color, 50, 50, -201, 2, 2, 2, 1, "III"); }},
        {"extruded text behind",
         [&] {
             r7f_draw_morphed_vector_text_extrusion(font.get(), red_color, 50, 50, -500, 1, 1, 1, 10, 1,
                                                    "III");
         }},
        {"null object", [&] { r7f_draw_vector_object(nullptr, 50, 50, 0, 1); }},
        {"null font and text",
         [&] {
             r7f_draw_vector_text(nullptr, red_color, 50, 50, 0, 1, "I");
             r7f_draw_vector_text(font.get(), red_color, 50, 50, 0, 1, nullptr);
         }},
    };
    for (const Case &c : cases) {
        // Clearing first keeps one failing case from making the later ones fail too.
        clear();
        c.draw();
        EXPECT_TRUE(untouched()) << c.what << ":" << differences({}, {});
    }
}

TEST_F(VectorDrawing, ExtrusionRecedesTowardsTheFocus)
{
    // First point (0, 75) lies level with the focus: its extrusion 200 deep
    // runs along row 75 to x = 50. The second point is never drawn.
    object_ptr object = make_object({{0, 75, 0, 150, 20, 0}}, al_map_rgb(255, 0, 0), 1.0f);
    r7f_draw_morphed_vector_object_extrusion(object.get(), 0, 0, 0, 1, 1, 1, 200, 1);
    EXPECT_EQ(differences({row_covered(0, 50, 75, red)}, {row_allowed(0, 50, 75)}), "") << "own colour";

    clear();
    r7f_draw_tinted_morphed_vector_object_extrusion(object.get(), 0, 0, 0, 1, 1, 1, 200, 1,
                                                    al_map_rgb(0, 0, 255));
    EXPECT_EQ(differences({row_covered(0, 50, 75, blue)}, {row_allowed(0, 50, 75)}), "") << "tinted";

    // Scaled: the first point (0, 75) sits at x 20 with scale 2 from x = 20.
    clear();
    // The anchor adds 20 and the scale multiplies the point's x of 0, so the line starts at 20 and
    // ends at 100 - 80 * 0.5 = 60. Scaling the anchor as well would start it at 40.
    r7f_draw_morphed_vector_object_extrusion(object.get(), 20, 0, 0, 2, 1, 1, 200, 1);
    EXPECT_EQ(differences({row_covered(20, 60, 75, red)}, {row_allowed(20, 60, 75)}), "") << "scaled";
}

TEST_F(VectorDrawing, TextAdvancesOnlyOverCharactersThatExist)
{
    // 'I' a 20-pixel upright, 0xE9 an 8-pixel bar, ' ' a blank; '?' missing.
    font_ptr font(r7f_create_vector_font());
    // The shapes are green and the text is drawn in red, so any green pixel would show that the
    // tint was not applied to a character.
    ASSERT_TRUE(
        add_character(font.get(), 'I', make_object({{0, 0, 0, 0, 20, 0}}, al_map_rgb(0, 255, 0)), 10));
    ASSERT_TRUE(
        add_character(font.get(), 0xE9, make_object({{0, 0, 0, 8, 0, 0}}, al_map_rgb(0, 255, 0)), 10));
    ASSERT_TRUE(r7f_add_vector_character(font.get(), ' ', nullptr, 5));
    const ALLEGRO_COLOR tint = al_map_rgb(255, 0, 0);

    // I at 20, '?' skipped, I at 30, blank, the bar at 45: drawn in the tint.
    r7f_draw_vector_text(font.get(), tint, 20, 30, 0, 1, "I?I \xE9");
    EXPECT_EQ(differences({column_covered(20, 30, 50, red), column_covered(30, 30, 50, red),
                           row_covered(45, 53, 30, red)},
                          {column_allowed(20, 30, 50), column_allowed(30, 30, 50), row_allowed(45, 53, 30)}),
              "")
        << "plain";

    // Twice the size: uprights of 40 at 20 and 40, the bar of 16 at 70.
    clear();
    // The advances are scaled like the shapes: 2 * 10 for each upright and 2 * 5 for the blank
    // lead from 20 to 40, 60 and 70.
    r7f_draw_morphed_vector_text(font.get(), tint, 20, 30, 0, 2, 2, 1, 1, "I?I \xE9");
    EXPECT_EQ(differences({column_covered(20, 30, 70, red), column_covered(40, 30, 70, red),
                           row_covered(70, 86, 30, red)},
                          {column_allowed(20, 30, 70), column_allowed(40, 30, 70), row_allowed(70, 86, 30)}),
              "")
        << "morphed";

    // An upright at the focus's x, extruded 200 deep: from (100, 30) to
    // (100, 52.5), halfway to the focus. The next one starts 10 further right
    // (scale 1): its extrusion runs from (110, 30) to (105, 52.5).
    clear();
    r7f_draw_morphed_vector_text_extrusion(font.get(), tint, 100, 30, 0, 1, 1, 1, 200, 1, "I");
    // The far end falls between two pixels, so rows 31 to 50 are required and anything drawn down
    // to row 54 is accepted.
    EXPECT_EQ(differences({column_covered(100, 30, 52, red)}, {column_allowed(100, 30, 53)}), "")
        << "extruded";
}

#endif // VECTOR_TEST_DISPLAY
