// Where the program's files and the window's settings live.
//
// The program reads and writes its own files (the settings file, the record sets, the
// question data) in its working folder. That folder is
//   - DIR, when --data-dir DIR is given;
//   - the executable's folder, in the window, when a file named `portable` lies beside it;
//   - $XDG_DATA_HOME/tokinowatari (default ~/.local/share/tokinowatari), in the window,
//     when the executable is installed (the bundled question data lies in the prefix);
//   - otherwise the current folder (a build tree, and always the headless host).
// A folder other than the current one is created when missing, and the bundled question
// data is copied in when it has none. The window's settings go to
// $XDG_CONFIG_HOME/tokinowatari/settings.ini (default ~/.config/...), or beside the
// executable when portable; the headless host keeps none.
#pragma once

#include <optional>
#include <string>

namespace host {

inline constexpr const char* kAppDirName = "tokinowatari";
inline constexpr const char* kQuestionDataName = "kotoden.dat";

struct Environment {
    std::string xdg_data_home, xdg_config_home, home;   // empty: not set
    static Environment of_process();
};

struct PlaceRequest {
    std::string exe_dir;            // empty: unknown
    std::string share_from_exe;     // the bundled data's folder relative to exe_dir
    std::optional<std::string> data_dir_option;   // --data-dir, made absolute
    bool window = true;
    Environment env;
};

struct Places {
    enum class Kind { current, option, portable, xdg };
    Kind kind = Kind::current;
    std::string data_dir;        // empty for the current folder
    std::string settings_file;   // empty: the settings are not kept
    std::string bundled_data;    // empty: no bundled question data found
};

// Looks only at the files beside the executable and at the environment it is given.
Places choose_places(const PlaceRequest& r);

// Creates the data folder (private to the user) when missing and copies the bundled
// question data in when the folder has none; a no-op for the current folder. Returns an
// error message, empty on success.
std::string prepare_data_dir(const Places& p);

// The folder of the running executable (/proc/self/exe), or of argv0 when that fails.
std::string executable_dir(const char* argv0);

} // namespace host
