// Managed resources. Built twice: without RESOURCE_TEST_WITH_DISPLAY the
// registry, the load procedures, file interfaces and hostile files are tested
// on memory bitmaps; with it the same tests run on video bitmaps in a window,
// plus the display-loss sequences the event handler runs (halt, resume,
// display found) with bitmaps, every font type and a texture atlas.
#include "r7f/resource.h"

#include "r7f/atlas.h"
#include "r7f/font.h"

#include "tests/support/r7f_test_env.h"
#include "tests/support/display.h"
#include "tests/support/pixels.h"

#include <allegro5/allegro.h>
#include <allegro5/allegro_font.h>
#include <allegro5/allegro_image.h>
#include <allegro5/allegro_ttf.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

// When libpng gives up on a damaged image, Allegro's PNG reader jumps out of
// its decoder without unlocking the bitmap or freeing its row table (both
// allocated straight from the image add-on). That is Allegro's, met only by
// the damaged-image cases below; bitmaps are allocated by Allegro's core and
// stay checked.
extern "C" const char *__lsan_default_suppressions()
{
    // LeakSanitizer looks for this function by name and reads one pattern per line, matching it
    // against the functions and modules on the stack of a leaked allocation.
    return "leak:al_lock_bitmap_region\nleak:liballegro_image.so\n";
}

namespace {

namespace fs = std::filesystem;

// The font tests need this font installed at exactly this path; without it they fail rather than
// skip.
constexpr const char *DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int IMAGE_W = 8;
constexpr int IMAGE_H = 4;

// Colours and pixels as the shared test support reads them.
using Rgba = r7f_test::rgba;
using r7f_test::pixel;

// The test image: every pixel tells where it is.
Rgba expected_pixel(int x, int y)
{
    // The largest values are 7 * 30 = 210 and 3 * 60 = 180, so they fit a byte. Alpha is full, so
    // premultiplying on load changes nothing and the comparison can be exact.
    return {x * 30, y * 60, 200, 255};
}

std::string read_file(const fs::path &name)
{
    // Binary mode keeps the bytes as they are. A file that cannot be opened yields an empty
    // string, not an error.
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const fs::path &name, const std::string &bytes)
{
    // Truncating matters where a test rewrites the same name with shorter content: no old tail may
    // remain.
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Encodes a length as four bytes, lowest first: 1000 becomes E8 03 00 00. Going through the
// unsigned type gives negative lengths a defined bit pattern, so -5 becomes FB FF FF FF.
std::string le32(int32_t value)
{
    const auto u = static_cast<uint32_t>(value);
    return {static_cast<char>(u & 0xff), static_cast<char>((u >> 8) & 0xff),
            static_cast<char>((u >> 16) & 0xff), static_cast<char>((u >> 24) & 0xff)};
}

// An embedded bitmap record: length, then the PNG bytes.
std::string embedded(const std::string &png)
{
    return le32(static_cast<int32_t>(png.size())) + png;
}

// Passes the address of a typed pointer as the untyped one the resource functions take. The
// registry stores this address and writes through it on unload and reload, so the variable must
// neither move nor die while its record exists.
template <typename T>
void **slot(T *&variable)
{
    return reinterpret_cast<void **>(&variable);
}

// A file interface that passes everything to the standard one and counts the
// files it opens, to see which interface a reload goes through.
const ALLEGRO_FILE_INTERFACE *standard_interface = nullptr;
// Counts successful opens; the test that uses it sets it to zero first.
int counted_opens = 0;

ALLEGRO_FILE *inner(ALLEGRO_FILE *f)
{
    // The wrapped file is what the open callback returned, which Allegro keeps as the user data of
    // the outer file.
    return static_cast<ALLEGRO_FILE *>(al_get_file_userdata(f));
}

// The entries are matched by position, so they must stay in the order in which Allegro declares
// the members of its file interface.
const ALLEGRO_FILE_INTERFACE counting_interface = {
    [](const char *path, const char *mode) -> void * {
        // Names the standard interface explicitly. A plain al_fopen would use the current
        // interface, which may be this one, and call itself without end.
        ALLEGRO_FILE *file = al_fopen_interface(standard_interface, path, mode);
        counted_opens += file ? 1 : 0;
        return file;
    },
    [](ALLEGRO_FILE *f) { return al_fclose(inner(f)); },
    [](ALLEGRO_FILE *f, void *ptr, size_t size) { return al_fread(inner(f), ptr, size); },
    [](ALLEGRO_FILE *f, const void *ptr, size_t size) { return al_fwrite(inner(f), ptr, size); },
    [](ALLEGRO_FILE *f) { return al_fflush(inner(f)); },
    [](ALLEGRO_FILE *f) { return al_ftell(inner(f)); },
    [](ALLEGRO_FILE *f, int64_t offset, int whence) { return al_fseek(inner(f), offset, whence); },
    [](ALLEGRO_FILE *f) { return al_feof(inner(f)); },
    [](ALLEGRO_FILE *f) { return al_ferror(inner(f)); },
    [](ALLEGRO_FILE *f) { return al_ferrmsg(inner(f)); },
    [](ALLEGRO_FILE *f) { al_fclearerr(inner(f)); },
    [](ALLEGRO_FILE *f, int c) { return al_fungetc(inner(f), c); },
    [](ALLEGRO_FILE *f) { return static_cast<off_t>(al_fsize(inner(f))); },
};

#ifdef RESOURCE_TEST_WITH_DISPLAY
// Created by the first test that needs it and then shared, so later tests in the process reuse the
// same window.
ALLEGRO_DISPLAY *display = nullptr;
#endif

// Every test gets a fresh directory with the test image in several layouts,
// and variables that outlive the test body so the registry can be emptied
// afterwards whatever the test left in it.
class Resources : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The initialisers run before each test; repeating them is harmless, as Allegro returns
        // success when they have already been done.
        ASSERT_TRUE(al_init());
        ASSERT_TRUE(al_init_image_addon());
        ASSERT_TRUE(al_init_font_addon());
        ASSERT_TRUE(al_init_ttf_addon());
        // Taken once, before a test has installed another interface, so that TearDown has a known
        // one to go back to.
        if (!standard_interface) {
            standard_interface = al_get_new_file_interface();
        }
#ifdef RESOURCE_TEST_WITH_DISPLAY
        if (!display) {
            al_set_new_display_flags(ALLEGRO_WINDOWED);
            display = al_create_display(320, 240);
            ASSERT_NE(display, nullptr) << "no display; is DISPLAY set?";
            r7f_test::pin_dri_drivers();
        }
#endif
        // Tests address records by index and expect exact counts, so a record left behind by an
        // earlier test would mislead them.
        ASSERT_EQ(r7f_get_resource_count(), 0);
        // The directory is named after the running test, so files of different tests do not
        // overwrite each other.
        dir = r7f_test::scratch->root / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(dir);
        png = (dir / "image.png").string();
        write_test_image(png);
        // The encoded bytes are read back so that the data files below, and the damaged ones in
        // later tests, are built from an image known to be valid.
        png_bytes = read_file(png);
        // 1000 bytes of something else, then the data.
        embedded_dat = (dir / "embedded.dat").string();
        write_file(embedded_dat, std::string(1000, 'x') + embedded(png_bytes));
        raw_dat = (dir / "raw.dat").string();
        write_file(raw_dat, std::string(1000, 'x') + png_bytes);
        start_dat = (dir / "start.dat").string();
        // The bytes after the record show that the loader goes by the stored length and does not
        // expect the image to end the file.
        write_file(start_dat, embedded(png_bytes) + "trailing bytes");
    }

    void TearDown() override
    {
        // A test that stops at a failed assertion may leave the counting interface installed.
        al_set_new_file_interface(standard_interface);
        // Works on record 0 until none is left, since removal moves the later records down. An
        // unloaded record has a null variable and cannot be found by its object, so it is removed
        // by index; without that step the loop would not end.
        while (r7f_get_resource_count() > 0) {
            void *object = *r7f_get_resource(0)->ptr;
            if (!object || !r7f_destroy_resource(object)) {
                r7f_remove_resource(0);
            }
        }
        // Comes after the records are gone, because destroying an object of an application type
        // still needs its registered procedure.
        for (int type = R7F_RESOURCE_TYPE_USER; type < R7F_MAX_RESOURCE_HANDLERS; type++) {
            r7f_register_resource_handler(type, nullptr, nullptr);
        }
    }

    // Draws the pattern on a memory bitmap and saves it as PNG. Allegro's new-bitmap settings and
    // target are put back, so the loads in the test body see their usual flags.
    static void write_test_image(const std::string &name)
    {
        ALLEGRO_STATE state;
        al_store_state(&state, ALLEGRO_STATE_NEW_BITMAP_PARAMETERS | ALLEGRO_STATE_TARGET_BITMAP);
        al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
        ALLEGRO_BITMAP *image = al_create_bitmap(IMAGE_W, IMAGE_H);
        al_set_target_bitmap(image);
        for (int y = 0; y < IMAGE_H; y++) {
            for (int x = 0; x < IMAGE_W; x++) {
                const Rgba c = expected_pixel(x, y);
                al_put_pixel(x, y, al_map_rgba(c.r, c.g, c.b, c.a));
            }
        }
        // The previous target has to be back before the image is destroyed below, as the image is
        // the current target until then.
        al_restore_state(&state);
        ASSERT_TRUE(al_save_bitmap(name.c_str(), image));
        al_destroy_bitmap(image);
    }

    // The bitmap is a live copy of the test image.
    static void expect_test_image(ALLEGRO_BITMAP *bitmap, const std::string &context)
    {
        // These assertions leave only this helper, not the calling test. They still keep the loop
        // from reading pixels of a null bitmap or outside a smaller one.
        ASSERT_NE(bitmap, nullptr) << context;
        ASSERT_EQ(al_get_bitmap_width(bitmap), IMAGE_W) << context;
        ASSERT_EQ(al_get_bitmap_height(bitmap), IMAGE_H) << context;
        for (int y = 0; y < IMAGE_H; y++) {
            for (int x = 0; x < IMAGE_W; x++) {
                EXPECT_EQ(pixel(bitmap, x, y), expected_pixel(x, y)) << context << " at " << x << ", " << y;
            }
        }
    }

    // What the event handler does on a display-found event.
    static void display_found()
    {
        // Order matters here. Atlases let go of their pages while the bitmaps on them still exist,
        // and they are rebuilt last because they pack the bitmaps that the reload has just put
        // back into their variables.
        r7f_unload_atlases();
        r7f_unload_resources();
        r7f_reload_resources();
        r7f_rebuild_atlases();
    }

    // The first half of the display-found sequence. Tests call it separately to look at the state
    // in between, when managed variables are null and their records remain.
    static void halt_drawing()
    {
        r7f_unload_atlases();
        r7f_unload_resources();
    }

    // The second half, meant to follow a halt: resources first, then the atlases that are made
    // from them.
    static void resume_drawing()
    {
        r7f_reload_resources();
        r7f_rebuild_atlases();
    }

    fs::path dir;
    std::string png;
    std::string png_bytes;
    std::string embedded_dat;
    std::string raw_dat;
    std::string start_dat;
    // Members rather than locals, because TearDown still reads these variables through the
    // addresses in the registry.
    ALLEGRO_BITMAP *bitmap[4] = {};
    // Must get its final size before the first load into it; growing later would move the elements
    // away from their registered addresses.
    std::vector<ALLEGRO_BITMAP *> many;
};

TEST_F(Resources, BitmapByNameIsRegisteredUnloadedAndReloaded)
{
    const int new_flags = al_get_new_bitmap_flags();
    // 7 and 9 are there to be recognised in the record below; being different, they would also
    // reveal swapped arguments.
    ASSERT_NE(r7f_load_resource(slot(bitmap[0]), R7F_RESOURCE_TYPE_BITMAP, png.c_str(), 7, 9, 0), nullptr);
    EXPECT_EQ(al_get_new_bitmap_flags(), new_flags) << "the caller's new-bitmap flags are kept";
    expect_test_image(bitmap[0], "loaded");
    // Allegro is told not to keep a copy of the texture, since the registry restores the image
    // from its file instead.
    EXPECT_NE(al_get_bitmap_flags(bitmap[0]) & ALLEGRO_NO_PRESERVE_TEXTURE, 0);

    ASSERT_EQ(r7f_get_resource_count(), 1);
    const R7F_RESOURCE *record = r7f_get_resource(0);
    EXPECT_EQ(record->type, R7F_RESOURCE_TYPE_BITMAP);
    EXPECT_STREQ(record->filename, png.c_str());
    EXPECT_EQ(record->offset, 0u);
    EXPECT_EQ(record->option, 7);
    EXPECT_EQ(record->flags, 9);
    EXPECT_EQ(record->file_interface, al_get_new_file_interface());
    EXPECT_EQ(record->ptr, slot(bitmap[0]));
    // With one record, index 1 is the first one past the end; both sides of the range answer null.
    EXPECT_EQ(r7f_get_resource(1), nullptr);
    EXPECT_EQ(r7f_get_resource(-1), nullptr);

    r7f_unload_resources();
    EXPECT_EQ(bitmap[0], nullptr);
    EXPECT_EQ(r7f_get_resource_count(), 1) << "records stay while unloaded";
    // Restores the bitmap from the name in its record alone; the test passes nothing in again.
    r7f_reload_resources();
    expect_test_image(bitmap[0], "reloaded");
    EXPECT_EQ(al_get_new_bitmap_flags(), new_flags);
}

// Where the data sits and how it is read; every layout must come back from
// its file after a display loss.
TEST_F(Resources, BitmapsFromOpenFilesAreReloadedFromTheirFiles)
{
    // Option 0 reads a length followed by PNG bytes, option 1 reads PNG data directly. Both are
    // tried at offset 1000 and at the very start, where an offset of 0 must still mean a real
    // position.
    struct Case {
        const char *name;
        std::string *file;
        int64_t position;
        int option;
    };
    const Case cases[] = {
        {"embedded record at 1000", &embedded_dat, 1000, 0},
        {"PNG data at 1000", &raw_dat, 1000, 1},
        {"embedded record at the start", &start_dat, 0, 0},
        {"PNG file at the start", &png, 0, 1},
    };
    for (const Case &c : cases) {
        ALLEGRO_FILE *file = al_fopen(c.file->c_str(), "rb");
        ASSERT_NE(file, nullptr) << c.name;
        // No offset is passed to the load that follows. It has to take the file's current
        // position, which the record is then expected to hold.
        ASSERT_TRUE(al_fseek(file, c.position, ALLEGRO_SEEK_SET));
        void *loaded = r7f_load_resource_f(slot(bitmap[0]), R7F_RESOURCE_TYPE_BITMAP, file, c.file->c_str(),
                                           c.option, 0);
        EXPECT_GT(al_ftell(file), c.position) << c.name << ": the file stays open where the load left it";
        // Closed before the reload, so the data can come back only by opening the file again under
        // its recorded name.
        al_fclose(file);
        ASSERT_NE(loaded, nullptr) << c.name;
        expect_test_image(bitmap[0], c.name);
        ASSERT_EQ(r7f_get_resource_count(), 1) << c.name;
        EXPECT_EQ(r7f_get_resource(0)->offset, static_cast<uint32_t>(c.position)) << c.name;

        display_found();
        expect_test_image(bitmap[0], std::string(c.name) + ", reloaded");

        // Empties the registry for the next case, which loads into the same variable and again
        // expects exactly one record.
        EXPECT_TRUE(r7f_destroy_resource(bitmap[0])) << c.name;
        EXPECT_EQ(bitmap[0], nullptr) << c.name;
        EXPECT_EQ(r7f_get_resource_count(), 0) << c.name;
    }
}

TEST_F(Resources, BitmapByNameAtAnOffset)
{
    // The same two layouts read by name: here the offset is an argument, with option 0 for the
    // record and 1 for the bare PNG data.
    ASSERT_NE(r7f_load_resource(slot(bitmap[0]), R7F_RESOURCE_TYPE_BITMAP, embedded_dat.c_str(), 0, 0, 1000),
              nullptr);
    ASSERT_NE(r7f_load_resource(slot(bitmap[1]), R7F_RESOURCE_TYPE_BITMAP, raw_dat.c_str(), 1, 0, 1000),
              nullptr);
    display_found();
    expect_test_image(bitmap[0], "embedded record");
    expect_test_image(bitmap[1], "PNG data");
}

// Types that cannot read from an open file refuse one.
TEST_F(Resources, FontTypesRefuseAnOpenFile)
{
    const int types[] = {R7F_RESOURCE_TYPE_FONT, R7F_RESOURCE_TYPE_FONT_GEN, R7F_RESOURCE_TYPE_FONT_LOAD};
    for (int type : types) {
        ALLEGRO_FILE *file = al_fopen(DEJAVU, "rb");
        ASSERT_NE(file, nullptr);
        // A marker that is not null and is not dereferenced here. Finding null afterwards proves
        // that the refused load wrote to the variable.
        void *font = reinterpret_cast<void *>(0x1);
        EXPECT_EQ(r7f_load_resource_f(&font, type, file, DEJAVU, 12, 0), nullptr) << "type " << type;
        EXPECT_EQ(font, nullptr) << "type " << type;
        EXPECT_EQ(r7f_get_resource_count(), 0) << "type " << type;
        al_fclose(file);
    }
}

TEST_F(Resources, CloneIsASeparateManagedObject)
{
    // Flags 3 and offset 1000 are chosen so that the clone's record can be seen to carry both.
    ASSERT_NE(r7f_load_resource(slot(bitmap[0]), R7F_RESOURCE_TYPE_BITMAP, embedded_dat.c_str(), 0, 3, 1000),
              nullptr);
    ASSERT_NE(r7f_clone_resource(slot(bitmap[1]), bitmap[0]), nullptr);
    EXPECT_NE(bitmap[1], bitmap[0]);
    expect_test_image(bitmap[1], "clone");
    ASSERT_EQ(r7f_get_resource_count(), 2);
    // New records go to the end, so the clone is at index 1 behind its original.
    const R7F_RESOURCE *clone = r7f_get_resource(1);
    EXPECT_EQ(clone->ptr, slot(bitmap[1]));
    EXPECT_STREQ(clone->filename, embedded_dat.c_str());
    EXPECT_EQ(clone->offset, 1000u);
    EXPECT_EQ(clone->flags, 3);

    // The clone's record has the same file, offset and flags as the original's, so a removal that
    // matched on those could take the wrong one.
    EXPECT_TRUE(r7f_destroy_resource(bitmap[1]));
    EXPECT_EQ(bitmap[1], nullptr);
    ASSERT_EQ(r7f_get_resource_count(), 1);
    EXPECT_EQ(r7f_get_resource(0)->ptr, slot(bitmap[0]));
    display_found();
    expect_test_image(bitmap[0], "original after the clone went");
}

TEST_F(Resources, CloneOfWhatIsNotManagedChangesNothing)
{
    // Loaded directly through Allegro, so the registry has no record of it.
    ALLEGRO_BITMAP *unmanaged = al_load_bitmap(png.c_str());
    ASSERT_NE(unmanaged, nullptr);
    ASSERT_NE(r7f_load_resource(slot(bitmap[0]), R7F_RESOURCE_TYPE_BITMAP, png.c_str(), 0, 0, 0), nullptr);
    r7f_unload_resources(); // an unloaded record holds null: null is not a managed object

    struct Case {
        const char *name;
        void *object;
    };
    const Case cases[] = {{"unmanaged bitmap", unmanaged}, {"null", nullptr}};
    for (const Case &c : cases) {
        // Filled beforehand because a refused clone returns what the variable already holds. A
        // null result would not show whether the variable had been left alone.
        bitmap[1] = unmanaged;
        EXPECT_EQ(r7f_clone_resource(slot(bitmap[1]), c.object), unmanaged) << c.name;
        EXPECT_EQ(bitmap[1], unmanaged) << c.name;
        EXPECT_EQ(r7f_get_resource_count(), 1) << c.name;
        EXPECT_EQ(bitmap[0], nullptr) << c.name;
    }
    bitmap[1] = nullptr;
    // Without a variable there is no old value to return, so the answer is null.
    EXPECT_EQ(r7f_clone_resource(nullptr, unmanaged), nullptr);
    al_destroy_bitmap(unmanaged);

    // Cloning into the variable that holds the original keeps the original.
    r7f_reload_resources();
    ALLEGRO_BITMAP *original = bitmap[0];
    // Loading a second copy into this variable would lose the only pointer to the first one and
    // leave two records for one address.
    EXPECT_EQ(r7f_clone_resource(slot(bitmap[0]), original), original);
    EXPECT_EQ(r7f_get_resource_count(), 1);
}

TEST_F(Resources, RemovalKeepsTheOrder)
{
    for (ALLEGRO_BITMAP *&b : bitmap) {
        ASSERT_NE(r7f_load_resource(slot(b), R7F_RESOURCE_TYPE_BITMAP, png.c_str(), 0, 0, 0), nullptr);
    }
    ASSERT_EQ(r7f_get_resource_count(), 4);
    // Takes a record from the middle, so that closing the gap by moving the last record into it
    // would show up as a changed order.
    EXPECT_TRUE(r7f_destroy_resource(bitmap[1]));
    EXPECT_EQ(bitmap[1], nullptr);
    ASSERT_EQ(r7f_get_resource_count(), 3);
    EXPECT_EQ(r7f_get_resource(0)->ptr, slot(bitmap[0]));
    EXPECT_EQ(r7f_get_resource(1)->ptr, slot(bitmap[2]));
    EXPECT_EQ(r7f_get_resource(2)->ptr, slot(bitmap[3]));

    // Removing forgets the record but leaves the object to its owner.
    ALLEGRO_BITMAP *kept = bitmap[3];
    // Index 2 is now bitmap[3], because the earlier removal moved it down from 3.
    r7f_remove_resource(2);
    EXPECT_EQ(bitmap[3], kept);
    // -1 says that no record holds this object, as opposed to 0, which means found but not
    // destroyed.
    EXPECT_EQ(r7f_unload_resource(kept), -1);
    r7f_unload_resources();
    EXPECT_EQ(bitmap[3], kept) << "an unmanaged object is not destroyed";
    expect_test_image(kept, "unmanaged after unload");
    // With its record gone the bitmap belongs to the test, which has to destroy it and clear the
    // variable itself.
    al_destroy_bitmap(kept);
    bitmap[3] = nullptr;

    r7f_show_resources(); // goes to the debug log, which discards it

    // Out-of-range removals are ignored.
    r7f_remove_resource(-1);
    // Two records are left, so 2 is the first index past the end.
    r7f_remove_resource(2);
    EXPECT_EQ(r7f_get_resource_count(), 2);
}

TEST_F(Resources, UnloadOneKeepsTheRecord)
{
    ASSERT_NE(r7f_load_resource(slot(bitmap[0]), R7F_RESOURCE_TYPE_BITMAP, png.c_str(), 0, 0, 0), nullptr);
    ASSERT_NE(r7f_load_resource(slot(bitmap[1]), R7F_RESOURCE_TYPE_BITMAP, png.c_str(), 0, 0, 0), nullptr);
    // 1 means that a record was found and its object destroyed; the variable is set to null and
    // the record waits for the next reload.
    EXPECT_EQ(r7f_unload_resource(bitmap[1]), 1);
    EXPECT_EQ(bitmap[1], nullptr);
    EXPECT_EQ(r7f_get_resource_count(), 2);
    // Null never matches, although the unloaded record's variable holds it.
    EXPECT_EQ(r7f_unload_resource(nullptr), -1);
    EXPECT_FALSE(r7f_destroy_resource(nullptr));
    // Had null been matched against the unloaded variable, the destroy call would have dropped
    // that record and left a count of 1.
    EXPECT_EQ(r7f_get_resource_count(), 2);
    r7f_reload_resources();
    expect_test_image(bitmap[1], "reloaded after a single unload");
}

// Memory holding a managed variable may be freed while the display is
// halted: the variable is null then, so only the variable finds its record.
TEST_F(Resources, DestroyByVariableWorksWhileUnloaded)
{
    ASSERT_NE(r7f_load_resource(slot(bitmap[0]), R7F_RESOURCE_TYPE_BITMAP, png.c_str(), 0, 0, 0), nullptr);
    ASSERT_NE(r7f_load_resource(slot(bitmap[1]), R7F_RESOURCE_TYPE_BITMAP, png.c_str(), 0, 0, 0), nullptr);
    // Puts the managed variable itself on the heap, so that the test can free the storage the
    // registry points to.
    auto held = std::make_unique<ALLEGRO_BITMAP *>(nullptr);
    ASSERT_NE(r7f_clone_resource(slot(*held), bitmap[0]), nullptr);
    // Loaded last so that a record follows the one to be removed: the order is bitmap[0],
    // bitmap[1], held, bitmap[2], and the last moves from index 3 to 2.
    ASSERT_NE(r7f_load_resource(slot(bitmap[2]), R7F_RESOURCE_TYPE_BITMAP, png.c_str(), 0, 0, 0), nullptr);
    halt_drawing();
    EXPECT_FALSE(r7f_destroy_resource(*held)) << "an unloaded object cannot be found by itself";
    // Has to come before the storage is freed below, as the address is what identifies the record.
    EXPECT_TRUE(r7f_destroy_resource_variable(slot(*held)));
    held.reset();
    ASSERT_EQ(r7f_get_resource_count(), 3);
    EXPECT_EQ(r7f_get_resource(2)->ptr, slot(bitmap[2]));
    resume_drawing(); // would write into the freed variable if its record had stayed
    expect_test_image(bitmap[2], "the record after the removed one");

    // A loaded variable: its object is destroyed too.
    EXPECT_TRUE(r7f_destroy_resource_variable(slot(bitmap[1])));
    EXPECT_EQ(bitmap[1], nullptr);
    // The record went with the first call, so the same address is now unknown; a null address is
    // refused as well.
    EXPECT_FALSE(r7f_destroy_resource_variable(slot(bitmap[1])));
    EXPECT_FALSE(r7f_destroy_resource_variable(nullptr));
    EXPECT_EQ(r7f_get_resource_count(), 2);
}

TEST_F(Resources, FullRegistryStillLoadsButDoesNotManage)
{
    // One more than the registry can hold, sized before the loads because their addresses are
    // registered.
    many.assign(R7F_MAX_RESOURCES + 1, nullptr);
    for (ALLEGRO_BITMAP *&b : many) {
        // The last pass finds the registry full and must still return a loaded bitmap.
        ASSERT_NE(r7f_load_resource(slot(b), R7F_RESOURCE_TYPE_BITMAP, png.c_str(), 0, 0, 0), nullptr);
    }
    EXPECT_EQ(r7f_get_resource_count(), R7F_MAX_RESOURCES);
    ALLEGRO_BITMAP *last = many.back();
    // Proves that the extra bitmap has no record: it cannot be found by its object.
    EXPECT_EQ(r7f_unload_resource(last), -1);
    r7f_unload_resources();
    r7f_reload_resources();
    EXPECT_EQ(many.back(), last) << "the unmanaged object is neither destroyed nor reloaded";
    void *clone = r7f_clone_resource(slot(bitmap[0]), many[0]);
    ASSERT_NE(clone, nullptr) << "the clone is loaded";
    EXPECT_EQ(clone, bitmap[0]);
    EXPECT_EQ(r7f_get_resource_count(), R7F_MAX_RESOURCES) << "a clone finds no room either";
    // Neither this clone nor the extra bitmap is managed, so TearDown would not free them and the
    // test has to.
    al_destroy_bitmap(bitmap[0]);
    bitmap[0] = nullptr;
    al_destroy_bitmap(last);
    many.back() = nullptr;

    // Room again after a removal.
    EXPECT_TRUE(r7f_destroy_resource(many[5]));
    // Removing the sixth record leaves one free slot, and the moved-down records put that slot at
    // the end, where this load is expected.
    ASSERT_NE(r7f_load_resource(slot(many.back()), R7F_RESOURCE_TYPE_BITMAP, png.c_str(), 0, 0, 0), nullptr);
    EXPECT_EQ(r7f_get_resource(R7F_MAX_RESOURCES - 1)->ptr, slot(many.back()));
}

TEST_F(Resources, ReloadAndCloneGoThroughTheRecordedFileInterface)
{
    // Current during the first load only. After that the standard interface is set again, so
    // further counted opens must come from the interface kept in the record.
    al_set_new_file_interface(&counting_interface);
    counted_opens = 0;
    ASSERT_NE(r7f_load_resource(slot(bitmap[0]), R7F_RESOURCE_TYPE_BITMAP, embedded_dat.c_str(), 0, 0, 1000),
              nullptr);
    EXPECT_EQ(counted_opens, 1);
    EXPECT_EQ(r7f_get_resource(0)->file_interface, &counting_interface);
    al_set_new_file_interface(standard_interface);

    r7f_unload_resources();
    r7f_reload_resources();
    EXPECT_EQ(counted_opens, 2) << "the reload reopened the file through the recorded interface";
    EXPECT_EQ(al_get_new_file_interface(), standard_interface) << "the caller's interface is current again";
    expect_test_image(bitmap[0], "reloaded");

    ASSERT_NE(r7f_clone_resource(slot(bitmap[1]), bitmap[0]), nullptr);
    // A clone is loaded from its file again rather than copied from the bitmap in memory, which
    // gives the third open.
    EXPECT_EQ(counted_opens, 3);
    EXPECT_EQ(r7f_get_resource(1)->file_interface, &counting_interface);
    EXPECT_EQ(al_get_new_file_interface(), standard_interface);
}

// An application type: a number read from a text file.
int made = 0;
// Together with made this counts the life of the number objects. The test resets both and compares
// them to find leaked or twice-destroyed objects.
int destroyed = 0;

// Refuses an open file, as it reads by name only, and fails when no number can be read. The option
// is added to the value, so a result shows that both the file and the option arrived. Failed loads
// are not counted as made.
void *number_proc(ALLEGRO_FILE *file, const char *filename, int32_t option, int32_t, uint32_t)
{
    std::ifstream in(filename);
    int value = 0;
    if (file || !(in >> value)) {
        return nullptr;
    }
    made++;
    return new int(value + option);
}

// Must match the new in number_proc, since the registry knows the object only as an untyped
// pointer.
void number_destroy(void *object)
{
    destroyed++;
    delete static_cast<int *>(object);
}

TEST_F(Resources, ApplicationTypes)
{
    const std::string number = (dir / "number.txt").string();
    write_file(number, "40");
    made = destroyed = 0;
    // Not the first application type, which shows that a handler may go into any application slot
    // without filling those before it.
    const int type = R7F_RESOURCE_TYPE_USER + 2;
    ASSERT_TRUE(r7f_register_resource_handler(type, number_proc, number_destroy));
    EXPECT_EQ(r7f_resource_handler[type].proc, number_proc);

    int *value = nullptr;
    ASSERT_NE(r7f_load_resource(slot(value), type, number.c_str(), 2, 0, 0), nullptr);
    // 40 from the file plus option 2.
    EXPECT_EQ(*value, 42);
    // Changed while the old object is still loaded, so the reload has to read the file again: 50 +
    // 2 gives 52, and a remembered value would still be 42.
    write_file(number, "50");
    halt_drawing();
    EXPECT_EQ(value, nullptr);
    EXPECT_EQ(destroyed, 1);
    resume_drawing();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(*value, 52);

    // A reload while the object is still loaded replaces it without a leak.
    r7f_reload_resources();
    // Objects made: by the load, the resume and this reload, 3 in all. Destroyed so far: by the
    // halt and by this replacement, which leaves one alive for the final destroy.
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(made, 3);
    EXPECT_TRUE(r7f_destroy_resource(value));
    EXPECT_EQ(destroyed, 3);
    EXPECT_EQ(value, nullptr);
}

TEST_F(Resources, TypesOutsideTheTableOrWithoutProcedures)
{
    // The last field tells whether the type number lies in the handler table. Registering null
    // procedures there succeeds and leaves the slot empty, so loading through it must still fail.
    struct Case {
        const char *name;
        int type;
        bool registers;
    };
    const Case cases[] = {
        {"below the table", -1, false},
        {"past the table", R7F_MAX_RESOURCE_HANDLERS, false},
        {"far past the table", 1 << 30, false},
        {"empty slot", R7F_MAX_RESOURCE_HANDLERS - 1, true},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(r7f_register_resource_handler(c.type, nullptr, nullptr), c.registers) << c.name;
        // An unusable type returns what the variable holds and leaves it there, unlike a failed
        // load of a known type, which sets it to null. The marker makes the two distinguishable.
        ALLEGRO_BITMAP *held = reinterpret_cast<ALLEGRO_BITMAP *>(0x10);
        EXPECT_EQ(r7f_load_resource(slot(held), c.type, png.c_str(), 0, 0, 0), held) << c.name;
        EXPECT_EQ(held, reinterpret_cast<ALLEGRO_BITMAP *>(0x10)) << c.name << ": the variable is untouched";
        // The file is null here, yet the marker still comes back: the type is checked before the
        // missing file can turn the result into null.
        EXPECT_EQ(r7f_load_resource_f(slot(held), c.type, nullptr, png.c_str(), 0, 0), held) << c.name;
        EXPECT_EQ(r7f_get_resource_count(), 0) << c.name;
    }

    // Objects of a type without a destroy procedure stay through an unload.
    static int shared_object = 7;
    const int type = R7F_RESOURCE_TYPE_USER;
    // The load procedure must convert to a plain function pointer, so the lambda cannot capture; a
    // static object is one it can reach without that.
    ASSERT_TRUE(r7f_register_resource_handler(
        type,
        [](ALLEGRO_FILE *, const char *, int32_t, int32_t, uint32_t) -> void * { return &shared_object; },
        nullptr));
    int *value = nullptr;
    ASSERT_EQ(r7f_load_resource(slot(value), type, "anything", 0, 0, 0), &shared_object);
    r7f_unload_resources();
    EXPECT_EQ(value, &shared_object);
    // 0 sits between the other two answers: 1 for an object destroyed and -1 for one without a
    // record.
    EXPECT_EQ(r7f_unload_resource(value), 0) << "found, but nothing to destroy it with";
    EXPECT_EQ(value, &shared_object);
    // Succeeds without a destroy procedure, since the record can be removed in any case; the
    // static object must not be deleted.
    EXPECT_TRUE(r7f_destroy_resource(value));
    EXPECT_EQ(r7f_get_resource_count(), 0);
}

// Names a record can hold: up to 255 bytes. A longer one is refused rather
// than cut to a name that would reload some other file.
TEST_F(Resources, FileNameLength)
{
    struct Case {
        size_t length;
        bool loads;
    };
    // The first two lengths sit on either side of the limit, where the terminating zero takes the
    // last byte of the array; 400 is well beyond it.
    const Case cases[] = {
        {R7F_RESOURCE_FILENAME_SIZE - 1, true}, {R7F_RESOURCE_FILENAME_SIZE, false}, {400, false}};
    for (const Case &c : cases) {
        // Directories of 100 bytes, then a file name that fills up the length.
        fs::path name = dir;
        // 101 is a separator and a directory name, and 8 keeps room for a separator, a short name
        // and the extension. For a 40-byte start and length 255 the path grows to 141 and 242 and
        // then stops.
        while (name.string().size() + 101 + 8 < c.length) {
            name /= std::string(100, 'd');
        }
        fs::create_directories(name);
        // Takes off the separator and the four bytes of ".png". From 242 bytes, 255 leaves 8
        // letters, and 242 + 1 + 8 + 4 is 255 again. The loop above keeps this part to at most 104
        // bytes, well within what file systems allow for one name.
        const size_t left = c.length - name.string().size() - 1 - 4;
        name /= std::string(left, 'f') + ".png";
        ASSERT_EQ(name.string().size(), c.length);
        // The image really exists under the long name, so a refusal can only come from the length.
        fs::copy_file(png, name, fs::copy_options::overwrite_existing);

        bitmap[0] = reinterpret_cast<ALLEGRO_BITMAP *>(0x10);
        void *loaded = r7f_load_resource(slot(bitmap[0]), R7F_RESOURCE_TYPE_BITMAP, name.c_str(), 0, 0, 0);
        EXPECT_EQ(loaded != nullptr, c.loads) << "length " << c.length;
        EXPECT_EQ(r7f_get_resource_count(), c.loads ? 1 : 0) << "length " << c.length;
        // Loads once more through an open file. The name is not needed to read the data then, but
        // a reload would need it, so the same limit applies.
        ALLEGRO_FILE *file = al_fopen(name.c_str(), "rb");
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(r7f_load_resource_f(slot(bitmap[1]), R7F_RESOURCE_TYPE_BITMAP, file, name.c_str(), 1, 0) !=
                      nullptr,
                  c.loads)
            << "length " << c.length;
        al_fclose(file);
        if (c.loads) {
            display_found();
            expect_test_image(bitmap[0], "longest name");
            expect_test_image(bitmap[1], "longest name, from a file");
            EXPECT_STREQ(r7f_get_resource(0)->filename, name.c_str());
            r7f_destroy_resource(bitmap[0]);
            r7f_destroy_resource(bitmap[1]);
        } else {
            EXPECT_EQ(bitmap[0], nullptr);
            EXPECT_EQ(bitmap[1], nullptr);
        }
    }
    // A missing name, a missing file and a missing variable, each with a type that is otherwise
    // usable: the answer is null and no record is made.
    EXPECT_EQ(r7f_load_resource(slot(bitmap[0]), R7F_RESOURCE_TYPE_BITMAP, nullptr, 0, 0, 0), nullptr);
    EXPECT_EQ(r7f_load_resource_f(slot(bitmap[0]), R7F_RESOURCE_TYPE_BITMAP, nullptr, png.c_str(), 0, 0),
              nullptr);
    EXPECT_EQ(r7f_load_resource(nullptr, R7F_RESOURCE_TYPE_BITMAP, png.c_str(), 0, 0, 0), nullptr);
    EXPECT_EQ(r7f_get_resource_count(), 0);
}

// Broken and hostile data files: each is refused with nothing registered,
// whether it is read by name at an offset or from an open file.
TEST_F(Resources, HostileBitmapFilesAreRefused)
{
    // Puts the data at offset 16, so that a loader ignoring the offset would read padding instead
    // of the length under test.
    const std::string pad(16, 'p');
    const std::string half_png = png_bytes.substr(0, png_bytes.size() / 2);
    std::string wrong_png = png_bytes;
    // Changes one byte and keeps the size, so the stored length stays right and only the PNG
    // decoder can notice the damage.
    wrong_png[png_bytes.size() / 2] ^= 0x55;
    struct Case {
        const char *name;
        std::string bytes;
        int option;
        uint32_t offset;
    };
    // The lengths try both ends of the range as well as zero, and one that overshoots the data by
    // 100. The record cut short is built with an explicit count of 2, because its second byte is
    // zero and would otherwise end the string.
    const Case cases[] = {
        {"negative length", pad + le32(-5) + png_bytes, 0, 16},
        {"zero length", pad + le32(0) + png_bytes, 0, 16},
        {"length past the end", pad + le32(static_cast<int32_t>(png_bytes.size()) + 100) + png_bytes, 0, 16},
        {"largest length", pad + le32(INT32_MAX) + png_bytes, 0, 16},
        {"length cut short", pad + std::string("\x10\x00", 2), 0, 16},
        {"nothing after the offset", pad, 0, 16},
        {"PNG cut in half", pad + embedded(half_png), 0, 16},
        {"PNG with a damaged chunk", pad + embedded(wrong_png), 0, 16},
        {"record of noise", pad + embedded(std::string(64, '\x7f')), 0, 16},
        {"offset past the end", pad + embedded(png_bytes), 0, 100000},
        {"raw PNG cut in half", pad + half_png, 1, 16},
        {"raw noise", pad + std::string(64, '\x7f'), 1, 16},
        {"empty file", "", 0, 16},
    };
    const std::string name = (dir / "hostile.dat").string();
    for (const Case &c : cases) {
        write_file(name, c.bytes);
        // The marker stands for an old pointer in the variable; a refused load has to replace it
        // with null so that nobody uses it.
        bitmap[0] = reinterpret_cast<ALLEGRO_BITMAP *>(0x10);
        EXPECT_EQ(
            r7f_load_resource(slot(bitmap[0]), R7F_RESOURCE_TYPE_BITMAP, name.c_str(), c.option, 0, c.offset),
            nullptr)
            << "by name: " << c.name;
        EXPECT_EQ(bitmap[0], nullptr) << "by name: " << c.name;

        ALLEGRO_FILE *file = al_fopen(name.c_str(), "rb");
        ASSERT_NE(file, nullptr) << c.name;
        // The result is not checked on purpose: some cases seek past the end of the file, and the
        // load has to cope with whatever position follows.
        al_fseek(file, c.offset, ALLEGRO_SEEK_SET);
        bitmap[0] = reinterpret_cast<ALLEGRO_BITMAP *>(0x10);
        EXPECT_EQ(
            r7f_load_resource_f(slot(bitmap[0]), R7F_RESOURCE_TYPE_BITMAP, file, name.c_str(), c.option, 0),
            nullptr)
            << "open file: " << c.name;
        EXPECT_EQ(bitmap[0], nullptr) << "open file: " << c.name;
        al_fclose(file);
        EXPECT_EQ(r7f_get_resource_count(), 0) << c.name;
    }
    const std::string missing = (dir / "missing.dat").string();
    // A missing file is tried with an offset and with 0, as a bitmap can also be loaded from the
    // start of a file by name alone.
    EXPECT_EQ(r7f_load_resource(slot(bitmap[0]), R7F_RESOURCE_TYPE_BITMAP, missing.c_str(), 0, 0, 16),
              nullptr);
    EXPECT_EQ(r7f_load_resource(slot(bitmap[0]), R7F_RESOURCE_TYPE_BITMAP, missing.c_str(), 0, 0, 0),
              nullptr);
    EXPECT_EQ(r7f_get_resource_count(), 0);
}

// A file damaged while its object is unloaded: the reload leaves null, the
// record stays, and a later reload finds the mended file.
TEST_F(Resources, FailedReloadIsTriedAgain)
{
    ASSERT_NE(r7f_load_resource(slot(bitmap[0]), R7F_RESOURCE_TYPE_BITMAP, embedded_dat.c_str(), 0, 0, 1000),
              nullptr);
    ASSERT_NE(r7f_load_resource(slot(bitmap[1]), R7F_RESOURCE_TYPE_BITMAP, png.c_str(), 0, 0, 0), nullptr);
    const std::string good = read_file(embedded_dat);
    // Keeps the 1000 bytes of filler, the 4-byte length and the first 6 bytes of the PNG, so the
    // record announces far more data than the file has.
    write_file(embedded_dat, good.substr(0, 1010));
    display_found();
    EXPECT_EQ(bitmap[0], nullptr);
    expect_test_image(bitmap[1], "the other resource");
    // Dropping the record of the failed reload would give 1 here, and the mended file would then
    // never be loaded again.
    EXPECT_EQ(r7f_get_resource_count(), 2);
    write_file(embedded_dat, good);
    display_found();
    expect_test_image(bitmap[0], "after the file was mended");
}

// Every font type survives an unload and reload and works afterwards.
class ResourceFonts : public Resources {
protected:
    // A colour-keyed font image: characters 32 to 126 in yellow-framed boxes
    // of magenta, each with one column of white ink.
    std::string write_keyed_font()
    {
        // Each character takes four columns: one of ink, two of magenta and one of frame. With the
        // first frame column, the 95 characters make an image 1 + 95 * 4 = 381 wide, and the frame
        // rows above and below make it 9 high.
        const int height = 7;
        std::vector<int> left;
        int width = 1;
        for (int c = 32; c <= 126; c++) {
            left.push_back(width);
            width += 4;
        }
        ALLEGRO_STATE state;
        al_store_state(&state, ALLEGRO_STATE_NEW_BITMAP_PARAMETERS | ALLEGRO_STATE_TARGET_BITMAP);
        al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
        ALLEGRO_BITMAP *image = al_create_bitmap(width, height + 2);
        al_set_target_bitmap(image);
        // Fills everything with the frame colour first, so that the loop has to draw only the
        // insides of the boxes.
        al_clear_to_color(al_map_rgb(255, 255, 0));
        for (int x : left) {
            for (int y = 1; y <= height; y++) {
                al_put_pixel(x, y, al_map_rgb(255, 255, 255));
                al_put_pixel(x + 1, y, al_map_rgb(255, 0, 255));
                al_put_pixel(x + 2, y, al_map_rgb(255, 0, 255));
            }
        }
        al_restore_state(&state);
        const std::string name = (dir / "keyed.png").string();
        // An ASSERT contains a bare return and does not compile in a function that returns a
        // string, so this check is an EXPECT.
        EXPECT_TRUE(al_save_bitmap(name.c_str(), image));
        al_destroy_bitmap(image);
        return name;
    }

    // The fonts are members for the same reason as the bitmaps: TearDown reaches them through
    // their registered addresses after the test body has ended.
    ALLEGRO_FONT *ttf = nullptr;
    ALLEGRO_FONT *ttf_at_offset = nullptr;
    ALLEGRO_FONT *keyed = nullptr;
    ALLEGRO_FONT *grabbed = nullptr;
    R7F_FONT *generated = nullptr;
    R7F_FONT *saved = nullptr;
};

TEST_F(ResourceFonts, EveryFontTypeSurvivesADisplayLoss)
{
    // A TrueType font 1000 bytes into a data file.
    const std::string packed = (dir / "fonts.dat").string();
    write_file(packed, std::string(1000, 'f') + read_file(DEJAVU));
    const std::string keyed_image = write_keyed_font();
    {
        // Makes the input for the saved-font type: a font is generated, written to disk and
        // destroyed again, so what is loaded later can come only from the file.
        R7F_FONT *source = r7f_generate_font(DEJAVU, 14, 0);
        ASSERT_NE(source, nullptr);
        ASSERT_TRUE(r7f_save_font(source, (dir / "saved.png").c_str()));
        r7f_destroy_font(source);
    }
    ASSERT_NE(r7f_load_resource(slot(ttf), R7F_RESOURCE_TYPE_FONT, DEJAVU, 20, 0, 0), nullptr);
    ASSERT_NE(r7f_load_resource(slot(ttf_at_offset), R7F_RESOURCE_TYPE_FONT, packed.c_str(), 20, 0, 1000),
              nullptr);
    // This load and the next read the same image with options 1 and 0. Text is measured with the
    // first; the second is checked for being unloaded and loaded again.
    ASSERT_NE(r7f_load_resource(slot(keyed), R7F_RESOURCE_TYPE_BITMAP_FONT, keyed_image.c_str(), 1, 0, 0),
              nullptr);
    ASSERT_NE(r7f_load_resource(slot(grabbed), R7F_RESOURCE_TYPE_BITMAP_FONT, keyed_image.c_str(), 0, 0, 0),
              nullptr);
    ASSERT_NE(r7f_load_resource(slot(generated), R7F_RESOURCE_TYPE_FONT_GEN, DEJAVU, 14, 0, 0), nullptr);
    ASSERT_NE(
        r7f_load_resource(slot(saved), R7F_RESOURCE_TYPE_FONT_LOAD, (dir / "saved.png").c_str(), 0, 0, 0),
        nullptr);
    ASSERT_EQ(r7f_get_resource_count(), 6);

    const int ttf_width = al_get_text_width(ttf, "Vantle");
    EXPECT_GT(ttf_width, 0);
    EXPECT_EQ(al_get_text_width(ttf_at_offset, "Vantle"), ttf_width) << "the same font, read at an offset";
    // A box is three columns wide inside its frame, so two characters measure 6.
    EXPECT_EQ(al_get_text_width(keyed, "AB"), 6);
    const float generated_width = r7f_get_text_width(generated, "Vantle");
    EXPECT_GT(generated_width, 2);
    // The saved font was generated from the same file at the same size, so its text must be
    // exactly as wide as that of the generated one.
    EXPECT_EQ(r7f_get_text_width(saved, "Vantle"), generated_width);

    // Each round ends with the unbroken display-found sequence, so the second starts from fonts
    // that have already been through it and shows that reloading can be repeated.
    for (int round = 0; round < 2; round++) {
        halt_drawing();
        EXPECT_EQ(ttf, nullptr);
        EXPECT_EQ(ttf_at_offset, nullptr);
        EXPECT_EQ(keyed, nullptr);
        EXPECT_EQ(grabbed, nullptr);
        EXPECT_EQ(generated, nullptr);
        EXPECT_EQ(saved, nullptr);
        resume_drawing();
        ASSERT_NE(ttf, nullptr);
        ASSERT_NE(ttf_at_offset, nullptr);
        ASSERT_NE(keyed, nullptr);
        ASSERT_NE(grabbed, nullptr);
        ASSERT_NE(generated, nullptr);
        ASSERT_NE(saved, nullptr);
        // Glyphs not measured before come from the reopened file.
        EXPECT_EQ(al_get_text_width(ttf_at_offset, "Quiz 123"), al_get_text_width(ttf, "Quiz 123"))
            << "round " << round;
        EXPECT_EQ(al_get_text_width(keyed, "AB"), 6);
        EXPECT_EQ(r7f_get_text_width(generated, "Vantle"), generated_width);
        EXPECT_EQ(r7f_get_text_width(saved, "Vantle"), generated_width);
        display_found();
    }

    // A clone of a font read at an offset keeps its own file.
    ALLEGRO_FONT *copy = nullptr;
    // The registry now holds the address of a local variable, so the copy has to be destroyed
    // before this test returns.
    ASSERT_NE(r7f_clone_resource(slot(copy), ttf_at_offset), nullptr);
    EXPECT_NE(copy, ttf_at_offset);
    // The original goes first. The glyphs measured next are new to the copy, so it has to read
    // them from a file that did not close with the original.
    EXPECT_TRUE(r7f_destroy_resource(ttf_at_offset));
    EXPECT_EQ(al_get_text_width(copy, "xyz"), al_get_text_width(ttf, "xyz"));
    EXPECT_TRUE(r7f_destroy_resource(copy));
}

TEST_F(ResourceFonts, BrokenFontFilesAreRefused)
{
    const std::string packed = (dir / "fonts.dat").string();
    const std::string font_bytes = read_file(DEJAVU);
    const std::string noise = (dir / "noise.ttf").string();
    // 5000 equal bytes, enough that a refusal is not merely due to an almost empty file.
    write_file(noise, std::string(5000, '\x33'));
    struct Case {
        const char *name;
        int type;
        std::string file;
        uint32_t offset;
    };
    // The offset cases for the TrueType and generated types name a valid font file, so the
    // position is what makes them fail. One lies far past the end; the others point into the
    // middle of the data.
    const Case cases[] = {
        {"TrueType noise", R7F_RESOURCE_TYPE_FONT, noise, 0},
        {"TrueType at an offset past the end", R7F_RESOURCE_TYPE_FONT, DEJAVU, 100000000},
        {"TrueType at a wrong offset", R7F_RESOURCE_TYPE_FONT, DEJAVU, 17},
        {"generated from noise", R7F_RESOURCE_TYPE_FONT_GEN, noise, 0},
        {"generated at an offset", R7F_RESOURCE_TYPE_FONT_GEN, DEJAVU, 100},
        {"saved font missing", R7F_RESOURCE_TYPE_FONT_LOAD, (dir / "none.png").string(), 0},
        {"saved font at an offset", R7F_RESOURCE_TYPE_FONT_LOAD, DEJAVU, 100},
        {"keyed font of noise", R7F_RESOURCE_TYPE_BITMAP_FONT, noise, 0},
    };
    for (const Case &c : cases) {
        void *font = reinterpret_cast<void *>(0x10);
        // 12 serves as the option for all types; the refusal must leave null in place of the
        // marker and add no record.
        EXPECT_EQ(r7f_load_resource(&font, c.type, c.file.c_str(), 12, 0, c.offset), nullptr) << c.name;
        EXPECT_EQ(font, nullptr) << c.name;
        EXPECT_EQ(r7f_get_resource_count(), 0) << c.name;
    }
}

#ifdef RESOURCE_TEST_WITH_DISPLAY
// A managed bitmap packed onto an atlas: after a display loss the variable
// holds a sub-bitmap of the new page with the image on it, and nothing on the
// way reads a destroyed bitmap.
TEST_F(Resources, AtlasOfManagedBitmapsSurvivesADisplayLoss)
{
    // One page has ample room for two images of 8 by 4 with their borders.
    R7F_ATLAS *atlas = r7f_create_atlas(64, 64);
    ASSERT_NE(atlas, nullptr);
    ASSERT_NE(r7f_load_resource(slot(bitmap[0]), R7F_RESOURCE_TYPE_BITMAP, png.c_str(), 0, 0, 0), nullptr);
    ASSERT_NE(r7f_load_resource(slot(bitmap[1]), R7F_RESOURCE_TYPE_BITMAP, embedded_dat.c_str(), 0, 0, 1000),
              nullptr);
    // Takes the address of the variable, not the bitmap, because packing replaces the pointer: the
    // variable then refers to a part of the page, as the parent check below shows.
    ASSERT_TRUE(r7f_add_bitmap_to_atlas(atlas, &bitmap[0], R7F_ATLAS_EXTEND_EDGES));
    ASSERT_TRUE(r7f_add_bitmap_to_atlas(atlas, &bitmap[1], R7F_ATLAS_CLEAR_BORDER));
    EXPECT_EQ(al_get_parent_bitmap(bitmap[0]), atlas->page);

    display_found();
    // Reads the page from the atlas anew, since the rebuild makes a new one and a pointer kept
    // from before would be stale.
    EXPECT_EQ(al_get_parent_bitmap(bitmap[0]), atlas->page);
    EXPECT_EQ(al_get_parent_bitmap(bitmap[1]), atlas->page);
    expect_test_image(bitmap[0], "packed, after display found");
    expect_test_image(bitmap[1], "packed from a data file, after display found");

    // The same loss in two steps, so the variables can be seen to be null between the unload and
    // the rebuild.
    halt_drawing();
    EXPECT_EQ(bitmap[0], nullptr);
    EXPECT_EQ(bitmap[1], nullptr);
    resume_drawing();
    EXPECT_EQ(al_get_parent_bitmap(bitmap[0]), atlas->page);
    expect_test_image(bitmap[0], "packed, after resume");
    expect_test_image(bitmap[1], "packed from a data file, after resume");

    // Destroying the managed sub-bitmaps before the atlas, as an owner would.
    EXPECT_TRUE(r7f_destroy_resource(bitmap[0]));
    // Sub-bitmaps share the storage of their page, so they go while the page still exists.
    EXPECT_TRUE(r7f_destroy_resource(bitmap[1]));
    r7f_destroy_atlas(atlas);
}

// A reloaded bitmap draws: its texture was made again, not kept by Allegro.
TEST_F(Resources, ReloadedBitmapDraws)
{
    ASSERT_NE(r7f_load_resource(slot(bitmap[0]), R7F_RESOURCE_TYPE_BITMAP, png.c_str(), 0, 0, 0), nullptr);
    // On a memory bitmap the rest of this test would prove nothing about textures.
    EXPECT_FALSE(al_get_bitmap_flags(bitmap[0]) & ALLEGRO_MEMORY_BITMAP) << "a video bitmap";
    halt_drawing();
    resume_drawing();
    ALLEGRO_BITMAP *target = al_create_bitmap(IMAGE_W, IMAGE_H);
    ASSERT_NE(target, nullptr);
    ALLEGRO_STATE state;
    al_store_state(&state, ALLEGRO_STATE_TARGET_BITMAP | ALLEGRO_STATE_BLENDER);
    al_set_target_bitmap(target);
    // Starts from transparent black, which is not a colour of the test image, so a draw that does
    // nothing cannot pass.
    al_clear_to_color(al_map_rgba(0, 0, 0, 0));
    // The image is fully opaque, so with Allegro's default blending its pixels replace the
    // background and can be compared exactly.
    al_draw_bitmap(bitmap[0], 0, 0, 0);
    // Moves the target away from the bitmap before it is read and destroyed.
    al_restore_state(&state);
    expect_test_image(target, "drawn after a reload");
    al_destroy_bitmap(target);
}
#endif

} // namespace
