// The seigaiha wave background of the question page: one motif drawn with arcs, saved as a
// tile and stamped across the page.
#pragma once

#include <cstdint>
#include <vector>

class Pattern {
public:
    // Stamps the current tile columns x rows times from (x, y), tile after tile.
    void put_pat(int x, int y, int columns, int rows);

protected:
    const std::vector<unsigned char>* tile = nullptr;   // a block saved with getimage
    std::int16_t left = 0, top = 0, right = 0, bottom = 0;
};

class Moyou : public Pattern {
public:
    void seigaiha(int colour);

private:
    void stamp(int l, int t, int r, int b, int x, int y, int columns, int rows);
};
