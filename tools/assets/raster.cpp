/*
 * Builds pictures from float coverage masks: shapes, functions or rendered text become masks,
 * masks are combined into new masks, and a canvas blends colour through them before being saved as
 * an image. Colours enter and leave a canvas with straight alpha, but its stored pixels are
 * premultiplied, so code that touches px_ directly must keep that form. Canvas components stay
 * floats until save_canvas rounds them to bytes and passes the bitmap to the atomic save. Noise
 * and dithering depend only on their arguments, which keeps the output repeatable.
 */
#include "tools/assets/raster.h"

#include <allegro5/allegro_image.h>

#include "r7f/binary_io.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

namespace vantle_assets {

namespace {

// The argument order matters for NaN: max(0, NaN) yields 0 here, so a bad value becomes no
// coverage.
float clamp01(float v)
{
    return std::min(1.0f, std::max(0.0f, v));
}

// Mixes the coordinates and seed with unsigned arithmetic, where overflow wraps by definition.
// Negative coordinates convert modulo 2^32, so they hash as predictably as positive ones.
uint32_t hash2(int x, int y, uint32_t seed)
{
    uint32_t h =
        seed * 0x9E3779B9u ^ static_cast<uint32_t>(x) * 0x85EBCA6Bu ^ static_cast<uint32_t>(y) * 0xC2B2AE35u;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

// One horizontal and one vertical box pass of half-width k.
void box_pass(std::vector<float> &v, int w, int h, int k)
{
    // The horizontal sums go to a second buffer because writing them into v would feed already
    // averaged pixels into their right-hand neighbours. The vertical pass can then write back into
    // v.
    std::vector<float> tmp(v.size());
    const float norm = 1.0f / static_cast<float>(2 * k + 1);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            float sum = 0;
            for (int i = -k; i <= k; ++i) {
                int xi = x + i;
                // Samples outside the image count as zero while the divisor stays 2k+1, so
                // coverage fades at the borders. With k = 1, an edge pixel in a row of ones
                // becomes 2/3.
                if (xi >= 0 && xi < w)
                    sum += v[static_cast<size_t>(y) * w + xi];
            }
            tmp[static_cast<size_t>(y) * w + x] = sum * norm;
        }
    }
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            float sum = 0;
            for (int i = -k; i <= k; ++i) {
                int yi = y + i;
                if (yi >= 0 && yi < h)
                    sum += tmp[static_cast<size_t>(yi) * w + x];
            }
            v[static_cast<size_t>(y) * w + x] = sum * norm;
        }
    }
}

// Clamping must come before the cast: 1.01 would otherwise round to 258 and wrap to 2.
uint8_t to_byte(float v)
{
    return static_cast<uint8_t>(std::lround(clamp01(v) * 255.0f));
}

} // namespace

Rgba rgb8(int r, int g, int b, int a)
{
    return {static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f,
            static_cast<float>(a) / 255.0f};
}

// Interpolates all four components, alpha included. t is not clamped, so a value outside 0 to 1
// extrapolates; to_byte limits the result on saving.
Rgba mix(const Rgba &a, const Rgba &b, float t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

Rgba fade(const Rgba &c, float k)
{
    return {c.r, c.g, c.b, c.a * k};
}

// --- Mask ---

Mask::Mask(int width, int height) : w_(width), h_(height), v_(static_cast<size_t>(width) * height, 0.0f) {}

// Reading outside the mask gives zero coverage. The shifting, growing and combining methods rely
// on this to look past the edges without checks of their own.
float Mask::at(int x, int y) const
{
    if (x < 0 || y < 0 || x >= w_ || y >= h_)
        return 0.0f;
    return v_[static_cast<size_t>(y) * w_ + x];
}

// Samples the distance at pixel centres, negative meaning inside, and turns it into a one-pixel
// antialiased edge. Distance 0 gives coverage 0.5, -0.5 or less gives 1, and 0.5 or more gives 0.
Mask Mask::from_distance(int width, int height, const std::function<float(float, float)> &dist)
{
    Mask m(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            m.ref(x, y) = clamp01(0.5f - dist(x + 0.5f, y + 0.5f));
    return m;
}

Mask Mask::from_function(int width, int height, const std::function<float(float, float)> &coverage)
{
    Mask m(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            m.ref(x, y) = clamp01(coverage(x + 0.5f, y + 0.5f));
    return m;
}

// Positive offsets move the shape right and down; whatever leaves the mask is lost. Subtracting a
// copy shifted down by n from the original leaves a rim n pixels deep along the top.
Mask Mask::shifted(int dx, int dy) const
{
    Mask m(w_, h_);
    for (int y = 0; y < h_; ++y)
        for (int x = 0; x < w_; ++x)
            m.ref(x, y) = at(x - dx, y - dy);
    return m;
}

// Three box passes approximate a Gaussian. The half-width is half the radius, rounded, and at
// least 1, so even radius 0 softens the mask. Radius 5 gives k = 3, and three passes spread
// coverage up to 9 pixels each way.
Mask Mask::blurred(float radius) const
{
    Mask m = *this;
    const int k = std::max(1, static_cast<int>(std::lround(radius / 2.0f)));
    for (int pass = 0; pass < 3; ++pass)
        box_pass(m.v_, w_, h_, k);
    return m;
}

// Dilates the mask with a round, soft-edged brush, keeping the strongest weighted neighbour. With
// radius 2, a full pixel 2 away contributes 0.5 and one at offset (2, 2) contributes nothing. The
// work per pixel grows with the square of the radius.
Mask Mask::grown(float radius) const
{
    Mask m(w_, h_);
    const int r = static_cast<int>(std::ceil(radius));
    for (int y = 0; y < h_; ++y) {
        for (int x = 0; x < w_; ++x) {
            float best = 0;
            for (int j = -r; j <= r; ++j) {
                for (int i = -r; i <= r; ++i) {
                    const float pen = clamp01(radius + 0.5f - std::sqrt(static_cast<float>(i * i + j * j)));
                    if (pen <= 0)
                        continue;
                    best = std::max(best, at(x + i, y + j) * pen);
                }
            }
            m.ref(x, y) = best;
        }
    }
    return m;
}

// The result has this mask's size; where the other mask is smaller, its missing area counts as
// zero and removes nothing.
Mask Mask::minus(const Mask &other) const
{
    Mask m(w_, h_);
    for (int y = 0; y < h_; ++y)
        for (int x = 0; x < w_; ++x)
            m.ref(x, y) = at(x, y) * (1.0f - other.at(x, y));
    return m;
}

Mask Mask::times(const Mask &other) const
{
    Mask m(w_, h_);
    for (int y = 0; y < h_; ++y)
        for (int x = 0; x < w_; ++x)
            m.ref(x, y) = at(x, y) * other.at(x, y);
    return m;
}

// Joins coverages as a + b - ab, so overlaps cannot exceed 1: two halves give 0.75. Letters drawn
// one by one can therefore overlap without overflowing.
Mask Mask::plus(const Mask &other) const
{
    Mask m(w_, h_);
    for (int y = 0; y < h_; ++y)
        for (int x = 0; x < w_; ++x) {
            const float a = at(x, y), b = other.at(x, y);
            m.ref(x, y) = a + b - a * b;
        }
    return m;
}

Mask Mask::scaled(float k) const
{
    Mask m(w_, h_);
    for (int y = 0; y < h_; ++y)
        for (int x = 0; x < w_; ++x)
            m.ref(x, y) = clamp01(at(x, y) * k);
    return m;
}

// --- Canvas ---

Canvas::Canvas(int width, int height)
    : w_(width), h_(height), px_(static_cast<size_t>(width) * height, Px{0, 0, 0, 0})
{}

// Divides the alpha back out to return a straight colour. The zero-alpha case avoids dividing by
// zero. Coordinates are not checked, so the caller must stay inside the canvas.
Rgba Canvas::get(int x, int y) const
{
    const Px &p = px_[static_cast<size_t>(y) * w_ + x];
    if (p.a <= 0)
        return {0, 0, 0, 0};
    return {p.r / p.a, p.g / p.a, p.b / p.a, p.a};
}

void Canvas::clear(const Rgba &c)
{
    for (Px &p : px_)
        p = {c.r * c.a, c.g * c.a, c.b * c.a, c.a};
}

// Replaces every pixel instead of blending, so earlier content is lost even where the shader
// returns a transparent colour.
void Canvas::shade(const std::function<Rgba(float, float)> &shader)
{
    for (int y = 0; y < h_; ++y)
        for (int x = 0; x < w_; ++x) {
            const Rgba c = shader(x + 0.5f, y + 0.5f);
            px_[static_cast<size_t>(y) * w_ + x] = {c.r * c.a, c.g * c.a, c.b * c.a, c.a};
        }
}

// Averages the source area under each new pixel, weighting partly covered source pixels by their
// overlap. Going from 3 pixels to 2, the first output takes pixel 0 with weight 1 and pixel 1 with
// weight 0.5, divided by 1.5. Summing premultiplied values keeps transparent pixels from tinting
// the edges.
Canvas Canvas::shrunk(int w, int h) const
{
    Canvas out(w, h);
    const float sx = static_cast<float>(w_) / w;
    const float sy = static_cast<float>(h_) / h;
    for (int y = 0; y < h; ++y) {
        const float y0 = y * sy, y1 = (y + 1) * sy;
        for (int x = 0; x < w; ++x) {
            const float x0 = x * sx, x1 = (x + 1) * sx;
            Px sum{0, 0, 0, 0};
            // The h_ test guards against y1 landing just past the last row through float rounding.
            for (int j = static_cast<int>(y0); j < h_ && j < y1; ++j) {
                const float wy = std::min(y1, j + 1.0f) - std::max(y0, static_cast<float>(j));
                for (int i = static_cast<int>(x0); i < w_ && i < x1; ++i) {
                    const float weight = wy * (std::min(x1, i + 1.0f) - std::max(x0, static_cast<float>(i)));
                    const Px &p = px_[static_cast<size_t>(j) * w_ + i];
                    sum = {sum.r + p.r * weight, sum.g + p.g * weight, sum.b + p.b * weight,
                           sum.a + p.a * weight};
                }
            }
            const float area = sx * sy;
            out.px_[static_cast<size_t>(y) * w + x] = {sum.r / area, sum.g / area, sum.b / area,
                                                       sum.a / area};
        }
    }
    return out;
}

// Puts a straight-alpha colour over the premultiplied pixel. White at coverage 0.5 over opaque
// black gives 0.5 in each colour and alpha 1. Pixels off the canvas are ignored, so masks may be
// painted partly outside it.
void Canvas::blend(int x, int y, const Rgba &c, float coverage)
{
    if (x < 0 || y < 0 || x >= w_ || y >= h_)
        return;
    const float a = clamp01(c.a * coverage);
    if (a <= 0)
        return;
    Px &p = px_[static_cast<size_t>(y) * w_ + x];
    p.r = c.r * a + p.r * (1 - a);
    p.g = c.g * a + p.g * (1 - a);
    p.b = c.b * a + p.b * (1 - a);
    p.a = a + p.a * (1 - a);
}

void Canvas::paint(const Mask &mask, const Rgba &c, int dx, int dy)
{
    for (int y = 0; y < mask.height(); ++y)
        for (int x = 0; x < mask.width(); ++x)
            blend(x + dx, y + dy, c, mask.at(x, y));
}

// The shader receives pixel centres in the mask's coordinates, before dx and dy are added, so a
// gradient moves with its shape. It is not called where coverage is zero.
void Canvas::paint(const Mask &mask, const std::function<Rgba(float, float)> &shader, int dx, int dy)
{
    for (int y = 0; y < mask.height(); ++y)
        for (int x = 0; x < mask.width(); ++x) {
            const float m = mask.at(x, y);
            if (m > 0)
                blend(x + dx, y + dy, shader(x + 0.5f, y + 0.5f), m);
        }
}

void Canvas::draw(const Canvas &src, int dx, int dy)
{
    for (int y = 0; y < src.h_; ++y)
        for (int x = 0; x < src.w_; ++x) {
            const int tx = x + dx, ty = y + dy;
            if (tx < 0 || ty < 0 || tx >= w_ || ty >= h_)
                continue;
            const Px &s = src.px_[static_cast<size_t>(y) * src.w_ + x];
            Px &p = px_[static_cast<size_t>(ty) * w_ + tx];
            // The source is already premultiplied, so its colour is added without another
            // multiplication by its alpha.
            p.r = s.r + p.r * (1 - s.a);
            p.g = s.g + p.g * (1 - s.a);
            p.b = s.b + p.b * (1 - s.a);
            p.a = s.a + p.a * (1 - s.a);
        }
}

// --- Shapes, text and noise ---

float box_distance(float x, float y, float cx, float cy, float half_w, float half_h, float radius)
{
    // Shrinking the box by the radius and subtracting the radius at the end rounds the corners.
    // For half-sizes of 10 and radius 4, the square corner gives qx = qy = 4 and a distance of
    // about 1.66, outside the shape. The min term supplies the negative distance inside.
    const float qx = std::fabs(x - cx) - half_w + radius;
    const float qy = std::fabs(y - cy) - half_h + radius;
    const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - radius;
}

float circle_distance(float x, float y, float cx, float cy, float radius)
{
    return std::hypot(x - cx, y - cy) - radius;
}

Mask text_mask(const ALLEGRO_FONT *font, const std::string &text, int width, int height, float x, float y)
{
    Mask m(width, height);
    // If the bitmap cannot be created or locked, the caller gets an empty mask, which looks the
    // same as blank text.
    BitmapPtr bmp(al_create_bitmap(width, height));
    if (!bmp)
        return m;
    ALLEGRO_STATE state;
    al_store_state(&state, ALLEGRO_STATE_TARGET_BITMAP | ALLEGRO_STATE_BLENDER);
    al_set_target_bitmap(bmp.get());
    // White text over opaque black leaves the glyph coverage in the red channel, which is read
    // back below.
    al_clear_to_color(al_map_rgba(0, 0, 0, 255));
    al_set_blender(ALLEGRO_ADD, ALLEGRO_ONE, ALLEGRO_INVERSE_ALPHA);
    // Whole-pixel positions keep glyphs from being resampled and blurred.
    al_draw_text(font, al_map_rgba(255, 255, 255, 255), std::floor(x), std::floor(y), 0, text.c_str());
    // Restoring before the lock means the early return below also leaves the caller's target and
    // blender as they were.
    al_restore_state(&state);
    ALLEGRO_LOCKED_REGION *lr =
        al_lock_bitmap(bmp.get(), ALLEGRO_PIXEL_FORMAT_ABGR_8888, ALLEGRO_LOCK_READONLY);
    if (!lr)
        return m;
    for (int j = 0; j < height; ++j) {
        // Rows are stepped by the signed pitch, which may be negative or include padding.
        const auto *row = static_cast<const uint8_t *>(lr->data) + static_cast<ptrdiff_t>(j) * lr->pitch;
        for (int i = 0; i < width; ++i)
            m.ref(i, j) = row[i * 4] / 255.0f;
    }
    al_unlock_bitmap(bmp.get());
    return m;
}

int text_width(const ALLEGRO_FONT *font, const std::string &text)
{
    return al_get_text_width(font, text.c_str());
}

float value_noise(float x, float y, uint32_t seed)
{
    // Floor, not a plain cast, keeps cells continuous below zero: -0.5 falls in cell -1 with
    // fraction 0.5. Smoothed fractions then blend the four corner values, so the result stays
    // within 0 to 1.
    const int xi = static_cast<int>(std::floor(x)), yi = static_cast<int>(std::floor(y));
    const float fx = x - xi, fy = y - yi;
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    auto corner = [&](int i, int j) { return (hash2(xi + i, yi + j, seed) & 0xFFFF) / 65535.0f; };
    const float top = corner(0, 0) + (corner(1, 0) - corner(0, 0)) * sx;
    const float bottom = corner(0, 1) + (corner(1, 1) - corner(0, 1)) * sx;
    return top + (bottom - top) * sy;
}

// Returns offsets from -0.46875 to 0.46875 that average zero over each 4x4 block. Being under half
// a byte step, they leave exact byte values unchanged and only scatter the rounding of values in
// between.
float dither(int x, int y)
{
    static const int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    return (static_cast<float>(bayer[y & 3][x & 3]) + 0.5f) / 16.0f - 0.5f;
}

// --- Files ---

// Both go through the framework's atomic save, which also forces the file and
// its directory to the disk.
bool save_bitmap_atomically(ALLEGRO_BITMAP *bitmap, const std::string &path, const char *ident)
{
    const auto write = [bitmap, ident](ALLEGRO_FILE *f) { return al_save_bitmap_f(f, ident, bitmap); };
    if (!r7f_io::save_atomically(path.c_str(), write)) {
        std::printf("assets: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

bool save_bytes_atomically(const std::string &path, const void *data, size_t size)
{
    if (!r7f_io::save_bytes_atomically(path.c_str(), data, size)) {
        std::printf("assets: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

bool save_canvas(const Canvas &canvas, const std::string &path, const char *ident, bool use_dither)
{
    BitmapPtr bmp(al_create_bitmap(canvas.width(), canvas.height()));
    if (!bmp) {
        std::printf("assets: cannot create a %dx%d bitmap\n", canvas.width(), canvas.height());
        return false;
    }
    // A write-only lock does not preserve the old contents, so the loops must fill every pixel.
    ALLEGRO_LOCKED_REGION *lr =
        al_lock_bitmap(bmp.get(), ALLEGRO_PIXEL_FORMAT_ABGR_8888, ALLEGRO_LOCK_WRITEONLY);
    if (!lr)
        return false;
    for (int y = 0; y < canvas.height(); ++y) {
        auto *row = static_cast<uint8_t *>(lr->data) + static_cast<ptrdiff_t>(y) * lr->pitch;
        for (int x = 0; x < canvas.width(); ++x) {
            const Rgba c = canvas.get(x, y);
            // Scaled from byte steps to the canvas's 0 to 1 range. Alpha gets no offset, so
            // dithering cannot disturb opacity.
            const float d = use_dither ? dither(x, y) / 255.0f : 0.0f;
            // Image files keep straight alpha; Allegro premultiplies when it loads them.
            row[x * 4 + 0] = to_byte(c.r + d);
            row[x * 4 + 1] = to_byte(c.g + d);
            row[x * 4 + 2] = to_byte(c.b + d);
            row[x * 4 + 3] = to_byte(c.a);
        }
    }
    // The bitmap must be unlocked before the save reads it.
    al_unlock_bitmap(bmp.get());
    return save_bitmap_atomically(bmp.get(), path, ident);
}

} // namespace vantle_assets
