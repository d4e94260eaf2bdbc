// ktd-data: checks, encodes and decodes the question data files of トキノワタリ帖, and
// makes progress reports from the players' record sets.

#include "convert.h"
#include "cp932.h"
#include "datafile.h"
#include "diagnostics.h"
#include "page.h"
#include "recordset.h"
#include "report.h"
#include "sheet.h"
#include "textfile.h"

#include "dos/atomic_file.h"
#include "dos/dos.h"

#include <getopt.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#ifndef KTD_VERSION
#define KTD_VERSION "unknown"
#endif
#ifndef KTD_SHARE_FROM_BIN
#define KTD_SHARE_FROM_BIN "../share/tokinowatari"
#endif

namespace {

using namespace ktdtool;

namespace fs = std::filesystem;

constexpr const char* program = "ktd-data";

void print_help(std::ostream& out)
{
    out << "Usage: ktd-data check DATAFILE\n"
           "  or:  ktd-data check SOURCE|SHEET\n"
           "  or:  ktd-data encode SOURCE|SHEET DATAFILE\n"
           "  or:  ktd-data decode [--csv] DATAFILE SOURCE|SHEET\n"
           "  or:  ktd-data report [--out FILE.html] RECORDSET|FOLDER\n"
           "  or:  ktd-data page --title TEXT [--out FILE.html] [--template PAGE] QUESTIONS\n"
           "Check, make and unpack the question data files of トキノワタリ帖, and report\n"
           "the players' progress.\n"
           "\n"
           "  check DATAFILE          read a question data file (Shift-JIS, CR LF) as the\n"
           "                          program does and list every problem with its line;\n"
           "                          a SOURCE (.txt) or SHEET (.csv, .tsv) is checked as\n"
           "                          the data file it encodes to\n"
           "  encode SOURCE DATAFILE  turn a UTF-8 source (LF line ends, one empty line\n"
           "                          before each record) into a question data file\n"
           "  encode SHEET DATAFILE   the same from a spreadsheet saved as UTF-8 CSV or TSV\n"
           "                          (.csv, .tsv): one row per question\n"
           "  decode DATAFILE SOURCE  turn a question data file back into a UTF-8 source\n"
           "      --csv               write a spreadsheet instead (tab-separated when the\n"
           "                          file name ends in .tsv)\n"
           "  report RECORDSET|FOLDER write one HTML page of a player's scores from the\n"
           "                          record set's information file (recNAME.rec), or of\n"
           "                          every record set (rec*.rec) in a folder\n"
           "      --out FILE          where report writes the page (default report.html;\n"
           "                          - for standard output)\n"
           "  page QUESTIONS          write the page of トキノワタリ帖 with these questions\n"
           "                          (a data file, source or sheet, which must pass check)\n"
           "      --title TEXT        the page's title\n"
           "      --out FILE          where the page goes (default class.html)\n"
           "      --template PAGE     the built page to start from (default the\n"
           "                          tokinowatari.html beside ktd-data or in its share\n"
           "                          folder)\n"
           "      --help              display this help and exit\n"
           "      --version           output version information and exit\n"
           "\n"
           "check prints \"FILE: N errors, M warnings\" at the end. Errors are faults the\n"
           "program cannot cope with; warnings are texts that will look wrong on screen.\n"
           "encode, decode, report and page write their output only when there is no error;\n"
           "report refuses a record set whose files it cannot read as the program does.\n"
           "\n"
           "Exit status: 0 if there was no error (warnings allowed), 1 if there was an\n"
           "error, 2 if the command line was wrong.\n";
}

int usage_error(const std::string& message)
{
    std::cerr << program << ": " << message << '\n'
              << "Try '" << program << " --help' for more information.\n";
    return 2;
}

// Reads and checks a question file, printing what check prints; false on any error.
bool check_questions(const std::string& path, std::string& data, Cp932& cp)
{
    std::string bytes, error;
    if (!read_file(path, bytes, error)) {
        std::cerr << program << ": " << error << '\n';
        return false;
    }
    Diagnostics diag;
    const QuestionForm form = question_form(path);
    load_questions(bytes, form, data, cp, diag);
    print_question_diagnostics(diag, std::cout, path, form);
    std::cout << path << ": " << count_of(diag.errors(), "error", "errors") << ", "
              << count_of(diag.warnings(), "warning", "warnings") << '\n';
    return diag.errors() == 0;
}

int run_check(const std::string& path, Cp932& cp)
{
    std::string data;
    return check_questions(path, data, cp) ? 0 : 1;
}

enum class Convert { Encode, Decode, DecodeSheet };

int run_convert(Convert what, const std::string& in_path, const std::string& out_path, Cp932& cp)
{
    if (same_file(in_path, out_path)) {
        std::cerr << program << ": " << out_path << ": the output would replace " << in_path
                  << ", which is being read; choose another output file\n";
        return 1;
    }
    std::string bytes, error;
    if (!read_file(in_path, bytes, error)) {
        std::cerr << program << ": " << error << '\n';
        return 1;
    }
    Diagnostics diag;
    std::string out;
    bool ok = false;
    const QuestionForm form = what == Convert::Encode && question_form(in_path) == QuestionForm::Sheet ? QuestionForm::Sheet
                                                                                                : QuestionForm::Source;
    switch (what) {
    case Convert::Encode: ok = load_questions(bytes, form, out, cp, diag); break;
    case Convert::Decode: ok = decode_data(bytes, out, cp, diag); break;
    case Convert::DecodeSheet:
        ok = decode_to_sheet(bytes, out, sheet_delimiter(out_path), cp, diag);
        break;
    }
    print_question_diagnostics(diag, std::cerr, in_path, form);
    if (!ok) {
        std::cerr << program << ": " << out_path << " was not written (" << count_of(diag.errors(), "error", "errors")
                  << " in " << in_path << ")\n";
        return 1;
    }
    if (!atomic_file::write(out_path.c_str(), out, &error)) {
        std::cerr << program << ": " << error << '\n';
        return 1;
    }
    return 0;
}

// ---- page -----------------------------------------------------------------------------

// The built page is far larger than any question file.
constexpr std::size_t max_page_size = 16 * 1024 * 1024;

// The page beside the tool (a build folder), else in the share folder it is installed with.
std::string default_template()
{
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec)
        return {};
    const fs::path dir = self.parent_path();
    for (const fs::path& p : {dir / "tokinowatari.html", dir / KTD_SHARE_FROM_BIN / "tokinowatari.html"})
        if (fs::is_regular_file(p, ec))
            return p.string();
    return {};
}

int run_page(const std::string& questions, const std::string& title, const std::string& out_path,
             std::string template_path, Cp932& cp)
{
    if (template_path.empty()) {
        template_path = default_template();
        if (template_path.empty()) {
            std::cerr << program << ": no page to start from beside ktd-data or in its share folder; name the built "
                                    "page with --template (build-web/tokinowatari.html)\n";
            return 1;
        }
    }
    for (const std::string& input : {questions, template_path})
        if (same_file(out_path, input)) {
            std::cerr << program << ": " << out_path << ": the page would replace " << input
                      << ", which is being read; choose another output file\n";
            return 1;
        }
    std::string data;
    if (!check_questions(questions, data, cp)) {
        std::cerr << program << ": " << out_path << " was not written (" << questions << " does not pass check)\n";
        return 1;
    }
    std::string page, error, made;
    if (!read_file(template_path, page, error, max_page_size)) {
        std::cerr << program << ": " << error << '\n';
        return 1;
    }
    if (!make_class_page(page, data, title, made, error)) {
        std::cerr << program << ": " << template_path << ": " << error << '\n';
        return 1;
    }
    if (!atomic_file::write(out_path.c_str(), made, &error)) {
        std::cerr << program << ": " << error << '\n';
        return 1;
    }
    return 0;
}

// ---- report ---------------------------------------------------------------------------

// An information file's name as the program's search matches it: rec*.rec in any case.
bool is_info_file_name(const std::string& name)
{
    const std::string folded = dos_fold(name);
    return folded.size() >= 7 && folded.compare(0, 3, "rec") == 0 && folded.compare(folded.size() - 4, 4, ".rec") == 0;
}

// The information files of a folder, as the program looks for them: ordinary files
// named rec*.rec, here in name order so that the page does not depend on the disk.
bool find_record_sets(const std::string& folder, std::vector<std::string>& found)
{
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) {
        std::cerr << program << ": " << folder << ": cannot list the folder: " << ec.message() << '\n';
        return false;
    }
    for (const fs::directory_entry& e : it) {
        const std::string name = e.path().filename().string();
        if (is_info_file_name(name) && e.is_regular_file(ec))
            found.push_back((fs::path(folder) / name).string());
    }
    std::sort(found.begin(), found.end());
    if (found.empty()) {
        std::cerr << program << ": " << folder << ": no record set here (no information file rec*.rec)\n";
        return false;
    }
    return true;
}

std::string set_name_of(const std::string& info_file)
{
    const std::string name = fs::path(info_file).filename().string();
    if (is_info_file_name(name))
        return name.substr(3, name.size() - 7);
    return fs::path(info_file).stem().string();
}

struct LoadedData {
    std::unique_ptr<QuestionData> data;
    std::string error;       // why it could not be read
    int problems = 0;        // errors found when it was read
};

class ReportRun {
public:
    explicit ReportRun(Cp932& cp) : cp_(cp) {}
    // False when anything of the set was refused; every fault is printed.
    bool load(const std::string& info_path, ReportSet& set);
    const std::vector<std::string>& inputs() const { return inputs_; }

private:
    const LoadedData& data_file(const std::string& path);

    Cp932& cp_;
    std::map<std::string, LoadedData> data_;
    std::vector<std::string> inputs_;
};

const LoadedData& ReportRun::data_file(const std::string& path)
{
    const auto found = data_.find(path);
    if (found != data_.end())
        return found->second;
    LoadedData& d = data_[path];
    std::string bytes;
    if (!read_input_file(path, bytes, d.error))
        return d;
    inputs_.push_back(path);
    Diagnostics diag, errors;
    auto data = std::make_unique<QuestionData>(read_question_data(bytes, cp_, diag));
    for (const Diagnostic& item : diag.items())
        if (item.severity == Severity::Error)
            errors.error(item.line, item.message);
    errors.print(std::cerr, path, 20);
    d.problems = diag.errors();
    if (d.problems == 0)
        d.data = std::move(data);
    return d;
}

bool ReportRun::load(const std::string& info_path, ReportSet& set)
{
    std::string bytes, error;
    if (!read_input_file(info_path, bytes, error)) {
        std::cerr << program << ": " << error << '\n';
        return false;
    }
    inputs_.push_back(info_path);
    set.info_file = fs::path(info_path).filename().string();
    set.set_name = set_name_of(info_path);
    Diagnostics diag;
    const bool info_ok = read_information_file(bytes, set.info, diag);
    diag.print(std::cerr, info_path);
    if (!info_ok)
        return false;

    // The program finds every file of a set in its own folder, by its name in any case.
    const fs::path folder = fs::path(info_path).parent_path();
    bool ok = true;
    for (std::size_t m = 0; m < set.scores.size(); ++m) {
        const std::string path = dos_resolve((folder / set.info.score_files[m]).string().c_str());
        const int line = set.info.score_file_lines[m];
        if (!read_input_file(path, bytes, error)) {
            std::cerr << info_path << ':' << line << ": the score file named here cannot be read (" << error << ")\n";
            ok = false;
            continue;
        }
        inputs_.push_back(path);
        Diagnostics score_diag;
        if (!read_score_file(bytes, set.scores[m], score_diag))
            ok = false;
        score_diag.print(std::cerr, path);
    }

    const std::string data_path = dos_resolve((folder / set.info.data_file).string().c_str());
    const LoadedData& d = data_file(data_path);
    const int line = set.info.data_file_line;
    if (!d.error.empty()) {
        std::cerr << info_path << ':' << line << ": the question data file named here cannot be read (" << d.error
                  << ")\n";
        ok = false;
    } else if (!d.data) {
        std::cerr << info_path << ':' << line << ": the question data file named here, " << data_path
                  << ", does not check out as the program reads it ("
                  << count_of(d.problems, "error", "errors") << "; 'ktd-data check " << data_path
                  << "' lists them all)\n";
        ok = false;
    }
    set.data = d.data.get();
    return ok;
}

int run_report(const std::string& path, const std::string& out_path, Cp932& cp)
{
    std::vector<std::string> info_files;
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
        if (!find_record_sets(path, info_files))
            return 1;
    } else {
        info_files.push_back(path);
    }

    ReportRun run(cp);
    std::vector<ReportSet> sets(info_files.size());
    int refused = 0;
    for (std::size_t i = 0; i < info_files.size(); ++i)
        if (!run.load(info_files[i], sets[i]))
            ++refused;
    const std::string target = out_path == "-" ? "standard output" : out_path;
    if (refused > 0) {
        std::cerr << program << ": " << target << " was not written ("
                  << count_of(refused, "record set", "record sets") << " refused)\n";
        return 1;
    }

    if (out_path != "-") {
        // The report must never take the place of the files it reads.
        for (const std::string& input : run.inputs())
            if (same_file(out_path, input)) {
                std::cerr << program << ": " << out_path << ": the page would replace " << input
                          << ", which the report reads; choose another output file\n";
                return 1;
            }
    }
    const std::string html = render_report(sets, cp);
    if (out_path == "-") {
        std::cout << html << std::flush;
        return std::cout ? 0 : 1;
    }
    std::string error;
    if (!atomic_file::write(out_path.c_str(), html, &error)) {
        std::cerr << program << ": " << error << '\n';
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args;
    // The options with a value, and the verb each belongs to.
    struct Valued {
        const char* name;
        const char* needs;
        std::vector<const char*> verbs;
        std::string value;
        bool given = false;
    };
    std::array<Valued, 3> valued = {
        {{"--out", "a file", {"report", "page"}, {}, false}, {"--title", "a text", {"page"}, {}, false},
         {"--template", "a file", {"page"}, {}, false}}};
    Valued& out = valued[0];
    Valued& title = valued[1];
    Valued& page_template = valued[2];
    bool csv = false;
    // GNU rules: --opt VALUE or --opt=VALUE, options anywhere, and "--" ends them. getopt
    // names a bad option itself, under the program's name.
    enum { opt_help = 256, opt_version, opt_csv, opt_valued };
    static const option options[] = {{"help", no_argument, nullptr, opt_help},
                                     {"version", no_argument, nullptr, opt_version},
                                     {"csv", no_argument, nullptr, opt_csv},
                                     {"out", required_argument, nullptr, opt_valued + 0},
                                     {"title", required_argument, nullptr, opt_valued + 1},
                                     {"template", required_argument, nullptr, opt_valued + 2},
                                     {nullptr, 0, nullptr, 0}};
    std::vector<char*> av(argv, argv + argc);
    av.push_back(nullptr);
    if (argc > 0) av[0] = const_cast<char*>(program);
    optind = 0;   // a fresh scan
    for (int c; (c = getopt_long(argc, av.data(), "", options, nullptr)) != -1;) {
        if (c >= opt_valued && c < opt_valued + static_cast<int>(valued.size())) {
            Valued& v = valued[static_cast<std::size_t>(c - opt_valued)];
            v.value = optarg;
            if (v.value.empty())
                return usage_error(std::string("option '") + v.name + "' requires " + v.needs);
            v.given = true;
            continue;
        }
        switch (c) {
        case opt_help:
            print_help(std::cout);
            return 0;
        case opt_version:
            std::cout << program << " (トキノワタリ帖) " << KTD_VERSION << '\n';
            return 0;
        case opt_csv:
            csv = true;
            break;
        default:
            std::cerr << "Try '" << program << " --help' for more information.\n";
            return 2;
        }
    }
    for (int i = optind; i < argc; ++i)
        args.push_back(av[i]);
    if (args.empty())
        return usage_error("missing command (check, encode, decode, report or page)");

    const std::string& verb = args[0];
    const std::size_t operands = args.size() - 1;
    for (const Valued& v : valued)
        if (v.given && std::find(v.verbs.begin(), v.verbs.end(), verb) == v.verbs.end())
            return usage_error(std::string("option '") + v.name + "' belongs to " +
                               (v.verbs.size() > 1 ? "report and page" : v.verbs[0]));
    if (csv && verb != "decode")
        return usage_error("option '--csv' belongs to decode");
    try {
        Cp932 cp;
        if (verb == "check") {
            if (operands != 1)
                return usage_error(operands == 0 ? "check: missing file operand" : "check: too many operands");
            return run_check(args[1], cp);
        }
        if (verb == "encode" || verb == "decode") {
            if (operands != 2)
                return usage_error(verb + (operands < 2 ? ": missing file operand" : ": too many operands"));
            const Convert what = verb == "encode" ? Convert::Encode : csv ? Convert::DecodeSheet : Convert::Decode;
            return run_convert(what, args[1], args[2], cp);
        }
        if (verb == "report") {
            if (operands != 1)
                return usage_error(operands == 0 ? "report: missing record set or folder operand"
                                                 : "report: too many operands");
            return run_report(args[1], out.given ? out.value : "report.html", cp);
        }
        if (verb == "page") {
            if (operands != 1)
                return usage_error(operands == 0 ? "page: missing question file operand" : "page: too many operands");
            if (!title.given)
                return usage_error("page: the page needs a title (--title TEXT)");
            return run_page(args[1], title.value, out.given ? out.value : "class.html", page_template.value, cp);
        }
    } catch (const std::exception& e) {
        std::cerr << program << ": " << e.what() << '\n';
        return 1;
    }
    return usage_error("unknown command '" + verb + "'");
}
