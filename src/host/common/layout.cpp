/*
 * Computes whole-number picture scales, in pixels for a given area and in points for the first
 * window.
 */
#include "host/common/layout.h"

#include <algorithm>
#include <cmath>

namespace host {
namespace {

// Room left for the window manager's frame and title bar, in points.
constexpr int kFrameW = 32;
constexpr int kFrameH = 64;

} // namespace

PictureFit fit_picture(int w, int h) {
    PictureFit f;
    // 1920 x 1080 gives min(3, 2) = 2 and the corner (320, 140); 500 x 300 gives 1 and (-70, -50).
    f.scale = std::max(1, std::min(w / kPictureWidth, h / kPictureHeight));
    f.x = (w - kPictureWidth * f.scale) / 2;
    f.y = (h - kPictureHeight * f.scale) / 2;
    return f;
}

WindowSize first_window_size(int usable_w, int usable_h, double pixels_per_point, int requested) {
    const double ppp = pixels_per_point > 0 ? pixels_per_point : 1.0;
    const double room_w = (usable_w - kFrameW) * ppp, room_h = (usable_h - kFrameH) * ppp;
    // 1920 x 1080 points at 2.0 leave 3776 x 2032 pixels: scale 5, a window of 1600 x 1000 points.
    int scale = static_cast<int>(std::min(room_w / kPictureWidth, room_h / kPictureHeight));
    if (requested > 0) scale = std::min(scale, requested);
    scale = std::max(scale, 1);
    WindowSize s;
    s.scale = scale;
    s.width = static_cast<int>(std::lround(kPictureWidth * scale / ppp));
    s.height = static_cast<int>(std::lround(kPictureHeight * scale / ppp));
    return s;
}

} // namespace host
