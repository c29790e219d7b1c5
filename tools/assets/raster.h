// Float RGBA canvases and coverage masks for drawing the game's art.
//
// Usage: build shapes as Masks (signed-distance shapes, text, blurs), paint
// them onto a Canvas with a colour or a per-pixel shader, then save the canvas
// with save_canvas(). Allegro's own primitives draw without anti-aliasing on
// memory bitmaps, so every edge here is computed as pixel coverage instead.
// Text masks need Allegro with the font and TTF add-ons initialised and
// memory bitmaps selected; everything else is plain arithmetic. Results are
// deterministic: the same calls give the same bytes.
#pragma once

#include <allegro5/allegro.h>
#include <allegro5/allegro_font.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "r7f/owned.h"

namespace vantle_assets {

// Owns an Allegro bitmap.
using BitmapPtr = r7f_owned<ALLEGRO_BITMAP, al_destroy_bitmap>;

// A colour with straight (not premultiplied) components in 0..1.
struct Rgba {
    float r = 0, g = 0, b = 0, a = 1;
};

// Colour from 8-bit components.
Rgba rgb8(int r, int g, int b, int a = 255);
// Linear mix of two colours: t = 0 gives a, t = 1 gives b.
Rgba mix(const Rgba &a, const Rgba &b, float t);
// The colour with its alpha multiplied by k.
Rgba fade(const Rgba &c, float k);

// Coverage of each pixel, 0..1.
class Mask {
public:
    Mask(int width, int height);
    int width() const { return w_; }
    int height() const { return h_; }
    float at(int x, int y) const; // 0 outside the mask
    float &ref(int x, int y) { return v_[static_cast<size_t>(y) * w_ + x]; }

    // Mask from a signed distance (pixels, negative inside) sampled at pixel centres.
    static Mask from_distance(int width, int height, const std::function<float(float, float)> &dist);
    // Mask from a coverage function (clamped to 0..1) sampled at pixel centres.
    static Mask from_function(int width, int height, const std::function<float(float, float)> &coverage);

    Mask shifted(int dx, int dy) const;  // moved by whole pixels
    Mask blurred(float radius) const;    // three box passes, close to a Gaussian
    Mask grown(float radius) const;      // dilated by radius pixels (round pen)
    Mask minus(const Mask &other) const; // this and not other
    Mask times(const Mask &other) const; // this and other
    Mask plus(const Mask &other) const;  // this or other
    Mask scaled(float k) const;          // coverage times k

private:
    int w_, h_;
    std::vector<float> v_;
};

// A premultiplied float RGBA image.
class Canvas {
public:
    Canvas(int width, int height);
    int width() const { return w_; }
    int height() const { return h_; }

    // Straight colour of a pixel.
    Rgba get(int x, int y) const;
    // Replaces every pixel with c.
    void clear(const Rgba &c);
    // Sets every pixel from a shader of the pixel centre.
    void shade(const std::function<Rgba(float, float)> &shader);
    // Paints c over the canvas where the mask covers it (mask placed at dx, dy).
    void paint(const Mask &mask, const Rgba &c, int dx = 0, int dy = 0);
    // Paints a per-pixel colour over the canvas where the mask covers it.
    void paint(const Mask &mask, const std::function<Rgba(float, float)> &shader, int dx = 0, int dy = 0);
    // Paints another canvas over this one with its top left at (dx, dy).
    void draw(const Canvas &src, int dx, int dy);
    // A copy shrunk to w x h (no larger than this canvas): each pixel is the
    // area-weighted average of the pixels it covers, so small copies keep the
    // shape of a large drawing without its detail aliasing.
    Canvas shrunk(int w, int h) const;

private:
    struct Px {
        float r, g, b, a; // premultiplied
    };
    void blend(int x, int y, const Rgba &c, float coverage);
    int w_, h_;
    std::vector<Px> px_;
};

// Signed distances (pixels, negative inside) for mask building.
float box_distance(float x, float y, float cx, float cy, float half_w, float half_h, float radius);
float circle_distance(float x, float y, float cx, float cy, float radius);

// Coverage of text drawn with a TrueType font, its pen at (x, y) (top of the line).
Mask text_mask(const ALLEGRO_FONT *font, const std::string &text, int width, int height, float x, float y);
// Pixel width of text in a font.
int text_width(const ALLEGRO_FONT *font, const std::string &text);

// Deterministic value noise in 0..1 for a point and a seed.
float value_noise(float x, float y, uint32_t seed);
// Ordered-dither offset in -0.5..0.5 (in 8-bit steps) for a pixel.
float dither(int x, int y);

// Writes the canvas to path atomically; the format follows `ident` (".png",
// ".pcx"; PCX keeps no alpha). use_dither adds an ordered dither of half an
// 8-bit step, which hides banding in wide, smooth gradients. Returns false and
// prints the reason when the file cannot be written.
bool save_canvas(const Canvas &canvas, const std::string &path, const char *ident, bool use_dither);

// Saves an Allegro bitmap atomically (temp file in the same directory, then rename).
bool save_bitmap_atomically(ALLEGRO_BITMAP *bitmap, const std::string &path, const char *ident);

// Writes bytes to path atomically.
bool save_bytes_atomically(const std::string &path, const void *data, size_t size);

} // namespace vantle_assets
