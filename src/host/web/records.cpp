#include "host/web/records.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <system_error>

#include "ktd-data/cp932.h"
#include "ktd-data/datafile.h"
#include "ktd-data/diagnostics.h"
#include "ktd-data/recordset.h"
#include "data/atomic_file.h"
#include "data/textio.h"
#include "host/web/zip.h"

namespace host::records {
namespace {

// The page's messages are UTF-8.
std::string text(const char8_t* s) { return reinterpret_cast<const char*>(s); }

std::string lower(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

bool ends_with(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// The settings hold eight integers, one a line, as the program writes them.
constexpr int kSettingsValues = 8;

std::string first_problems(const ktdtool::Diagnostics& diag, const std::string& name) {
    ktdtool::Diagnostics errors;
    for (const ktdtool::Diagnostic& d : diag.items())
        if (d.severity == ktdtool::Severity::Error) errors.error(d.line, d.message);
    std::ostringstream out;
    errors.print(out, name, 3);
    std::string s = out.str();
    while (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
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
        return u > 0x20 && u < 0x7F && c != '/' && c != '\\' && c != ':';
    });
}

bool read_whole(const std::filesystem::path& p, std::string& out) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Writes the file over the one of the same name whatever its case, as the program
// finds it, so that the folder keeps one file of that name.
bool store(const std::filesystem::path& dir, const File& f) {
    std::string name = f.name;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
        if (const std::string n = e.path().filename().string(); lower(n) == lower(f.name)) name = n;
    return atomic_file::write((dir / name).string().c_str(), f.data);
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
    if (ends_with(n, ".dat") && n.size() > 4) return Kind::question_data;
    if (!ends_with(n, ".rec") || n.size() <= 4) return Kind::other;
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
        if (diag.errors() == 0) return {};
        break;
    }
    case Kind::settings: {
        std::istringstream in(f.data);
        for (int i = 0; i < kSettingsValues; ++i) {
            std::int16_t v = 0;
            if (!textio::read_int(in, v))
                return f.name + ": the settings should hold " + std::to_string(kSettingsValues) +
                       " numbers; number " + std::to_string(i + 1) + " cannot be read";
        }
        return {};
    }
    case Kind::other:
        return f.name + ": not a file of the program";
    }
    return first_problems(diag, f.name);
}

std::vector<File> collect(const std::filesystem::path& dir) {
    std::vector<File> files;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
        const std::string name = e.path().filename().string();
        if (!e.is_regular_file(ec) || kind_of(name) == Kind::other || !plain_name(name)) continue;
        File f{name, {}};
        if (read_whole(e.path(), f.data)) files.push_back(std::move(f));
    }
    std::sort(files.begin(), files.end(), [](const File& a, const File& b) { return a.name < b.name; });
    return files;
}

std::string archive(const std::vector<File>& files, std::int64_t unix_seconds) {
    std::vector<zip::Entry> entries{{std::string(kArchiveFolder) + "/", {}}};
    for (const File& f : files) entries.push_back({std::string(kArchiveFolder) + "/" + f.name, f.data});
    std::uint16_t date = 0, time = 0;
    zip::dos_date_time(unix_seconds, date, time);
    return zip::write(entries, date, time);
}

Outcome import(const std::vector<File>& picked, const std::filesystem::path& dir) {
    Outcome out;
    std::vector<File> files;
    for (const File& p : picked) {
        if (!zip::looks_like_zip(p.data)) {
            files.push_back(p);
            continue;
        }
        const zip::ReadResult z = zip::read(p.data);
        switch (z.status) {
        case zip::ReadResult::ok: break;
        case zip::ReadResult::compressed:
            out.message = p.name + text(u8" は読めない方式で圧縮されています（") + z.bad_entry +
                          text(u8"）。展開してからファイルを選んでください。何も変えていません。");
            return out;
        case zip::ReadResult::too_large:
            out.message = p.name + text(u8" の ") + z.bad_entry +
                          text(u8" は大きすぎるので読み込めません。何も変えていません。");
            return out;
        case zip::ReadResult::not_zip:
        case zip::ReadResult::damaged:
            out.message = p.name + text(u8" は壊れています") +
                          (z.bad_entry.empty() ? std::string() : text(u8"（") + z.bad_entry + text(u8"）")) +
                          text(u8"。何も変えていません。");
            return out;
        }
        for (const zip::Entry& e : z.entries) files.push_back({base_name(e.name), e.data});
    }

    std::vector<File> accepted;
    std::set<std::string> seen;
    for (File& f : files) {
        f.name = base_name(f.name);
        const Kind kind = kind_of(f.name);
        if (kind == Kind::other || !plain_name(f.name)) {
            out.skipped.push_back(f.name);
            continue;
        }
        if (!seen.insert(lower(f.name)).second) continue;   // the first of two spellings counts
        if (const std::string problem = problem_of(f, kind); !problem.empty()) {
            out.message = f.name + text(u8" は壊れているので読み込めません。何も変えていません。\n") + problem;
            return out;
        }
        accepted.push_back(std::move(f));
    }
    if (accepted.empty()) {
        out.message = text(u8"読み込めるファイルがありません。") +
                      (out.skipped.empty() ? std::string() : text(u8"（対象外: ") + join(out.skipped) + text(u8"）"));
        return out;
    }
    for (const File& f : accepted) {
        if (!store(dir, f)) {
            out.message = f.name + text(u8" を保存できませんでした。") +
                          (out.stored.empty() ? std::string() : text(u8"保存済み: ") + join(out.stored));
            return out;
        }
        out.stored.push_back(f.name);
    }
    out.ok = true;
    out.message = text(u8"読み込みました: ") + join(out.stored) +
                  (out.skipped.empty() ? std::string() : text(u8"（対象外: ") + join(out.skipped) + text(u8"）"));
    return out;
}

Outcome import_questions(const File& f, const std::filesystem::path& dir, const std::string& data_name) {
    Outcome out;
    if (const std::string problem = problem_of(f, Kind::question_data); !problem.empty()) {
        out.message = f.name + text(u8" は問題ファイルとして読めません。何も変えていません。\n") + problem;
        return out;
    }
    if (!store(dir, {data_name, f.data})) {
        out.message = f.name + text(u8" を保存できませんでした。");
        return out;
    }
    out.ok = true;
    out.stored.push_back(data_name);
    out.message = f.name + text(u8" を問題ファイルにしました。");
    return out;
}

} // namespace host::records
