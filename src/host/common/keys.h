// PC-98 keys by name: the key code (high byte of a key word) and the character the
// keyboard service reports with it (low byte), as the scripted host and the window use them.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace host {

struct Pc98Key {
    std::string_view name;   // ESC, RETURN, KP7, A, 1, ...
    std::uint8_t code;
    std::uint8_t ch;
    constexpr std::uint16_t keyword() const {
        return static_cast<std::uint16_t>(code << 8 | ch);
    }
};

// Every named key, in a fixed order.
std::span<const Pc98Key> pc98_keys();

// The key of that name (case-insensitive), or nullptr.
const Pc98Key* find_pc98_key(std::string_view name);

} // namespace host
