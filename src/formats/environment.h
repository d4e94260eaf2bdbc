// The environment file ktd.sys: the user's eight settings as integers, one a line.
//
// Read as eight whitespace-separated integers in file order, so they may also stand on
// fewer lines; reading stops at the first value that is no number, and anything after
// the eighth is ignored. Written as plain decimal numbers, each with a CR LF.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <string>

#include "formats/textscan.h"

namespace formats {

inline constexpr int kSettings = 8;
using Settings = std::array<std::int16_t, kSettings>;

struct EnvironmentRead {
    Settings values{};   // the first `count` are read
    int count = 0;
    Place stop;          // where the value that could not be read stands, when count < 8
};

EnvironmentRead read_environment(std::string_view in);
std::string write_environment(const Settings& values);

} // namespace formats
