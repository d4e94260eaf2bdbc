/*
 * Builds bevelled boxes, frames, shadows and rounded boxes from the library's lines, arcs, bars
 * and flood fills. Each operation sets the colours and fill styles it needs, and paints in order,
 * so later strokes cover earlier ones. Flood fills run only after their outline is closed, because
 * the outline colour is all that stops them.
 */
#include "gfx/kgi.h"

#include "gfx/graphics.h"

void KGIbit::box(int x, int y, int w, int h, int fill, int light, int dark)
{
    if (fill != 0) {
        setfillstyle(SOLID_FILL, fill);
        bar(x, y, x + w, y + h);
    }
    setcolor(light);
    line(x, y, x + w, y);
    line(x, y + 1, x + w, y + 1);
    line(x, y, x, y + h);
    line(x + 1, y, x + 1, y + h);
    // The dark edges go last so that they win the corners shared with the light ones.
    setcolor(dark);
    line(x + w, y, x + w, y + h);
    line(x + w + 1, y, x + w + 1, y + h);
    line(x, y + h, x + w, y + h);
    line(x, y + h + 1, x + w, y + h + 1);
}

void KGIbit::gakubuti(int x, int y, int w, int h, int t, int line_c, int fill, int light, int dark)
{
    setcolor(line_c);
    rectangle(x - t, y - t, x + w + t, y + h + t);
    if (fill != 0) {
        setfillstyle(SOLID_FILL, fill);
        bar(x, y, x + w, y + h);
    }
    // The bar covers its own edge pixels, so the inner outline is drawn after it. The four
    // diagonals then split the frame into separate bands.
    setcolor(line_c);
    rectangle(x, y, x + w, y + h);
    line(x, y, x - t, y - t);
    line(x + w, y, x + w + t, y - t);
    line(x, y + h, x - t, y + h + t);
    line(x + w, y + h, x + w + t, y + h + t);

    setfillstyle(SOLID_FILL, dark);
    // Each seed sits halfway into its band at the middle of a side: with w = 100 and t = 8 the
    // right one is at x + 104, between the outlines at x + 100 and x + 108.
    floodfill(x + w + t / 2, y + h / 2, line_c);   // right band
    floodfill(x + w / 2, y + h + t / 2, line_c);   // bottom band
    setfillstyle(SOLID_FILL, light);
    floodfill(x + w / 2, y - t / 2, line_c);       // top band
    floodfill(x - t / 2, y + h / 2, line_c);       // left band
}

void KGIbit::shadow(int x, int y, int w, int h, int d, int colour)
{
    setfillstyle(INTERLEAVE_FILL, colour);
    bar(x + d / 2, y + d / 2, x + w + d, y + h + d);
}

void KGIbit::sbox(int x, int y, int w, int h, int fill, int light, int dark)
{
    // The shadow goes first so that the box covers its inner part. With w = 100 the depth is 10:
    // dots start 5 pixels in and end 10 pixels beyond the right and bottom edges.
    shadow(x, y, w, h, w / 10, 13);
    box(x, y, w, h, fill, light, dark);
}

void KGIbit::rbox(int x, int y, int w, int h, int r, int line_c, int fill)
{
    setcolor(line_c);
    arc(x, y, 90, 180, r);
    arc(x, y + h, 180, 270, r);
    arc(x + w, y + h, 270, 360, r);
    arc(x + w, y, 0, 90, r);
    // The straight edges lie r outside the rectangle and join the arc ends, so the whole shape
    // spans x - r to x + w + r.
    line(x - r, y, x - r, y + h);
    line(x, y + h + r, x + w, y + h + r);
    line(x + w + r, y + h, x + w + r, y);
    line(x + w, y - r, x, y - r);
    if (fill != 0) {
        setfillstyle(SOLID_FILL, fill);
        floodfill(x + w / 2, y + h / 2, line_c);
    }
}

void KGIbit::rboxhilight(int x, int y, int w, int h, int r, int colour)
{
    // With w = 100, h = 50 and r = 16 this gives xs = x + 2, ys = y + 1 and rs = 14, so the left
    // stroke runs at x - 12, 4 pixels inside the outline at x - 16.
    const int xs = x + w / 50;
    const int ys = y + h / 50;
    const int rs = r - r / 8;
    const int ws = w - w / 50;
    const int hs = h - h / 50;
    setlinestyle(SOLID_LINE, 0, THICK_WIDTH);
    setcolor(colour);
    arc(xs, ys, 90, 180, rs);
    line(xs - rs, ys, xs - rs, ys + hs);
    line(xs + ws, ys - rs, xs, ys - rs);
    // Line thickness is library state, so it goes back to one pixel for later drawing.
    setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
}

void KGIbit::rboxdarkpart(int x, int y, int w, int h, int r, int colour)
{
    setlinestyle(SOLID_LINE, 0, THICK_WIDTH);
    setcolor(colour);
    arc(x + w, y + h, 270, 360, r);
    line(x + w + r, y + h, x + w + r, y);
    line(x, y + h + r, x + w, y + h + r);
    setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
}

void KGIbit::tbox(int x, int y, int w, int h, int line_c, int fill)
{
    // Cells are 8 by 20 pixels and count from 1: column 3, row 2 starts at pixel (16, 20).
    const int px = 8 * (x - 1);
    const int py = 20 * (y - 1);
    const int pw = 8 * w;
    const int ph = 20 * h;
    // Always filled, even in entry 0: the box clears what lay behind the text cells.
    setfillstyle(SOLID_FILL, fill);
    bar(px, py, px + pw, py + ph);
    setcolor(line_c);
    rectangle(px, py, px + pw, py + ph);
}
