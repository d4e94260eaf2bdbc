// The record sets a progress report covers, read as the program reads them: an
// information file, or every one in a folder, with the files it names beside it.
#pragma once

#include "text/cp932_chars.h"
#include "formats/report.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ktdtool {

class ReportInput {
public:
    // `program` begins the messages that are not about a line of a file.
    ReportInput(Cp932& cp, std::string program) : cp_(cp), program_(std::move(program)) {}

    // Adds the record sets of `path`, an information file or a folder (its rec*.rec in
    // name order). False when the folder has none or cannot be listed, or a set was
    // refused; every fault is written to `err`, a line each.
    bool add(const std::string& path, std::string& err);

    const std::vector<ReportSet>& sets() const { return sets_; }
    const std::vector<std::string>& refused() const { return refused_; }   // their information files
    const std::vector<std::string>& inputs() const { return inputs_; }     // every file read

private:
    struct LoadedData {
        std::unique_ptr<QuestionData> data;
        std::string error;   // why it could not be read
        int problems = 0;    // errors found when it was read
    };
    bool load(const std::string& info_path, ReportSet& set, std::string& err);
    const LoadedData& data_file(const std::string& path, std::string& err);

    Cp932& cp_;
    std::string program_;
    std::map<std::string, LoadedData> data_;
    std::vector<ReportSet> sets_;
    std::vector<std::string> refused_;
    std::vector<std::string> inputs_;
};

}  // namespace ktdtool
