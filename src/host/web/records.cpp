/*
 * Sorts a data folder's files by name into the program's kinds, packs them into one zip, and
 * brings loose files or archives back in. An import has two stages: plan_inputs gathers, names and
 * checks what was picked and compares it with the folder without writing, then commit writes an
 * accepted plan. The two public planners differ only in where the bytes come from, since both hand
 * over zip::Source objects. A question file goes a shorter way: it is converted if need be and
 * stored under a name the caller gives. Nothing is remembered between calls, so a plan describes
 * the folder as it was when planned.
 */
#include "host/web/records.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <set>

#include "text/cp932_chars.h"
#include "formats/question_check.h"
#include "formats/diagnostics.h"
#include "formats/record_check.h"
#include "formats/question_files.h"
#include "dos/atomic_file.h"
#include "dos/hostfs.h"
#include "formats/environment.h"
#include "formats/question_sheet.h"
#include "formats/zip.h"

namespace host::records {
namespace {

// The page's messages are UTF-8.
std::string text(const char8_t* s) { return reinterpret_cast<const char*>(s); }

std::string lower(std::string_view s) {
    std::string r(s);
    // std::tolower is defined only for unsigned char values and EOF, and a non-ASCII byte may be
    // negative as a plain char, hence the cast.
    for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

bool ends_with(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

std::string count_text(std::uint64_t n) {
    const std::string digits = std::to_string(n);
    std::string s;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in wherever a multiple of three digits is left: 1234567 gets one before
        // index 1 (6 left) and index 4 (3 left), giving 1,234,567. The test i > 0 keeps 123456
        // from starting with one.
        if (i > 0 && (digits.size() - i) % 3 == 0) s += ',';
        s += digits[i];
    }
    return s;
}

// Where a refused file is wrong, in the page's words: the lines (a sheet's cells) of its
// first errors. The data tool's English, which names each fault, stays for the command line.
std::string first_problems(const ktdtool::Diagnostics& diag, const std::string& name,
                           ktdtool::QuestionForm form = ktdtool::QuestionForm::Data) {
    // Each line is kept once however many errors it has, while the count in the message is that of
    // all errors, so the two numbers may differ.
    std::vector<int> places;
    bool whole = false;
    for (const ktdtool::Diagnostic& d : diag.items()) {
        if (d.severity != ktdtool::Severity::Error) continue;
        // An error without a line number belongs to the file as a whole. One such error is enough
        // to switch to the general message, even if other errors have lines.
        if (d.line <= 0) whole = true;
        else if (std::find(places.begin(), places.end(), d.line) == places.end()) places.push_back(d.line);
    }
    std::sort(places.begin(), places.end());
    const std::string errors = count_text(static_cast<std::uint64_t>(diag.errors()));
    if (places.empty() || whole)
        return name + text(u8" はトキノワタリ帖の読む形になっていません（誤り ") + errors + text(u8" か所）。");
    auto place = [form](int at) {
        if (form != ktdtool::QuestionForm::Sheet) return std::to_string(at) + text(u8" 行目");
        // For a sheet the one number holds both row and column. A column of 0 means that only the
        // row is known, and the column part is left out.
        const auto [row, column] = ktdtool::sheet_cell(at);
        return std::to_string(row) + text(u8" 行目") +
               (column > 0 ? text(u8"の ") + formats::column_name(column) + text(u8" 列") : std::string());
    };
    constexpr std::size_t kShown = 3;
    std::string s = name + text(u8" の ");
    for (std::size_t i = 0; i < places.size() && i < kShown; ++i) s += (i ? text(u8"、") : std::string()) + place(places[i]);
    if (places.size() > kShown) s += text(u8" ほか ") + count_text(places.size() - kShown) + text(u8" か所");
    return s + text(u8" が正しくありません（誤り ") + errors + text(u8" か所）。");
}

// The last part of a path inside an archive.
std::string base_name(std::string_view path) {
    const auto slash = path.find_last_of("/\\");
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// A name the program could have written: a bare name, short enough for its buffers.
bool plain_name(std::string_view name) {
    if (name.empty() || name.size() > 13 || name.front() == '.') return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        // Only printable ASCII without the space passes, so a Japanese name fails here even with a
        // fitting extension. Refusing separators and the colon keeps the name a single path
        // component when it is joined to a folder.
        return u > 0x20 && u < 0x7F && c != '/' && c != '\\' && c != ':';
    });
}

// Writes the file over the one of the same name whatever its case, as the program
// finds it, so that the folder keeps one file of that name.
bool store(const std::string& dir, const File& f) {
    // When no name in the folder matches, the file keeps its own spelling and is created under it.
    std::string name = f.name;
    std::vector<std::string> names;
    hostfs::list(dir, names);
    for (const std::string& n : names)
        if (lower(n) == lower(f.name)) name = n;
    return atomic_file::write(hostfs::join(dir, name).c_str(), f.data);
}

std::string join(const std::vector<std::string>& names) {
    std::string s;
    for (const std::string& n : names) s += (s.empty() ? "" : text(u8"、")) + n;
    return s;
}

} // namespace

Kind kind_of(std::string_view name) {
    const std::string n = lower(name);
    if (n == "ktd.sys") return Kind::settings;
    // The length test refuses a bare extension: ".dat" is 4 characters long and has no stem.
    if (ends_with(n, ".dat") && n.size() > 4) return Kind::question_data;
    if (!ends_with(n, ".rec") || n.size() <= 4) return Kind::other;
    // The prefix alone decides: "REC01.REC" and "record.rec" are both information files, "abc.rec"
    // is a score file.
    return n.starts_with("rec") ? Kind::information : Kind::score;
}

std::string problem_of(const File& f, Kind kind) {
    ktdtool::Diagnostics diag;
    switch (kind) {
    case Kind::information: {
        ktdtool::InformationFile info;
        if (ktdtool::read_information_file(f.data, info, diag)) return {};
        break;
    }
    case Kind::score: {
        ktdtool::ScoreTable table;
        if (ktdtool::read_score_file(f.data, table, diag)) return {};
        break;
    }
    case Kind::question_data: {
        ktdtool::Cp932 cp;
        ktdtool::read_question_data(f.data, cp, diag);
        // This reader is judged by its error count and not by a result, so diagnostics below the
        // severity of an error do not refuse the file.
        if (diag.errors() == 0) return {};
        break;
    }
    case Kind::settings: {
        const std::string_view buf(f.data);
        // The count is of settings read before the first failure, so the one named is count + 1:
        // if none could be read, the message names the 1st.
        if (const formats::EnvironmentRead r = formats::read_environment(buf); r.count < formats::kSettings)
            return f.name + text(u8" には設定の数 ") + std::to_string(formats::kSettings) + text(u8" 個のうち ") +
                   std::to_string(r.count + 1) + text(u8" 個目が読めません。");
        return {};
    }
    case Kind::other:
        return f.name + text(u8" はトキノワタリ帖のファイルではありません。");
    }
    // Reached only from the kinds that fill diag; settings and foreign files have returned their
    // own wording above.
    return first_problems(diag, f.name);
}

std::vector<File> collect(const std::string& dir) {
    std::vector<File> files;
    std::vector<std::string> names;
    hostfs::list(dir, names);
    for (const std::string& name : names) {
        const std::string path = hostfs::join(dir, name);
        // A name that an import would skip is left out here too, so what is archived can be read
        // back by name.
        if (kind_of(name) == Kind::other || !plain_name(name) || !hostfs::is_file(path)) continue;
        File f{name, {}};
        // A file that cannot be read is left out without a message.
        if (hostfs::read(path, f.data)) files.push_back(std::move(f));
    }
    // Sorting by bytes makes the result independent of the order in which the folder is listed;
    // capitals come before small letters.
    std::sort(files.begin(), files.end(), [](const File& a, const File& b) { return a.name < b.name; });
    return files;
}

std::string archive(const std::vector<File>& files, std::int64_t unix_seconds) {
    // The first entry, with a trailing slash and no data, is the folder itself in zip terms.
    std::vector<zip::Entry> entries{{std::string(kArchiveFolder) + "/", {}}};
    for (const File& f : files) entries.push_back({std::string(kArchiveFolder) + "/" + f.name, f.data});
    std::uint16_t date = 0, time = 0;
    // Every entry gets this one time stamp; the files' own times are not kept.
    zip::dos_date_time(unix_seconds, date, time);
    return zip::write(entries, date, time);
}

namespace {

constexpr std::size_t kNamedSkips = 5;   // a longer list says how many more

// A picked file, read through `src`.
struct Input {
    std::string name;
    // Only a reference: whoever builds an Input must keep its Source alive and in place until
    // plan_inputs returns.
    zip::Source& src;
};


// Gives an empty string for no names, which callers take as nothing to report. Seven names give
// the first five and a count of 2 more.
std::string skipped_text(const std::vector<std::string>& names) {
    if (names.empty()) return {};
    std::vector<std::string> first(names.begin(), names.begin() + std::min(names.size(), kNamedSkips));
    std::string s = text(u8"トキノワタリ帖の使う名前ではないので読み込みませんでした: ") + join(first);
    if (names.size() > first.size()) s += text(u8" ほか ") + count_text(names.size() - first.size()) + text(u8" 件");
    return s + text(u8"。");
}

const std::string kNothingChanged = text(u8"何も変えていません。");

// A record set as it stands with the files `lookup` finds.
struct SetState {
    bool there = false;
    std::string player;
    long asked = 0;
};

// Called with two lookups, one for the folder as it is and one as it would be after the import, so
// that both states are worked out by the same rules.
template <class Lookup>
SetState set_state(const std::string& info_name, Lookup lookup) {
    SetState st;
    const File* info = lookup(info_name);
    ktdtool::InformationFile parsed;
    ktdtool::Diagnostics diag;
    if (!info || !ktdtool::read_information_file(info->data, parsed, diag)) return st;
    st.there = true;
    st.player = parsed.player;
    for (const std::string& score : parsed.score_files) {
        const File* f = lookup(score);
        ktdtool::ScoreTable table;
        ktdtool::Diagnostics d;
        // A missing or unreadable score file adds nothing to the sum, but the set still counts as
        // there, because only its information file decides that.
        if (!f || !ktdtool::read_score_file(f->data, table, d)) continue;
        for (const int n : table.asked) st.asked += n;
    }
    return st;
}

// What the plan's files would change: the stored files they replace, and the record sets
// whose information file comes in or one of whose score files does.
void describe_changes(Plan& plan, const std::string& dir) {
    const std::vector<File> folder = collect(dir);
    auto find_in = [](const std::vector<File>& files, const std::string& name) -> const File* {
        for (const File& f : files)
            if (lower(f.name) == lower(name)) return &f;
        return nullptr;
    };
    auto now = [&](const std::string& n) { return find_in(folder, n); };
    // The plan's file comes first, then the folder's. An imported information file may name score
    // files that are only in the folder, and an imported score file may belong to a set already
    // there. The pointers stay valid because neither list changes in this function.
    auto then = [&](const std::string& n) {
        const File* f = find_in(plan.files, n);
        return f ? f : find_in(folder, n);
    };
    for (const File& f : plan.files)
        if (const File* old = now(f.name); old && old->data != f.data) plan.replaced.push_back(f.name);
    std::vector<std::string> sets;
    // A set can be found through its information file and again through several score files; this
    // keeps it to one entry whatever the case.
    auto add_set = [&](const std::string& n) {
        for (const std::string& s : sets)
            if (lower(s) == lower(n)) return;
        sets.push_back(n);
    };
    for (const File& f : plan.files)
        if (kind_of(f.name) == Kind::information) add_set(f.name);
    // Catches stored sets whose information file is not being imported but whose score files are.
    for (const File& f : folder) {
        if (kind_of(f.name) != Kind::information) continue;
        ktdtool::InformationFile parsed;
        ktdtool::Diagnostics diag;
        if (!ktdtool::read_information_file(f.data, parsed, diag)) continue;
        for (const std::string& score : parsed.score_files)
            if (find_in(plan.files, score)) add_set(f.name);
    }
    for (const std::string& set : sets) {
        const SetState before = set_state(set, now), after = set_state(set, then);
        // Only a set already stored can be passed over as unchanged; a new one is listed even with
        // nothing asked.
        if (before.there && before.asked == after.asked && before.player == after.player) continue;
        plan.changes.push_back({set, after.there ? after.player : before.player, before.there, before.asked, after.asked});
        // For example, 120 asked now and 95 after the import marks the plan as older. A new set
        // cannot do so.
        if (before.there && after.asked < before.asked) plan.older = true;
    }
}

Plan plan_inputs(std::vector<Input>& inputs, const std::string& dir) {
    Plan plan;
    // Every refusal goes through here: ok stays false and the file list is emptied, so commit has
    // nothing to write, while the skipped names gathered so far remain.
    auto refuse = [&](std::string why) {
        plan.message = std::move(why);
        plan.files.clear();
        return plan;
    };
    std::vector<File> files;
    std::string head;
    for (Input& in : inputs) {
        const bool zip_named = ends_with(lower(in.name), ".zip");
        // The first bytes are looked at as well as the name, so an archive without the .zip ending
        // is still unpacked, and a file merely named .zip gets the message that it is not one. The
        // minimum keeps the read within files shorter than 4 bytes.
        const bool zip_bytes = in.src.read(0, std::min<std::size_t>(4, in.src.size()), head) && zip::looks_like_zip(head);
        if (zip_named || zip_bytes) {
            const zip::ReadResult z = zip::read(in.src);
            const std::string entry = z.bad_entry.empty() ? std::string() : text(u8"（") + z.bad_entry + text(u8"）");
            switch (z.status) {
            case zip::ReadResult::ok: break;
            case zip::ReadResult::not_zip:
                return refuse(in.name + text(u8" は zip ファイルではありません。") + kNothingChanged);
            case zip::ReadResult::damaged:
                return refuse(in.name + text(u8" は壊れています") + entry + text(u8"。") + kNothingChanged);
            case zip::ReadResult::compressed:
                return refuse(in.name + text(u8" は読めない方式で圧縮されています") + entry +
                              text(u8"。展開してからファイルを選んでください。") + kNothingChanged);
            case zip::ReadResult::too_large:
                // Shifting by 20 turns bytes into MiB: 16777216 >> 20 is 16.
                return refuse(in.name + text(u8" の ") + z.bad_entry + text(u8" は大きすぎるので読み込めません（") +
                              std::to_string(zip::kMaxEntrySize >> 20) + text(u8" MiB まで）。") + kNothingChanged);
            case zip::ReadResult::too_many:
                return refuse(in.name + text(u8" には ") + count_text(z.count) + text(u8" 個の項目があります。読み込めるのは ") +
                              count_text(zip::kMaxEntries) + text(u8" 個までです。") + kNothingChanged);
            }
            // Folders inside the archive are dropped, so "tokinowatari/rec1.rec" becomes
            // "rec1.rec". Entries are judged by name only in the second pass below.
            for (const zip::Entry& e : z.entries) files.push_back({base_name(e.name), e.data});
            continue;
        }
        const std::string name = base_name(in.name);
        // The name is judged before the size, so a huge foreign file is skipped and does not
        // refuse the whole import.
        if (kind_of(name) == Kind::other || !plain_name(name)) {
            plan.skipped.push_back(name);   // never read
            continue;
        }
        if (in.src.size() > zip::kMaxEntrySize)
            return refuse(name + text(u8" は大きすぎるので読み込めません（") + std::to_string(zip::kMaxEntrySize >> 20) +
                          text(u8" MiB まで）。") + kNothingChanged);
        File f{name, {}};
        if (!in.src.read(0, in.src.size(), f.data)) return refuse(name + text(u8" を読めませんでした。") + kNothingChanged);
        files.push_back(std::move(f));
    }

    // Loose files and archive entries now go through the same checks, in the order they were
    // picked. The set holds lower-case names.
    std::set<std::string> seen;
    for (File& f : files) {
        f.name = base_name(f.name);
        const Kind kind = kind_of(f.name);
        if (kind == Kind::other || !plain_name(f.name)) {
            plan.skipped.push_back(f.name);
            continue;
        }
        // A repeated name is dropped before its contents are checked, so a broken later copy does
        // not refuse the import.
        if (!seen.insert(lower(f.name)).second) continue;   // the first of two spellings counts
        // One broken file refuses everything, including the files that have already passed.
        if (const std::string problem = problem_of(f, kind); !problem.empty())
            return refuse(f.name + text(u8" は壊れているので読み込めません。") + kNothingChanged + "\n" + problem);
        plan.files.push_back(std::move(f));
    }
    if (plan.files.empty()) {
        const std::string skipped = skipped_text(plan.skipped);
        return refuse(text(u8"読み込めるファイルがありません。") + (skipped.empty() ? kNothingChanged : skipped));
    }
    // Named as the folder has them, so that a file replaces its own whatever the case.
    std::vector<std::string> names;
    hostfs::list(dir, names);
    for (const std::string& n : names) {
        for (File& f : plan.files)
            if (lower(n) == lower(f.name)) {
                f.name = n;
                plan.kept.push_back(n);
            }
    }
    // Comes after the renaming, so that the replaced names are spelled as in the folder and agree
    // with the kept ones.
    describe_changes(plan, dir);
    plan.ok = true;
    // In an accepted plan the message holds only the note on skipped files, or nothing; commit
    // adds it to its own.
    plan.message = skipped_text(plan.skipped);
    return plan;
}

} // namespace

Plan plan_import(const std::vector<File>& picked, const std::string& dir) {
    std::vector<zip::Source> sources;
    // The inputs refer to elements of this vector. Without the reserve, growth would move the
    // sources and leave those references dangling.
    sources.reserve(picked.size());
    std::vector<Input> inputs;
    for (const File& p : picked) inputs.push_back({p.name, sources.emplace_back(std::string_view(p.data))});
    return plan_inputs(inputs, dir);
}

Plan plan_import_staged(const std::string& staging, const std::vector<std::string>& names,
                        const std::string& dir) {
    std::vector<zip::Source> sources;
    // Reserved for the same reason as in plan_import: src must stay where it is while later files
    // are opened.
    sources.reserve(names.size());
    std::vector<Input> inputs;
    for (const std::string& n : names) {
        zip::Source& src = sources.emplace_back(zip::Source::file(hostfs::join(staging, n)));
        // One file that cannot be opened ends the planning; the fresh Plan has ok false, so commit
        // only passes its message on.
        if (!src.is_open()) {
            Plan p;
            p.message = n + text(u8" を読めませんでした。") + kNothingChanged;
            return p;
        }
        inputs.push_back({n, src});
    }
    return plan_inputs(inputs, dir);
}

Outcome commit(const Plan& plan, const std::string& dir) {
    Outcome out;
    out.skipped = plan.skipped;
    if (!plan.ok) {
        out.message = plan.message;
        return out;
    }
    for (const File& f : plan.files) {
        // Files are written one by one in plan order. At a failure, those already written are
        // named in the message and stay in out.stored, while ok remains false.
        if (!store(dir, f)) {
            out.message = f.name + text(u8" を保存できませんでした。") +
                          (out.stored.empty() ? std::string() : text(u8"保存済み: ") + join(out.stored));
            return out;
        }
        out.stored.push_back(f.name);
    }
    out.ok = true;
    out.message = text(u8"読み込みました: ") + join(out.stored) +
                  (plan.message.empty() ? std::string() : text(u8"\n") + plan.message);
    return out;
}

Outcome import(const std::vector<File>& picked, const std::string& dir) {
    return commit(plan_import(picked, dir), dir);
}

std::string question_data_of(const File& f, std::string& data) {
    // A spreadsheet or a UTF-8 source is taken as the data file it encodes to.
    const ktdtool::QuestionForm form = ktdtool::question_form(f.name);
    // Set before any check, so data may hold the input's bytes even when the answer is a problem;
    // look at the answer first.
    data = f.data;
    if (form == ktdtool::QuestionForm::Data) return problem_of(f, Kind::question_data);
    ktdtool::Cp932 cp;
    ktdtool::Diagnostics diag;
    // The form goes along so that a sheet's errors are given as rows and columns.
    return ktdtool::load_questions(f.data, form, data, cp, diag) ? std::string() : first_problems(diag, f.name, form);
}

Outcome import_questions(const File& f, const std::string& dir, const std::string& data_name) {
    Outcome out;
    std::string data;
    if (const std::string problem = question_data_of(f, data); !problem.empty()) {
        out.message = f.name + text(u8" は問題ファイルとして読めません。何も変えていません。\n") + problem;
        return out;
    }
    // The converted bytes are stored, not the picked file's own, and under data_name; the messages
    // name the file as the user picked it.
    if (!store(dir, {data_name, data})) {
        out.message = f.name + text(u8" を保存できませんでした。");
        return out;
    }
    out.ok = true;
    out.stored.push_back(data_name);
    out.message = f.name + text(u8" を問題ファイルにしました。");
    return out;
}

} // namespace host::records
