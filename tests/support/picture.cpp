/*
 * Loads a saved PNG and counts pixels of one colour; a failed read leaves it empty, so that ok()
 * is false.
 */
#include "support/picture.h"

#include "host/headless/png.h"

namespace ktdtest {

Picture::Picture(const std::string& path)
{
    if (!host::read_png(path, px, w, h)) {
        px.clear();
        w = h = 0;
    }
}

int Picture::count(std::uint32_t c, int x0, int y0, int x1, int y1) const
{
    int n = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            n += at(x, y) == c;
    return n;
}

} // namespace ktdtest
