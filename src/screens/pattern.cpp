/*
 * Draws one wave motif, reads it back from the page as an image and stamps that image over the
 * page in a grid. The tile pointer and corner fields carry the image from stamp to put_pat, so
 * they describe a usable tile only while stamp runs.
 */
#include "screens/pattern.h"

#include "gfx/graphics.h"

void Pattern::put_pat(int x, int y, int columns, int rows)
{
    if (tile == nullptr)
        return;
    // Corners are inclusive, hence the + 1: 0 to 32 gives a step of 33 pixels.
    const int w = right - left + 1;
    const int h = bottom - top + 1;
    for (int i = 0; i < columns; ++i)
        for (int j = 0; j < rows; ++j)
            putimage(x + i * w, y + j * h, tile->data(), COPY_PUT);
}

void Moyou::stamp(int l, int t, int r, int b, int x, int y, int columns, int rows)
{
    left = static_cast<std::int16_t>(l);
    top = static_cast<std::int16_t>(t);
    right = static_cast<std::int16_t>(r);
    bottom = static_cast<std::int16_t>(b);
    std::vector<unsigned char> buffer(imagesize(l, t, r, b));
    getimage(l, t, r, b, buffer.data());
    tile = &buffer;
    put_pat(x, y, columns, rows);
    // The buffer dies with this call; a null tile makes a later put_pat draw nothing.
    tile = nullptr;
}

void Moyou::seigaiha(int colour)
{
    setcolor(colour);
    // The seed motif: rows of concentric upper half-rings, alternate rows shifted by 16.
    for (int r = 1; r <= 4; ++r) {
        for (int k = 0; k <= 1; ++k) {
            const int cx = 16 * (r % 2) + 32 * k;
            const int cy = 12 * r + 2;
            for (int radius : {8, 12, 16})
                ellipse(cx, cy, 22, 155, radius, radius);
        }
    }
    stamp(0, 10, 32, 33, 0, 0, 20, 17);
    // The narrow tile that closes the right edge of the 640-pixel page.
    stamp(0, 10, 12, 33, 627, 0, 1, 17);
}
