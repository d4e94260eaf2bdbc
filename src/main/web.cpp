// The page's program: the data folder (/data, filled by page.js from the browser's storage
// while this waits for it; each completed save is stored file by file), the program's entry
// routine on the web host,
// and the functions the page's script calls: input events, and moving records in and
// out of the folder.
#include <emscripten.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <map>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "app/entry.h"
#include "dos/atomic_file.h"
#include "dos/hostfs.h"
#include "host/common/places.h"
#include "host/web/records.h"
#include "host/web/web_host.h"
#include "formats/zip.h"
#include "text/cp932_chars.h"
#include "formats/class_page.h"
#include "formats/report.h"
#include "formats/report_input.h"
#include "machine/fonts.h"
#include "machine/machine.h"

// Stores the saved file `path` (or reports its failed save); returns once it is stored.
EM_ASYNC_JS(void, js_saved, (const char* path, int ok, const char* why),
            { await ktdPage.saved(UTF8ToString(path), !!ok, UTF8ToString(why)); });
// The same without waiting, for a caller that may not wait; later stores queue behind it.
EM_JS(void, js_saved_soon, (const char* path, int ok, const char* why),
      { ktdPage.saved(UTF8ToString(path), !!ok, UTF8ToString(why)); });
// Returns once page.js has put the stored files into the data folder. It never returns
// where they could not be read, or while another tab owns them and this one waits.
EM_ASYNC_JS(void, js_folder_filled, (), { await ktdPage.folderFilled(); });
// Returns once every store so far is complete.
EM_ASYNC_JS(void, js_flushed, (), { await ktdPage.flushed(); });
// Resolves 1 when the user starts the program again (もう一度始める), 0 when it stays ended.
EM_ASYNC_JS(int, js_ended, (int status), { return await ktdPage.ended(status); });
EM_JS(void, js_imported, (int ok, const char* message), { ktdPage.imported(!!ok, UTF8ToString(message)); });
// One record set an import would change; its player's name is Shift-JIS.
EM_JS(void, js_plan_change, (const char* set, const char* player, int player_size, int stored, double now, double then), {
    ktdPage.planChange(UTF8ToString(set), HEAPU8.slice(player, player + player_size), !!stored, now, then);
});
// The outcome of the checks; names one a line.
EM_JS(void, js_import_plan, (int ok, const char* message, const char* kept, const char* added, const char* replaced,
                             int older), {
    ktdPage.importPlan(!!ok, UTF8ToString(message), UTF8ToString(kept), UTF8ToString(added), UTF8ToString(replaced),
                       !!older);
});

namespace {

constexpr const char* kDataDir = "/data";
constexpr const char* kShareDir = "/share";

host::WebHost g_host;

// The page's messages are UTF-8.
std::string text(const char8_t* s) { return reinterpret_cast<const char*>(s); }
bool g_program_running = false;
bool g_may_wait = true;  // false while the page calls in from its own event handlers
std::string g_out;       // the last archive handed to the page
host::records::Plan g_plan;   // the import the page asks the user about
std::string g_left_out;       // what the last report left out, one a line

void on_saved(const char* path, bool ok, const char* why) {
    // Every completed save is in the browser's storage before the program goes on.
    if (g_may_wait) js_saved(path, ok, why);
    else js_saved_soon(path, ok, why);
}

// The bundled question data, if still due, before the page reads the folder: stored
// without waiting, as the page's handlers may not wait.
void copy_bundled_if_due() {
    const bool may_wait = g_may_wait;
    g_may_wait = false;
    g_host.copy_bundled_now();
    g_may_wait = may_wait;
}

bool read_whole(const std::string& path, std::string& out) { return hostfs::read(path, out); }

// The files the page put into a staging folder, by name.
std::vector<host::records::File> staged(const std::string& dir, const std::vector<std::string>& names) {
    std::vector<host::records::File> files;
    for (const std::string& n : names) {
        host::records::File f{n, {}};
        if (read_whole(dir + "/" + n, f.data)) files.push_back(std::move(f));
    }
    return files;
}

std::vector<std::string> lines_of(const char* list) {
    std::vector<std::string> out;
    std::string cur;
    for (const char* p = list; p && *p; ++p) {
        if (*p == '\n') {
            if (!cur.empty()) out.push_back(cur);
            cur.clear();
        } else {
            cur.push_back(*p);
        }
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
}

// Runs an import for the page and answers it with its message. Saving waits for the
// browser's storage, which only the program's own flow may do while it runs: there the
// import waits for the program's next wait for input (at once, when it sits at a menu).
template <class Import>
void page_import(Import import) {
    auto run = [import] {
        copy_bundled_if_due();
        host::records::Outcome r;
        try {
            r = import();
        } catch (const std::exception& e) {
            r.message = text(u8"読み込めませんでした: ") + e.what();
        }
        js_imported(r.ok, r.message.c_str());
    };
    if (g_program_running) {
        g_host.post(run);
    } else {
        g_may_wait = false;
        run();
        g_may_wait = true;
    }
}

// The progress report over `paths` (information files or folders) into g_out, as the
// data tool writes it. The sets that cannot be read are left out: the page names them
// (their folder and file) in `left_out`, and the tool's own words go to the console.
bool report_into_out(const std::vector<std::string>& paths, std::string& left_out) {
    ktdtool::Cp932 cp;
    ktdtool::ReportInput input(cp, "ktd-data");
    std::string why;
    for (const std::string& p : paths)
        if (!input.add(p, why) && input.refused().empty()) left_out += p + "\n";
    for (const std::string& r : input.refused()) left_out += r + "\n";
    if (!why.empty()) std::fprintf(stderr, "%s", why.c_str());
    if (input.sets().empty()) return false;
    g_out = ktdtool::render_report(input.sets(), cp);
    return true;
}

// The last folder part of a picked file's path ("a/b/rec.rec" -> "a/b"), "" for none.
std::string folder_of(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

} // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE int ktd_web_key(const char* code, int shift, int caps, int ctrl, int alt, int meta) {
    return g_host.key(code ? code : "", shift, caps, ctrl, alt, meta) ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE void ktd_web_text(const char* utf8) { g_host.text(utf8 ? utf8 : ""); }
EMSCRIPTEN_KEEPALIVE void ktd_web_mouse_move(int dx, int dy) { g_host.mouse_move(dx, dy); }
EMSCRIPTEN_KEEPALIVE void ktd_web_mouse_button(int button, int down) { g_host.mouse_button(button, down != 0); }
EMSCRIPTEN_KEEPALIVE void ktd_web_quit() { g_host.quit(); }
EMSCRIPTEN_KEEPALIVE void ktd_web_digits_as_keypad(int on) { g_host.set_digits_as_keypad(on != 0); }

// The archive of the program's files: its bytes at ktd_web_out(), ktd_web_out_size() long.
// (The page calls these functions directly from its event handlers, while the program is
// suspended: none of them may wait.)
// Writes the settings file as the program's end would, without waiting: a closing tab
// may not run the program any further.
EMSCRIPTEN_KEEPALIVE void ktd_web_save_settings() {
    g_may_wait = false;
    save_settings_in_force();
    g_may_wait = true;
}

EMSCRIPTEN_KEEPALIVE void ktd_web_export() {
    copy_bundled_if_due();
    // The settings go along as they are now, not as the last end left them.
    ktd_web_save_settings();
    g_out = host::records::archive(host::records::collect(kDataDir), g_host.unix_seconds());
}
EMSCRIPTEN_KEEPALIVE const char* ktd_web_out() { return g_out.c_str(); }
EMSCRIPTEN_KEEPALIVE int ktd_web_out_size() { return static_cast<int>(g_out.size()); }

// Checks the files `names` (one a line) of the folder `dir` for an import; the page hears
// through ktdPage.importPlan what would change, and commits or cancels it.
EMSCRIPTEN_KEEPALIVE void ktd_web_import(const char* dir, const char* names) {
    copy_bundled_if_due();
    g_plan = host::records::plan_import_staged(dir, lines_of(names), kDataDir);
    std::string kept, added, replaced;
    for (const host::records::File& f : g_plan.files) {
        const bool is_kept = std::find(g_plan.kept.begin(), g_plan.kept.end(), f.name) != g_plan.kept.end();
        (is_kept ? kept : added) += f.name + "\n";
    }
    for (const std::string& n : g_plan.replaced) replaced += n + "\n";
    for (const host::records::Plan::Change& c : g_plan.changes)
        js_plan_change(c.set.c_str(), c.player.data(), static_cast<int>(c.player.size()), c.stored,
                       static_cast<double>(c.asked_now), static_cast<double>(c.asked_then));
    js_import_plan(g_plan.ok, g_plan.message.c_str(), kept.c_str(), added.c_str(), replaced.c_str(), g_plan.older);
    if (!g_plan.ok) g_plan = {};
}
EMSCRIPTEN_KEEPALIVE void ktd_web_import_commit() {
    page_import([] {
        host::records::Plan plan = std::exchange(g_plan, {});
        return host::records::commit(plan, kDataDir);
    });
}
EMSCRIPTEN_KEEPALIVE void ktd_web_import_cancel() { g_plan = {}; }

// A teacher's question data file `name` of the folder `dir`, as ktd_web_import.
EMSCRIPTEN_KEEPALIVE void ktd_web_import_questions(const char* dir, const char* name) {
    page_import([dir = std::string(dir), name = std::string(name)] {
        const auto files = staged(dir, {name});
        if (files.empty()) {
            host::records::Outcome r;
            r.message = name + text(u8" を読めませんでした。");
            return r;
        }
        return host::records::import_questions(files.front(), kDataDir, host::kQuestionDataName);
    });
}

// The progress report over the information files or folders `paths` (one a line): its
// page at ktd_web_out(); 1 when it holds a set. What was left out, one a line, is at
// ktd_web_left_out().
EMSCRIPTEN_KEEPALIVE int ktd_web_report(const char* paths) {
    g_left_out.clear();
    g_out.clear();
    return report_into_out(lines_of(paths), g_left_out) ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE const char* ktd_web_left_out() { return g_left_out.c_str(); }

// A class's report over the files the page put into `dir`: `names` (one a line) are
// their paths there, as picked. Each archive unpacks into a folder of its own per folder
// inside it; loose files make one folder per folder they were picked from. The folders
// go into the report in the order of their names.
EMSCRIPTEN_KEEPALIVE int ktd_web_class_report(const char* dir, const char* names) {
    g_left_out.clear();
    g_out.clear();
    std::map<std::string, std::vector<host::zip::Entry>> folders;   // by the name shown for it
    for (const std::string& name : lines_of(names)) {
        std::string data;
        if (!read_whole(std::string(dir) + "/" + name, data)) {
            g_left_out += name + "\n";
            continue;
        }
        if (!host::zip::looks_like_zip(data)) {
            folders[folder_of(name)].push_back({hostfs::file_name(name), std::move(data)});
            continue;
        }
        host::zip::ReadResult z = host::zip::read(data);
        if (z.status != host::zip::ReadResult::ok) {
            g_left_out += name + "\n";
            continue;
        }
        for (host::zip::Entry& e : z.entries) {
            const std::string inner = folder_of(e.name);
            folders[name + (inner.empty() ? "" : "/" + inner)].push_back(
                {hostfs::file_name(e.name), std::move(e.data)});
        }
    }
    std::vector<std::string> paths;
    int n = 0;
    for (const auto& [shown, files] : folders) {
        const std::string folder = std::string(dir) + "/student" + std::to_string(++n);
        hostfs::make_folders(folder);
        for (const host::zip::Entry& f : files) {
            if (f.name.empty() || f.name == "." || f.name == "..") continue;
            hostfs::write(folder + "/" + f.name, f.data);
        }
        paths.push_back(folder);
    }
    std::string left;
    const bool ok = report_into_out(paths, left);
    // The page names a folder as it was picked, not by its place in memory.
    n = 0;
    for (const auto& [shown, files] : folders) {
        const std::string folder = std::string(dir) + "/student" + std::to_string(++n);
        for (std::size_t at = 0; (at = left.find(folder, at)) != std::string::npos;)
            left.replace(at, folder.size(), shown.empty() ? std::string(".") : shown);
    }
    g_left_out += left;
    return ok ? 1 : 0;
}

// A class page: the page `page` (its own bytes) with the questions of the file `questions`
// (checked as the data tool checks them) and the title `title`, made as `ktd-data page`
// makes it, at ktd_web_out(). 0 with the reason in words at ktd_web_left_out(); with no
// page (""), only the questions are checked, and 2 says they pass.
EMSCRIPTEN_KEEPALIVE int ktd_web_class_page(const char* page, const char* questions, const char* title) {
    g_out.clear();
    g_left_out.clear();
    const std::string name = hostfs::file_name(questions);
    const bool check_only = *page == '\0';
    host::records::File q{name, {}};
    std::string bytes, data, error;
    if (!read_whole(questions, q.data) || (!check_only && !read_whole(page, bytes))) {
        g_left_out = text(u8"ファイルを読めませんでした。");
        return 0;
    }
    if (const std::string problem = host::records::question_data_of(q, data); !problem.empty()) {
        g_left_out = name + text(u8" は問題ファイルとして読めないので、ページを作りませんでした。\n") + problem;
        return 0;
    }
    if (check_only) return 2;
    if (!ktdtool::make_class_page(bytes, data, title, g_out, error)) {
        std::fprintf(stderr, "ktd-data: %s\n", error.c_str());
        g_left_out = std::string(title).empty() ? text(u8"ページの題を入れてください。")
                                                : text(u8"このページのファイルからは配布用ページを作れません"
                                                       u8"（トキノワタリ帖のページでないか、題が一行の文字でありません）。");
        return 0;
    }
    return 1;
}

} // extern "C"

int main() {
    // The fonts are parsed while the browser's storage still answers; the graphics'
    // start finds them parsed (or fails on them as it would have).
    const std::string glyph_file = std::string(kShareDir) + "/glyphs.bin";
    const std::string script_font_file = std::string(kShareDir) + "/scripts.jhf";
    machine::Fonts::get(glyph_file, script_font_file);
    js_folder_filled();

    host::Places places;
    places.kind = host::Places::Kind::option;
    places.data_dir = kDataDir;
    places.bundled_data = std::string(kShareDir) + "/" + host::kQuestionDataName;
    const std::string bundled_copy = std::string(kDataDir) + "/" + host::kQuestionDataName;
    host::Places folder_only = places;
    folder_only.bundled_data.clear();
    if (const std::string err = host::prepare_data_dir(folder_only); !err.empty() || ::chdir(kDataDir) != 0) {
        host::WebHost::start_failed(err.empty() ? "cannot work in the data folder" : err);
        return 1;
    }
    atomic_file::set_listener(&on_saved);
    // The bundled data is stored on the way; the first screen need not wait for it, since
    // a start that finds it missing copies it again from the page.
    if (::access(bundled_copy.c_str(), F_OK) != 0) g_host.copy_bundled_later(places);

    // The program runs again in the same page when the user asks: its folder in memory
    // holds every file as stored, so a new start reads what the browser has.
    int status = 0;
    do {
        machine::Machine m(g_host);
        m.unifont_path = glyph_file;
        m.script_font_path = script_font_file;
        m.mouse_present = true;
        machine::set_current(&m);
        g_program_running = true;
        status = run_program_to_end();
        g_program_running = false;
        machine::set_current(nullptr);
        copy_bundled_if_due();
        js_flushed();
    } while (js_ended(status) != 0);
    return status;
}
