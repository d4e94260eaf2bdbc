#include "host/web/web_host.h"

#include <emscripten.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>

#include "host/common/beeper_wave.h"
#include "text/cp932.h"
#include "host/web/web_keys.h"
#include "machine/machine.h"
#include "machine/services.h"

// The page's side (page.js): window.ktdPage.
EM_JS(void, js_present, (const std::uint32_t* rgba, int x, int y, int w, int h), {
    const image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, rgba, 640 * 400 * 4), 640, 400);
    ktdPage.present(image, x, y, w, h);
});
EM_JS(void, js_tone, (int hz, double gain), { ktdPage.tone(hz, gain); });
EM_JS(void, js_bell, (int hz, int ms, double gain), { ktdPage.bell(hz, ms, gain); });
// `row` is the text row (0-based) where the line is read: the page words its field's hint by it.
EM_JS(void, js_reading, (int on, int row), { ktdPage.reading(!!on, row); });
EM_JS(int, js_volume, (), { return ktdPage.volume(); });
EM_JS(void, js_wake, (), { ktdPage.wake(); });
// Resolves 1 at the next input event, 0 when `ms` (>= 0) ran out first.
EM_ASYNC_JS(int, js_wait, (int ms), { return await ktdPage.wait(ms); });
EM_JS(void, js_start_failed, (const char* why), { ktdPage.failed(UTF8ToString(why)); });
// Resolves once what is on the canvas has been painted: a task after the next animation
// frame, or after 100 ms in a tab that paints nothing.
EM_ASYNC_JS(void, js_painted, (), {
    await new Promise((resolve) => {
        requestAnimationFrame(() => setTimeout(resolve));
        setTimeout(resolve, 100);
    });
});
// Until a copy has begun, whatever waits for the stores waits for it too.
EM_JS(void, js_copy_due, (), {
    const done = new Promise((resolve) => { Module.ktdCopied = resolve; });
    ktd.flushed = ktd.flushed.then(() => done);
});
EM_JS(void, js_copy_done, (), {
    if (Module.ktdCopied) Module.ktdCopied();
    Module.ktdCopied = null;
});

namespace host {
namespace {

constexpr int kW = machine::kWidth;
constexpr int kH = machine::kHeight;
constexpr int kBellHz = 2000;
constexpr int kBellMs = 60;

struct Rect {
    int x0, y0, x1, y1;   // x1, y1 exclusive; empty when x0 >= x1
};

// The bounding rectangle of the pixels in which two pictures differ.
Rect changed_part(const std::uint32_t* a, const std::uint32_t* b) {
    Rect r{kW, kH, 0, 0};
    for (int y = 0; y < kH; ++y) {
        const std::uint32_t* pa = &a[static_cast<std::size_t>(y) * kW];
        const std::uint32_t* pb = &b[static_cast<std::size_t>(y) * kW];
        if (std::memcmp(pa, pb, kW * sizeof *pa) == 0) continue;
        int l = 0, rt = kW - 1;
        while (pa[l] == pb[l]) ++l;
        while (pa[rt] == pb[rt]) --rt;
        r = {std::min(r.x0, l), std::min(r.y0, y), std::max(r.x1, rt + 1), y + 1};
    }
    return r;
}

// The gain of Web Audio's square wave (peak 1) that sounds as loud as the window's.
double gain_for_volume(int volume) { return amplitude_for_volume(volume) / 32767.0; }

} // namespace

// Left unset: the first picture is composed and shown whole, before any is compared. Zeroing
// them would cost the page's start 2 MB of writes.
WebHost::WebHost() : frame_(new std::uint32_t[kW * kH]), shown_(new std::uint32_t[kW * kH]) {}

void WebHost::present() {
    if (!machine_) return;
    machine_->compose_rgba(frame_.get(), blink_.lit());
    Rect r{0, 0, kW, kH};
    if (drawn_) {
        r = changed_part(frame_.get(), shown_.get());
        if (r.x0 >= r.x1) return;
    }
    drawn_ = true;
    shown_.swap(frame_);
    js_present(shown_.get(), r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0);
}

bool WebHost::wait_event(machine::HostEvent& ev, int timeout_ms) {
    return pump_events(*this, ev, timeout_ms);
}

bool WebHost::next_event(machine::HostEvent& ev) {
    while (!jobs_.empty()) {
        const auto job = std::move(jobs_.front());
        jobs_.pop_front();
        job();
    }
    if (pending_.empty()) return false;
    ev = std::move(pending_.front());
    pending_.pop_front();
    return true;
}

bool WebHost::blinking() const { return machine_ && machine_->has_blink(); }

void WebHost::start_failed(const std::string& why) { js_start_failed(why.c_str()); }

void WebHost::copy_bundled_later(const Places& places) {
    bundled_ = places;
    js_copy_due();
}

void WebHost::copy_bundled_now() {
    if (!bundled_) return;
    const Places places = std::move(*bundled_);
    bundled_.reset();
    // Let go first: the copy's own store queues behind what waits. The page's readers of
    // the folder run only once the program yields, when the file is there.
    js_copy_done();
    // A failed write is reported as a failed save; this names a missing source too.
    if (const std::string err = prepare_data_dir(places); !err.empty()) start_failed(err);
}

void WebHost::sleep(int ms) {
    if (bundled_ && drawn_) {
        // What arrives meanwhile is queued; the caller looks for it before sleeping again.
        js_painted();
        copy_bundled_now();
        return;
    }
    // The text field takes typed text only while the program reads a line.
    const bool reading = machine_ && machine_->services().console.reading();
    js_reading(reading, reading ? machine_->services().console.cy : -1);
    js_wait(ms);
}

void WebHost::push(machine::HostEvent ev) {
    pending_.push_back(std::move(ev));
}

void WebHost::post(std::function<void()> job) {
    jobs_.push_back(std::move(job));
    js_wake();
}

bool WebHost::key(std::string_view code, bool shift, bool caps, bool ctrl, bool alt, bool meta) {
    KeyMods mods;
    mods.shift = shift;
    mods.caps = caps;
    mods.ctrl = ctrl;
    mods.alt = alt;
    const auto kw = web_keyword(code, mods, meta, digits_as_keypad_);
    if (!kw) return false;
    machine::HostEvent ev;
    ev.kind = machine::HostEvent::Kind::key;
    ev.keyword = *kw;
    push(std::move(ev));
    return true;
}

void WebHost::text(std::string_view utf8) {
    auto sjis = cp932::from_utf8(utf8);
    if (!sjis || sjis->empty()) return;
    machine::HostEvent ev;
    ev.kind = machine::HostEvent::Kind::text;
    ev.text = std::move(*sjis);
    push(std::move(ev));
}

void WebHost::mouse_move(int dx, int dy) {
    if (dx == 0 && dy == 0) return;
    machine::HostEvent ev;
    ev.kind = machine::HostEvent::Kind::mouse_move;
    ev.dx = dx;
    ev.dy = dy;
    push(std::move(ev));
}

void WebHost::mouse_button(int button, bool down) {
    if (button != 1 && button != 2) return;
    machine::HostEvent ev;
    ev.kind = machine::HostEvent::Kind::mouse_button;
    ev.button = button;
    ev.down = down;
    push(std::move(ev));
}

void WebHost::quit() {
    if (quit_) return;
    quit_ = true;
    machine::HostEvent ev;
    ev.kind = machine::HostEvent::Kind::quit;
    push(std::move(ev));
}

// ---- beeper: the page keeps the volume and mute settings and starts its sound at the
// first key or tap, as browsers require.

void WebHost::tone_on(int hz) {
    if (hz > 0) js_tone(hz, gain_for_volume(js_volume()));
}

void WebHost::tone_off() { js_tone(0, 0); }

void WebHost::bell() { js_bell(kBellHz, kBellMs, gain_for_volume(js_volume())); }

// ---- clock ------------------------------------------------------------------------------

std::int64_t WebHost::now_ms() { return static_cast<std::int64_t>(emscripten_get_now()); }

void WebHost::delay(int ms) {
    // What was drawn before a signal shows while it sounds.
    if (machine_) machine_->present_if_dirty();
    if (ms > 0) emscripten_sleep(static_cast<unsigned>(ms));
}

std::int64_t WebHost::unix_seconds() { return static_cast<std::int64_t>(std::time(nullptr)); }

} // namespace host
