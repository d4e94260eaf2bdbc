// Desktop keys to PC-98 key words, by position, and the keys the window keeps for itself.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>

#include "host/common/keymap.h"

namespace {

using host::HostAction;
using host::KeyMods;
namespace usb = host::usb;

constexpr KeyMods kNone{};
constexpr KeyMods kShift{true, false, false, false};
constexpr KeyMods kCaps{false, true, false, false};
constexpr KeyMods kShiftCaps{true, true, false, false};
constexpr KeyMods kAlt{false, false, true, false};

struct Case {
    int usage;
    KeyMods mods;
    bool digits_as_keypad;
    std::optional<std::uint16_t> want;
};

TEST(KeyMap, DesktopKeysGiveThePc98KeyWords) {
    const std::optional<std::uint16_t> none;
    const Case cases[] = {
        {usb::kEscape, kNone, false, 0x001B},
        {usb::kBackspace, kNone, false, 0x0E08},
        {usb::kTab, kNone, false, 0x0F09},
        {usb::kReturn, kNone, false, 0x1C0D},
        {usb::kKpEnter, kNone, false, 0x1C0D},
        {usb::kSpace, kNone, false, 0x3420},
        {usb::kDelete, kNone, false, 0x397F},
        {usb::kUp, kNone, false, 0x3A00},
        {usb::kLeft, kNone, false, 0x3B00},
        {usb::kRight, kNone, false, 0x3C00},
        {usb::kDown, kNone, false, 0x3D00},
        {usb::kHome, kNone, false, 0x3E00},
        {usb::kEnd, kNone, false, 0x3F00},
        {usb::kF1, kNone, false, 0x3F00},
        // Letters: the key code of the position, the character after Shift and Caps Lock.
        {usb::kA, kNone, false, 0x1D61},
        {usb::kA, kShift, false, 0x1D41},
        {usb::kA, kCaps, false, 0x1D41},
        {usb::kA, kShiftCaps, false, 0x1D61},
        {usb::kA + 16, kNone, false, 0x1071},   // Q
        {usb::kA + 17, kNone, false, 0x1372},   // R
        {usb::kA + 18, kNone, false, 0x1E73},   // S
        {usb::kA + 23, kNone, false, 0x2A78},   // X
        {usb::kZ, kNone, false, 0x297A},
        // The ten-key pad, the same with NumLock on or off (the usage does not change).
        {usb::kKp1, kNone, false, 0x4A31},
        {usb::kKp1 + 4, kNone, false, 0x4735},   // 5
        {usb::kKp9, kNone, false, 0x4439},
        {usb::kKp0, kNone, false, 0x4E30},
        {usb::kKpMinus, kNone, false, 0x402D},
        {usb::kKp0, kNone, true, 0x4E30},
        // The main digits and minus: their own keys, or the ten-key pad when asked.
        {usb::k1, kNone, false, 0x0131},
        {usb::k9, kNone, false, 0x0939},
        {usb::k0, kNone, false, 0x0A30},
        {usb::kMinus, kNone, false, 0x0B2D},
        {usb::k1, kNone, true, 0x4A31},
        {usb::k1 + 6, kNone, true, 0x4237},   // 7
        {usb::k0, kNone, true, 0x4E30},
        {usb::kMinus, kNone, true, 0x402D},
        {usb::kA, kNone, true, 0x1D61},       // letters stay letters
        // Keys the PC-98 table has no place for, those of Japanese keyboards included.
        {usb::kInternational1, kNone, false, none},   // ろ
        {usb::kInternational2, kNone, false, none},   // カタカナ/ひらがな
        {usb::kInternational3, kNone, false, none},   // ¥
        {usb::kInternational4, kNone, false, none},   // 変換
        {usb::kInternational5, kNone, false, none},   // 無変換
        {usb::kLang1, kNone, false, none},
        {usb::kLang2, kNone, false, none},
        {usb::kGrave, kNone, false, none},            // 半角/全角 on a JIS keyboard
        {usb::kEquals, kNone, false, none},           // ^ on a JIS keyboard
        {usb::kNumLock, kNone, false, none},
        {usb::kF12, kNone, false, none},
        {0, kNone, false, none},
        {999, kNone, false, none},
    };
    for (const Case& c : cases) {
        const auto got = host::pc98_keyword(c.usage, c.mods, c.digits_as_keypad);
        char where[64];
        std::snprintf(where, sizeof where, "usage %d%s", c.usage, c.digits_as_keypad ? " (keypad)" : "");
        ASSERT_EQ(got.has_value(), c.want.has_value()) << where;
        if (got) {
            EXPECT_EQ(*got, *c.want) << where << std::hex << " got 0x" << *got;
        }
    }
}

TEST(KeyMap, TheWindowKeepsItsOwnKeys) {
    EXPECT_EQ(host::host_action(usb::kF11, kNone), HostAction::toggle_fullscreen);
    EXPECT_EQ(host::host_action(usb::kF11, kShift), HostAction::toggle_fullscreen);
    EXPECT_EQ(host::host_action(usb::kReturn, kAlt), HostAction::toggle_fullscreen);
    EXPECT_EQ(host::host_action(usb::kKpEnter, kAlt), HostAction::toggle_fullscreen);
    EXPECT_EQ(host::host_action(usb::kF12, kNone), HostAction::toggle_mute);
    // Enter alone is RETURN for the program; other keys with Alt are the program's too.
    EXPECT_EQ(host::host_action(usb::kReturn, kNone), HostAction::none);
    EXPECT_EQ(host::host_action(usb::kA, kAlt), HostAction::none);
    EXPECT_EQ(host::host_action(usb::kEscape, kNone), HostAction::none);
}

} // namespace
