// asset_bytes.cpp - how much memory the game's assets take once decoded: every
// image and font sheet as 32-bit pixels, every sound as its sample frames, the
// word file as it is on disk. The benchmark adds this to the bare program's
// peak memory to judge the game's.
//
// Usage: bench_asset_bytes <data directory>   prints the total in bytes
#include <cstdio>
#include <string>

#include <allegro5/allegro.h>
#include <allegro5/allegro_acodec.h>
#include <allegro5/allegro_audio.h>
#include <allegro5/allegro_image.h>

namespace {

constexpr int BYTES_PER_PIXEL = 4;

// Image files the game keeps for the whole run (the start-up screen is freed).
constexpr const char *IMAGES[] = {
    "graphics/logoimage.png",  "graphics/gameboard.png",  "graphics/right.pcx",
    "graphics/right2.pcx",     "graphics/bg.png",         "fonts/font_sprint10.pcx",
    "fonts/font_sprint20.pcx", "fonts/font_sprint36.pcx", "fonts/font_arial36.pcx",
};

constexpr const char *SOUNDS[] = {
    "sounds/hover.ogg",
    "sounds/click.ogg",
    "sounds/firstletter.ogg",
    "sounds/correct.ogg",
    "sounds/incorrect.ogg",
    "sounds/correctletter.ogg",
    "sounds/incorrectletter.ogg",
    "sounds/yellowletter.ogg",
    "sounds/hint.ogg",
    "sounds/logo.ogg",
    "sounds/type.ogg",
    "sounds/clock.ogg",
};

long long image_bytes(const std::string &file_name)
{
    ALLEGRO_BITMAP *bitmap = al_load_bitmap(file_name.c_str());
    if (!bitmap) {
        std::fprintf(stderr, "bench_asset_bytes: cannot load %s\n", file_name.c_str());
        return 0;
    }
    long long bytes = (long long)al_get_bitmap_width(bitmap) * al_get_bitmap_height(bitmap) * BYTES_PER_PIXEL;
    al_destroy_bitmap(bitmap);
    return bytes;
}

long long sound_bytes(const std::string &file_name)
{
    ALLEGRO_SAMPLE *sample = al_load_sample(file_name.c_str());
    if (!sample) {
        std::fprintf(stderr, "bench_asset_bytes: cannot load %s\n", file_name.c_str());
        return 0;
    }
    long long bytes = (long long)al_get_sample_length(sample) *
                      al_get_channel_count(al_get_sample_channels(sample)) *
                      al_get_audio_depth_size(al_get_sample_depth(sample));
    al_destroy_sample(sample);
    return bytes;
}

long long file_bytes(const std::string &file_name)
{
    int64_t size = 0;
    if (ALLEGRO_FILE *file = al_fopen(file_name.c_str(), "rb")) {
        size = al_fsize(file);
        al_fclose(file);
    }
    return size > 0 ? size : 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_asset_bytes <data directory>\n");
        return 2;
    }
    if (!al_init() || !al_init_image_addon() || !al_install_audio() || !al_init_acodec_addon()) {
        std::fprintf(stderr, "bench_asset_bytes: Allegro did not start\n");
        return 1;
    }
    al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
    const std::string data = std::string(argv[1]) + "/";
    long long total = 0;
    for (const char *image : IMAGES) {
        total += image_bytes(data + image);
    }
    for (const char *sound : SOUNDS) {
        total += sound_bytes(data + sound);
    }
    total += file_bytes(data + "vantle.dictionary");
    std::printf("%lld\n", total);
    return 0;
}
