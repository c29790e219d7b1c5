// e2e_watch - follows a short animation on the X display faster than
// screenshot tools can, for the end-to-end test.
//
// Usage: e2e_watch <seconds> <left> <top> <probe x> <probe y> <box x> <box y> <box w> <box h> <r> <g> <b>
// Watches the 640x480 screen whose top-left corner is at (left, top) of the root
// window; the other positions are in that screen. For every picture that differs
// from the one before, prints one line: the probe pixel's "r g b" and the number
// of pixels in the box within 8 of colour (r, g, b) in every channel. Stops after the first
// picture in which that number is not zero (the sign the animation is over), or
// after <seconds>; exits 1 when the time ran out, 2 on bad arguments or no display.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "r7f/owned.h"

namespace {

struct Rgb {
    int r, g, b;
};

// XDestroyImage is a macro, which cannot be named as a destroy function.
void destroy_image(XImage *image)
{
    XDestroyImage(image);
}
using Image = r7f_owned<XImage, destroy_image>;

int shift_of(unsigned long mask)
{
    int shift = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        shift++;
    }
    return shift;
}

Rgb color_at(XImage *image, int x, int y)
{
    const unsigned long p = XGetPixel(image, x, y);
    return {static_cast<int>((p & image->red_mask) >> shift_of(image->red_mask)),
            static_cast<int>((p & image->green_mask) >> shift_of(image->green_mask)),
            static_cast<int>((p & image->blue_mask) >> shift_of(image->blue_mask))};
}

bool near(const Rgb &a, const Rgb &b)
{
    return std::abs(a.r - b.r) <= 8 && std::abs(a.g - b.g) <= 8 && std::abs(a.b - b.b) <= 8;
}

} // namespace

int main(int argc, char **argv)
{
    constexpr int width = 640;
    constexpr int height = 480;
    if (argc != 13) {
        std::fprintf(stderr,
                     "usage: e2e_watch <seconds> <left> <top> <px> <py> <x> <y> <w> <h> <r> <g> <b>\n");
        return 2;
    }
    int v[12];
    for (int i = 0; i < 12; i++) {
        v[i] = std::atoi(argv[i + 1]);
    }
    const int seconds = v[0], left = v[1], top = v[2], probe_x = v[3], probe_y = v[4];
    const int box_x = v[5], box_y = v[6], box_w = v[7], box_h = v[8];
    const Rgb target{v[9], v[10], v[11]};
    const bool inside = probe_x >= 0 && probe_x < width && probe_y >= 0 && probe_y < height && box_x >= 0 &&
                        box_y >= 0 && box_w > 0 && box_h > 0 && box_x + box_w <= width &&
                        box_y + box_h <= height;
    if (seconds <= 0 || !inside) {
        std::fprintf(stderr, "e2e_watch: positions outside the screen\n");
        return 2;
    }
    r7f_owned<Display, XCloseDisplay> display(XOpenDisplay(nullptr));
    if (!display) {
        std::fprintf(stderr, "e2e_watch: no display\n");
        return 2;
    }
    const Window root = DefaultRootWindow(display.get());
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    std::vector<char> previous;
    while (std::chrono::steady_clock::now() < end) {
        Image frame(XGetImage(display.get(), root, left, top, width, height, AllPlanes, ZPixmap));
        if (!frame) {
            return 2;
        }
        const size_t size = static_cast<size_t>(frame->bytes_per_line) * height;
        int count = 0;
        for (int y = box_y; y < box_y + box_h; y++) {
            for (int x = box_x; x < box_x + box_w; x++) {
                count += near(color_at(frame.get(), x, y), target);
            }
        }
        if (previous.size() != size || std::memcmp(previous.data(), frame->data, size) != 0) {
            const Rgb p = color_at(frame.get(), probe_x, probe_y);
            std::printf("%d %d %d %d\n", p.r, p.g, p.b, count);
            std::fflush(stdout);
            previous.assign(frame->data, frame->data + size);
        }
        if (count > 0) {
            return 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return 1;
}
