// The picture's place in the window: 640 x 400 with square pixels, scaled by the largest
// whole number that fits, centred on black, never stretched.
#pragma once

namespace host {

inline constexpr int kPictureWidth = 640;
inline constexpr int kPictureHeight = 400;

struct PictureFit {
    int scale = 1;     // window pixels per picture pixel
    int x = 0, y = 0;  // top-left corner of the picture in the window (negative: cropped)
};

// For a drawable area of w x h pixels. A window smaller than the picture shows it at
// scale 1, centred and cropped.
PictureFit fit_picture(int w, int h);

struct WindowSize {
    int width = 0, height = 0;   // desktop units (points)
    int scale = 1;               // the picture's scale in pixels
};

// The first window for a display whose usable area is usable_w x usable_h points at
// `pixels_per_point` (2 on a HiDPI desktop): the largest scale whose window, with room for
// its frame, fits the usable area; `requested` (0: none) is an upper limit.
WindowSize first_window_size(int usable_w, int usable_h, double pixels_per_point, int requested);

} // namespace host
