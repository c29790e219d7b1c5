// Byte checksum, file copy, distance, and bitmaps embedded in data files.
#include <allegro5/allegro.h>
#include <allegro5/allegro_image.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "r7f/file_utils.h"
#include "r7f/r7f.h"
#include "tests/support/r7f_test_env.h"

namespace {
std::string path_of(const char *name)
{
    return (r7f_test::scratch->root / name).string();
}

void write_bytes(const std::string &name, const std::string &bytes)
{
    std::ofstream(name, std::ios::binary) << bytes;
}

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
    EXPECT_EQ(r7f_checksum_file(path_of("missing.bin").c_str()), 0);
    EXPECT_EQ(r7f_checksum_file(nullptr), 0);
}

TEST_F(FileUtilsTest, CopyIsByteForByte)
{
    const std::string contents[] = {"", std::string("a\0b\r\n", 5), std::string(70000, 'z')};
    for (const std::string &bytes : contents) {
        write_bytes(path_of("source.bin"), bytes);
        std::filesystem::remove(path_of("copy.bin"));
        EXPECT_TRUE(r7f_copy_file(path_of("source.bin").c_str(), path_of("copy.bin").c_str()))
            << "size " << bytes.size();
        EXPECT_EQ(read_bytes(path_of("copy.bin")), bytes) << "size " << bytes.size();
    }
    EXPECT_FALSE(r7f_copy_file(path_of("missing.bin").c_str(), path_of("copy.bin").c_str()));
    EXPECT_FALSE(r7f_copy_file(path_of("source.bin").c_str(), path_of("no/such/dir/copy.bin").c_str()));
}

TEST_F(FileUtilsTest, Distance)
{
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
    al_put_pixel(2, 1, al_map_rgba(200, 100, 50, 255));
    al_set_target_bitmap(nullptr);

    std::string name = path_of("embedded.dat");
    ALLEGRO_FILE *file = al_fopen(name.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    al_fputs(file, "HDR!");
    ASSERT_TRUE(r7f_save_bitmap_f(file, bitmap));
    al_fputs(file, "TAIL");
    al_fclose(file);
    EXPECT_FALSE(std::filesystem::exists(path_of("r7saver.png"))) << "the temporary PNG is removed";

    std::string bytes = read_bytes(name);
    ASSERT_GT(bytes.size(), 16u);
    int32_t length = static_cast<unsigned char>(bytes[4]) | static_cast<unsigned char>(bytes[5]) << 8 |
                     static_cast<unsigned char>(bytes[6]) << 16 | static_cast<unsigned char>(bytes[7]) << 24;
    EXPECT_EQ(static_cast<size_t>(length) + 12, bytes.size()) << "header, length, PNG, tail";
    EXPECT_EQ(bytes.substr(8, 4), "\x89PNG");

    file = al_fopen(name.c_str(), "rb");
    al_fseek(file, 4, ALLEGRO_SEEK_SET);
    ALLEGRO_BITMAP *loaded = r7f_load_bitmap_f(file);
    ASSERT_NE(loaded, nullptr);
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
        al_fclose(file);
    }
    EXPECT_EQ(r7f_load_bitmap_f(nullptr), nullptr);
    EXPECT_FALSE(r7f_save_bitmap_f(nullptr, nullptr));
}
} // namespace
