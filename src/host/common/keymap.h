// Desktop keys to PC-98 key words, by physical position. The codes are USB HID keyboard
// usages, which SDL's scancodes are by definition, so the table needs no SDL header and
// JIS and US keyboards give the same PC-98 keys.
#pragma once

#include <cstdint>
#include <optional>

namespace host {

namespace usb {
constexpr int kA = 4, kZ = 29;
constexpr int k1 = 30, k9 = 38, k0 = 39;
constexpr int kReturn = 40, kEscape = 41, kBackspace = 42, kTab = 43, kSpace = 44;
constexpr int kMinus = 45, kEquals = 46, kGrave = 53;
constexpr int kF1 = 58, kF11 = 68, kF12 = 69;
constexpr int kHome = 74, kDelete = 76, kEnd = 77;
constexpr int kRight = 79, kLeft = 80, kDown = 81, kUp = 82;
constexpr int kNumLock = 83, kKpMinus = 86, kKpEnter = 88, kKp1 = 89, kKp9 = 97, kKp0 = 98;
// Keys of Japanese keyboards: ろ (International1), カタカナ/ひらがな (2), ¥ (3),
// 変換 (4), 無変換 (5); かな and 英数 of Apple's JIS keyboards (Lang1, Lang2).
constexpr int kInternational1 = 135, kInternational2 = 136, kInternational3 = 137;
constexpr int kInternational4 = 138, kInternational5 = 139, kLang1 = 144, kLang2 = 145;
} // namespace usb

struct KeyMods {
    bool shift = false;
    bool caps = false;   // Caps Lock on
    bool alt = false;
    bool ctrl = false;
};

// Keys the window keeps for itself; the program never sees them.
enum class HostAction { none, toggle_fullscreen, toggle_mute };

// F11 and Alt+Enter toggle fullscreen, F12 toggles the sound.
HostAction host_action(int usage, KeyMods mods);

// The PC-98 key word (key code << 8 | character) of a desktop key, or nothing for a key
// the PC-98 keyboard table has no place for. The ten-key pad is the ten-key pad whatever
// NumLock says; with `digits_as_keypad` the main digits and minus are the ten-key pad too.
std::optional<std::uint16_t> pc98_keyword(int usage, KeyMods mods, bool digits_as_keypad);

} // namespace host
