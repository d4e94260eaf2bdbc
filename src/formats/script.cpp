/*
 * Turns script text into a list of commands, stopping with a ScriptError at the first line that is
 * malformed. parse_script() cuts the text into lines, counts them and drops blank and comment
 * lines; parse_line() then splits a line into words, picks the command by the first and checks its
 * arguments. Words are views into the script text, and what a command keeps is copied into it, so
 * the result does not depend on the script's buffer.
 */
#include "formats/script.h"

#include <charconv>

#include "text/cp932.h"

namespace formats {
namespace {

using Kind = ScriptCommand::Kind;

bool blank(char c) { return c == ' ' || c == '\t'; }

// Runs of blanks count as one separator, so no word is ever empty.
std::vector<std::string_view> split(std::string_view s) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && blank(s[i])) ++i;
        std::size_t j = i;
        while (j < s.size() && !blank(s[j])) ++j;
        if (j > i) out.push_back(s.substr(i, j - i));
        i = j;
    }
    return out;
}

// from_chars does not accept a leading plus, so one is removed first: "+5" gives 5. The whole text
// must be a number within lo to hi, so "5x" fails, and out is left unchanged on failure.
bool parse_int(std::string_view s, int lo, int hi, int& out) {
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    int v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || v < lo || v > hi) return false;
    out = v;
    return true;
}

// The rest of the line after the command word and one separating blank.
std::string_view rest_of_line(std::string_view line, std::string_view word) {
    std::string_view r = line.substr(line.find(word) + word.size());
    if (!r.empty() && blank(r.front())) r.remove_prefix(1);
    return r;
}

std::string_view trim_right(std::string_view s) {
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

ScriptCommand parse_line(std::string_view line, int number, KeyWord key_word) {
    // Builds the error without throwing it; each use has to write throw itself.
    auto fail = [number](std::string msg) { return ScriptError{number, std::move(msg)}; };
    const std::vector<std::string_view> w = split(line);
    // The line must hold at least one word. parse_script() ensures this by passing only lines that
    // start with a character that is not blank.
    const std::string_view cmd = w[0];
    ScriptCommand c;
    c.line = number;
    // The limits count arguments without the command word, hence the size minus 1.
    auto want_args = [&](std::size_t lo, std::size_t hi, const char* usage) {
        if (w.size() - 1 < lo || w.size() - 1 > hi) throw fail(std::string("usage: ") + usage);
    };
    if (cmd == "key") {
        want_args(1, 2, "key NAME [N]");
        const std::optional<std::uint16_t> word = key_word(w[1]);
        if (!word) throw fail("unknown key '" + std::string(w[1]) + "'");
        c.kind = Kind::key;
        c.keyword = *word;
        // Without a third word the count keeps its default of 1.
        if (w.size() == 3 && !parse_int(w[2], 1, 1000000, c.count))
            throw fail("bad key count '" + std::string(w[2]) + "' (1 or more)");
    } else if (cmd == "type") {
        // Taken from the raw line and not from the words, so that inner and trailing blanks are
        // typed as written: with two blanks after the command, the text begins with one.
        const std::string_view text = rest_of_line(line, cmd);
        if (text.empty()) throw fail("usage: type TEXT");
        auto sjis = cp932::from_utf8(text);
        if (!sjis) throw fail("text is not UTF-8 that Shift-JIS can hold");
        c.kind = Kind::type;
        c.arg = std::move(*sjis);
    } else if (cmd == "mouse") {
        want_args(2, 2, "mouse DX DY");
        if (!parse_int(w[1], -1000000, 1000000, c.dx) || !parse_int(w[2], -1000000, 1000000, c.dy))
            throw fail("bad mouse motion (two integers)");
        c.kind = Kind::mouse;
    } else if (cmd == "button") {
        want_args(2, 2, "button 1|2 down|up");
        if (w[1] != "1" && w[1] != "2") throw fail("bad button '" + std::string(w[1]) + "' (1 or 2)");
        if (w[2] != "down" && w[2] != "up") throw fail("bad button state '" + std::string(w[2]) + "' (down or up)");
        c.kind = Kind::button;
        // The checks above leave only "1" and "2", so anything else here is button 2.
        c.button = w[1] == "1" ? 1 : 2;
        c.down = w[2] == "down";
    } else if (cmd == "click") {
        want_args(0, 0, "click");
        c.kind = Kind::click;
    } else if (cmd == "shot" || cmd == "text") {
        // A file name may contain blanks, so it is the rest of the line; trailing blanks are
        // dropped, unlike in typed text.
        const std::string_view file = trim_right(rest_of_line(line, cmd));
        if (file.empty()) throw fail(std::string("usage: ") + std::string(cmd) + " FILE");
        c.kind = cmd == "shot" ? Kind::shot : Kind::text;
        c.arg = std::string(file);
    } else if (cmd == "quit") {
        want_args(0, 0, "quit");
        c.kind = Kind::quit;
    } else {
        throw fail("unknown command '" + std::string(cmd) + "'");
    }
    return c;
}

} // namespace

std::vector<ScriptCommand> parse_script(std::string_view script, KeyWord key_word) {
    // Left in place, the mark would become part of the first word and make that command unknown.
    if (script.substr(0, 3) == "\xEF\xBB\xBF") script.remove_prefix(3);
    std::vector<ScriptCommand> out;
    int number = 0;
    while (!script.empty()) {
        // Counted before any line is skipped, so that error messages match the line numbers an
        // editor shows.
        ++number;
        const std::size_t nl = script.find('\n');
        std::string_view line = script.substr(0, nl);
        // A last line without a newline takes all that remains, which ends the loop.
        script.remove_prefix(nl == std::string_view::npos ? script.size() : nl + 1);
        // A carriage return is not a blank here, so with CRLF line ends "quit" would otherwise not
        // be recognised.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        std::size_t first = 0;
        while (first < line.size() && blank(line[first])) ++first;
        if (first == line.size() || line[first] == '#') continue;
        out.push_back(parse_line(line.substr(first), number, key_word));
    }
    return out;
}


} // namespace formats
