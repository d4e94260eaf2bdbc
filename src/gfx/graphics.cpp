/*
 * Draws lines, arcs, fills, images and text into the two pages of the current machine, one palette
 * index from 0 to 15 per byte. initgraph has to succeed first: it loads the fonts and sets the
 * flag that ready() tests, and without it the drawing calls do nothing. Drawing goes to the active
 * page through a Canvas, which clips to the screen and takes colour, pen and fill from the shared
 * GfxState that the set functions change. Text also reads and moves the current position kept
 * there.
 */
#include "gfx/graphics.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "machine/fonts.h"
#include "machine/machine.h"
#include "machine/services.h"
#include "text/sjis.h"

// The register functions compare the addresses of these two arrays and do not read their contents.
int PC98_driver_far[1] = {0x98};
int script_font_far[1] = {SCRIPT_FONT};

namespace {

using machine::kHeight;
using machine::kWidth;

constexpr std::uint8_t kInterleave[4] = {0xCC, 0xCC, 0x33, 0x33};
constexpr double kPi = 3.14159265358979323846;

machine::Machine& mach() { return machine::current(); }
machine::GfxState& gs() { return mach().services().gfx; }

// The drawing context of one call: the active page and the state it draws with.
struct Canvas {
    std::uint8_t* px;
    const machine::GfxState& g;

    // Creating a Canvas this way marks the screen as changed, so a drawing function should do it
    // only after its ready() check.
    Canvas() : px(mach().page(mach().active_page)), g(gs()) { mach().mark_dirty(); }
    // Draws on given pixels with another state and marks nothing. `g` is a reference, so the state
    // passed in must outlive the Canvas.
    Canvas(std::uint8_t* pixels, const machine::GfxState& state) : px(pixels), g(state) {}

    void set(int x, int y, int c) {
        // As unsigned, a negative coordinate becomes a very large number, so one comparison per
        // axis covers both edges.
        if (static_cast<unsigned>(x) < static_cast<unsigned>(kWidth) &&
            static_cast<unsigned>(y) < static_cast<unsigned>(kHeight))
            px[y * kWidth + x] = static_cast<std::uint8_t>(c & 15);
    }
    // The line pen: one pixel, or three across the path (a vertical pen for a path that
    // runs mostly horizontally, a horizontal one otherwise).
    void pen(int x, int y, bool vertical_pen) {
        const int c = g.color;
        if (g.thickness != 3) { set(x, y, c); return; }
        if (vertical_pen) { set(x, y - 1, c); set(x, y, c); set(x, y + 1, c); }
        else { set(x - 1, y, c); set(x, y, c); set(x + 1, y, c); }
    }
    // One pixel of the fill pattern.
    void fill(int x, int y) {
        switch (g.fill_pattern) {
        // An empty fill paints colour 0 over what is there and ignores the fill colour.
        case EMPTY_FILL: set(x, y, 0); break;
        case INTERLEAVE_FILL:
            // The row picks one of four masks and the column one of its eight bits, from the left.
            // Both come from screen coordinates, so neighbouring fills join without a seam. Where
            // the bit is clear the pixel keeps its colour.
            if (kInterleave[y & 3] & (0x80 >> (x & 7))) set(x, y, g.fill_color);
            break;
        default: set(x, y, g.fill_color); break;
        }
    }
};

bool ready() { return machine::current().services().gfx.initialised; }

// Steps from one end to the other with Bresenham's error term, both ends included; equal ends give
// one dot. For (0,0) to (4,2), dx is 4, dy is -2 and err starts at 2, and the pen visits (0,0),
// (1,1), (2,1), (3,2), (4,2). Clipping is per pixel, so parts off the screen cost time but draw
// nothing.
void draw_line(Canvas& cv, int x1, int y1, int x2, int y2) {
    const long dx = std::labs(static_cast<long>(x2) - x1);
    const long dy = -std::labs(static_cast<long>(y2) - y1);
    const int sx = x1 < x2 ? 1 : -1;
    const int sy = y1 < y2 ? 1 : -1;
    const bool vertical_pen = dx >= -dy;
    long err = dx + dy;
    int x = x1, y = y1;
    for (;;) {
        cv.pen(x, y, vertical_pen);
        if (x == x2 && y == y2) break;
        const long e2 = 2 * err;
        if (e2 >= dy) { err += dy; x += sx; }
        if (e2 <= dx) { err += dx; y += sy; }
    }
}

double norm_deg(double a) {
    a = std::fmod(a, 360.0);
    // fmod keeps the sign of its argument: -90 stays -90 and becomes 270 here.
    return a < 0 ? a + 360.0 : a;
}

void draw_ellipse(Canvas& cv, int cx, int cy, int stangle, int endangle, int rx, int ry) {
    rx = std::abs(rx);
    ry = std::abs(ry);
    const bool full = endangle - stangle >= 360 || stangle - endangle >= 360;
    const double st = norm_deg(stangle);
    double en = norm_deg(endangle);
    // Lets a part that crosses 0 degrees run upwards: 300 to 60 becomes 300 to 420. A point at 30
    // then passes the second test of in_range, as 30 + 360 is not above 420.
    if (en < st) en += 360.0;
    auto in_range = [&](double a) {
        if (full) return true;
        // Keeps points lying exactly on an end angle from being lost to rounding in atan2.
        const double eps = 1e-9;
        return (a >= st - eps && a <= en + eps) || (a + 360.0 <= en + eps);
    };
    auto end_point = [&](double deg, bool vertical_pen) {
        const double t = deg * kPi / 180.0;
        cv.pen(cx + static_cast<int>(std::lround(rx * std::cos(t))),
               cy - static_cast<int>(std::lround(ry * std::sin(t))), vertical_pen);
    };

    if (rx == 0 || ry == 0) {
        // A flat ellipse: sample the parameter along the wanted part.
        const double span = full ? 360.0 : en - st;
        // The number of steps grows with the one radius that is not 0. With both radii 0 there are
        // still 8 steps, which put each sample on the centre.
        const int steps = 4 * (rx + ry) + 8;
        for (int i = 0; i <= steps; ++i) end_point(st + span * i / steps, rx != 0);
        return;
    }

    // 64 bits are needed for the products below: with both radii 200, 4 * rx2 * ry2 is already
    // 6,400,000,000.
    const long long rx2 = static_cast<long long>(rx) * rx;
    const long long ry2 = static_cast<long long>(ry) * ry;
    auto emit = [&](long long x, long long y) {
        const int sxs[2] = {1, -1};
        for (int sxi : sxs)
            for (int syi : sxs) {
                const long long px = x * sxi, py = y * syi;   // py grows downwards
                // This is the ellipse's parameter, not the angle seen from the centre: crossing
                // the coordinates with the radii undoes the stretching. It has to match end_point,
                // which places its points by the same parameter.
                const double a = norm_deg(std::atan2(static_cast<double>(-py) * rx,
                                                     static_cast<double>(px) * ry) * 180.0 / kPi);
                if (!in_range(a)) continue;
                // The tangent runs mostly horizontally near the top and bottom.
                const bool vertical_pen = std::llabs(py) * rx2 >= std::llabs(px) * ry2;
                cv.pen(cx + static_cast<int>(px), cy + static_cast<int>(py), vertical_pen);
            }
    };

    // Midpoint rasteriser, one quadrant mirrored; decision values scaled by 4.
    long long x = 0, y = ry;
    // Decision value for the midpoint between the rows y and y - 1 at x = 1: negative means inside
    // the ellipse, so y is kept.
    long long d = 4 * ry2 - 4 * rx2 * ry + rx2;
    // The flatter part near the top, where x advances at each step and y drops now and then. With
    // both radii 5 it emits (0,5), (1,5), (2,5), (3,4) and stops at (4,3).
    while (ry2 * x < rx2 * y) {
        emit(x, y);
        ++x;
        if (d < 0) {
            d += 4 * (2 * ry2 * x + ry2);
        } else {
            --y;
            d += 4 * (2 * ry2 * x - 2 * rx2 * y + ry2);
        }
    }
    // In the steep part y drops at each step, so the decision value is set up afresh for the point
    // halfway between x and x + 1 on the next row. For radii of 5 it starts at -75 and the loop
    // emits (4,3), (5,2), (5,1), (5,0).
    d = ry2 * (2 * x + 1) * (2 * x + 1) + 4 * rx2 * (y - 1) * (y - 1) - 4 * rx2 * ry2;
    while (y >= 0) {
        emit(x, y);
        --y;
        if (d > 0) {
            d += 4 * (rx2 - 2 * rx2 * y);
        } else {
            ++x;
            d += 4 * (2 * ry2 * x - 2 * rx2 * y + rx2);
        }
    }
    if (!full) {
        // The end points themselves, so that arcs meet the lines drawn to them.
        const double ts = st * kPi / 180.0, te = en * kPi / 180.0;
        end_point(st, std::fabs(std::sin(ts)) * rx >= std::fabs(std::cos(ts)) * ry);
        end_point(en, std::fabs(std::sin(te)) * rx >= std::fabs(std::cos(te)) * ry);
    }
}

// Script font scale: size 4 makes the letters' full height about 30 pixels.
double script_scale(const machine::StrokeFont& f, int size) {
    // The height times this scale is 7.5 pixels per size step, whatever units the font uses: size
    // 2 gives 15. The font's bottom and top must differ.
    return size * 30.0 / (4.0 * (f.bottom() - f.top()));
}

} // namespace

int registerfarbgidriver(void* driver) { return driver == PC98_driver_far ? 1 : grInvalidDriver; }
int registerbgifont(void* font) {
    return font == script_font_far ? static_cast<int>(SCRIPT_FONT) : static_cast<int>(grFontNotFound);
}

void initgraph(int* graphdriver, int* graphmode, const char*) {
    machine::Machine& m = mach();
    machine::GfxState& g = gs();
    // Without fonts the flag stays off, so later drawing calls return at once, and the error is
    // left both for graphresult and in *graphdriver.
    if (!m.load_fonts()) {
        g.initialised = false;
        g.result = grFileNotFound;
        if (graphdriver) *graphdriver = grFileNotFound;
        return;
    }
    // Resets the whole drawing state, so the flag and result must be set after it.
    g = machine::GfxState{};
    g.initialised = true;
    g.result = grOk;
    if (graphdriver) *graphdriver = 1;
    if (graphmode) *graphmode = 0;
    for (int p = 0; p < 2; ++p) std::memset(m.page(p), 0, static_cast<std::size_t>(kWidth * kHeight));
    m.visual_page = 0;
    m.active_page = 0;
    m.mark_dirty();
}

int graphresult() {
    machine::GfxState& g = gs();
    const int r = g.result;
    // Reading the result clears it: a second call in a row gives grOk, so a caller that needs the
    // value twice must keep it.
    g.result = grOk;
    return r;
}

// Only switches drawing off; the pages and the rest of the state stay as they are until initgraph
// resets them.
void closegraph() { gs().initialised = false; }

int getmaxx() { return kWidth - 1; }
int getmaxy() { return kHeight - 1; }

void setvisualpage(int page) {
    if (!ready()) return;
    // The lowest bit picks the page, so any number is valid: 2 is page 0 again. What is shown
    // changes here, hence the mark, which setactivepage does not need.
    mach().visual_page = page & 1;
    mach().mark_dirty();
}

void setactivepage(int page) {
    if (!ready()) return;
    mach().active_page = page & 1;
}

void getpalette(palettetype* palette) {
    if (!palette) return;
    palette->size = 16;
    for (int i = 0; i < 16; ++i) palette->colors[i] = static_cast<signed char>(i);
}

void setrgbpalette(int colornum, int red, int green, int blue) {
    if (!ready() || colornum < 0 || colornum > 15) return;
    // Levels run from 0 to 15 and are clamped, whereas a colour number outside that range is
    // ignored above.
    auto lv = [](int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 15)); };
    mach().palette[static_cast<std::size_t>(colornum)] = {lv(red), lv(green), lv(blue)};
    mach().mark_dirty();
}

void setbkcolor(int color) {
    if (ready()) gs().bkcolor = color & 15;
}
int getbkcolor() { return gs().bkcolor; }

void cleardevice() {
    if (!ready()) return;
    Canvas cv;
    // Clears the active page alone, to colour 0 whatever setbkcolor was given; the current
    // position then returns to the top left corner.
    std::memset(cv.px, 0, static_cast<std::size_t>(kWidth * kHeight));
    gs().cpx = gs().cpy = 0;
}

void setcolor(int color) {
    if (ready()) gs().color = color & 15;
}
int getcolor() { return gs().color; }

void setlinestyle(int, unsigned, int thickness) {
    // Any thickness other than THICK_WIDTH becomes the normal one; line style and pattern have no
    // effect.
    if (ready()) gs().thickness = thickness == THICK_WIDTH ? THICK_WIDTH : NORM_WIDTH;
}

void setfillstyle(int pattern, int color) {
    if (!ready()) return;
    // Stored unchecked: Canvas::fill treats a pattern it does not know as solid.
    gs().fill_pattern = pattern;
    gs().fill_color = color & 15;
}

void putpixel(int x, int y, int color) {
    if (!ready()) return;
    Canvas cv;
    cv.set(x, y, color);
}

unsigned getpixel(int x, int y) {
    // Points outside the screen read as 0, the same as a pixel of colour 0.
    if (!ready() || static_cast<unsigned>(x) >= static_cast<unsigned>(kWidth) ||
        static_cast<unsigned>(y) >= static_cast<unsigned>(kHeight))
        return 0;
    return mach().page(mach().active_page)[y * kWidth + x];
}

void line(int x1, int y1, int x2, int y2) {
    if (!ready()) return;
    Canvas cv;
    draw_line(cv, x1, y1, x2, y2);
}

void rectangle(int left, int top, int right, int bottom) {
    if (!ready()) return;
    Canvas cv;
    draw_line(cv, left, top, right, top);
    draw_line(cv, right, top, right, bottom);
    draw_line(cv, right, bottom, left, bottom);
    draw_line(cv, left, bottom, left, top);
}

void bar(int left, int top, int right, int bottom) {
    if (!ready()) return;
    Canvas cv;
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    // Corners are put in order first, then cut to the screen. A bar wholly outside gets a start
    // beyond its end, so the loops do not run.
    const int x0 = std::max(left, 0), x1 = std::min(right, kWidth - 1);
    const int y0 = std::max(top, 0), y1 = std::min(bottom, kHeight - 1);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) cv.fill(x, y);
}

void arc(int x, int y, int stangle, int endangle, int radius) {
    ellipse(x, y, stangle, endangle, radius, radius);
}

void ellipse(int x, int y, int stangle, int endangle, int xradius, int yradius) {
    if (!ready()) return;
    Canvas cv;
    draw_ellipse(cv, x, y, stangle, endangle, xradius, yradius);
}

void floodfill(int x, int y, int border) {
    if (!ready()) return;
    Canvas cv;
    if (static_cast<unsigned>(x) >= static_cast<unsigned>(kWidth) ||
        static_cast<unsigned>(y) >= static_cast<unsigned>(kHeight))
        return;
    // Pixels are stored with four bits of colour, so the border must be cut the same way to
    // compare equal.
    border &= 15;
    // Only pixels already filled change colour, so `open` reads the picture as it was
    // before the fill wherever it still matters.
    std::vector<std::uint8_t> done(static_cast<std::size_t>(kWidth * kHeight), 0);
    // `done` is what ends the fill: a filled pixel rarely has the border colour, and without the
    // mark it would count as open again and again. Callers must pass coordinates on the screen.
    auto open = [&](int px, int py) {
        const int i = py * kWidth + px;
        return !done[static_cast<std::size_t>(i)] && cv.px[i] != border;
    };
    std::vector<std::pair<int, int>> stack;
    stack.emplace_back(x, y);
    while (!stack.empty()) {
        auto [sx, sy] = stack.back();
        stack.pop_back();
        // The same stretch can be reached from above and below, so a seed may have been filled
        // since it was pushed.
        if (!open(sx, sy)) continue;
        int l = sx, r = sx;
        while (l > 0 && open(l - 1, sy)) --l;
        while (r < kWidth - 1 && open(r + 1, sy)) ++r;
        for (int px = l; px <= r; ++px) {
            done[static_cast<std::size_t>(sy * kWidth + px)] = 1;
            cv.fill(px, sy);
        }
        // In the rows above and below, one seed is pushed for each open run under the span: with l
        // = 3, r = 9 and a border pixel at 6, those are 3 and 7. Looking no further than l to r
        // keeps the fill from slipping through diagonal gaps.
        for (int ny : {sy - 1, sy + 1}) {
            if (ny < 0 || ny >= kHeight) continue;
            bool in_run = false;
            for (int px = l; px <= r; ++px) {
                const bool o = open(px, ny);
                if (o && !in_run) stack.emplace_back(px, ny);
                in_run = o;
            }
        }
    }
}

// Image layout: width and height as two 16-bit words, then one palette index per pixel,
// row by row.
unsigned imagesize(int left, int top, int right, int bottom) {
    // Both corners belong to the image: (0,0) to (9,4) is 10 by 5 pixels and needs 4 + 50 = 54
    // bytes.
    const unsigned w = static_cast<unsigned>(std::abs(right - left)) + 1;
    const unsigned h = static_cast<unsigned>(std::abs(bottom - top)) + 1;
    return 4 + w * h;
}

void getimage(int left, int top, int right, int bottom, void* bitmap) {
    if (!ready() || !bitmap) return;
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    const std::uint16_t w = static_cast<std::uint16_t>(right - left + 1);
    const std::uint16_t h = static_cast<std::uint16_t>(bottom - top + 1);
    auto* out = static_cast<std::uint8_t*>(bitmap);
    // The caller's buffer must hold at least imagesize bytes for the same corners. memcpy is used
    // because it need not be aligned for 16-bit words.
    std::memcpy(out, &w, 2);
    std::memcpy(out + 2, &h, 2);
    const std::uint8_t* src = mach().page(mach().active_page);
    std::uint8_t* p = out + 4;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            *p++ = (static_cast<unsigned>(x) < static_cast<unsigned>(kWidth) &&
                    static_cast<unsigned>(y) < static_cast<unsigned>(kHeight))
                       ? src[y * kWidth + x]
                       : 0;
}

void putimage(int left, int top, const void* bitmap, int op) {
    if (!ready() || !bitmap) return;
    Canvas cv;
    const auto* in = static_cast<const std::uint8_t*>(bitmap);
    std::uint16_t w, h;
    std::memcpy(&w, in, 2);
    std::memcpy(&h, in + 2, 2);
    const std::uint8_t* p = in + 4;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Read before the clipping test, so that skipped pixels are still consumed; otherwise
            // an image partly off the screen would come out sheared.
            const int v = *p++;
            const int px = left + x, py = top + y;
            if (static_cast<unsigned>(px) >= static_cast<unsigned>(kWidth) ||
                static_cast<unsigned>(py) >= static_cast<unsigned>(kHeight))
                continue;
            std::uint8_t& d = cv.px[py * kWidth + px];
            // XOR drawn twice at the same place restores the picture. NOT_PUT writes the inverted
            // image without regard to what was there: 5 becomes 10.
            switch (op) {
            case 1: d = static_cast<std::uint8_t>((d ^ v) & 15); break;   // XOR_PUT
            case 2: d = static_cast<std::uint8_t>((d | v) & 15); break;   // OR_PUT
            case 3: d = static_cast<std::uint8_t>(d & v); break;          // AND_PUT
            case 4: d = static_cast<std::uint8_t>(~v & 15); break;        // NOT_PUT
            default: d = static_cast<std::uint8_t>(v & 15); break;        // COPY_PUT
            }
        }
}

void settextstyle(int font, int, int charsize) {
    if (!ready()) return;
    // Any other font number falls back to the default font, and a size of 0 becomes 1, so text has
    // at least its basic size.
    gs().font = font == SCRIPT_FONT ? SCRIPT_FONT : DEFAULT_FONT;
    gs().charsize = std::clamp(charsize, 1, 10);
}

void moveto(int x, int y) {
    if (!ready()) return;
    gs().cpx = x;
    gs().cpy = y;
}
int getx() { return gs().cpx; }
int gety() { return gs().cpy; }

int textwidth(const char* textstring) {
    if (!ready() || !textstring) return 0;
    const machine::GfxState& g = gs();
    if (g.font == SCRIPT_FONT) {
        const machine::StrokeFont& f = mach().fonts()->script();
        // Widths are summed unrounded and rounded once at the end, as outtext does with its
        // position; the two must stay in step for text to be aligned by its width.
        const double scale = script_scale(f, g.charsize);
        double w = 0;
        for (const char* p = textstring; *p; ++p) {
            const machine::StrokeGlyph* sg = f.glyph(static_cast<std::uint8_t>(*p));
            if (!sg) sg = f.glyph(' ');
            if (sg) w += (sg->right - sg->left) * scale;
        }
        return static_cast<int>(std::lround(w));
    }
    // Counts 8 pixels per byte, so a two-byte character comes to 16, the step outtext makes for
    // it.
    return static_cast<int>(std::strlen(textstring)) * 8 * g.charsize;
}

int textheight(const char*) {
    if (!ready()) return 0;
    const machine::GfxState& g = gs();
    if (g.font == SCRIPT_FONT) {
        const machine::StrokeFont& f = mach().fonts()->script();
        return static_cast<int>(std::lround((f.bottom() - f.top()) * script_scale(f, g.charsize)));
    }
    return 16 * g.charsize;
}

void outtext(const char* textstring) {
    if (!ready() || !textstring) return;
    Canvas cv;
    machine::GfxState& g = gs();
    // Can be dereferenced because initgraph sets the flag behind ready() only once the fonts are
    // loaded.
    const machine::Fonts& fonts = *mach().fonts();
    const int size = g.charsize;

    if (g.font == SCRIPT_FONT) {
        const machine::StrokeFont& f = fonts.script();
        const double scale = script_scale(f, size);
        // A copy of the state with a thin pen, so that letters keep strokes of one pixel after
        // setlinestyle asked for thick lines, and the shared state is not changed.
        machine::GfxState thin = g;
        thin.thickness = NORM_WIDTH;
        Canvas pen(cv.px, thin);
        // Kept as a fraction, so that rounding errors do not add up from letter to letter.
        double x = g.cpx;
        for (const char* p = textstring; *p; ++p) {
            const machine::StrokeGlyph* sg = f.glyph(static_cast<std::uint8_t>(*p));
            if (!sg) sg = f.glyph(' ');
            if (!sg) continue;
            // Maps a font point to the screen: the glyph's left edge falls on x and the font's top
            // on the current y, so the position is the upper left corner of the text.
            auto at = [&](const machine::StrokeGlyph::Point& pt, int& ox, int& oy) {
                ox = static_cast<int>(std::lround(x + (pt.x - sg->left) * scale));
                oy = static_cast<int>(std::lround(g.cpy + (pt.y - f.top()) * scale));
            };
            for (const auto& stroke : sg->strokes) {
                int x0, y0;
                at(stroke[0], x0, y0);
                // A stroke of one point has no segment for the loop below and is drawn as a dot.
                // Each stroke must hold at least one point.
                if (stroke.size() == 1) pen.set(x0, y0, g.color);
                for (std::size_t i = 1; i < stroke.size(); ++i) {
                    int x1, y1;
                    at(stroke[i], x1, y1);
                    draw_line(pen, x0, y0, x1, y1);
                    x0 = x1;
                    y0 = y1;
                }
            }
            x += (sg->right - sg->left) * scale;
        }
        g.cpx = static_cast<int>(std::lround(x));
        return;
    }

    const machine::BitmapFont& f = fonts.bitmap();
    const std::string_view text(textstring);
    // Unsigned, so that bytes from 0x80 up, which start two-byte characters, do not become
    // negative glyph numbers.
    const auto* s = reinterpret_cast<const unsigned char*>(textstring);
    int x = g.cpx;
    for (std::size_t i = 0; i < text.size();) {
        const bool pair = sjis::char_length(text, i) == 2;
        const machine::Glyph& gl = pair ? f.dbcs(s[i], s[i + 1]) : f.single(s[i]);
        const int w = pair ? 16 : 8;
        for (int gy = 0; gy < 16; ++gy) {
            const std::uint16_t bits = gl.rows[static_cast<std::size_t>(gy)];
            if (!bits) continue;
            for (int gx = 0; gx < w; ++gx) {
                // The top bit is the leftmost column, so an 8 pixel wide glyph uses the upper half
                // of the 16-bit row.
                if (!(bits & (0x8000u >> gx))) continue;
                const int px = x + gx * size, py = g.cpy + gy * size;
                // Each font pixel becomes a block of size by size pixels: at size 2 an 8 by 16
                // letter covers 16 by 32. Clear bits draw nothing, so the background shows
                // through.
                for (int dy = 0; dy < size; ++dy)
                    for (int dx = 0; dx < size; ++dx) cv.set(px + dx, py + dy, g.color);
            }
        }
        x += w * size;
        i += pair ? 2 : 1;
    }
    // Only x moves on, so a following call continues on the same line.
    g.cpx = x;
}
