// ktd-data: checks, encodes and decodes the question data files of トキノワタリ帖.

#include "convert.h"
#include "cp932.h"
#include "datafile.h"
#include "diagnostics.h"
#include "textfile.h"

#include <cstring>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#ifndef KTD_VERSION
#define KTD_VERSION "unknown"
#endif

namespace {

using namespace ktdtool;

constexpr const char* program = "ktd-data";

void print_help(std::ostream& out)
{
    out << "Usage: ktd-data check DATAFILE\n"
           "  or:  ktd-data encode SOURCE DATAFILE\n"
           "  or:  ktd-data decode DATAFILE SOURCE\n"
           "Check, make and unpack the question data files of トキノワタリ帖.\n"
           "\n"
           "  check DATAFILE          read a question data file (Shift-JIS, CR LF) as the\n"
           "                          program does and list every problem with its line\n"
           "  encode SOURCE DATAFILE  turn a UTF-8 source (LF line ends, one empty line\n"
           "                          before each record) into a question data file\n"
           "  decode DATAFILE SOURCE  turn a question data file back into a UTF-8 source\n"
           "      --help              display this help and exit\n"
           "      --version           output version information and exit\n"
           "\n"
           "check prints \"FILE: N errors, M warnings\" at the end. Errors are faults the\n"
           "program cannot cope with; warnings are texts that will look wrong on screen.\n"
           "encode and decode write their output only when there is no error.\n"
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

int run_check(const std::string& path, Cp932& cp)
{
    std::string bytes, error;
    if (!read_file(path, bytes, error)) {
        std::cerr << program << ": " << error << '\n';
        return 1;
    }
    Diagnostics diag;
    read_question_data(bytes, cp, diag);
    diag.print(std::cout, path);
    std::cout << path << ": " << count_of(diag.errors(), "error", "errors") << ", "
              << count_of(diag.warnings(), "warning", "warnings") << '\n';
    return diag.errors() > 0 ? 1 : 0;
}

int run_convert(bool encode, const std::string& in_path, const std::string& out_path, Cp932& cp)
{
    std::string bytes, error;
    if (!read_file(in_path, bytes, error)) {
        std::cerr << program << ": " << error << '\n';
        return 1;
    }
    Diagnostics diag;
    std::string out;
    const bool ok = encode ? encode_source(bytes, out, cp, diag) : decode_data(bytes, out, cp, diag);
    diag.print(std::cerr, in_path);
    if (!ok) {
        std::cerr << program << ": " << out_path << " was not written (" << count_of(diag.errors(), "error", "errors")
                  << " in " << in_path << ")\n";
        return 1;
    }
    if (!write_file_atomically(out_path, out, error)) {
        std::cerr << program << ": " << error << '\n';
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (options && a == "--") {
            options = false;
        } else if (options && a == "--help") {
            print_help(std::cout);
            return 0;
        } else if (options && a == "--version") {
            std::cout << program << " (トキノワタリ帖) " << KTD_VERSION << '\n';
            return 0;
        } else if (options && a.size() > 1 && a[0] == '-') {
            return usage_error("unrecognized option '" + a + "'");
        } else {
            args.push_back(a);
        }
    }
    if (args.empty())
        return usage_error("missing command (check, encode or decode)");

    const std::string& verb = args[0];
    const std::size_t operands = args.size() - 1;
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
            return run_convert(verb == "encode", args[1], args[2], cp);
        }
    } catch (const std::exception& e) {
        std::cerr << program << ": " << e.what() << '\n';
        return 1;
    }
    return usage_error("unknown command '" + verb + "'");
}
