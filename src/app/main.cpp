// The executable: picks the host (the window or the scripted headless host), builds the
// machine on it and runs the program's entry routine.
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "app/entry.h"
#include "host/headless/script_host.h"
#include "machine/machine.h"
#if KTD_WITH_SDL
#include "host/sdl/window_host.h"
#endif

namespace {

// Messages for the user's terminal are UTF-8, while narrow literals here are Shift-JIS.
const char* utf8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// The default paths are joined into the text at compile time from the same macros that run() falls
// back on, so the two agree. The option list itself is kept by hand: a change in parse_args needs
// one here.
void print_help() {
    std::fputs(utf8(u8R"(Usage: ktd [--scale N] [--fullscreen] [--no-mouse] [--digits-as-keypad]
  or:  ktd --headless --script FILE [--log FILE] [--mouse] [--clock SECONDS]
Run トキノワタリ帖, the world-history chronology trainer, in the current folder
(which holds kotoden.dat and where the settings and score records are kept).

Window:
      --scale N            window size as a multiple of 640 x 400 (default 2)
      --fullscreen         start in fullscreen
      --no-mouse           run as if no mouse were connected
      --digits-as-keypad   the main keyboard's digits and minus act as the ten-key pad

Headless (no window, no sound, virtual time):
      --headless           run without a window, driven by a script
      --script FILE        the script of input and checkpoint commands (UTF-8)
      --log FILE           write one line per beeper or bell event
      --mouse              run as if a mouse were connected
      --clock SECONDS      the virtual clock's start, Unix seconds (default 946684800)

Common:
      --unifont FILE       glyphs (default )" KTD_DEFAULT_UNIFONT u8R"()
      --script-font FILE   Hershey script font (default )" KTD_DEFAULT_SCRIPT_FONT u8R"()
      --help               show this help and exit
      --version            show the version and exit

Keys in the window (PC-98 key: desktop key):
  ESC BS TAB RETURN SPACE DEL   Esc, Backspace, Tab, Enter or keypad Enter, Space, Delete
  cursor keys                   the arrow keys
  HOME CLR                      Home
  HELP                          End or F1
  ten-key 0-9 and -             keypad 0-9 and - (whatever NumLock says); with
                                --digits-as-keypad also the main digits and minus
  A-Z, 0-9, -                   the same keys of the main keyboard
  F11, Alt+Enter                fullscreen on and off (the program never sees them)
The mouse moves the PC-98 mouse by its motion; left and right are buttons 1 and 2.
Typed text (input methods included) goes to the program's text input.

Script commands (one a line; # comments): key NAME [N], type TEXT, mouse DX DY,
button 1|2 down|up, click, shot FILE, text FILE, quit.  See README.md.

Exit status: the program's own (0 normal end, 1 graphics failure); 2 for a bad
command line or a malformed script.
)"), stdout);
}

// KTD_VERSION is joined to u8 literals and so becomes UTF-8 with them.
void print_version() {
    std::fputs(utf8(u8"ktd (トキノワタリ帖) " KTD_VERSION u8"\n"), stdout);
}

// Does not return, and callers count on that: take() would otherwise step past the last argument,
// and parse_args would go on with a bad value.
[[noreturn]] void usage_error(const std::string& msg) {
    std::fprintf(stderr, "ktd: %s\nTry 'ktd --help' for more information.\n", msg.c_str());
    std::exit(2);
}

// The initial values are what a run without options gets, and the help text repeats those of clock
// and scale. The _given flags are needed because a typed --scale 2 looks the same as the default,
// yet must still be refused with --headless.
struct Args {
    bool headless = false, help = false, version = false;
    std::string script, log, unifont, script_font;
    bool mouse = false, clock_given = false;
    std::int64_t clock = 946684800;
    int scale = 2;
    bool scale_given = false, fullscreen = false, no_mouse = false, digits_as_keypad = false;
};

// Accepts text only if it is a number from its first character to its last. "2x" fails because the
// parse stops before the end, an empty string or a number too large for T fails through ec, and a
// leading blank or plus sign is refused because from_chars skips neither.
template <class T>
bool parse_number(std::string_view s, T& out) {
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size() && !s.empty();
}

// Reads the options in one pass, then checks which of them may stand together. A value may follow
// as the next argument or after an equals sign, and a repeated option keeps its last value. Errors
// leave through usage_error, so the caller gets only settings that passed.
Args parse_args(int argc, char** argv) {
    Args a;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        // The length test also refuses a bare "--", so there is no end-of-options mark.
        if (arg.size() < 3 || arg.substr(0, 2) != "--")
            usage_error("unexpected argument '" + std::string(arg) + "'");
        std::string name(arg), value;
        bool inline_value = false;
        // Splits at the first equals sign, so --log=a=b gives the value "a=b".
        if (auto eq = arg.find('='); eq != std::string_view::npos) {
            name = std::string(arg.substr(0, eq));
            value = std::string(arg.substr(eq + 1));
            inline_value = true;
        }
        // An inline value wins even when it is empty. Otherwise the next argument is used up by
        // moving i on, whatever it looks like: in "--script --log" the script is named "--log".
        auto take = [&]() -> std::string {
            if (inline_value) return value;
            if (i + 1 >= argc) usage_error("option '" + name + "' requires an argument");
            return argv[++i];
        };
        auto flag = [&](bool& f) {
            if (inline_value) usage_error("option '" + name + "' doesn't allow an argument");
            f = true;
        };
        if (name == "--help") flag(a.help);
        else if (name == "--version") flag(a.version);
        else if (name == "--headless") flag(a.headless);
        else if (name == "--mouse") flag(a.mouse);
        else if (name == "--fullscreen") flag(a.fullscreen);
        else if (name == "--no-mouse") flag(a.no_mouse);
        else if (name == "--digits-as-keypad") flag(a.digits_as_keypad);
        else if (name == "--script") a.script = take();
        else if (name == "--log") a.log = take();
        else if (name == "--unifont") a.unifont = take();
        else if (name == "--script-font") a.script_font = take();
        else if (name == "--clock") {
            // Kept as text so that the message can quote what was typed.
            const std::string v = take();
            if (!parse_number(v, a.clock) || a.clock < 0 || a.clock > 4102444800)
                usage_error("invalid --clock '" + v + "' (Unix seconds)");
            a.clock_given = true;
        } else if (name == "--scale") {
            const std::string v = take();
            if (!parse_number(v, a.scale) || a.scale < 1 || a.scale > 16)
                usage_error("invalid --scale '" + v + "' (1 to 16)");
            a.scale_given = true;
        } else {
            usage_error("unrecognized option '" + std::string(arg) + "'");
        }
    }
    // Returns ahead of the combination checks, so --help works beside options that clash. An
    // unknown option or bad value has already been refused by then.
    if (a.help || a.version) return a;
    if (a.headless) {
        // An empty value, as in --script=, counts as no script.
        if (a.script.empty()) usage_error("--headless needs --script FILE");
        if (a.scale_given || a.fullscreen || a.no_mouse || a.digits_as_keypad)
            usage_error("--scale, --fullscreen, --no-mouse and --digits-as-keypad are for the window");
    } else if (!a.script.empty() || !a.log.empty() || a.mouse || a.clock_given) {
        usage_error("--script, --log, --mouse and --clock need --headless");
    }
    return a;
}

// Runs the program on a machine that lives in this call. The font paths and the mouse setting must
// be in place, and the machine made current, before run_program, which reaches it through
// machine::current().
int run(machine::Host& h, const Args& a) {
    machine::Machine m(h);
    h.attach(m);
    m.unifont_path = a.unifont.empty() ? KTD_DEFAULT_UNIFONT : a.unifont;
    m.script_font_path = a.script_font.empty() ? KTD_DEFAULT_SCRIPT_FONT : a.script_font;
    // The mouse has to be asked for in a headless run and turned off in a window run.
    m.mouse_present = a.headless ? a.mouse : !a.no_mouse;
    machine::set_current(&m);
    int status = 0;
    // The program can end by an exception from deep inside its screens. ProgramExit carries its
    // own status, while a QuitRequest counts as a normal end.
    try {
        status = run_program();
    } catch (const machine::ProgramExit& e) {
        status = e.status;
    } catch (const machine::QuitRequest&) {
        status = 0;
    }
    // Done while m still exists, so that the current machine is not left pointing at a destroyed
    // object.
    machine::set_current(nullptr);
    return status;
}

} // namespace

int main(int argc, char** argv) {
    const Args a = parse_args(argc, argv);
    // Answered before any host is made, so neither a display nor a script is needed.
    if (a.help) {
        print_help();
        return 0;
    }
    if (a.version) {
        print_version();
        return 0;
    }

    // Declared outside run(), so the host outlives the machine that is attached to it.
    std::unique_ptr<machine::Host> h;
    if (a.headless) {
        host::HeadlessOptions opts;
        opts.mouse = a.mouse;
        opts.clock = a.clock;
        opts.log_path = a.log;
        try {
            h = std::make_unique<host::ScriptHost>(host::ScriptHost::from_file(a.script, opts));
        } catch (const host::ScriptError& e) {
            // A line of 0 or less means the error belongs to no single line, so only the message
            // is shown.
            if (e.line > 0)
                std::fprintf(stderr, "ktd: %s:%d: %s\n", a.script.c_str(), e.line, e.message.c_str());
            else
                std::fprintf(stderr, "ktd: %s\n", e.message.c_str());
            return 2;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "ktd: %s\n", e.what());
            return 2;
        }
    } else {
#if KTD_WITH_SDL
        // --no-mouse is not among these options; run() applies it to the machine.
        host::WindowOptions opts;
        opts.scale = a.scale;
        opts.fullscreen = a.fullscreen;
        opts.digits_as_keypad = a.digits_as_keypad;
        try {
            h = host::make_window_host(opts);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "ktd: %s\n", e.what());
            // A window that cannot be made gives 1, the graphics failure status of the help text;
            // a bad script gives 2.
            return 1;
        }
#else
        std::fputs("ktd: built without the window; use --headless\n", stderr);
        return 1;
#endif
    }
    return run(*h, a);
}
