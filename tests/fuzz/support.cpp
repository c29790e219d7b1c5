// Scratch files, the memory drawing target and input splitting for the fuzz
// targets (see support.h).
#include "tests/fuzz/support.h"

#include "r7f/r7f.h"
#include "r7f/view.h"

#include <allegro5/allegro_font.h>
#include <allegro5/allegro_image.h>
#include <allegro5/allegro_primitives.h>
#include <allegro5/allegro_ttf.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {
// Size of the length prefix that split() reads and join() writes in front of every part but the
// last. Two bytes cap such a part at 0xffff bytes.
constexpr std::size_t length_bytes = 2;

// Empty until the first scratch() call, which takes emptiness to mean that no directory exists
// yet.
std::string scratch_directory;
// Set near the end of start_allegro(), where a non-null value also marks the set-up as done.
ALLEGRO_BITMAP *memory_target = nullptr;

void remove_scratch()
{
    // The error_code overload reports a failed removal instead of throwing, since an exception
    // leaving an exit handler would terminate the program.
    std::error_code ignored;
    std::filesystem::remove_all(scratch_directory, ignored);
}

const std::string &scratch()
{
    if (scratch_directory.empty()) {
        // An unset and an empty TMPDIR both fall back to /tmp.
        const char *base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/vantle-fuzz.XXXXXX";
        // mkdtemp() replaces the X characters in place, so it needs a writable buffer with its own
        // terminator.
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        vantle_fuzz::require(mkdtemp(name.data()) != nullptr);
        scratch_directory = name.data();
        // Registered only once the directory exists, so remove_scratch() runs with a real path and
        // is registered once.
        std::atexit(remove_scratch);
    }
    return scratch_directory;
}
} // namespace

namespace vantle_fuzz {
void start_allegro()
{
    if (memory_target) {
        return;
    }
    // No atexit shutdown: the sanitizers' exit checks run after it and
    // would meet a half-torn-down Allegro.
    require(al_install_system(ALLEGRO_VERSION_INT, nullptr));
    require(al_init_image_addon());
    require(al_init_font_addon());
    require(al_init_ttf_addon());
    require(al_init_primitives_addon());
    // Embedded bitmaps are written through a file in the user data
    // directory; here that is the scratch directory.
    r7f_data_path = al_create_path_for_directory(scratch().c_str());
    require(r7f_data_path != nullptr);
    // Must come before al_create_bitmap(), because the flags take effect when a bitmap is created.
    // Memory bitmaps need no display.
    al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
    memory_target = al_create_bitmap(target_width, target_height);
    require(memory_target != nullptr);
    r7f_virtual_display_width = target_width;
    r7f_virtual_display_height = target_height;
    // The view covers the whole target, and its two halved values are the middle, 100 and 75.
    r7f_current_view = r7f_create_view(0.0f, 0.0f, target_width, target_height, target_width / 2.0f,
                                       target_height / 2.0f, 0);
    require(r7f_current_view != nullptr);
    clear_target();
}

void clear_target()
{
    // Selected first, because the transform and the clipping rectangle belong to the current
    // target. The clipping is reset before the clear, which would otherwise leave pixels outside
    // the rectangle untouched.
    al_set_target_bitmap(memory_target);
    ALLEGRO_TRANSFORM identity;
    al_identity_transform(&identity);
    al_use_transform(&identity);
    al_reset_clipping_rectangle();
    al_clear_to_color(al_map_rgb(0, 0, 0));
}

ALLEGRO_BITMAP *target()
{
    return memory_target;
}

std::string scratch_path(const std::string &name)
{
    return scratch() + "/" + name;
}

std::string scratch_file(const std::string &name, std::string_view bytes)
{
    std::string path = scratch_path(name);
    // Mode "wb" truncates, so a target can reuse one name for each input without bytes of a longer
    // earlier one remaining.
    std::FILE *file = std::fopen(path.c_str(), "wb");
    require(file != nullptr);
    // An empty view may hold a null pointer, so fwrite() is skipped; the file still exists with
    // length zero.
    require(bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size());
    // Buffered bytes may reach the disk only here, so a failed close counts as a failed write.
    require(std::fclose(file) == 0);
    return path;
}

std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The returned views point into the caller's bytes, which must outlive them. With parts of at
// least 1 the result has exactly that many entries, however short the input is.
std::vector<std::string_view> split(std::string_view bytes, std::size_t parts)
{
    std::vector<std::string_view> out;
    for (std::size_t i = 0; i + 1 < parts; i++) {
        std::size_t length = 0;
        if (bytes.size() >= length_bytes) {
            // The casts stop bytes from 0x80 up from being sign-extended. Bytes 0x05 0x01 give 5 +
            // 256 = 261.
            length = static_cast<unsigned char>(bytes[0]) |
                     static_cast<std::size_t>(static_cast<unsigned char>(bytes[1])) << 8;
            bytes.remove_prefix(length_bytes);
        } else {
            // A single leftover byte cannot hold a length, so it is dropped and the remaining
            // parts come out empty.
            bytes = {};
        }
        // A length beyond the input is cut to what is left: a prefix of 10 with 4 bytes remaining
        // yields those 4.
        length = std::min(length, bytes.size());
        out.push_back(bytes.substr(0, length));
        bytes.remove_prefix(length);
    }
    out.push_back(bytes);
    return out;
}

std::string join(const std::vector<std::string> &parts)
{
    std::string out;
    for (std::size_t i = 0; i < parts.size(); i++) {
        if (i + 1 < parts.size()) {
            // A larger size would lose its upper bits in the two bytes below, and split() would
            // then cut at the wrong place.
            require(parts[i].size() <= 0xffff);
            out.push_back(static_cast<char>(parts[i].size() & 0xff));
            out.push_back(static_cast<char>(parts[i].size() >> 8));
        }
        out += parts[i];
    }
    return out;
}
} // namespace vantle_fuzz
