#include "host/sdl/sdl_host.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <string>

#include "host/common/keymap.h"
#include "host/common/layout.h"
#include "machine/machine.h"
#include "text/cp932.h"

namespace host {
namespace {

constexpr int kW = machine::kWidth;
constexpr int kH = machine::kHeight;
static_assert(kW == kPictureWidth && kH == kPictureHeight);
constexpr int kAudioIdleCloseMs = 3000;  // an unused sound device is closed, so idling costs nothing
constexpr int kBellHz = 2000;
constexpr int kBellMs = 60;

// The key table is written in USB usages; SDL's scancodes are those numbers.
static_assert(SDL_SCANCODE_A == usb::kA && SDL_SCANCODE_Z == usb::kZ);
static_assert(SDL_SCANCODE_1 == usb::k1 && SDL_SCANCODE_0 == usb::k0);
static_assert(SDL_SCANCODE_RETURN == usb::kReturn && SDL_SCANCODE_ESCAPE == usb::kEscape);
static_assert(SDL_SCANCODE_MINUS == usb::kMinus && SDL_SCANCODE_GRAVE == usb::kGrave);
static_assert(SDL_SCANCODE_F1 == usb::kF1 && SDL_SCANCODE_F11 == usb::kF11 && SDL_SCANCODE_F12 == usb::kF12);
static_assert(SDL_SCANCODE_HOME == usb::kHome && SDL_SCANCODE_END == usb::kEnd);
static_assert(SDL_SCANCODE_DELETE == usb::kDelete && SDL_SCANCODE_UP == usb::kUp);
static_assert(SDL_SCANCODE_RIGHT == usb::kRight && SDL_SCANCODE_LEFT == usb::kLeft);
static_assert(SDL_SCANCODE_DOWN == usb::kDown && SDL_SCANCODE_KP_MINUS == usb::kKpMinus);
static_assert(SDL_SCANCODE_KP_ENTER == usb::kKpEnter && SDL_SCANCODE_KP_1 == usb::kKp1);
static_assert(SDL_SCANCODE_KP_9 == usb::kKp9 && SDL_SCANCODE_KP_0 == usb::kKp0);
static_assert(SDL_SCANCODE_INTERNATIONAL1 == usb::kInternational1);
static_assert(SDL_SCANCODE_INTERNATIONAL3 == usb::kInternational3);
static_assert(SDL_SCANCODE_LANG1 == usb::kLang1 && SDL_SCANCODE_LANG2 == usb::kLang2);

const char* utf8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// Opt-in start-up measurement (scripts/bench): with KTD_FIRST_FRAME_FD=N in the
// environment, the CLOCK_MONOTONIC time in nanoseconds is written to descriptor N once,
// when the program first waits for input, i.e. its first screen has been presented.
void report_first_frame() {
    static bool done = false;
    if (done) return;
    done = true;
    const char* v = std::getenv("KTD_FIRST_FRAME_FD");
    int fd = -1;
    if (!v || std::from_chars(v, v + std::strlen(v), fd).ec != std::errc() || fd < 0) return;
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    std::array<char, 48> line{};
    const int n = std::snprintf(line.data(), line.size(), "first-frame %lld\n",
                                static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec);
    if (n > 0 && ::write(fd, line.data(), static_cast<std::size_t>(n)) < 0) { /* nobody to tell */ }
    ::close(fd);
}

// A hang-up (the terminal or the session going away) ends the run as SIGTERM does, which
// SDL turns into a quit: the program stops at its next input and saves its settings.
void on_hangup(int) { ::raise(SIGTERM); }

void end_on_hangup_as_on_sigterm() {
    struct sigaction term {}, hup {};
    if (::sigaction(SIGTERM, nullptr, &term) != 0 || ::sigaction(SIGHUP, nullptr, &hup) != 0) return;
    // Left alone when SDL has no SIGTERM handler, or when SIGHUP is ignored (nohup).
    if (term.sa_handler == SIG_DFL || term.sa_handler == SIG_IGN || hup.sa_handler == SIG_IGN) return;
    struct sigaction act {};
    act.sa_handler = on_hangup;
    sigemptyset(&act.sa_mask);
    ::sigaction(SIGHUP, &act, nullptr);
}

} // namespace

std::unique_ptr<WindowHost> make_window_host(const WindowOptions& opts) {
    return std::make_unique<SdlHost>(opts);
}

SdlHost::SdlHost(const WindowOptions& opts)
    : settings_(opts.settings) {
    for (Picture* p : {&shown_, &other_phase_}) p->px.resize(kW * kH);
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_IME_SHOW_UI, "1");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // The pointer is never grabbed, not even while a button is held.
    SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "0");
    // A desktop program, not a game: the desktop's compositor stays on for its window.
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        throw std::runtime_error(std::string("cannot start SDL: ") + SDL_GetError());
    end_on_hangup_as_on_sigterm();
    // The window surface in plain memory: no GPU renderer behind it, which starts faster
    // and keeps the memory small for a picture that changes only on input. Only X11 has
    // such a surface of its own; elsewhere (Wayland) SDL draws it through a texture.
    if (const char* driver = SDL_GetCurrentVideoDriver(); driver && std::strcmp(driver, "x11") == 0)
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    settings_.volume = std::clamp(settings_.volume, 0, 100);
    amplitude_ = settings_.muted ? 0 : amplitude_for_volume(settings_.volume);
    open_window(opts);
    SDL_StartTextInput();
    // The window may open under the pointer; later changes come as window events.
    pointer_inside_ = SDL_GetMouseFocus() == window_;
    focused_ = SDL_GetKeyboardFocus() == window_;
    update_pointer();
}

void SdlHost::open_window(const WindowOptions& opts) {
    const WindowGeometry& g = settings_.window;
    // The remembered place counts only while it is still on a display.
    int display = 0;
    bool at_remembered_place = false;
    if (g.has_position && g.width > 0) {
        const SDL_Point centre{g.x + g.width / 2, g.y + g.height / 2};
        if (const int d = SDL_GetPointDisplayIndex(&centre); d >= 0) {
            display = d;
            at_remembered_place = true;
        }
    }
    SDL_Rect usable{0, 0, 2 * kW + 64, 2 * kH + 128};
    if (SDL_GetDisplayUsableBounds(display, &usable) != 0) SDL_GetDisplayBounds(display, &usable);

    const bool remembered_size = opts.scale == 0 && g.width > 0;
    int w, h;
    if (remembered_size) {
        w = std::min(g.width, std::max(usable.w, kW));
        h = std::min(g.height, std::max(usable.h, kH));
    } else {
        const WindowSize ws = first_window_size(usable.w, usable.h, 1.0, opts.scale);
        w = ws.width;
        h = ws.height;
    }
    const int x = at_remembered_place ? g.x : static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(display));
    const int y = at_remembered_place ? g.y : static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(display));
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
    // --scale asks for a plain window of that size, whatever the last run left.
    if (opts.fullscreen || (settings_.fullscreen && opts.scale == 0)) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (g.maximized && opts.scale == 0) flags |= SDL_WINDOW_MAXIMIZED;
    window_ = SDL_CreateWindow(utf8(u8"トキノワタリ帖"), x, y, w, h, flags);
    if (!window_) {
        std::string err = SDL_GetError();
        SDL_Quit();
        throw std::runtime_error("cannot open the window: " + err);
    }
    // On a HiDPI desktop the window is measured in points and drawn in pixels: the first
    // size is chosen again once the ratio is known, before the window shows.
    int pw = 0, ph = 0, cw = 0, ch = 0;
    SDL_GetWindowSizeInPixels(window_, &pw, &ph);
    SDL_GetWindowSize(window_, &cw, &ch);
    if (cw > 0 && pw > cw) pixels_per_point_ = static_cast<double>(pw) / cw;
    if (!remembered_size && pixels_per_point_ > 1.0) {
        const WindowSize ws = first_window_size(usable.w, usable.h, pixels_per_point_, opts.scale);
        SDL_SetWindowSize(window_, ws.width, ws.height);
        if (!at_remembered_place)
            SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED_DISPLAY(display),
                                  SDL_WINDOWPOS_CENTERED_DISPLAY(display));
    }
    SDL_SetWindowMinimumSize(window_, static_cast<int>(std::ceil(kW / pixels_per_point_)),
                             static_cast<int>(std::ceil(kH / pixels_per_point_)));
    set_title();
    SDL_ShowWindow(window_);
    on_window_changed();
}

SdlHost::~SdlHost() {
    if (audio_) {
        SDL_CloseAudioDevice(audio_);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    if (window_) SDL_DestroyWindow(window_);
    SDL_Quit();
}

// The title says when the sound is off.
void SdlHost::set_title() {
    // Xlib converts a changed title through the C library's character type, which the
    // program leaves at "C", where it refuses anything but ASCII: UTF-8 for the call.
    const char* old = std::setlocale(LC_CTYPE, nullptr);
    const std::string saved = old ? old : "C";
    std::setlocale(LC_CTYPE, "C.UTF-8");
    SDL_SetWindowTitle(window_, settings_.muted ? utf8(u8"トキノワタリ帖 — 消音") : utf8(u8"トキノワタリ帖"));
    std::setlocale(LC_CTYPE, saved.c_str());
}

// Keeps the window's place and size while it is a plain window, so that the next run
// opens it there again (fullscreen and maximized sizes are not the user's choice).
void SdlHost::on_window_changed() {
    int pw = 0, cw = 0, h = 0;
    SDL_GetWindowSizeInPixels(window_, &pw, &h);
    SDL_GetWindowSize(window_, &cw, &h);
    if (cw > 0 && pw > 0) pixels_per_point_ = static_cast<double>(pw) / cw;
    const Uint32 flags = SDL_GetWindowFlags(window_);
    if (flags & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP)) return;
    settings_.window.maximized = (flags & SDL_WINDOW_MAXIMIZED) != 0;
    if (flags & (SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) return;
    WindowGeometry& g = settings_.window;
    SDL_GetWindowSize(window_, &g.width, &g.height);
    // The frame's corner, not the client's: a window manager places a new window's frame
    // where it was asked to, so the window does not creep down by its title bar each run.
    int x = 0, y = 0, top = 0, left = 0;
    SDL_GetWindowPosition(window_, &x, &y);
    if (SDL_GetWindowBordersSize(window_, &top, &left, nullptr, nullptr) != 0) top = left = 0;
    g.x = x - left;
    g.y = y - top;
    g.has_position = true;
}

void SdlHost::notify(const std::string& text) { notices_.push_back(text); }

void SdlHost::show_notices() {
    while (!notices_.empty()) {
        const std::string text = std::move(notices_.front());
        notices_.pop_front();
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_WARNING, utf8(u8"トキノワタリ帖"), text.c_str(), window_);
    }
}

HostSettings SdlHost::settings() const {
    HostSettings s = settings_;
    s.fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    return s;
}

namespace {

// The bounding rectangle of the pixels in which two pictures differ (w = 0: none).
SDL_Rect changed_part(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    int y0 = kH, y1 = -1, x0 = kW, x1 = -1;
    for (int y = 0; y < kH; ++y) {
        const std::uint8_t* pa = &a[static_cast<std::size_t>(y) * kW];
        const std::uint8_t* pb = &b[static_cast<std::size_t>(y) * kW];
        if (std::memcmp(pa, pb, kW) == 0) continue;
        if (y0 == kH) y0 = y;
        y1 = y;
        int l = 0, r = kW - 1;
        while (pa[l] == pb[l]) ++l;
        while (pa[r] == pb[r]) --r;
        x0 = std::min(x0, l);
        x1 = std::max(x1, r);
    }
    if (y1 < 0) return {0, 0, 0, 0};
    return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

} // namespace

void SdlHost::compose(Picture& p) { machine_->compose(p.px.data(), p.colours, blink_.lit()); }

void SdlHost::present() {
    if (!machine_) return;
    // The other blink phase's picture is old now: its memory takes the new picture.
    Picture& frame = other_phase_;
    compose(frame);
    other_phase_valid_ = false;
    // Only the rectangle that changed is drawn and sent; a new palette changes it all.
    SDL_Rect changed{0, 0, kW, kH};
    if (!surface_stale_ && frame.colours == shown_.colours) {
        changed = changed_part(frame.px, shown_.px);
        if (changed.w == 0) return;
    }
    std::swap(shown_, frame);
    blit(changed);
}

// A blink phase: the picture of the other phase is composed once and kept, so that the
// phases that follow only swap the two pictures and send the few blinking cells.
void SdlHost::show_blink_phase() {
    if (!other_phase_valid_) {
        compose(other_phase_);
        blink_part_ = changed_part(other_phase_.px, shown_.px);
        other_phase_valid_ = true;
    }
    std::swap(shown_, other_phase_);
    if (surface_stale_) blit({0, 0, kW, kH});
    else if (blink_part_.w > 0) blit(blink_part_);
}

void SdlHost::blit(const SDL_Rect& part) {
    SDL_Surface* s = SDL_GetWindowSurface(window_);
    if (!s) return;
    const PictureFit fit = fit_picture(s->w, s->h);
    const int sc = fit.scale, ox = fit.x, oy = fit.y;
    scale_ = sc;
    const bool whole = surface_stale_;
    if (whole) SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0, 0, 0));
    surface_stale_ = false;

    // That rectangle in window pixels, cut to the surface (a window smaller than the picture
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
        SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(shown_.px.data(), kW, kH, 8, kW,
                                                              SDL_PIXELFORMAT_INDEX8);
        if (src) {
            std::array<SDL_Color, machine::Machine::kColours> c{};
            for (std::size_t i = 0; i < c.size(); ++i) {
                const std::uint32_t v = shown_.colours[i];
                c[i] = {static_cast<Uint8>(v >> 16), static_cast<Uint8>(v >> 8), static_cast<Uint8>(v), 255};
            }
            SDL_SetPaletteColors(src->format->palette, c.data(), 0, static_cast<int>(c.size()));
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
    std::array<Uint32, machine::Machine::kColours> value{};
    for (std::size_t i = 0; i < value.size(); ++i) {
        const std::uint32_t p = shown_.colours[i];
        value[i] = native ? p
                          : SDL_MapRGB(f, static_cast<Uint8>(p >> 16), static_cast<Uint8>(p >> 8),
                                       static_cast<Uint8>(p));
    }
    std::vector<Uint32> row(static_cast<std::size_t>(kW) * sc);
    int built = -1;
    for (int y = y0; y < y1; ++y) {
        const int sy = y / sc;
        if (sy != built) {
            const std::uint8_t* src = &shown_.px[static_cast<std::size_t>(sy) * kW];
            for (int x = x0 / sc; x <= (x1 - 1) / sc; ++x)
                std::fill_n(&row[static_cast<std::size_t>(x) * sc], sc, value[src[x] % value.size()]);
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

bool SdlHost::wait_event(machine::HostEvent& ev, int timeout_ms) {
    report_first_frame();
    show_notices();   // the program's screen is on the window by now
    return pump_events(*this, ev, timeout_ms);
}

bool SdlHost::next_event(machine::HostEvent& ev) {
    SDL_Event e;
    while (pending_.empty() && SDL_PollEvent(&e)) handle(e);
    if (pending_.empty()) return false;
    ev = std::move(pending_.front());
    pending_.pop_front();
    return true;
}

void SdlHost::show_blink() {
    if (blinking()) show_blink_phase();
    else present();   // the last blinking cell went while in its dark phase
}

int SdlHost::own_wake() {
    close_idle_audio();
    return audio_close_in();
}

void SdlHost::sleep(int ms) {
    // Sleeps in the event wait: wakes only for an event, a blink phase, closing the idle
    // sound device or the caller's time limit.
    SDL_Event e;
    if (SDL_WaitEventTimeout(&e, ms < 0 ? -1 : std::max(ms, 1)) == 1) handle(e);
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
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_SHOWN:
            on_window_changed();
            [[fallthrough]];
        case SDL_WINDOWEVENT_EXPOSED:
            surface_stale_ = true;
            present();
            break;
        case SDL_WINDOWEVENT_MOVED:
            on_window_changed();
            break;
        case SDL_WINDOWEVENT_ENTER:
        case SDL_WINDOWEVENT_LEAVE:
            pointer_inside_ = e.window.event == SDL_WINDOWEVENT_ENTER;
            update_pointer();
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_FOCUS_LOST:
            focused_ = e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
            update_pointer();
            break;
        default:
            break;
        }
        break;
    case SDL_KEYDOWN:
        push_key(e.key);
        break;
    case SDL_TEXTINPUT:
        if (auto sjis = cp932::from_utf8(e.text.text); sjis && !sjis->empty()) {
            ev.kind = Kind::text;
            ev.text = std::move(*sjis);
            pending_.push_back(std::move(ev));
        }
        break;
    case SDL_MOUSEMOTION: {
        // Desktop units to window pixels to picture pixels, keeping the remainder so slow
        // motion adds up.
        motion_rest_x_ += e.motion.xrel * pixels_per_point_;
        motion_rest_y_ += e.motion.yrel * pixels_per_point_;
        const int dx = static_cast<int>(motion_rest_x_ / scale_);
        const int dy = static_cast<int>(motion_rest_y_ / scale_);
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

void SdlHost::push_key(const SDL_KeyboardEvent& e) {
    const SDL_Keysym& key = e.keysym;
    KeyMods mods;
    mods.shift = (key.mod & KMOD_SHIFT) != 0;
    mods.caps = (key.mod & KMOD_CAPS) != 0;
    mods.alt = (key.mod & KMOD_ALT) != 0;
    mods.ctrl = (key.mod & KMOD_CTRL) != 0;
    switch (host_action(key.scancode, mods)) {
    case HostAction::toggle_fullscreen:
        if (!e.repeat) toggle_fullscreen();
        return;   // the window's own keys never reach the program
    case HostAction::toggle_mute:
        if (!e.repeat) toggle_mute();
        return;
    case HostAction::none:
        break;
    }
    const auto kw = pc98_keyword(key.scancode, mods, settings_.digits_as_keypad);
    if (!kw) return;
    machine::HostEvent ev;
    ev.kind = machine::HostEvent::Kind::key;
    ev.keyword = *kw;
    pending_.push_back(ev);
}

void SdlHost::toggle_fullscreen() {
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    if (!full) on_window_changed();   // the plain window's place, to come back to
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    surface_stale_ = true;
    present();
}

void SdlHost::update_pointer() {
    const bool hide = pointer_inside_ && focused_;
    if (hide == pointer_hidden_) return;
    pointer_hidden_ = hide;
    // Only the window's own pointer: the desktop keeps its pointer everywhere else.
    SDL_ShowCursor(hide ? SDL_DISABLE : SDL_ENABLE);
}

void SdlHost::toggle_mute() {
    settings_.muted = !settings_.muted;
    amplitude_ = settings_.muted ? 0 : amplitude_for_volume(settings_.volume);
    set_title();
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
    wave_ = SquareWave(audio_rate_);
    SDL_PauseAudioDevice(audio_, 0);
    return true;
}

void SdlHost::audio_callback(void* self, Uint8* stream, int len) {
    auto* h = static_cast<SdlHost*>(self);
    auto* out = reinterpret_cast<Sint16*>(stream);
    const int n = len / 2;
    const int hz = h->tone_hz_.load(), amplitude = h->amplitude_.load();
    if (hz > 0) {
        h->wave_.fill(out, n, hz, amplitude);
        return;
    }
    // The console bell: a short blip, then silence.
    const int blip = std::min(n, h->blip_samples_.load());
    if (blip > 0) {
        h->wave_.fill(out, blip, kBellHz, amplitude);
        h->blip_samples_.fetch_sub(blip);
    }
    h->wave_.fill(out + blip, n - blip, 0, 0);
}

void SdlHost::tone_on(int hz) {
    // Muted: no sound device at all. The signal's length is the program's own delay, so
    // its timing does not change.
    if (hz <= 0 || amplitude_ == 0 || !open_audio()) return;
    tone_hz_ = hz;
}

void SdlHost::tone_off() {
    tone_hz_ = 0;
    sound_idle_since_ = SDL_GetTicks64();
}

void SdlHost::bell() {
    if (amplitude_ == 0 || !open_audio()) return;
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
