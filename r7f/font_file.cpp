// Saved glyph-sheet fonts: the page image and the settings file beside it.
#include "r7f/font.h"

#include "r7f/binary_io.h"
#include "r7f/owned.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <strings.h>
#include <unistd.h>

namespace {

constexpr const char *SETTINGS_SECTION = "Settings";
constexpr const char *SETTINGS_EXTENSION = ".ini";
// Beyond these a value is garbage, not a font: no sheet is that large.
constexpr float LARGEST_ADJUST = 65536.0f;
constexpr float LARGEST_SCALE = 65536.0f;
// Fonts without these keys have no margin and draw at their own size.
constexpr float MISSING_ADJUST = 0.0f;
constexpr float MISSING_SCALE = 1.0f;

using bitmap_ptr = r7f_owned<ALLEGRO_BITMAP, al_destroy_bitmap>;

using config_ptr = r7f_owned<ALLEGRO_CONFIG, al_destroy_config>;

using path_ptr = r7f_owned<ALLEGRO_PATH, al_destroy_path>;

using file_ptr = r7f_owned<ALLEGRO_FILE, al_fclose>;

using font_ptr = r7f_owned<R7F_FONT, r7f_destroy_font>;

// The settings file's name: the font's name with its extension replaced.
std::optional<std::string> settings_name(const char *file_name)
{
    path_ptr path(al_create_path(file_name));
    if (!path || !al_set_path_extension(path.get(), SETTINGS_EXTENSION)) {
        return std::nullopt;
    }
    return std::string(al_path_cstr(path.get(), ALLEGRO_NATIVE_PATH_SEP));
}

std::string glyph_section(int i)
{
    return "glyph " + std::to_string(i);
}

std::string_view trimmed(const char *value)
{
    std::string_view text(value);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
        text.remove_prefix(1);
    }
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
        text.remove_suffix(1);
    }
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    return text;
}

// Whole values only: "12abc", "" or an out-of-range number is no value.
template <typename T>
std::optional<T> parse_number(const char *value)
{
    const std::string_view text = trimmed(value);
    T number{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return number;
}

// A missing key takes its fallback; a present one must be a finite number.
std::optional<float> read_setting(const ALLEGRO_CONFIG *config, const char *key, float fallback)
{
    const char *value = al_get_config_value(config, SETTINGS_SECTION, key);
    if (!value) {
        return fallback;
    }
    const std::optional<float> number = parse_number<float>(value);
    if (!number || !std::isfinite(*number)) {
        return std::nullopt;
    }
    return number;
}

std::optional<int32_t> read_glyph_value(const ALLEGRO_CONFIG *config, const std::string &section,
                                        const char *key)
{
    const char *value = al_get_config_value(config, section.c_str(), key);
    return value ? parse_number<int32_t>(value) : std::nullopt;
}

// Every glyph needs its whole rectangle: a missing key means a damaged or
// truncated file, and a rectangle off the page would make a sub-bitmap that
// reads outside it.
bool read_glyph(const ALLEGRO_CONFIG *config, int i, int page_width, int page_height, R7F_FONT_GLYPH &glyph)
{
    const std::string section = glyph_section(i);
    const std::optional<int32_t> x = read_glyph_value(config, section, "x");
    const std::optional<int32_t> y = read_glyph_value(config, section, "y");
    const std::optional<int32_t> width = read_glyph_value(config, section, "width");
    const std::optional<int32_t> height = read_glyph_value(config, section, "height");
    if (!x || !y || !width || !height) {
        return false;
    }
    if (*x < 0 || *y < 0 || *width < 0 || *height < 0 || int64_t{*x} + *width > page_width ||
        int64_t{*y} + *height > page_height) {
        return false;
    }
    glyph.x = *x;
    glyph.y = *y;
    glyph.width = *width;
    glyph.height = *height;
    return true;
}

config_ptr load_settings(const std::string &name)
{
    return config_ptr(r7f_io::load_config_file(name.c_str()));
}

std::string fixed_six(float value)
{
    char text[64];
    const auto [end, error] = std::to_chars(text, text + sizeof(text), value, std::chars_format::fixed, 6);
    return error == std::errc() ? std::string(text, end) : std::string("0.000000");
}

// Pages hold premultiplied colours, the way Allegro draws and loads them;
// image files hold straight colours, which the loader premultiplies again.
// Saving the page as it is would darken every half-covered pixel on each
// save and load. Null when the page cannot be read.
bitmap_ptr straight_alpha_copy(ALLEGRO_BITMAP *page)
{
    constexpr int format = ALLEGRO_PIXEL_FORMAT_ABGR_8888_LE; // bytes r, g, b, a
    const int width = al_get_bitmap_width(page);
    const int height = al_get_bitmap_height(page);
    bitmap_ptr copy;
    {
        ALLEGRO_STATE state;
        al_store_state(&state, ALLEGRO_STATE_NEW_BITMAP_PARAMETERS);
        al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
        al_set_new_bitmap_format(format);
        copy.reset(al_create_bitmap(width, height));
        al_restore_state(&state);
    }
    if (!copy) {
        return nullptr;
    }
    ALLEGRO_LOCKED_REGION *to = al_lock_bitmap(copy.get(), format, ALLEGRO_LOCK_WRITEONLY);
    if (!to) {
        return nullptr;
    }
    ALLEGRO_LOCKED_REGION *from = al_lock_bitmap(page, format, ALLEGRO_LOCK_READONLY);
    if (!from) {
        al_unlock_bitmap(copy.get());
        return nullptr;
    }
    for (int y = 0; y < height; y++) {
        const auto *in =
            static_cast<const unsigned char *>(from->data) + static_cast<std::ptrdiff_t>(y) * from->pitch;
        auto *out = static_cast<unsigned char *>(to->data) + static_cast<std::ptrdiff_t>(y) * to->pitch;
        for (int x = 0; x < width; x++, in += 4, out += 4) {
            const unsigned alpha = in[3];
            for (int channel = 0; channel < 3; channel++) {
                out[channel] = alpha == 0 ? 0
                                          : static_cast<unsigned char>(
                                                std::min(255u, (in[channel] * 255u + alpha / 2) / alpha));
            }
            out[3] = static_cast<unsigned char>(alpha);
        }
    }
    al_unlock_bitmap(page);
    al_unlock_bitmap(copy.get());
    return copy;
}

// A file written beside its target under a name of its own and renamed over
// the target only once it is complete, so that a failed or interrupted save
// leaves the old file as it was. Written on the file system whatever file
// interface is current, since only there can it be renamed.
class replacement_file {
public:
    explicit replacement_file(std::string target) : target(std::move(target))
    {
        static std::atomic<unsigned> serial{0};
        temporary = this->target + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(serial++);
    }
    ~replacement_file()
    {
        if (!committed) {
            std::remove(temporary.c_str());
        }
    }
    replacement_file(const replacement_file &) = delete;
    replacement_file &operator=(const replacement_file &) = delete;

    // Writes the temporary file through write (given the open file); true
    // when all of it reached the disk.
    template <typename Write>
    bool write(Write write_contents)
    {
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            return false;
        }
        ALLEGRO_FILE *file = al_fopen_fd(fd, "wb");
        if (!file) {
            ::close(fd);
            return false;
        }
        bool written = write_contents(file) && al_fflush(file) && !al_ferror(file) && ::fsync(fd) == 0;
        written = al_fclose(file) && written;
        return written;
    }

    bool commit()
    {
        committed = std::rename(temporary.c_str(), target.c_str()) == 0;
        return committed;
    }

private:
    std::string target;
    std::string temporary;
    bool committed = false;
};

} // namespace

R7F_FONT *r7f_load_font(const char *file_name)
{
    if (!file_name || !*file_name) {
        return nullptr;
    }
    const std::optional<std::string> ini_name = settings_name(file_name);
    if (!ini_name) {
        return nullptr;
    }
    const config_ptr config = load_settings(*ini_name);
    if (!config) {
        return nullptr;
    }
    // A negative margin or a scale of 0 or less makes no font.
    const std::optional<float> adjust = read_setting(config.get(), "adjust", MISSING_ADJUST);
    const std::optional<float> scale = read_setting(config.get(), "scale", MISSING_SCALE);
    if (!adjust || !scale || *adjust < 0.0f || *adjust > LARGEST_ADJUST || *scale <= 0.0f ||
        *scale > LARGEST_SCALE) {
        return nullptr;
    }

    font_ptr font(new (std::nothrow) R7F_FONT{});
    if (!font) {
        return nullptr;
    }
    font->page = al_load_bitmap(file_name);
    if (!font->page) {
        return nullptr;
    }
    font->adjust = *adjust;
    font->scale = *scale;
    const int page_width = al_get_bitmap_width(font->page);
    const int page_height = al_get_bitmap_height(font->page);
    for (int i = 0; i < R7F_FONT_GLYPHS; i++) {
        R7F_FONT_GLYPH &glyph = font->glyph[i];
        if (!read_glyph(config.get(), i, page_width, page_height, glyph)) {
            return nullptr;
        }
        glyph.bitmap = al_create_sub_bitmap(font->page, glyph.x, glyph.y, glyph.width, glyph.height);
        if (!glyph.bitmap) {
            return nullptr;
        }
    }
    return font.release();
}

bool r7f_save_font(R7F_FONT *font, const char *file_name)
{
    if (!font || !font->page || !file_name || !*file_name) {
        return false;
    }
    path_ptr path(al_create_path(file_name));
    const std::optional<std::string> ini_name = settings_name(file_name);
    if (!path || !ini_name) {
        return false;
    }
    // The image format follows the extension; ".ini" would put both files in one.
    const std::string image_type = al_get_path_extension(path.get());
    if (image_type.empty() || strcasecmp(image_type.c_str(), SETTINGS_EXTENSION) == 0) {
        return false;
    }

    config_ptr config(al_create_config());
    if (!config) {
        return false;
    }
    al_set_config_value(config.get(), SETTINGS_SECTION, "adjust", fixed_six(font->adjust).c_str());
    al_set_config_value(config.get(), SETTINGS_SECTION, "scale", fixed_six(font->scale).c_str());
    for (int i = 0; i < R7F_FONT_GLYPHS; i++) {
        const std::string section = glyph_section(i);
        const R7F_FONT_GLYPH &glyph = font->glyph[i];
        al_set_config_value(config.get(), section.c_str(), "x", std::to_string(glyph.x).c_str());
        al_set_config_value(config.get(), section.c_str(), "y", std::to_string(glyph.y).c_str());
        al_set_config_value(config.get(), section.c_str(), "width", std::to_string(glyph.width).c_str());
        al_set_config_value(config.get(), section.c_str(), "height", std::to_string(glyph.height).c_str());
    }

    const bitmap_ptr straight = straight_alpha_copy(font->page);
    if (!straight) {
        return false;
    }

    // Both files are complete before either replaces its old version.
    replacement_file image(file_name);
    replacement_file settings(*ini_name);
    if (!image.write(
            [&](ALLEGRO_FILE *file) { return al_save_bitmap_f(file, image_type.c_str(), straight.get()); })) {
        return false;
    }
    if (!settings.write([&](ALLEGRO_FILE *file) { return al_save_config_file_f(file, config.get()); })) {
        return false;
    }
    return image.commit() && settings.commit();
}
