/*
 * Gathers record sets for a report from an information file or a folder of them. add() collects
 * the paths, load() reads each information file and then the score and question data files it
 * names, and data_file() keeps one parsed copy of each question data file for the sets that share
 * it. Faults are appended to the caller's err text, while the object keeps the accepted sets, the
 * refused information files and the list of files read. A set's data pointer refers into data_, so
 * the sets must not outlive this object.
 */
#include "formats/report_input.h"

#include "dos/dos.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "dos/hostfs.h"

namespace ktdtool {

namespace {

// An information file's name as the program's search matches it: rec*.rec in any case.
bool is_info_file_name(const std::string& name)
{
    // Seven characters are "rec" and ".rec" with nothing between, so rec.rec matches. The length
    // test must come first: for a shorter name, size() - 4 could wrap and make compare throw.
    const std::string folded = dos_fold(name);
    return folded.size() >= 7 && folded.compare(0, 3, "rec") == 0 && folded.compare(folded.size() - 4, 4, ".rec") == 0;
}

// The information files of a folder, as the program looks for them: ordinary files
// named rec*.rec, here in name order so that the page does not depend on the disk.
bool find_record_sets(const std::string& folder, std::vector<std::string>& found, const std::string& program,
                      std::string& err)
{
    std::vector<std::string> names;
    if (!hostfs::list(folder, names)) {
        err += program + ": " + folder + ": cannot list the folder: " + std::strerror(errno) + '\n';
        return false;
    }
    for (const std::string& name : names)
        if (is_info_file_name(name) && hostfs::is_file(hostfs::join(folder, name)))
            found.push_back(hostfs::join(folder, name));
    std::sort(found.begin(), found.end());
    // The test and the sort cover the whole vector, so the caller must pass an empty one, as add()
    // does.
    if (found.empty()) {
        err += program + ": " + folder + ": no record set here (no information file rec*.rec)\n";
        return false;
    }
    return true;
}

// For recA.rec, 8 characters long, this takes 1 character from offset 3 and gives "A". Another
// name, possible when add() is given a file directly, loses its last extension; one whose only dot
// comes first is kept whole.
std::string set_name_of(const std::string& info_file)
{
    const std::string name = hostfs::file_name(info_file);
    if (is_info_file_name(name))
        return name.substr(3, name.size() - 7);
    const auto dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 || name == ".." ? name : name.substr(0, dot);
}

}  // namespace

const ReportInput::LoadedData& ReportInput::data_file(const std::string& path, std::string& err)
{
    const auto found = data_.find(path);
    if (found != data_.end())
        return found->second;
    // The entry is made before the read, so a failure is remembered too: a second set naming the
    // same path gets the stored result, and the file's errors are not printed again. References to
    // map elements stay valid as more are added, so the returned one does as well.
    LoadedData& d = data_[path];
    std::string bytes;
    if (!read_input_file(path, bytes, d.error))
        return d;
    inputs_.push_back(path);
    Diagnostics diag, errors;
    auto data = std::make_unique<QuestionData>(read_question_data(bytes, cp_, diag));
    // Only the errors are copied for printing; other findings about the data are left out here and
    // do not refuse the set.
    for (const Diagnostic& item : diag.items())
        if (item.severity == Severity::Error)
            errors.error(item.line, item.message);
    errors.print(err, path, 20);
    d.problems = diag.errors();
    // The data is kept only when it has no errors. load() can thus tell three cases apart: error
    // text for an unreadable file, null data for a faulty one, and data that can be used.
    if (d.problems == 0)
        d.data = std::move(data);
    return d;
}

bool ReportInput::load(const std::string& info_path, ReportSet& set, std::string& err)
{
    std::string bytes, error;
    if (!read_input_file(info_path, bytes, error)) {
        err += program_ + ": " + error + '\n';
        return false;
    }
    inputs_.push_back(info_path);
    set.info_file = hostfs::file_name(info_path);
    set.set_name = set_name_of(info_path);
    Diagnostics diag;
    const bool info_ok = read_information_file(bytes, set.info, diag);
    diag.print(err, info_path);
    // The names of the other files come from the information file, so there is nothing to go on
    // with if it is bad. Later faults only clear ok, so that one run reports as many as it can.
    if (!info_ok)
        return false;

    // The program finds every file of a set in its own folder, by its name in any case.
    const std::string folder = hostfs::parent(info_path);
    bool ok = true;
    // The same index m picks the file name, the line that names it and the table to fill.
    for (std::size_t m = 0; m < set.scores.size(); ++m) {
        const std::string path = dos_resolve(hostfs::join(folder, set.info.score_files[m]).c_str());
        const std::string line = std::to_string(set.info.score_file_lines[m]);
        if (!read_input_file(path, bytes, error)) {
            err += info_path + ':' + line + ": the score file named here cannot be read (" + error + ")\n";
            ok = false;
            continue;
        }
        inputs_.push_back(path);
        Diagnostics score_diag;
        if (!read_score_file(bytes, set.scores[m], score_diag))
            ok = false;
        score_diag.print(err, path);
    }

    const std::string data_path = dos_resolve(hostfs::join(folder, set.info.data_file).c_str());
    const LoadedData& d = data_file(data_path, err);
    const std::string line = std::to_string(set.info.data_file_line);
    if (!d.error.empty()) {
        err += info_path + ':' + line + ": the question data file named here cannot be read (" + d.error + ")\n";
        ok = false;
    } else if (!d.data) {
        err += info_path + ':' + line + ": the question data file named here, " + data_path +
               ", does not check out as the program reads it (" + count_of(d.problems, "error", "errors") +
               "; 'ktd-data check " + data_path + "' lists them all)\n";
        ok = false;
    }
    // A borrowed pointer, null when the data was refused; ok is false in that case and add() drops
    // the set.
    set.data = d.data.get();
    return ok;
}

bool ReportInput::add(const std::string& path, std::string& err)
{
    std::vector<std::string> info_files;
    if (hostfs::is_folder(path)) {
        if (!find_record_sets(path, info_files, program_, err))
            return false;
    } else {
        info_files.push_back(path);
    }
    bool ok = true;
    // A refused set does not stop the others: sets accepted before or after it stay in sets_, even
    // though the result is false.
    for (const std::string& info : info_files) {
        ReportSet set;
        if (load(info, set, err)) {
            sets_.push_back(std::move(set));
        } else {
            refused_.push_back(info);
            ok = false;
        }
    }
    return ok;
}

}  // namespace ktdtool
