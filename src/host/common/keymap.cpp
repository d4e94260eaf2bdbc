/*
 * Looks up what a desktop key means, either to the window itself or to the PC-98 program. The two
 * lookups hold no state and don't consult each other: pc98_keyword still answers Alt+Return with
 * RETURN, so a caller that keeps shortcuts from the program has to ask host_action first.
 */
#include "host/common/keymap.h"

#include <string>

#include "host/common/keys.h"

namespace host {
namespace {

struct Mapping {
    int usage;
    const char* name;   // the PC-98 key, as keys.h names it
};

constexpr Mapping kFixed[] = {
    {usb::kEscape, "ESC"}, {usb::kBackspace, "BS"}, {usb::kTab, "TAB"},
    {usb::kReturn, "RETURN"}, {usb::kKpEnter, "RETURN"},
    {usb::kSpace, "SPACE"}, {usb::kDelete, "DEL"},
    {usb::kUp, "UP"}, {usb::kDown, "DOWN"}, {usb::kLeft, "LEFT"}, {usb::kRight, "RIGHT"},
    {usb::kHome, "HOMECLR"}, {usb::kEnd, "HELP"}, {usb::kF1, "HELP"},
    {usb::kKpMinus, "KPMINUS"},
};

// The lookup result is dereferenced unchecked, so a name passed here must exist in the table of
// keys.cpp.
std::uint16_t keyword(std::string_view name) { return find_pc98_key(name)->keyword(); }

} // namespace

HostAction host_action(int usage, KeyMods mods) {
    if (usage == usb::kF11) return HostAction::toggle_fullscreen;
    if (mods.alt && (usage == usb::kReturn || usage == usb::kKpEnter))
        return HostAction::toggle_fullscreen;
    if (usage == usb::kF12) return HostAction::toggle_mute;
    return HostAction::none;
}

std::optional<std::uint16_t> pc98_keyword(int usage, KeyMods mods, bool digits_as_keypad) {
    if (usage >= usb::kA && usage <= usb::kZ) {
        const char name[2] = {static_cast<char>('A' + (usage - usb::kA)), 0};
        const Pc98Key* k = find_pc98_key(name);
        // Shift and Caps Lock cancel each other out. With one of them on, usage 4 gives 0x1D41
        // ('A'), otherwise 0x1D61 ('a').
        const bool upper = mods.shift != mods.caps;
        return static_cast<std::uint16_t>(k->code << 8 | (upper ? k->ch - 32 : k->ch));
    }
    if (usage >= usb::k1 && usage <= usb::k0) {
        // The usages run 1 to 9 and then 0: 34 gives 5, while 39 would give 10 and is taken out
        // first.
        const int digit = usage == usb::k0 ? 0 : usage - usb::k1 + 1;
        return keyword((digits_as_keypad ? "KP" : "") + std::to_string(digit));
    }
    if (usage >= usb::kKp1 && usage <= usb::kKp0) {
        const int digit = usage == usb::kKp0 ? 0 : usage - usb::kKp1 + 1;
        return keyword("KP" + std::to_string(digit));
    }
    // The main minus key has no entry in the key table, so its word, 0x0B2D, is built here.
    if (usage == usb::kMinus)
        return digits_as_keypad ? keyword("KPMINUS") : static_cast<std::uint16_t>(0x0B << 8 | '-');
    for (const Mapping& m : kFixed)
        if (m.usage == usage) return keyword(m.name);
    // Everything else, the keys of Japanese keyboards and the input-method keys included,
    // has no PC-98 key the program reads; typed text still reaches its text prompts.
    return std::nullopt;
}

} // namespace host
