// PNG files of 0x00RRGGBB pixels (8-bit RGB), for the headless host's pictures and tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

bool write_png(const std::string& path, const std::uint32_t* px, int w, int h);
// Any PNG is read as 8-bit RGB (palette, grey and 16-bit images expanded, alpha dropped).
bool read_png(const std::string& path, std::vector<std::uint32_t>& px, int& w, int& h);

} // namespace host
