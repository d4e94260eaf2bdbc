/*
 * Turns a browser key's position name into a USB usage and then into a PC-98 key word. Names with
 * a regular pattern (letters, digits, keypad digits, function keys) are computed from their text,
 * and the rest are looked up in a table. A usage of 0 means no match and ends the conversion
 * before the keymap is asked.
 */
#include "host/web/web_keys.h"

#include <string>

namespace host {
namespace {

struct Named {
    std::string_view code;
    int usage;
};

constexpr Named kNamed[] = {
    {"Enter", usb::kReturn}, {"Escape", usb::kEscape}, {"Backspace", usb::kBackspace},
    {"Tab", usb::kTab}, {"Space", usb::kSpace}, {"Minus", usb::kMinus},
    {"Equal", usb::kEquals}, {"Backquote", usb::kGrave},
    {"Home", usb::kHome}, {"Delete", usb::kDelete}, {"End", usb::kEnd},
    {"ArrowRight", usb::kRight}, {"ArrowLeft", usb::kLeft}, {"ArrowDown", usb::kDown},
    {"ArrowUp", usb::kUp}, {"NumLock", usb::kNumLock}, {"NumpadSubtract", usb::kKpMinus},
    {"NumpadEnter", usb::kKpEnter},
    {"IntlRo", usb::kInternational1}, {"KanaMode", usb::kInternational2},
    {"IntlYen", usb::kInternational3}, {"Convert", usb::kInternational4},
    {"NonConvert", usb::kInternational5}, {"Lang1", usb::kLang1}, {"Lang2", usb::kLang2},
};

// "Digit7" -> 7, "Numpad0" -> 0; -1 otherwise.
int digit_after(std::string_view code, std::string_view prefix) {
    if (code.size() != prefix.size() + 1 || code.substr(0, prefix.size()) != prefix) return -1;
    const char c = code.back();
    return c >= '0' && c <= '9' ? c - '0' : -1;
}

// USB usages run from 1 to 9 and then 0, so zero can't be reached by counting: 7 gives `one` + 6,
// while 0 needs its own usage.
int digit_usage(int digit, int one, int zero) { return digit == 0 ? zero : one + digit - 1; }

} // namespace

int usage_of_code(std::string_view code) {
    if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z')
        return usb::kA + (code[3] - 'A');
    if (const int d = digit_after(code, "Digit"); d >= 0) return digit_usage(d, usb::k1, usb::k0);
    if (const int d = digit_after(code, "Numpad"); d >= 0) return digit_usage(d, usb::kKp1, usb::kKp0);
    if (code.size() >= 2 && code.size() <= 3 && code[0] == 'F') {
        const std::string n(code.substr(1));
        if (n.find_first_not_of("0123456789") == std::string::npos) {
            // The length test leaves one or two characters after the F and they are digits by now,
            // so stoi can neither throw nor overflow. F13 falls through to the table and ends as
            // 0.
            const int f = std::stoi(n);
            if (f >= 1 && f <= 12) return usb::kF1 + f - 1;   // F1-F12 are consecutive usages
        }
    }
    for (const Named& k : kNamed)
        if (k.code == code) return k.usage;
    return 0;
}

std::optional<std::uint16_t> web_keyword(std::string_view code, KeyMods mods, bool meta,
                                         bool digits_as_keypad) {
    if (mods.ctrl || mods.alt || meta) return std::nullopt;
    const int usage = usage_of_code(code);
    if (usage == 0 || host_action(usage, mods) != HostAction::none) return std::nullopt;
    return pc98_keyword(usage, mods, digits_as_keypad);
}

} // namespace host
