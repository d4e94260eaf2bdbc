// A picture the headless host saved, read back for the tests to look at.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ktdtest {

struct Picture {
    std::vector<std::uint32_t> px;       // 0x00RRGGBB
    int w = 0, h = 0;

    Picture() = default;
    explicit Picture(const std::string& path);   // not ok() when unreadable or not 640x400
    bool ok() const { return w == 640 && h == 400 && px.size() == 640u * 400u; }
    // The colour at (x, y); 0xFFFFFFFF, no colour at all, when the picture is not ok().
    std::uint32_t at(int x, int y) const { return ok() ? px[static_cast<std::size_t>(y) * 640 + x] : 0xFFFFFFFFu; }
    // Pixels of colour c in the rectangle, corners included.
    int count(std::uint32_t c, int x0, int y0, int x1, int y1) const;
};

// 8-bit colour of a palette level triple.
constexpr std::uint32_t rgb(int r, int g, int b) { return (17u * r) << 16 | (17u * g) << 8 | 17u * b; }

} // namespace ktdtest
