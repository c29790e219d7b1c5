// vantle-assets: writes the game's data directory and window icon.
//
//   vantle-assets <root> <icon.png> <bold-sans.ttf> <display-bold.ttf>
//
// <root> receives data/r7f.dat, data/graphics/, data/sounds/ and data/fonts/;
// the desktop icons, <N>x<N>.png, go beside <icon.png>.
// Everything is drawn on memory bitmaps, so the build runs it without a display;
// the same fonts and the same program give the same bytes.

#include "tools/assets/asset_list.h"
#include "tools/assets/generator.h"
#include "tools/assets/raster.h"

#include <allegro5/allegro.h>
#include <allegro5/allegro_font.h>
#include <allegro5/allegro_image.h>
#include <allegro5/allegro_ttf.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

bool make_directories(const vantle_assets::GeneratorInput &in)
{
    std::error_code ec;
    for (const char *dir : {"data/graphics", "data/sounds", "data/fonts"}) {
        std::filesystem::create_directories(in.root + "/" + dir, ec);
        if (ec) {
            std::printf("assets: cannot create %s/%s: %s\n", in.root.c_str(), dir, ec.message().c_str());
            return false;
        }
    }
    const std::filesystem::path icon_dir = std::filesystem::path(in.icon_path).parent_path();
    if (!icon_dir.empty())
        std::filesystem::create_directories(icon_dir, ec);
    if (ec) {
        std::printf("assets: cannot create %s: %s\n", icon_dir.c_str(), ec.message().c_str());
        return false;
    }
    return true;
}

bool write_marker(const vantle_assets::GeneratorInput &in)
{
    static const char kText[] = "Vantle data directory\n";
    return vantle_assets::save_bytes_atomically(in.root + "/" + vantle_assets::kMarkerPath, kText,
                                                sizeof kText - 1);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 5) {
        std::printf("usage: %s <root> <icon.png> <bold-sans.ttf> <display-bold.ttf>\n",
                    argc > 0 ? argv[0] : "vantle-assets");
        return 2;
    }
    const vantle_assets::GeneratorInput in{argv[1], argv[2], argv[3], argv[4]};
    if (!al_init() || !al_init_image_addon() || !al_init_font_addon() || !al_init_ttf_addon()) {
        std::printf("assets: cannot initialise Allegro\n");
        return 1;
    }
    // Memory bitmaps in one fixed format: no display needed, same pixels everywhere.
    al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
    al_set_new_bitmap_format(ALLEGRO_PIXEL_FORMAT_ABGR_8888);

    bool ok = make_directories(in);
    if (ok) {
        ok = write_marker(in) && ok;
        ok = vantle_assets::write_images(in) && ok;
        ok = vantle_assets::write_icon(in) && ok;
        ok = vantle_assets::write_desktop_icons(in) && ok;
        ok = vantle_assets::write_fonts(in) && ok;
        ok = vantle_assets::write_sounds(in) && ok;
    }
    al_shutdown_ttf_addon();
    al_shutdown_font_addon();
    al_shutdown_image_addon();
    al_uninstall_system();
    return ok ? 0 : 1;
}
