// What the desktop program tells its user in a message box (and the headless host on
// standard error), UTF-8, in Japanese and then in English.
#pragma once

#include <string>
#include <vector>

namespace host {

// Another program holds the data folder `folder`: this one does not start.
std::string folder_taken_text(const std::string& folder);

// A save of `file` failed for `why`: what this run records is not kept.
std::string save_failed_text(const std::string& file, const std::string& why);

// A failed save is told once, and again only after a save of that file went well or
// failed for another reason.
class SaveFailures {
public:
    // The text to show for this save's outcome, or "" when there is nothing new to tell.
    std::string on_save(const std::string& file, bool ok, const std::string& why);

private:
    struct Told {
        std::string file, why;
    };
    std::vector<Told> told_;
};

} // namespace host
