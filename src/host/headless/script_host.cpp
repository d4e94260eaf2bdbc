#include "host/headless/script_host.h"

#include <charconv>
#include <cstdio>
#include <iterator>
#include <stdexcept>

#include "host/common/keys.h"
#include "host/common/png.h"
#include "text/cp932.h"

namespace host {
namespace {

using Kind = ScriptHost::Command::Kind;

bool blank(char c) { return c == ' ' || c == '\t'; }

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

ScriptHost::Command parse_line(std::string_view line, int number) {
    auto fail = [number](std::string msg) { return ScriptError{number, std::move(msg)}; };
    const std::vector<std::string_view> w = split(line);
    const std::string_view cmd = w[0];
    ScriptHost::Command c;
    c.line = number;
    auto want_args = [&](std::size_t lo, std::size_t hi, const char* usage) {
        if (w.size() - 1 < lo || w.size() - 1 > hi) throw fail(std::string("usage: ") + usage);
    };
    if (cmd == "key") {
        want_args(1, 2, "key NAME [N]");
        const Pc98Key* k = find_pc98_key(w[1]);
        if (!k) throw fail("unknown key '" + std::string(w[1]) + "'");
        c.kind = Kind::key;
        c.keyword = k->keyword();
        if (w.size() == 3 && !parse_int(w[2], 1, 1000000, c.count))
            throw fail("bad key count '" + std::string(w[2]) + "' (1 or more)");
    } else if (cmd == "type") {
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
        c.button = w[1] == "1" ? 1 : 2;
        c.down = w[2] == "down";
    } else if (cmd == "click") {
        want_args(0, 0, "click");
        c.kind = Kind::click;
    } else if (cmd == "shot" || cmd == "text") {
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

std::vector<ScriptHost::Command> parse_script(std::string_view script) {
    if (script.substr(0, 3) == "\xEF\xBB\xBF") script.remove_prefix(3);
    std::vector<ScriptHost::Command> out;
    int number = 0;
    while (!script.empty()) {
        ++number;
        const std::size_t nl = script.find('\n');
        std::string_view line = script.substr(0, nl);
        script.remove_prefix(nl == std::string_view::npos ? script.size() : nl + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        std::size_t first = 0;
        while (first < line.size() && blank(line[first])) ++first;
        if (first == line.size() || line[first] == '#') continue;
        out.push_back(parse_line(line.substr(first), number));
    }
    return out;
}

} // namespace

ScriptHost::ScriptHost(std::string_view script, HeadlessOptions opts)
    : opts_(std::move(opts)), commands_(parse_script(script)), now_ms_(opts_.clock * 1000) {
    if (!opts_.log_path.empty()) {
        log_file_.open(opts_.log_path, std::ios::out | std::ios::trunc | std::ios::binary);
        if (!log_file_) throw std::runtime_error("cannot create the log " + opts_.log_path);
    }
}

ScriptHost ScriptHost::from_file(const std::string& path, HeadlessOptions opts) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ScriptError{0, "cannot read the script " + path};
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw ScriptError{0, "cannot read the script " + path};
    return ScriptHost(text, std::move(opts));
}

bool ScriptHost::wait_event(machine::HostEvent& ev, int /*timeout_ms*/) {
    // The script always has an answer (at worst quit), so a time limit never runs out.
    ev = machine::HostEvent{};
    using EvKind = machine::HostEvent::Kind;
    if (click_up_pending_) {
        click_up_pending_ = false;
        ev.kind = EvKind::mouse_button;
        ev.button = 1;
        ev.down = false;
        return true;
    }
    while (pos_ < commands_.size()) {
        const Command& c = commands_[pos_];
        switch (c.kind) {
        case Kind::shot:
        case Kind::text:
            checkpoint(c);
            ++pos_;
            continue;
        case Kind::key:
            ev.kind = EvKind::key;
            ev.keyword = c.keyword;
            if (++pressed_ >= c.count) {
                pressed_ = 0;
                ++pos_;
            }
            return true;
        case Kind::type:
            ev.kind = EvKind::text;
            ev.text = c.arg;
            break;
        case Kind::mouse:
            ev.kind = EvKind::mouse_move;
            ev.dx = c.dx;
            ev.dy = c.dy;
            break;
        case Kind::button:
            ev.kind = EvKind::mouse_button;
            ev.button = c.button;
            ev.down = c.down;
            break;
        case Kind::click:
            ev.kind = EvKind::mouse_button;
            ev.button = 1;
            ev.down = true;
            click_up_pending_ = true;
            break;
        case Kind::quit:
            ev.kind = EvKind::quit;
            break;
        }
        ++pos_;
        return true;
    }
    ev.kind = EvKind::quit;
    return true;
}

void ScriptHost::checkpoint(const Command& c) {
    bool ok = machine_ != nullptr;
    if (ok && c.kind == Kind::shot) {
        std::vector<std::uint32_t> px(static_cast<std::size_t>(machine::kWidth) * machine::kHeight);
        machine_->compose(px.data(), true);
        ok = write_png(c.arg, px.data(), machine::kWidth, machine::kHeight);
    } else if (ok) {
        std::ofstream out(c.arg, std::ios::out | std::ios::trunc | std::ios::binary);
        out << machine_->text_dump_utf8();
        out.flush();
        ok = static_cast<bool>(out);
    }
    if (!ok) {
        const std::string what = (c.kind == Kind::shot ? "shot " : "text ") + c.arg;
        std::fprintf(stderr, "ktd: script line %d: cannot write %s\n", c.line, c.arg.c_str());
        failed_.push_back(what);
    }
}

void ScriptHost::record(std::string line) {
    if (log_file_.is_open()) {
        log_file_ << line << '\n';
        log_file_.flush();
    }
    log_.push_back(std::move(line));
}

void ScriptHost::tone_on(int hz) { record("sound " + std::to_string(hz)); }
void ScriptHost::tone_off() { record("nosound"); }
void ScriptHost::bell() { record("bel"); }

void ScriptHost::delay(int ms) {
    record("delay " + std::to_string(ms));
    if (ms > 0) now_ms_ += ms;
}

std::int64_t ScriptHost::unix_seconds() {
    return now_ms_ >= 0 ? now_ms_ / 1000 : -((-now_ms_ + 999) / 1000);
}

HeadlessRun::HeadlessRun(std::string_view script, HeadlessOptions opts, bool load_fonts)
    : host_(script, opts), machine_(host_) {
    host_.attach(machine_);
    machine_.mouse_present = opts.mouse;
    if (machine_.unifont_path.empty()) machine_.unifont_path = KTD_DEFAULT_UNIFONT;
    if (machine_.script_font_path.empty()) machine_.script_font_path = KTD_DEFAULT_SCRIPT_FONT;
    if (load_fonts && !machine_.load_fonts())
        throw std::runtime_error("cannot read the fonts " + machine_.unifont_path + " and " +
                                 machine_.script_font_path);
    machine::set_current(&machine_);
}

HeadlessRun::~HeadlessRun() { machine::set_current(nullptr); }

} // namespace host
