// Byte checksum, file copy, distance, bitmaps embedded in data files and
// bitmap files decoded from memory.
#include <allegro5/allegro.h>
#include <allegro5/allegro_image.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "r7f/file_utils.h"
#include "r7f/r7f.h"
#include "tests/support/r7f_test_env.h"

namespace {
// Puts the name inside the scratch directory of the test environment, which must exist before this
// is called.
std::string path_of(const char *name)
{
    return (r7f_test::scratch->root / name).string();
}

// An existing file is emptied first, so the cases can reuse one name without a long content
// showing behind a shorter one.
void write_bytes(const std::string &name, const std::string &bytes)
{
    std::ofstream(name, std::ios::binary) << bytes;
}

// A file that cannot be opened gives the same empty string as an empty file, so callers must check
// for success in another way.
std::string read_bytes(const std::string &name)
{
    std::ifstream in(name, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

class FileUtilsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(al_init()); }
};

struct ChecksumCase {
    const char *what;
    std::string bytes;
    int want;
};

TEST_F(FileUtilsTest, ChecksumSumsUnsignedBytes)
{
    // The explicit length of 3 keeps the zero byte in the string. Read as signed characters, those
    // bytes would add up to -129 instead of 383.
    const ChecksumCase cases[] = {
        {"empty", "", 0},
        {"ascii", "abc", 97 + 98 + 99},
        {"high bytes count as 0-255", std::string("\xFF\x80\x00", 3), 255 + 128},
        {"longer than one read", std::string(10000, '\x01'), 10000},
    };
    for (const ChecksumCase &c : cases) {
        std::string name = path_of("checksum.bin");
        write_bytes(name, c.bytes);
        EXPECT_EQ(r7f_checksum_file(name.c_str()), c.want) << c.what;
    }
    // Files that cannot be read give 0, which is also the sum of an empty file.
    EXPECT_EQ(r7f_checksum_file(path_of("missing.bin").c_str()), 0);
    EXPECT_EQ(r7f_checksum_file(nullptr), 0);
}

TEST_F(FileUtilsTest, CopyIsByteForByte)
{
    // Nothing at all, a zero byte with line endings that a text mode copy could change, and a
    // block larger than 64 KiB.
    const std::string contents[] = {"", std::string("a\0b\r\n", 5), std::string(70000, 'z')};
    for (const std::string &bytes : contents) {
        write_bytes(path_of("source.bin"), bytes);
        // The copy from the previous round must go, or a call that did nothing could be judged by
        // an old file.
        std::filesystem::remove(path_of("copy.bin"));
        EXPECT_TRUE(r7f_copy_file(path_of("source.bin").c_str(), path_of("copy.bin").c_str()))
            << "size " << bytes.size();
        EXPECT_EQ(read_bytes(path_of("copy.bin")), bytes) << "size " << bytes.size();
    }
    // The copy fails if either side cannot be opened: a missing source here, a missing target
    // directory below.
    EXPECT_FALSE(r7f_copy_file(path_of("missing.bin").c_str(), path_of("copy.bin").c_str()));
    EXPECT_FALSE(r7f_copy_file(path_of("source.bin").c_str(), path_of("no/such/dir/copy.bin").c_str()));
}

TEST_F(FileUtilsTest, Distance)
{
    // Sides 3 and 4 give 5. Swapping the points must not change the sign, and equal points give 0.
    EXPECT_FLOAT_EQ(r7f_distance(0, 0, 3, 4), 5);
    EXPECT_FLOAT_EQ(r7f_distance(3, 4, 0, 0), 5);
    EXPECT_FLOAT_EQ(r7f_distance(-1, -1, -1, -1), 0);
    EXPECT_NEAR(r7f_distance(1, 2, 4, 6), 5, 1e-6);
}

// Embedded bitmaps need the image add-on and a per-user data directory
// for the temporary PNG.
class EmbeddedBitmapTest : public FileUtilsTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(FileUtilsTest::SetUp());
        ASSERT_TRUE(al_init_image_addon());
        // The data path is a global of the library. It is exchanged for the scratch directory so
        // that the temporary PNG is written there, where the test can look for it; TearDown
        // destroys the replacement and puts the old path back.
        saved_data_path = r7f_data_path;
        r7f_data_path = al_create_path_for_directory(r7f_test::scratch->root.c_str());
        al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
    }

    void TearDown() override
    {
        al_destroy_path(r7f_data_path);
        r7f_data_path = saved_data_path;
    }

    ALLEGRO_PATH *saved_data_path = nullptr;
};

TEST_F(EmbeddedBitmapTest, RoundTripsInsideALargerFile)
{
    ALLEGRO_BITMAP *bitmap = al_create_bitmap(3, 2);
    al_set_target_bitmap(bitmap);
    al_clear_to_color(al_map_rgb(10, 20, 30));
    // One odd pixel in the last column and row shows that position and colour survive. It is
    // opaque, so alpha cannot change its colour.
    al_put_pixel(2, 1, al_map_rgba(200, 100, 50, 255));
    al_set_target_bitmap(nullptr);

    std::string name = path_of("embedded.dat");
    ALLEGRO_FILE *file = al_fopen(name.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    // Four bytes in front and four behind check that the image is written at the current position
    // and takes up no more than its own length.
    al_fputs(file, "HDR!");
    ASSERT_TRUE(r7f_save_bitmap_f(file, bitmap));
    al_fputs(file, "TAIL");
    al_fclose(file);
    EXPECT_FALSE(std::filesystem::exists(path_of("r7saver.png"))) << "the temporary PNG is removed";

    std::string bytes = read_bytes(name);
    ASSERT_GT(bytes.size(), 16u);
    // Puts the length together from four bytes, low byte first. Without the casts, a byte above
    // 127 would be negative where char is signed and would spoil the higher bits.
    int32_t length = static_cast<unsigned char>(bytes[4]) | static_cast<unsigned char>(bytes[5]) << 8 |
                     static_cast<unsigned char>(bytes[6]) << 16 | static_cast<unsigned char>(bytes[7]) << 24;
    // The 12 are the header, the length field and the tail, at four bytes each.
    EXPECT_EQ(static_cast<size_t>(length) + 12, bytes.size()) << "header, length, PNG, tail";
    EXPECT_EQ(bytes.substr(8, 4), "\x89PNG");

    file = al_fopen(name.c_str(), "rb");
    // The loader starts at the current position, so the header is skipped and the length comes
    // next.
    al_fseek(file, 4, ALLEGRO_SEEK_SET);
    ALLEGRO_BITMAP *loaded = r7f_load_bitmap_f(file);
    ASSERT_NE(loaded, nullptr);
    // The fifth byte stays zero and ends the text for the comparison below.
    char tail[5] = {};
    al_fread(file, tail, 4);
    EXPECT_STREQ(tail, "TAIL") << "reading stops right after the image";
    al_fclose(file);
    EXPECT_EQ(al_get_bitmap_width(loaded), 3);
    EXPECT_EQ(al_get_bitmap_height(loaded), 2);
    unsigned char r, g, b;
    al_unmap_rgb(al_get_pixel(loaded, 2, 1), &r, &g, &b);
    EXPECT_EQ(r, 200);
    EXPECT_EQ(g, 100);
    al_destroy_bitmap(loaded);
    al_destroy_bitmap(bitmap);
}

struct HostileCase {
    const char *what;
    std::string bytes;
};

TEST_F(EmbeddedBitmapTest, BadLengthsGiveNoBitmap)
{
    // The lengths are given because the contents hold zero bytes. Read low byte first, the four FF
    // bytes are -1, FF FF FF 7F is 2147483647, and the case with 16 has just four bytes behind it.
    // The last literal is split so that "a" is not taken into the hex escape.
    const HostileCase cases[] = {
        {"empty file", ""},
        {"short length", std::string("\x05\x00", 2)},
        {"zero length", std::string("\x00\x00\x00\x00", 4)},
        {"negative length", std::string("\xFF\xFF\xFF\xFF", 4)},
        {"huge length", std::string("\xFF\xFF\xFF\x7F", 4)},
        {"length beyond the data", std::string("\x10\x00\x00\x00\x89PNG", 8)},
        {"not a PNG", std::string("\x04\x00\x00\x00"
                                  "abcd",
                                  8)},
    };
    for (const HostileCase &c : cases) {
        std::string name = path_of("hostile.dat");
        write_bytes(name, c.bytes);
        ALLEGRO_FILE *file = al_fopen(name.c_str(), "rb");
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(r7f_load_bitmap_f(file), nullptr) << c.what;
        // A failed load leaves the file open, and closing it stays with the caller.
        al_fclose(file);
    }
    EXPECT_EQ(r7f_load_bitmap_f(nullptr), nullptr);
    EXPECT_FALSE(r7f_save_bitmap_f(nullptr, nullptr));
}
// Loading from memory must give exactly what al_load_bitmap gives, for every
// loader the game's files go through and for both alpha conventions.
class BufferedBitmapTest : public FileUtilsTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(FileUtilsTest::SetUp());
        ASSERT_TRUE(al_init_image_addon());
        al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
    }

    // The pixel test changes these flags from case to case, and they are Allegro state that would
    // carry over into later tests.
    void TearDown() override { al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP); }

    // A picture with opaque, translucent and clear pixels, saved under name.
    static void save_picture(const std::string &name, const char *type)
    {
        ALLEGRO_BITMAP *picture = al_create_bitmap(37, 11);
        ASSERT_NE(picture, nullptr);
        ALLEGRO_STATE state;
        al_store_state(&state, ALLEGRO_STATE_TARGET_BITMAP);
        al_set_target_bitmap(picture);
        // Locking once spares al_put_pixel from doing it for each pixel. A write-only lock does
        // not keep the old contents, so the loops must fill the whole bitmap.
        al_lock_bitmap(picture, ALLEGRO_PIXEL_FORMAT_ANY, ALLEGRO_LOCK_WRITEONLY);
        for (int y = 0; y < 11; y++) {
            for (int x = 0; x < 37; x++) {
                // Red reaches 36 * 7 = 252 and green 10 * 23 = 230, which fit in a byte; blue and
                // alpha can go higher and are wrapped at 256.
                al_put_pixel(x, y, al_map_rgba(x * 7, y * 23, (x * y) % 256, (x * 13 + y * 31) % 256));
            }
        }
        al_unlock_bitmap(picture);
        al_restore_state(&state);
        // Written through a file so that the format need not match the name.
        ALLEGRO_FILE *file = al_fopen(name.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        // The format comes from the type argument here, not from the file's name.
        bool saved = al_save_bitmap_f(file, type, picture);
        // Closing flushes the file and reports write errors that may show up only then, so its
        // result counts as well.
        EXPECT_TRUE(al_fclose(file));
        EXPECT_TRUE(saved) << type;
        al_destroy_bitmap(picture);
    }
};

struct BufferedCase {
    const char *what;
    const char *file_name;
    const char *saved_as; // the format written under that name
    // These new-bitmap flags decide, among other things, whether colours are multiplied by alpha
    // while loading.
    int flags;
};

TEST_F(BufferedBitmapTest, GivesThePixelsAlLoadBitmapGives)
{
    const BufferedCase cases[] = {
        {"PCX", "picture.pcx", ".pcx", ALLEGRO_MEMORY_BITMAP},
        {"PCX, alpha as stored", "picture.pcx", ".pcx",
         (int)ALLEGRO_MEMORY_BITMAP | (int)ALLEGRO_NO_PREMULTIPLIED_ALPHA},
        {"PNG", "picture.png", ".png", ALLEGRO_MEMORY_BITMAP},
        {"PNG, alpha as stored", "picture.png", ".png",
         (int)ALLEGRO_MEMORY_BITMAP | (int)ALLEGRO_NO_PREMULTIPLIED_ALPHA},
        {"a PNG named .pcx is read as a PNG", "png.pcx", ".png", ALLEGRO_MEMORY_BITMAP},
        {"no extension, known by its contents", "picture", ".png", ALLEGRO_MEMORY_BITMAP},
    };
    for (const BufferedCase &c : cases) {
        std::string name = path_of(c.file_name);
        ASSERT_NO_FATAL_FAILURE(save_picture(name, c.saved_as));
        // Set once before both loads, so that the two functions work under the same conditions.
        al_set_new_bitmap_flags(c.flags);
        ALLEGRO_BITMAP *want = al_load_bitmap(name.c_str());
        ALLEGRO_BITMAP *got = r7f_load_bitmap_buffered(name.c_str());
        ASSERT_NE(want, nullptr) << c.what;
        ASSERT_NE(got, nullptr) << c.what;
        EXPECT_EQ(al_get_bitmap_flags(got), al_get_bitmap_flags(want)) << c.what;
        EXPECT_EQ(al_get_bitmap_format(got), al_get_bitmap_format(want)) << c.what;
        // The sizes are asserted because the loop below reads both bitmaps at the same
        // coordinates.
        ASSERT_EQ(al_get_bitmap_width(got), al_get_bitmap_width(want)) << c.what;
        ASSERT_EQ(al_get_bitmap_height(got), al_get_bitmap_height(want)) << c.what;
        int differing = 0;
        for (int y = 0; y < al_get_bitmap_height(want); y++) {
            for (int x = 0; x < al_get_bitmap_width(want); x++) {
                unsigned char a[4], b[4];
                al_unmap_rgba(al_get_pixel(want, x, y), &a[0], &a[1], &a[2], &a[3]);
                al_unmap_rgba(al_get_pixel(got, x, y), &b[0], &b[1], &b[2], &b[3]);
                // Compares all four channels, alpha included. Counting gives one message per case
                // instead of up to 407, one for each pixel of the 37 x 11 picture.
                differing += std::memcmp(a, b, sizeof(a)) != 0;
            }
        }
        EXPECT_EQ(differing, 0) << c.what;
        al_destroy_bitmap(want);
        al_destroy_bitmap(got);
    }
}

TEST_F(BufferedBitmapTest, FilesThatAreNoImageGiveNoBitmap)
{
    const HostileCase cases[] = {
        {"empty file", ""},
        {"text", "not a picture at all"},
        {"PNG signature, then nothing", std::string("\x89PNG\r\n\x1a\n", 8)},
        {"PCX header cut short", std::string("\x0a\x05\x01\x08\x00\x00", 6)},
    };
    for (const HostileCase &c : cases) {
        // The name carries an image extension whatever the contents, so the refusal has to come
        // from the bytes themselves.
        std::string name = path_of("hostile.pcx");
        write_bytes(name, c.bytes);
        EXPECT_EQ(r7f_load_bitmap_buffered(name.c_str()), nullptr) << c.what;
    }
    EXPECT_EQ(r7f_load_bitmap_buffered(path_of("missing.pcx").c_str()), nullptr);
    EXPECT_EQ(r7f_load_bitmap_buffered(nullptr), nullptr);
}
} // namespace
