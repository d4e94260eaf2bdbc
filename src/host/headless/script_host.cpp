/*
 * Plays a parsed script to the machine, one input event per wait_event call, and carries out
 * picture and text checkpoints on the way to the next event. Time starts at the configured clock
 * and advances only through delay, so a run does not depend on real time. Sounds and delays become
 * log lines. HeadlessRun ties such a host to a machine and makes that machine current for its
 * lifetime.
 */
#include "host/headless/script_host.h"

#include <cstdio>
#include <iterator>
#include <stdexcept>

#include "host/common/keys.h"
#include "host/headless/png.h"
#include "text/cp932.h"

namespace host {

namespace {

using Kind = ScriptHost::Command::Kind;

// The name lookup handed to the script parser; an unknown name gives nothing instead of a null
// pointer.
std::optional<std::uint16_t> key_word(std::string_view name) {
    if (const Pc98Key* k = find_pc98_key(name)) return k->keyword();
    return std::nullopt;
}

} // namespace

// opts_ is declared first and so initialised first, which lets now_ms_ read the clock from it.
// Parsing comes before the log is opened, so a malformed script throws without truncating an
// existing log.
ScriptHost::ScriptHost(std::string_view script, HeadlessOptions opts)
    : opts_(std::move(opts)), commands_(formats::parse_script(script, key_word)), now_ms_(opts_.clock * 1000) {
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
    // A click takes two calls: press, then release. pos_ has already passed the command, so
    // script_finished() can be true while the release is still owed.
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
            // Written when the machine asks for its next event, then the loop goes on, since a
            // checkpoint yields no event itself.
            checkpoint(c);
            ++pos_;
            continue;
        case Kind::key:
            ev.kind = EvKind::key;
            ev.keyword = c.keyword;
            // A key with count 3 is returned by three calls, and pos_ moves on with the third. The
            // early return skips the shared increment below.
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
    // Past the end, each further call answers quit again.
    ev.kind = EvKind::quit;
    return true;
}

void ScriptHost::checkpoint(const Command& c) {
    // Without an attached machine there is nothing to draw or dump, and the checkpoint counts as
    // failed.
    bool ok = machine_ != nullptr;
    if (ok && c.kind == Kind::shot) {
        std::vector<std::uint32_t> px(static_cast<std::size_t>(machine::kWidth) * machine::kHeight);
        machine_->compose(px.data(), true);
        ok = write_png(c.arg, px.data(), machine::kWidth, machine::kHeight);
    } else if (ok) {
        std::ofstream out(c.arg, std::ios::out | std::ios::trunc | std::ios::binary);
        out << machine_->text_dump_utf8();
        // Flushing first lets the stream state show write errors that buffering would hide.
        out.flush();
        ok = static_cast<bool>(out);
    }
    if (!ok) {
        const std::string what = (c.kind == Kind::shot ? "shot " : "text ") + c.arg;
        std::fprintf(stderr, "ktd: script line %d: cannot write %s\n", c.line, c.arg.c_str());
        // A failed checkpoint is noted and the script continues; callers learn of it from
        // failed_checkpoints().
        failed_.push_back(what);
    }
}

void ScriptHost::record(std::string line) {
    if (log_file_.is_open()) {
        log_file_ << line << '\n';
        // Flushed line by line, so the file is current even if the run ends abruptly.
        log_file_.flush();
    }
    log_.push_back(std::move(line));
}

void ScriptHost::tone_on(int hz) { record("sound " + std::to_string(hz)); }
void ScriptHost::tone_off() { record("nosound"); }
void ScriptHost::bell() { record("bel"); }

void ScriptHost::delay(int ms) {
    record("delay " + std::to_string(ms));
    // A zero or negative delay is logged but does not move the clock, so time never runs
    // backwards.
    if (ms > 0) now_ms_ += ms;
}

std::int64_t ScriptHost::unix_seconds() {
    // Rounds down on both sides of zero: 1999 ms gives 1, and -1 ms gives -1 where plain division
    // would give 0.
    return now_ms_ >= 0 ? now_ms_ / 1000 : -((-now_ms_ + 999) / 1000);
}

// machine_ is built on host_, so host_ must stay declared before it. The host receives a copy of
// opts, which keeps opts.mouse readable below.
HeadlessRun::HeadlessRun(std::string_view script, HeadlessOptions opts, bool load_fonts)
    : host_(script, opts), machine_(host_) {
    host_.attach(machine_);
    machine_.mouse_present = opts.mouse;
    // The defaults fill only paths still empty, and must be in place before the fonts are loaded.
    if (machine_.unifont_path.empty()) machine_.unifont_path = KTD_DEFAULT_UNIFONT;
    if (machine_.script_font_path.empty()) machine_.script_font_path = KTD_DEFAULT_SCRIPT_FONT;
    if (load_fonts && !machine_.load_fonts())
        throw std::runtime_error("cannot read the fonts " + machine_.unifont_path + " and " +
                                 machine_.script_font_path);
    // Done last: if loading the fonts throws, the destructor does not run, and no pointer to the
    // dead machine stays current.
    machine::set_current(&machine_);
}

// The body runs before the members are destroyed, so the pointer is cleared while the machine
// still exists.
HeadlessRun::~HeadlessRun() { machine::set_current(nullptr); }

} // namespace host
