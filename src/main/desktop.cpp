// The executable: picks the host (the window or the scripted headless host) and the data
// folder, builds the machine on the host and runs the program's entry routine there.
#include <dlfcn.h>
#include <getopt.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/entry.h"
#include "dos/atomic_file.h"
#include "dos/folder_lock.h"
#include "host/common/keys.h"
#include "host/common/notices.h"
#include "dos/hostfs.h"
#include "host/common/places.h"
#include "formats/settings.h"
#include "host/headless/script_host.h"
#include "machine/machine.h"
#if KTD_WITH_SDL
#include "host/sdl/window_host.h"
#endif

#ifndef KTD_SHARE_FROM_BIN
// Taken from the executable's folder, so the bundled data is found relative to the program. The
// build may define another path, as it may for the modules below.
#define KTD_SHARE_FROM_BIN "../share/tokinowatari"
#endif
#ifndef KTD_MODULES_FROM_BIN
#define KTD_MODULES_FROM_BIN "../lib/tokinowatari"
#endif

namespace {

// Messages for the user's terminal are UTF-8, while narrow literals here are Shift-JIS.
const char* utf8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// The u8 pieces and the unprefixed path macros are adjacent literals, so they join into one UTF-8
// string. The macros must therefore be string literals, not variables.
void print_help() {
    std::fputs(utf8(u8R"(Usage: ktd [OPTION]...
  or:  ktd --headless --script FILE [OPTION]...
Run トキノワタリ帖, the world-history chronology trainer, in its window.

The program keeps its files (kotoden.dat, ktd.sys and the score records rec*.rec,
ar*.rec, br*.rec, cr*.rec) in its data folder: DIR of --data-dir; else, in the
window, the executable's folder when a file named 'portable' lies beside it, or
$XDG_DATA_HOME/tokinowatari (~/.local/share/tokinowatari) for an installed ktd,
created at the first start with the bundled kotoden.dat; else the current folder.
The window's own settings are kept in $XDG_CONFIG_HOME/tokinowatari/settings.ini
(~/.config/tokinowatari/settings.ini).

Window:
      --scale N              start in a plain window of N times 640 x 400
                               (default: the window as it was left, or the
                               largest that fits the display)
      --fullscreen           start in fullscreen
      --volume N             beeper volume, 0 to 100 (default 50; remembered)
      --digits-as-keypad     the main keyboard's digits and minus act as the
                               ten-key pad (remembered)
      --no-digits-as-keypad  the main digits and minus are digits again (remembered)
      --no-mouse             run as if no mouse were connected

Headless (no window, no sound, virtual time, the current folder):
      --headless             run without a window, driven by a script
      --script FILE          the script of input and checkpoint commands (UTF-8)
      --log FILE             write one line per beeper or bell event
      --mouse                run as if a mouse were connected
      --clock SECONDS        the virtual clock's start, Unix seconds
                               (default 946684800)

Common:
      --data-dir DIR         keep the program's files in DIR (created when missing,
                               with the bundled kotoden.dat)
      --unifont FILE         glyphs (default )" KTD_DEFAULT_UNIFONT u8R"()
      --script-font FILE     Hershey script font
                               (default )" KTD_DEFAULT_SCRIPT_FONT u8R"()
      --list-keys            list the script's key names with their PC-98 key code
                               and character (hexadecimal), one a line, and exit
      --help                 display this help and exit
      --version              output version information and exit

Keys in the window (PC-98 key: desktop key), read by position on JIS and US
keyboards alike:
  ESC, BS, TAB              Esc, Backspace, Tab
  RETURN                    Enter, keypad Enter
  SPACE, DEL                Space, Delete
  cursor keys               the arrow keys
  HOME CLR                  Home
  HELP                      End, F1
  ten-key 0-9, ten-key -    keypad 0-9 and - (whatever NumLock says); with
                              --digits-as-keypad also the main 0-9 and -
  A-Z, 0-9, -               the same keys of the main keyboard
  (fullscreen on/off)       F11, Alt+Enter     } the program never sees these
  (sound on/off)            F12                }
Other keys (¥, ろ, 変換, 無変換, かな, 半角/全角, ...) reach no PC-98 key; typed
text, input methods included, goes to the program's text prompts.
The mouse is never grabbed: its motion moves the PC-98 mouse, its left and right
buttons are buttons 1 and 2; the desktop pointer hides over the focused window.

Script commands (one a line; # comments): key NAME [N], type TEXT, mouse DX DY,
button 1|2 down|up, click, shot FILE, text FILE, quit.  See README.md.

Exit status: the program's own (0 normal end, 1 graphics failure); 1 when the
window or the data folder cannot be made; 2 for a bad command line or script;
3 when another ktd runs on the same data folder.
)"), stdout);
}

void print_version() {
    std::fputs(utf8(u8"ktd (トキノワタリ帖) " KTD_VERSION u8R"(
Copyright (C) 2026 the トキノワタリ帖 developers.
License MIT: <https://opensource.org/licenses/MIT>.
This is free software: you are free to change and redistribute it.
There is NO WARRANTY, to the extent permitted by law.
)"), stdout);
}

// Ends the process with status 2 and does not return, so the option checks below can call it
// without a branch of their own. They run before any folder is prepared or host is made, and
// nothing has to be undone.
[[noreturn]] void usage_error(const std::string& msg) {
    std::fprintf(stderr, "ktd: %s\nTry 'ktd --help' for more information.\n", msg.c_str());
    std::exit(2);
}

// The command line as given, with values that tell an absent option from a real one. Volume uses
// -1 because 0 is a valid volume, while scale can use 0 because its range starts at 1. The clock's
// default is itself a valid time, so a separate flag records whether it was given.
struct Args {
    bool headless = false, help = false, version = false, list_keys = false;
    std::string script, log, unifont, script_font, data_dir;
    bool mouse = false, clock_given = false;
    std::int64_t clock = 946684800;
    int scale = 0;   // 0: not given
    int volume = -1; // -1: not given
    // Three states: empty keeps the remembered setting, while true and false each replace it.
    std::optional<bool> digits_as_keypad;
    bool fullscreen = false, no_mouse = false;
};

// Accepts a string only when the whole of it is a number that fits T. The range is left to the
// caller, and out may have changed even when the result is false.
template <class T>
bool parse_number(std::string_view s, T& out) {
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    // "50x" stops at the x, so end is not the end of the string and it is refused, although out
    // already holds 50. A number too large for T fails through ec.
    return ec == std::errc() && end == s.data() + s.size() && !s.empty();
}

Args parse_args(int argc, char** argv) {
    // GNU rules: --opt VALUE or --opt=VALUE, and "--" ends the options; ktd takes no
    // operands. getopt names a bad option itself, under the program's name.
    enum {
        // Numbering starts at 256, above the character codes, so no option can be mistaken for the
        // '?' that getopt_long returns for a bad one.
        opt_help = 256, opt_version, opt_headless, opt_mouse, opt_fullscreen, opt_no_mouse,
        opt_keypad, opt_no_keypad, opt_script, opt_log, opt_unifont, opt_script_font,
        opt_data_dir, opt_volume, opt_clock, opt_scale, opt_list_keys,
    };
    // Options with required_argument accept both spellings of a value; the row of zeros ends the
    // table for getopt_long.
    static const option options[] = {
        {"help", no_argument, nullptr, opt_help},
        {"version", no_argument, nullptr, opt_version},
        {"list-keys", no_argument, nullptr, opt_list_keys},
        {"headless", no_argument, nullptr, opt_headless},
        {"mouse", no_argument, nullptr, opt_mouse},
        {"fullscreen", no_argument, nullptr, opt_fullscreen},
        {"no-mouse", no_argument, nullptr, opt_no_mouse},
        {"digits-as-keypad", no_argument, nullptr, opt_keypad},
        {"no-digits-as-keypad", no_argument, nullptr, opt_no_keypad},
        {"script", required_argument, nullptr, opt_script},
        {"log", required_argument, nullptr, opt_log},
        {"unifont", required_argument, nullptr, opt_unifont},
        {"script-font", required_argument, nullptr, opt_script_font},
        {"data-dir", required_argument, nullptr, opt_data_dir},
        {"volume", required_argument, nullptr, opt_volume},
        {"clock", required_argument, nullptr, opt_clock},
        {"scale", required_argument, nullptr, opt_scale},
        {nullptr, 0, nullptr, 0},
    };
    // getopt_long may reorder the array it scans, so it gets a copy of the pointers. Only the
    // copy's first entry is renamed to "ktd" for getopt's messages; main still needs the real
    // argv[0] to find the executable's folder.
    std::vector<char*> av(argv, argv + argc);
    av.push_back(nullptr);
    if (argc > 0) av[0] = const_cast<char*>("ktd");
    // With GNU getopt, 0 rather than 1 also resets its internal scanning state.
    optind = 0;   // a fresh scan
    Args a;
    for (int c; (c = getopt_long(argc, av.data(), "", options, nullptr)) != -1;) {
        // optarg is null for an option that takes no value, and a std::string cannot be built from
        // null.
        const std::string v = optarg ? optarg : "";
        switch (c) {
        case opt_help: a.help = true; break;
        case opt_version: a.version = true; break;
        case opt_list_keys: a.list_keys = true; break;
        case opt_headless: a.headless = true; break;
        case opt_mouse: a.mouse = true; break;
        case opt_fullscreen: a.fullscreen = true; break;
        case opt_no_mouse: a.no_mouse = true; break;
        case opt_keypad: a.digits_as_keypad = true; break;
        case opt_no_keypad: a.digits_as_keypad = false; break;
        case opt_script: a.script = v; break;
        case opt_log: a.log = v; break;
        case opt_unifont: a.unifont = v; break;
        case opt_script_font: a.script_font = v; break;
        case opt_data_dir:
            a.data_dir = v;
            // Later code reads an empty name as "not given", so an explicit --data-dir= has to be
            // refused here or it would pass unnoticed.
            if (a.data_dir.empty()) usage_error("--data-dir needs a folder name");
            break;
        case opt_volume:
            // The parse comes first in the condition, so the range is tested only on a number that
            // was read. Both 0 and 100 are accepted.
            if (!parse_number(v, a.volume) || a.volume < 0 || a.volume > 100)
                usage_error("invalid --volume '" + v + "' (0 to 100)");
            break;
        case opt_clock:
            if (!parse_number(v, a.clock) || a.clock < 0 || a.clock > 4102444800)
                usage_error("invalid --clock '" + v + "' (Unix seconds)");
            a.clock_given = true;
            break;
        case opt_scale:
            if (!parse_number(v, a.scale) || a.scale < 1 || a.scale > 16)
                usage_error("invalid --scale '" + v + "' (1 to 16)");
            break;
        default:
            // getopt_long has already printed what was wrong with the option, so only the hint is
            // added.
            std::fputs("Try 'ktd --help' for more information.\n", stderr);
            std::exit(2);
        }
    }
    // optind is now the index of the first operand, including one that followed "--". For "ktd
    // foo" it is 1 with argc 2, so the run ends here with foo named.
    if (optind < argc) usage_error("unexpected argument '" + std::string(av[optind]) + "'");
    // Requests for information skip the checks of which options go together, so --help works
    // beside any valid mixture. Values were still checked during the scan.
    if (a.help || a.version || a.list_keys) return a;
    if (a.headless) {
        if (a.script.empty()) usage_error("--headless needs --script FILE");
        // The keypad test asks whether either spelling was given, not which, so
        // --no-digits-as-keypad is refused too. Likewise --volume 0 counts as given.
        if (a.scale > 0 || a.fullscreen || a.no_mouse || a.digits_as_keypad || a.volume >= 0)
            usage_error("--scale, --fullscreen, --volume, --no-mouse and --digits-as-keypad are for the window");
    } else if (!a.script.empty() || !a.log.empty() || a.mouse || a.clock_given) {
        usage_error("--script, --log, --mouse and --clock need --headless");
    }
    return a;
}

// A path given on the command line, made absolute before the program moves into its
// data folder.
std::string absolute(const std::string& p) {
    // Empty stands for "not given" and must stay so, because run() then takes the built-in font
    // path.
    if (p.empty()) return p;
    std::error_code ec;
    const std::filesystem::path abs = std::filesystem::absolute(p, ec);
    // When the path cannot be made absolute, the name is passed on as typed.
    return ec ? p : abs.string();
}

// Builds the machine on an already opened host, lets the program run to its end and returns its
// exit status. The host belongs to the caller and must outlive the machine, which keeps a pointer
// to it. The current folder must already be the data folder.
int run(machine::Host& h, const Args& a) {
    machine::Machine m(h);
    h.attach(m);
    m.unifont_path = a.unifont.empty() ? KTD_DEFAULT_UNIFONT : a.unifont;
    m.script_font_path = a.script_font.empty() ? KTD_DEFAULT_SCRIPT_FONT : a.script_font;
    // The defaults are opposite: a headless run has no mouse unless --mouse asks for one, a window
    // has one unless --no-mouse takes it away.
    m.mouse_present = a.headless ? a.mouse : !a.no_mouse;
    // The program's free functions act on the current machine, so it is set before the entry
    // routine starts and cleared before m goes out of scope.
    machine::set_current(&m);
    const int status = run_program_to_end();
    machine::set_current(nullptr);
    return status;
}

// The hosts that bring libraries of their own live in modules, beside the executable (the
// build tree, a portable folder) or where they are installed, and each is loaded only for
// its own run: a headless run never loads SDL and what comes with it, and the window's
// process never maps libpng. Returns the module's entry point `entry`.
void* load_module(const std::filesystem::path& exe_dir, const char* file, const char* entry,
                  const char* what) {
    // Keeps the handles for the life of the process, so a module is opened once and the entry
    // pointers handed out stay valid. A failed load leaves its entry null, and a later call
    // searches again.
    static std::map<std::string, void*> loaded;
    void*& module = loaded[file];
    // This reason stands when neither folder has the file. If a file was there but would not load,
    // the loader's own message replaces it.
    std::string why = std::string("no ") + file + " beside the program or in " +
                      (exe_dir / KTD_MODULES_FROM_BIN).string();
    if (!module && !exe_dir.empty())
        for (const std::filesystem::path& dir : {exe_dir, exe_dir / KTD_MODULES_FROM_BIN}) {
            // The executable's own folder is tried first, so a build tree or portable copy uses
            // its own module before an installed one. A file that fails to load there does not
            // stop the search.
            const std::filesystem::path path = dir / file;
            if (!std::filesystem::exists(path)) continue;
            // RTLD_NOW resolves the module's functions at once, so a missing one fails here with a
            // reason and not in the middle of a run. RTLD_LOCAL keeps its symbols from being used
            // by libraries loaded later.
            if ((module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL))) break;
            why = dlerror();
        }
    if (!module) throw std::runtime_error(std::string("cannot load ") + what + ": " + why);
    // The result has no type; the caller casts it to the signature of the function it named, and a
    // wrong cast would not be noticed here.
    void* open = dlsym(module, entry);
    if (!open) throw std::runtime_error(std::string("not ") + what + " module: " + dlerror());
    return open;
}

// Null when the module or the script cannot be read, or the log cannot be made; `status`
// then holds the exit status.
std::unique_ptr<machine::Host> make_headless_host(const std::filesystem::path& exe_dir, const Args& a,
                                                  int& status) {
    host::HeadlessOptions opts;
    opts.mouse = a.mouse;
    opts.clock = a.clock;
    opts.log_path = a.log;
    // Taking the type from the declared function keeps the cast below in step with the header when
    // the signature changes.
    decltype(&ktd_open_headless) open = nullptr;
    try {
        open = reinterpret_cast<decltype(&ktd_open_headless)>(
            load_module(exe_dir, "ktd-headless.so", "ktd_open_headless", "the headless host"));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ktd: %s\n", e.what());
        status = 1;
        return nullptr;
    }
    // From here a failure concerns the script or log named on the command line, hence 2, where a
    // module that would not load gave 1. The value stays 2 on success as well; main reads it only
    // when the host is null.
    status = 2;
    try {
        // The module returns a plain pointer, and the unique_ptr takes ownership at once.
        return std::unique_ptr<machine::Host>(open(a.script, opts));
    } catch (const host::ScriptError& e) {
        // A positive line gives "FILE:LINE: message"; otherwise the error belongs to no single
        // line and the message stands alone.
        if (e.line > 0)
            std::fprintf(stderr, "ktd: %s:%d: %s\n", a.script.c_str(), e.line, e.message.c_str());
        else
            std::fprintf(stderr, "ktd: %s\n", e.message.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ktd: %s\n", e.what());
    }
    return nullptr;
}

// Moves the process into the data folder, after which relative names resolve there. Names from the
// command line must be made absolute or used before this call. An empty folder name means staying
// in the current one.
bool enter_data_dir(const host::Places& places) {
    if (places.data_dir.empty()) return true;
    std::error_code ec;
    std::filesystem::current_path(places.data_dir, ec);
    if (ec) {
        std::fprintf(stderr, "ktd: cannot work in %s: %s\n", places.data_dir.c_str(),
                     ec.message().c_str());
        return false;
    }
    return true;
}

#if KTD_WITH_SDL
std::unique_ptr<host::WindowHost> open_window(const std::filesystem::path& exe_dir,
                                              const host::WindowOptions& opts) {
    // load_module throws when the module or its entry point is missing; nothing is caught here, so
    // main reports it and ends with 1.
    const auto open = reinterpret_cast<decltype(&ktd_open_window)>(
        load_module(exe_dir, "ktd-window.so", "ktd_open_window", "the window"));
    return std::unique_ptr<host::WindowHost>(open(opts));
}

// A message box of its own, for a run that opens no window; nothing when the window
// module cannot be loaded (standard error has the message too).
void show_message(const std::filesystem::path& exe_dir, const std::string& text) {
    // Failure is swallowed because the caller has printed the same text already and is about to
    // exit with its own status.
    try {
        using Show = void (*)(const char*, const char*);
        reinterpret_cast<Show>(load_module(exe_dir, "ktd-window.so", "ktd_show_message", "the window"))(
            utf8(u8"トキノワタリ帖"), text.c_str());
    } catch (const std::exception&) {
    }
}

// A failed save of the program's, shown over the window as well as on standard error.
host::WindowHost* g_window = nullptr;
// Lives as long as the process, so what it makes of one save can depend on earlier ones. An empty
// text from it means there is nothing to show.
host::SaveFailures g_failures;

void on_saved(const char* path, bool ok, const char* why) {
    // The listener is a plain function with no context argument, so it finds the window through
    // this global; without one there is nothing to draw on.
    if (!g_window) return;
    // The program saves under names relative to the data folder, which is the current folder by
    // then, so absolute() gives the user the full path.
    if (const std::string text = g_failures.on_save(absolute(path), ok, why); !text.empty()) g_window->notify(text);
}
#endif

} // namespace

int main(int argc, char** argv) {
    Args a = parse_args(argc, argv);
    if (a.help) {
        print_help();
        return 0;
    }
    if (a.version) {
        print_version();
        return 0;
    }
    if (a.list_keys) {
        // The one key table, for the scripts that drive the window or the page by name.
        for (const host::Pc98Key& k : host::pc98_keys())
            std::printf("%.*s %02x %02x\n", static_cast<int>(k.name.size()), k.name.data(), k.code, k.ch);
        return 0;
    }

    host::PlaceRequest req;
    // Uses the untouched argv[0], since parse_args renamed only its own copy.
    req.exe_dir = host::executable_dir(argc > 0 ? argv[0] : nullptr);
    req.share_from_exe = KTD_SHARE_FROM_BIN;
    if (!a.data_dir.empty()) req.data_dir_option = absolute(a.data_dir);
    req.window = !a.headless;
    req.env = host::Environment::of_process();
    const host::Places places = host::choose_places(req);
    // The folder has to exist before it can be locked below, so it is prepared first.
    if (const std::string err = host::prepare_data_dir(places); !err.empty()) {
        std::fprintf(stderr, "ktd: %s\n", err.c_str());
        return 1;
    }
    // Must come before enter_data_dir, or a relative font name would be looked up in the data
    // folder. An empty name stays empty and selects the default.
    a.unifont = absolute(a.unifont);
    a.script_font = absolute(a.script_font);

    // One program per data folder: a second one says so and does not start.
    const FolderLock lock(places.data_dir);
    // Only a folder held by another program stops the run. In a state that is neither taken nor
    // held the program still starts, but the clean-up of the data folder is skipped. The lock
    // object lives until main returns, so it covers the whole run.
    if (lock.state() == FolderLock::State::taken) {
        std::error_code ec;
        // With no data folder chosen, the message names the current folder, which is the one in
        // use.
        const std::string folder =
            places.data_dir.empty() ? std::filesystem::current_path(ec).string() : places.data_dir;
        const std::string text = host::folder_taken_text(folder);
        std::fprintf(stderr, "ktd: %s\n", text.c_str());
#if KTD_WITH_SDL
        if (!a.headless) show_message(req.exe_dir, text);
#endif
        return 3;
    }
    // What saves of an earlier run left when it was killed; with the folder held, no
    // other program's save can be under way there.
    if (lock.state() == FolderLock::State::held) atomic_file::remove_stale_temps(places.data_dir);
    if (!places.settings_file.empty())
        atomic_file::remove_stale_temps(hostfs::parent(places.settings_file),
                                        hostfs::file_name(places.settings_file));

    if (a.headless) {
        // The script and the log are named from where ktd was started.
        int status = 0;
        std::unique_ptr<machine::Host> h = make_headless_host(req.exe_dir, a, status);
        if (!h) return status;
        // Comes after the host was made, which has opened the script by its original name.
        if (!enter_data_dir(places)) return 1;
        return run(*h, a);
    }
#if KTD_WITH_SDL
    // Kept unchanged beside the copy in opts, so that the end of the run can tell whether anything
    // differs from the file.
    const host::HostSettings remembered =
        places.settings_file.empty() ? host::HostSettings{} : host::load_settings(places.settings_file);
    host::WindowOptions opts;
    opts.settings = remembered;
    // Tests for -1 and not for 0, so --volume 0 silences a remembered volume.
    if (a.volume >= 0) opts.settings.volume = a.volume;
    if (a.digits_as_keypad) opts.settings.digits_as_keypad = *a.digits_as_keypad;
    opts.scale = a.scale;
    opts.fullscreen = a.fullscreen;
    if (!enter_data_dir(places)) return 1;
    std::unique_ptr<host::WindowHost> h;
    try {
        h = open_window(req.exe_dir, opts);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ktd: %s\n", e.what());
        return 1;
    }
    // The window is set before the listener and cleared after it is removed, so on_saved has a
    // window for as long as it is installed.
    g_window = h.get();
    atomic_file::set_listener(&on_saved);
    const int status = run(*h, a);
    h->show_notices();   // a save of the last moments, after the window was closed
    atomic_file::set_listener(nullptr);
    g_window = nullptr;
    // Compares with what was loaded, not with the options laid over it, so a value from --volume
    // that the host still reports is written too. Unchanged settings leave the file alone.
    if (const host::HostSettings now = h->settings(); !places.settings_file.empty() && now != remembered) {
        // A failed write is only reported; the exit status remains the program's own.
        if (const std::string err = host::save_settings(places.settings_file, now); !err.empty())
            std::fprintf(stderr, "ktd: the window settings were not kept: %s\n", err.c_str());
    }
    return status;
#else
    // Without the window code, a run that did not ask for --headless has no host to use and ends
    // with 1.
    std::fputs("ktd: built without the window; use --headless\n", stderr);
    return 1;
#endif
}
