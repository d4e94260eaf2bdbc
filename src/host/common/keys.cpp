/*
 * Keeps the PC-98 keys in one constant table and finds them by a linear search over their names.
 * Callers get views of or pointers into that static table, which stay valid for the whole run and
 * are not theirs to free.
 */
#include "host/common/keys.h"

#include <array>

namespace host {
namespace {

// Letters report their lower-case character, digits their ASCII digit; cursor and
// function keys report no character.
constexpr auto kKeys = std::to_array<Pc98Key>({
    {"ESC", 0x00, 0x1B},
    {"1", 0x01, '1'}, {"2", 0x02, '2'}, {"3", 0x03, '3'}, {"4", 0x04, '4'},
    {"5", 0x05, '5'}, {"6", 0x06, '6'}, {"7", 0x07, '7'}, {"8", 0x08, '8'},
    {"9", 0x09, '9'}, {"0", 0x0A, '0'},
    {"BS", 0x0E, 0x08},
    {"TAB", 0x0F, 0x09},
    {"Q", 0x10, 'q'}, {"W", 0x11, 'w'}, {"E", 0x12, 'e'}, {"R", 0x13, 'r'},
    {"T", 0x14, 't'}, {"Y", 0x15, 'y'}, {"U", 0x16, 'u'}, {"I", 0x17, 'i'},
    {"O", 0x18, 'o'}, {"P", 0x19, 'p'},
    {"RETURN", 0x1C, 0x0D},
    {"A", 0x1D, 'a'}, {"S", 0x1E, 's'}, {"D", 0x1F, 'd'}, {"F", 0x20, 'f'},
    {"G", 0x21, 'g'}, {"H", 0x22, 'h'}, {"J", 0x23, 'j'}, {"K", 0x24, 'k'},
    {"L", 0x25, 'l'},
    {"Z", 0x29, 'z'}, {"X", 0x2A, 'x'}, {"C", 0x2B, 'c'}, {"V", 0x2C, 'v'},
    {"B", 0x2D, 'b'}, {"N", 0x2E, 'n'}, {"M", 0x2F, 'm'},
    {"SPACE", 0x34, ' '},
    {"DEL", 0x39, 0x7F},
    {"UP", 0x3A, 0x00}, {"LEFT", 0x3B, 0x00}, {"RIGHT", 0x3C, 0x00}, {"DOWN", 0x3D, 0x00},
    {"HOMECLR", 0x3E, 0x00},
    {"HELP", 0x3F, 0x00},
    {"KPMINUS", 0x40, '-'},
    {"KP7", 0x42, '7'}, {"KP8", 0x43, '8'}, {"KP9", 0x44, '9'},
    {"KP4", 0x46, '4'}, {"KP5", 0x47, '5'}, {"KP6", 0x48, '6'},
    {"KP1", 0x4A, '1'}, {"KP2", 0x4B, '2'}, {"KP3", 0x4C, '3'},
    {"KP0", 0x4E, '0'},
});

// Folds ASCII letters only and ignores the locale.
constexpr char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

} // namespace

std::span<const Pc98Key> pc98_keys() { return kKeys; }

const Pc98Key* find_pc98_key(std::string_view name) {
    for (const Pc98Key& k : kKeys) {
        // Equal lengths keep the index below inside both names, and stop a prefix such as "KP"
        // from matching "KP7".
        if (k.name.size() != name.size()) continue;
        bool same = true;
        // Only the requested name is folded: "kp7" finds "KP7", but a table entry written in lower
        // case could not be found.
        for (std::size_t i = 0; i < name.size() && same; ++i) same = upper(name[i]) == k.name[i];
        if (same) return &k;
    }
    return nullptr;
}

} // namespace host
