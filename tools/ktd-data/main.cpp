// ktd-data: checks, encodes and decodes the question data files of トキノワタリ帖, and
// makes progress reports from the players' record sets.

#include "formats/question_source.h"
#include "text/cp932_chars.h"
#include "formats/question_check.h"
#include "formats/diagnostics.h"
#include "formats/class_page.h"
#include "formats/record_check.h"
#include "formats/report.h"
#include "formats/report_input.h"
#include "formats/question_files.h"
#include "formats/textfile.h"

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
// Shown by --version when the build defines no version.
#define KTD_VERSION "unknown"
#endif
#ifndef KTD_SHARE_FROM_BIN
// Joined to the folder of the running program in default_template. A build that defines an
// absolute path here also works, since joining a path with an absolute one gives the absolute one.
#define KTD_SHARE_FROM_BIN "../share/tokinowatari"
#endif

namespace {

using namespace ktdtool;

namespace fs = std::filesystem;

// Begins the messages on standard error, and also replaces argv[0] so that getopt's own messages
// carry the same name.
constexpr const char* program = "ktd-data";

// The default file names and the exit codes in this text are set elsewhere, in main and the run
// functions, and have to be changed together with it.
void print_help(std::ostream& out)
{
    out << "Usage: ktd-data check DATAFILE\n"
           "  or:  ktd-data check SOURCE|SHEET\n"
           "  or:  ktd-data encode SOURCE|SHEET DATAFILE\n"
           "  or:  ktd-data decode [--csv] DATAFILE SOURCE|SHEET\n"
           "  or:  ktd-data report [--out FILE.html] RECORDSET|FOLDER...\n"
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
           "  report RECORDSET|FOLDER...\n"
           "                          write one HTML page of a player's scores from the\n"
           "                          record set's information file (recNAME.rec), or of\n"
           "                          every record set (rec*.rec) in each folder named\n"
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

// Returns the exit status for a wrong command line, so that callers can return its result
// directly.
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
    // The return value is not needed: the error count in diag decides below. data receives the
    // questions in the form that run_page passes on to make_class_page.
    load_questions(bytes, form, data, cp, diag);
    std::string problems;
    print_question_diagnostics(diag, problems, path, form);
    // The findings are the result of a check and go to standard output; only a file that cannot be
    // read is reported on standard error.
    std::cout << problems << path << ": " << count_of(diag.errors(), "error", "errors") << ", "
              << count_of(diag.warnings(), "warning", "warnings") << '\n';
    return diag.errors() == 0;
}

// Only the verdict counts here; the loaded data is dropped.
int run_check(const std::string& path, Cp932& cp)
{
    std::string data;
    return check_questions(path, data, cp) ? 0 : 1;
}

enum class Convert { Encode, Decode, DecodeSheet };

// Reads and converts everything in memory and writes last, so an error on the way leaves an
// existing output file as it was.
int run_convert(Convert what, const std::string& in_path, const std::string& out_path, Cp932& cp)
{
    // Tested before anything is read, because a successful run would otherwise put its output in
    // place of the user's input.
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
    // Only encoding a sheet needs the sheet form. Both decodes read a data file, and their
    // messages are printed in the plain source form whatever the file is called.
    const QuestionForm form = what == Convert::Encode && question_form(in_path) == QuestionForm::Sheet ? QuestionForm::Sheet
                                                                                                : QuestionForm::Source;
    switch (what) {
    case Convert::Encode: ok = load_questions(bytes, form, out, cp, diag); break;
    case Convert::Decode: ok = decode_data(bytes, out, cp, diag); break;
    case Convert::DecodeSheet:
        // The output name picks the delimiter, since the input is a data file and says nothing
        // about it.
        ok = decode_to_sheet(bytes, out, sheet_delimiter(out_path), cp, diag);
        break;
    }
    std::string problems;
    print_question_diagnostics(diag, problems, in_path, form);
    // Printed on success too, as warnings do not stop the conversion. Unlike check, this uses
    // standard error.
    std::cerr << problems;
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
    // On Linux this link points to the running program itself, so the lookup works whatever the
    // current folder or PATH is. With ec given, a failure comes back as an empty result instead of
    // an exception.
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec)
        return {};
    const fs::path dir = self.parent_path();
    // The first file found wins, so a page in the program's own folder goes before the one in the
    // share folder. An empty string tells run_page that there is none.
    for (const fs::path& p : {dir / "tokinowatari.html", dir / KTD_SHARE_FROM_BIN / "tokinowatari.html"})
        if (fs::is_regular_file(p, ec))
            return p.string();
    return {};
}

// The steps run from cheap to costly: find the template, compare the paths, check the questions,
// then read the large page and build the new one. template_path is taken by value because an empty
// one is filled in here.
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
    // Both inputs are compared with the output, as writing over the built page would lose the
    // template for the next run.
    for (const std::string& input : {questions, template_path})
        if (same_file(out_path, input)) {
            std::cerr << program << ": " << out_path << ": the page would replace " << input
                      << ", which is being read; choose another output file\n";
            return 1;
        }
    std::string data;
    // Prints the same lines as the check command, warnings included, and fills data only for use
    // after a pass.
    if (!check_questions(questions, data, cp)) {
        std::cerr << program << ": " << out_path << " was not written (" << questions << " does not pass check)\n";
        return 1;
    }
    std::string page, error, made;
    // The larger limit is passed for this file alone; the question file is read with the default
    // one.
    if (!read_file(template_path, page, error, max_page_size)) {
        std::cerr << program << ": " << error << '\n';
        return 1;
    }
    if (!make_class_page(page, data, title, made, error)) {
        // Trouble in building the page is reported under the template's name, not under that of
        // the question file.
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

// A report over the record sets of every operand: one player's page, or a class's with
// its summary.
int run_report(const std::vector<std::string>& paths, const std::string& out_path, Cp932& cp)
{
    ReportInput input(cp, program);
    bool ok = true;
    for (const std::string& path : paths) {
        std::string problems;
        // add stands before ok on purpose: the other way round, && would skip the remaining
        // operands after the first failure, and their problems would not be listed.
        ok = input.add(path, problems) && ok;
        std::cerr << problems;
    }
    const std::string target = out_path == "-" ? "standard output" : out_path;
    // Refused record sets get a closing line with their number. Other failures have only the
    // messages printed in the loop and end at the plain test of ok.
    if (!input.refused().empty()) {
        std::cerr << program << ": " << target << " was not written ("
                  << count_of(static_cast<int>(input.refused().size()), "record set", "record sets") << " refused)\n";
        return 1;
    }
    if (!ok)
        return 1;

    if (out_path != "-") {
        // The report must never take the place of the files it reads.
        for (const std::string& in : input.inputs())
            if (same_file(out_path, in)) {
                std::cerr << program << ": " << out_path << ": the page would replace " << in
                          << ", which the report reads; choose another output file\n";
                return 1;
            }
    }
    const std::string html = render_report(input.sets(), cp);
    if (out_path == "-") {
        // The flush makes a failed write, such as to a full disk, show in the stream's state
        // before it is tested for the exit status.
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
    // Holds what is left after the options: the command first, then its operands.
    std::vector<std::string> args;
    // The options with a value, and the verb each belongs to.
    struct Valued {
        const char* name;
        // Completes the message "option '--out' requires a file".
        const char* needs;
        // Commands that accept the option; with another command it is a usage error.
        std::vector<const char*> verbs;
        std::string value;
        // Tells an option that was left out from one that was set, so that the defaults can be
        // filled in later.
        bool given = false;
    };
    // The order is tied to the option table below: the entry at index n belongs to the code
    // opt_valued + n, and the three references after it use the same indexes.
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
    // The codes start at 256, above any character value, so they cannot be mistaken for the '?'
    // that getopt returns for a bad option.
    static const option options[] = {{"help", no_argument, nullptr, opt_help},
                                     {"version", no_argument, nullptr, opt_version},
                                     {"csv", no_argument, nullptr, opt_csv},
                                     {"out", required_argument, nullptr, opt_valued + 0},
                                     {"title", required_argument, nullptr, opt_valued + 1},
                                     {"template", required_argument, nullptr, opt_valued + 2},
                                     {nullptr, 0, nullptr, 0}};
    // getopt_long reorders the array it scans, so it gets a copy of the pointers. The null at the
    // end matches what argv itself has.
    std::vector<char*> av(argv, argv + argc);
    av.push_back(nullptr);
    if (argc > 0) av[0] = const_cast<char*>(program);
    optind = 0;   // a fresh scan
    // The short option string is empty, so something like -x is an error, while a lone "-" counts
    // as an operand or as the value of --out.
    for (int c; (c = getopt_long(argc, av.data(), "", options, nullptr)) != -1;) {
        // The codes run on from 256, so opt_valued is 259; --title returns 260, and 260 - 259
        // picks valued[1].
        if (c >= opt_valued && c < opt_valued + static_cast<int>(valued.size())) {
            Valued& v = valued[static_cast<std::size_t>(c - opt_valued)];
            v.value = optarg;
            // Refusing an empty value, as in --out=, means that an empty string later can only
            // stand for an option not given. run_page relies on this for the template. If an
            // option is repeated, the last value holds.
            if (v.value.empty())
                return usage_error(std::string("option '") + v.name + "' requires " + v.needs);
            v.given = true;
            continue;
        }
        switch (c) {
        case opt_help:
            // Takes effect as soon as the scan reaches it, without a command and without looking
            // at the options after it.
            print_help(std::cout);
            return 0;
        case opt_version:
            std::cout << program << " (トキノワタリ帖) " << KTD_VERSION << '\n';
            return 0;
        case opt_csv:
            csv = true;
            break;
        default:
            // getopt has already printed what is wrong with the option, so only the hint is added.
            std::cerr << "Try '" << program << " --help' for more information.\n";
            return 2;
        }
    }
    // By now the operands have been moved behind the options, and optind is the index of the first
    // of them.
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
        // Opening the converters throws if the system's iconv lacks CP932; the handler below turns
        // that into a message and exit status 1.
        Cp932 cp;
        if (verb == "check") {
            if (operands != 1)
                return usage_error(operands == 0 ? "check: missing file operand" : "check: too many operands");
            return run_check(args[1], cp);
        }
        if (verb == "encode" || verb == "decode") {
            if (operands != 2)
                return usage_error(verb + (operands < 2 ? ": missing file operand" : ": too many operands"));
            // csv can be set here only with decode, as the test above has refused it elsewhere.
            const Convert what = verb == "encode" ? Convert::Encode : csv ? Convert::DecodeSheet : Convert::Decode;
            return run_convert(what, args[1], args[2], cp);
        }
        if (verb == "report") {
            if (operands == 0)
                return usage_error("report: missing record set or folder operand");
            // The operands without the command; run_report takes any mix of record sets and
            // folders.
            return run_report({args.begin() + 1, args.end()}, out.given ? out.value : "report.html", cp);
        }
        if (verb == "page") {
            if (operands != 1)
                return usage_error(operands == 0 ? "page: missing question file operand" : "page: too many operands");
            if (!title.given)
                return usage_error("page: the page needs a title (--title TEXT)");
            // The template may still be empty here, in which case run_page looks for the default
            // page.
            return run_page(args[1], title.value, out.given ? out.value : "class.html", page_template.value, cp);
        }
    } catch (const std::exception& e) {
        std::cerr << program << ": " << e.what() << '\n';
        return 1;
    }
    // Each known command returns inside the try block, so only an unknown one gets here.
    return usage_error("unknown command '" + verb + "'");
}
