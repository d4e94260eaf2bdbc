#include "host/sdl/sdl_host.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <string>

#include "host/common/cp932.h"
#include "host/common/keys.h"
#include "machine/machine.h"

namespace host {
namespace {

constexpr int kW = machine::kWidth;
constexpr int kH = machine::kHeight;
constexpr int kBlinkMs = 500;            // each blink phase
constexpr int kAudioIdleCloseMs = 3000;  // an unused sound device is closed, so idling costs nothing
constexpr int kBellHz = 2000;
constexpr int kBellMs = 60;
constexpr int kAmplitude = 3000;         // of 32767: a moderate square wave

const char* utf8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

struct Mapping {
    SDL_Scancode sc;
    const char* name;
};

// Scancodes name physical keys, so JIS and US layouts both work and the ten-key pad is
// the ten-key pad whatever NumLock says.
constexpr Mapping kMap[] = {
    {SDL_SCANCODE_ESCAPE, "ESC"}, {SDL_SCANCODE_BACKSPACE, "BS"}, {SDL_SCANCODE_TAB, "TAB"},
    {SDL_SCANCODE_RETURN, "RETURN"}, {SDL_SCANCODE_KP_ENTER, "RETURN"},
    {SDL_SCANCODE_SPACE, "SPACE"}, {SDL_SCANCODE_DELETE, "DEL"},
    {SDL_SCANCODE_UP, "UP"}, {SDL_SCANCODE_DOWN, "DOWN"}, {SDL_SCANCODE_LEFT, "LEFT"},
    {SDL_SCANCODE_RIGHT, "RIGHT"}, {SDL_SCANCODE_HOME, "HOMECLR"}, {SDL_SCANCODE_END, "HELP"},
    {SDL_SCANCODE_F1, "HELP"},
    {SDL_SCANCODE_KP_0, "KP0"}, {SDL_SCANCODE_KP_1, "KP1"}, {SDL_SCANCODE_KP_2, "KP2"},
    {SDL_SCANCODE_KP_3, "KP3"}, {SDL_SCANCODE_KP_4, "KP4"}, {SDL_SCANCODE_KP_5, "KP5"},
    {SDL_SCANCODE_KP_6, "KP6"}, {SDL_SCANCODE_KP_7, "KP7"}, {SDL_SCANCODE_KP_8, "KP8"},
    {SDL_SCANCODE_KP_9, "KP9"}, {SDL_SCANCODE_KP_MINUS, "KPMINUS"},
};

std::uint32_t keyword_of(SDL_Scancode sc, std::uint16_t mod, bool digits_as_keypad) {
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) {
        const char name[2] = {static_cast<char>('A' + (sc - SDL_SCANCODE_A)), 0};
        const Pc98Key* k = find_pc98_key(name);
        const bool upper = ((mod & KMOD_SHIFT) != 0) != ((mod & KMOD_CAPS) != 0);
        return static_cast<std::uint32_t>(k->code) << 8 | (upper ? k->ch - 32 : k->ch);
    }
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_0) {
        const int digit = sc == SDL_SCANCODE_0 ? 0 : sc - SDL_SCANCODE_1 + 1;
        const std::string name = (digits_as_keypad ? "KP" : "") + std::to_string(digit);
        return find_pc98_key(name)->keyword();
    }
    if (sc == SDL_SCANCODE_MINUS)
        return digits_as_keypad ? find_pc98_key("KPMINUS")->keyword() : (0x0Bu << 8 | '-');
    for (const Mapping& m : kMap)
        if (m.sc == sc) return find_pc98_key(m.name)->keyword();
    return 0x10000;   // not a PC-98 key
}

} // namespace

std::unique_ptr<machine::Host> make_window_host(const WindowOptions& opts) {
    return std::make_unique<SdlHost>(opts);
}

SdlHost::SdlHost(WindowOptions opts) : opts_(opts), frame_(kW * kH), shown_(kW * kH) {
    // The window surface in plain memory: no GPU renderer behind it, which starts faster
    // and keeps the memory small for a picture that changes only on input.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_IME_SHOW_UI, "1");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        throw std::runtime_error(std::string("cannot start SDL: ") + SDL_GetError());

    int scale = std::clamp(opts_.scale, 1, 16);
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0)
        while (scale > 1 && (kW * scale > usable.w || kH * scale > usable.h)) --scale;
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (opts_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow(utf8(u8"トキノワタリ帖"), SDL_WINDOWPOS_CENTERED,
                               SDL_WINDOWPOS_CENTERED, kW * scale, kH * scale, flags);
    if (!window_) {
        std::string err = SDL_GetError();
        SDL_Quit();
        throw std::runtime_error("cannot open the window: " + err);
    }
    SDL_SetWindowMinimumSize(window_, kW, kH);
    SDL_StartTextInput();
}

SdlHost::~SdlHost() {
    if (audio_) {
        SDL_CloseAudioDevice(audio_);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    if (window_) SDL_DestroyWindow(window_);
    SDL_Quit();
}

void SdlHost::present() {
    if (!machine_) return;
    machine_->compose(frame_.data(), blink_on_);
    // Only the rectangle that changed is drawn and sent: a blink phase touches a few cells.
    SDL_Rect changed{0, 0, kW, kH};
    if (!surface_stale_) {
        int y0 = kH, y1 = -1, x0 = kW, x1 = -1;
        for (int y = 0; y < kH; ++y) {
            const std::uint32_t* a = &frame_[static_cast<std::size_t>(y) * kW];
            const std::uint32_t* b = &shown_[static_cast<std::size_t>(y) * kW];
            if (std::memcmp(a, b, kW * sizeof *a) == 0) continue;
            if (y0 == kH) y0 = y;
            y1 = y;
            int l = 0, r = kW - 1;
            while (a[l] == b[l]) ++l;
            while (a[r] == b[r]) --r;
            x0 = std::min(x0, l);
            x1 = std::max(x1, r);
        }
        if (y1 < 0) return;
        changed = {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
    }
    shown_.swap(frame_);
    blit(changed);
}

void SdlHost::blit(const SDL_Rect& part) {
    SDL_Surface* s = SDL_GetWindowSurface(window_);
    if (!s) return;
    const int sc = std::max(1, std::min(s->w / kW, s->h / kH));
    scale_ = sc;
    const int ox = (s->w - kW * sc) / 2, oy = (s->h - kH * sc) / 2;
    const bool whole = surface_stale_;
    if (whole) SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0, 0, 0));
    surface_stale_ = false;

    // The part in window pixels, cut to the surface (a window smaller than the picture
    // crops it).
    const int x0 = std::max(part.x * sc, -ox), x1 = std::min((part.x + part.w) * sc, s->w - ox);
    const int y0 = std::max(part.y * sc, -oy), y1 = std::min((part.y + part.h) * sc, s->h - oy);
    if (x0 >= x1 || y0 >= y1) {
        if (whole) SDL_UpdateWindowSurface(window_);
        return;
    }
    SDL_Rect dirty{ox + x0, oy + y0, x1 - x0, y1 - y0};

    if (s->format->BytesPerPixel != 4) {
        // Unusual visuals: let SDL convert and stretch the whole picture.
        SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(shown_.data(), kW, kH, 32, kW * 4,
                                                              SDL_PIXELFORMAT_RGB888);
        if (src) {
            SDL_Rect dst{ox, oy, kW * sc, kH * sc};
            SDL_BlitScaled(src, nullptr, s, &dst);
            SDL_FreeSurface(src);
        }
        SDL_UpdateWindowSurface(window_);
        return;
    }
    if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) return;
    const SDL_PixelFormat* f = s->format;
    const bool native = f->Rmask == 0xFF0000 && f->Gmask == 0xFF00 && f->Bmask == 0xFF;
    std::vector<Uint32> row(static_cast<std::size_t>(kW) * sc);
    int built = -1;
    for (int y = y0; y < y1; ++y) {
        const int sy = y / sc;
        if (sy != built) {
            const std::uint32_t* src = &shown_[static_cast<std::size_t>(sy) * kW];
            for (int x = x0 / sc; x <= (x1 - 1) / sc; ++x) {
                const std::uint32_t p = src[x];
                const Uint32 v = native ? p
                                        : SDL_MapRGB(f, static_cast<Uint8>(p >> 16),
                                                     static_cast<Uint8>(p >> 8), static_cast<Uint8>(p));
                std::fill_n(&row[static_cast<std::size_t>(x) * sc], sc, v);
            }
            built = sy;
        }
        auto* dst = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) +
                                              static_cast<std::size_t>(oy + y) * s->pitch) + ox;
        std::memcpy(dst + x0, &row[x0], static_cast<std::size_t>(x1 - x0) * 4);
    }
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
    if (whole) SDL_UpdateWindowSurface(window_);
    else SDL_UpdateWindowSurfaceRects(window_, &dirty, 1);
}

int SdlHost::update_blink() {
    if (!machine_ || !machine_->has_blink()) {
        if (!blink_on_) {   // the last blinking cell went while in its dark phase
            blink_on_ = true;
            present();
        }
        return -1;
    }
    const Uint64 now = SDL_GetTicks64();
    const bool on = (now / kBlinkMs) % 2 == 0;
    if (on != blink_on_) {
        blink_on_ = on;
        present();
    }
    return static_cast<int>(kBlinkMs - now % kBlinkMs);
}

bool SdlHost::wait_event(machine::HostEvent& ev, int timeout_ms) {
    const Uint64 start = SDL_GetTicks64();
    for (;;) {
        SDL_Event e;
        while (pending_.empty() && SDL_PollEvent(&e)) handle(e);
        if (!pending_.empty()) {
            ev = std::move(pending_.front());
            pending_.pop_front();
            return true;
        }
        int wait = update_blink();
        close_idle_audio();
        if (const int a = audio_close_in(); a >= 0) wait = wait < 0 ? a : std::min(wait, a);
        if (timeout_ms >= 0) {
            const Uint64 elapsed = SDL_GetTicks64() - start;
            if (elapsed >= static_cast<Uint64>(timeout_ms)) return false;
            const int left = static_cast<int>(timeout_ms - elapsed);
            wait = wait < 0 ? left : std::min(wait, left);
        }
        // Sleeps in the event wait: wakes only for an event, a blink phase, closing the
        // idle sound device or the caller's time limit.
        if (SDL_WaitEventTimeout(&e, wait < 0 ? -1 : std::max(wait, 1)) == 1) handle(e);
    }
}

void SdlHost::handle(const SDL_Event& e) {
    using Kind = machine::HostEvent::Kind;
    machine::HostEvent ev;
    switch (e.type) {
    case SDL_QUIT:
        if (!quit_) {
            quit_ = true;
            ev.kind = Kind::quit;
            pending_.push_back(ev);
        }
        break;
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
            surface_stale_ = true;
            present();
            break;
        default:
            break;
        }
        break;
    case SDL_KEYDOWN: {
        const SDL_Scancode sc = e.key.keysym.scancode;
        const bool alt = (e.key.keysym.mod & KMOD_ALT) != 0;
        if (sc == SDL_SCANCODE_F11 ||
            (alt && (sc == SDL_SCANCODE_RETURN || sc == SDL_SCANCODE_KP_ENTER))) {
            if (!e.key.repeat) toggle_fullscreen();
            break;   // the toggle never reaches the program
        }
        push_key(sc, e.key.keysym.mod);
        break;
    }
    case SDL_TEXTINPUT:
        if (auto sjis = utf8_to_cp932(e.text.text); sjis && !sjis->empty()) {
            ev.kind = Kind::text;
            ev.text = std::move(*sjis);
            pending_.push_back(std::move(ev));
        }
        break;
    case SDL_MOUSEMOTION: {
        // Window pixels to picture pixels, keeping the remainder so slow motion adds up.
        motion_rest_x_ += e.motion.xrel;
        motion_rest_y_ += e.motion.yrel;
        const int dx = motion_rest_x_ / scale_, dy = motion_rest_y_ / scale_;
        motion_rest_x_ -= dx * scale_;
        motion_rest_y_ -= dy * scale_;
        if (dx != 0 || dy != 0) {
            ev.kind = Kind::mouse_move;
            ev.dx = dx;
            ev.dy = dy;
            pending_.push_back(ev);
        }
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT || e.button.button == SDL_BUTTON_RIGHT) {
            ev.kind = Kind::mouse_button;
            ev.button = e.button.button == SDL_BUTTON_LEFT ? 1 : 2;
            ev.down = e.type == SDL_MOUSEBUTTONDOWN;
            pending_.push_back(ev);
        }
        break;
    default:
        break;
    }
}

void SdlHost::push_key(SDL_Scancode sc, std::uint16_t mod) {
    const std::uint32_t kw = keyword_of(sc, mod, opts_.digits_as_keypad);
    if (kw > 0xFFFF) return;
    machine::HostEvent ev;
    ev.kind = machine::HostEvent::Kind::key;
    ev.keyword = static_cast<std::uint16_t>(kw);
    pending_.push_back(ev);
}

void SdlHost::toggle_fullscreen() {
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    surface_stale_ = true;
    present();
}

// ---- beeper -------------------------------------------------------------------------

bool SdlHost::open_audio() {
    if (audio_) return true;
    if (audio_failed_) return false;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        audio_failed_ = true;   // no sound on this desktop: the program runs silent
        return false;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = 48000;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 256;   // about 5 ms: tone edges follow sound and nosound closely
    want.callback = &SdlHost::audio_callback;
    want.userdata = this;
    audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (!audio_) {
        audio_failed_ = true;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    audio_rate_ = have.freq;
    phase_ = 0.0;
    SDL_PauseAudioDevice(audio_, 0);
    return true;
}

void SdlHost::audio_callback(void* self, Uint8* stream, int len) {
    auto* h = static_cast<SdlHost*>(self);
    auto* out = reinterpret_cast<Sint16*>(stream);
    const int n = len / 2;
    const int hz = h->tone_hz_.load();
    const int blip = h->blip_samples_.load();
    int used = 0;
    for (int i = 0; i < n; ++i) {
        int f = hz;
        if (f <= 0 && used < blip) {
            f = kBellHz;
            ++used;
        }
        if (f <= 0) {
            out[i] = 0;
            h->phase_ = 0.0;
            continue;
        }
        h->phase_ += static_cast<double>(f) / h->audio_rate_;
        h->phase_ -= std::floor(h->phase_);
        out[i] = static_cast<Sint16>(h->phase_ < 0.5 ? kAmplitude : -kAmplitude);
    }
    if (used > 0) h->blip_samples_.fetch_sub(used);
}

void SdlHost::tone_on(int hz) {
    if (hz <= 0 || !open_audio()) return;
    tone_hz_ = hz;
}

void SdlHost::tone_off() {
    tone_hz_ = 0;
    sound_idle_since_ = SDL_GetTicks64();
}

void SdlHost::bell() {
    if (!open_audio()) return;
    blip_samples_ = audio_rate_ * kBellMs / 1000;
    sound_idle_since_ = SDL_GetTicks64() + kBellMs;
}

int SdlHost::audio_close_in() const {
    if (!audio_ || tone_hz_ > 0) return -1;
    const Uint64 now = SDL_GetTicks64(), at = sound_idle_since_ + kAudioIdleCloseMs;
    return now >= at ? 0 : static_cast<int>(at - now);
}

void SdlHost::close_idle_audio() {
    if (audio_close_in() == 0) {
        // The whole subsystem goes: some of SDL's sound drivers keep a thread that
        // polls for devices while it is up.
        SDL_CloseAudioDevice(audio_);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        audio_ = 0;
        blip_samples_ = 0;
    }
}

// ---- clock --------------------------------------------------------------------------

std::int64_t SdlHost::now_ms() { return static_cast<std::int64_t>(SDL_GetTicks64()); }

void SdlHost::delay(int ms) {
    // What was drawn before a signal shows while it sounds.
    if (machine_) machine_->present_if_dirty();
    if (ms > 0) SDL_Delay(static_cast<Uint32>(ms));
}

std::int64_t SdlHost::unix_seconds() { return static_cast<std::int64_t>(std::time(nullptr)); }

} // namespace host
