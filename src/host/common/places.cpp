/*
 * Settles where data and settings live in two steps: choose_places turns the executable's folder,
 * the options and the environment into a Places without creating anything, then prepare_data_dir
 * creates the folder and copies the question data as that result says.
 */
#include "host/common/places.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dos/atomic_file.h"
#include "dos/hostfs.h"

namespace host {
namespace {

using hostfs::is_file;
using hostfs::join;

// The XDG base directory rules: a relative value is ignored like an unset one.
std::string base_dir(const std::string& xdg, const std::string& home, const char* fallback) {
    if (!xdg.empty() && xdg.front() == '/') return xdg;
    // With a home of /home/u and a relative or unset XDG value, the data base is
    // /home/u/.local/share. If neither value is absolute, the empty result tells the caller there
    // is no such place.
    if (!home.empty() && home.front() == '/') return join(home, fallback);
    return {};
}

std::string getenv_or_empty(const char* name) {
    // An unset variable gives a null pointer, from which a std::string must not be built.
    const char* v = std::getenv(name);
    return v ? v : "";
}

} // namespace

Environment Environment::of_process() {
    return {getenv_or_empty("XDG_DATA_HOME"), getenv_or_empty("XDG_CONFIG_HOME"),
            getenv_or_empty("HOME")};
}

Places choose_places(const PlaceRequest& r) {
    Places p;
    // Set only when the data is found through share_from_exe. Data lying beside the executable
    // does not count, so a build tree keeps using the current folder.
    bool installed = false;
    if (!r.exe_dir.empty()) {
        if (!r.share_from_exe.empty()) {
            const std::string shared = hostfs::normal(join(join(r.exe_dir, r.share_from_exe), kQuestionDataName));
            if (is_file(shared)) {
                p.bundled_data = shared;
                installed = true;
            }
        }
        if (p.bundled_data.empty() && is_file(join(r.exe_dir, kQuestionDataName)))
            p.bundled_data = join(r.exe_dir, kQuestionDataName);   // a build tree or a portable folder
    }
    const bool portable = r.window && !r.exe_dir.empty() && is_file(join(r.exe_dir, "portable"));

    // The first match wins, so an explicit folder beats the portable marker. If no branch applies,
    // or no base folder is known, kind stays current and data_dir empty.
    if (r.data_dir_option) {
        p.kind = Places::Kind::option;
        p.data_dir = *r.data_dir_option;
    } else if (portable) {
        p.kind = Places::Kind::portable;
        p.data_dir = r.exe_dir;
    } else if (r.window && installed) {
        if (std::string base = base_dir(r.env.xdg_data_home, r.env.home, ".local/share"); !base.empty()) {
            p.kind = Places::Kind::xdg;
            p.data_dir = join(base, kAppDirName);
        }
    }

    // Settings follow the portable marker even when the data folder came from the option.
    if (r.window) {
        if (portable) p.settings_file = join(r.exe_dir, "settings.ini");
        else if (std::string base = base_dir(r.env.xdg_config_home, r.env.home, ".config"); !base.empty())
            p.settings_file = join(join(base, kAppDirName), "settings.ini");
    }
    return p;
}

std::string prepare_data_dir(const Places& p) {
    if (p.data_dir.empty()) return {};
    if (!hostfs::is_folder(p.data_dir)) {
        if (const std::string e = hostfs::make_folders(p.data_dir); !e.empty())
            return "cannot create the folder " + p.data_dir + ": " + e;
        // Reached only for a folder just created; one that already existed keeps its permissions.
        if (p.kind == Places::Kind::xdg) ::chmod(p.data_dir.c_str(), 0700);
    }
    const std::string target = join(p.data_dir, kQuestionDataName);
    // Anything already under the target name is left alone, so later starts do not overwrite it.
    if (p.bundled_data.empty() || hostfs::kind(target, false) != hostfs::Kind::none) return {};
    // Through the one writer, so that an interrupted copy leaves nothing that looks like
    // question data.
    const std::string failed = "cannot copy " + p.bundled_data + " to " + p.data_dir + ": ";
    std::string bytes, error;
    if (!is_file(p.bundled_data) || !hostfs::read(p.bundled_data, bytes)) return failed + "cannot read it";
    return atomic_file::write(target.c_str(), bytes, &error) ? std::string() : failed + error;
}

std::string executable_dir(const char* argv0) {
    char buf[PATH_MAX];
    // readlink adds no terminating zero, so the length it returns marks the end of the path.
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n > 0) return hostfs::parent(std::string_view(buf, static_cast<std::size_t>(n)));
    // A name without a slash was found through PATH and tells no folder.
    if (!argv0 || std::string_view(argv0).find('/') == std::string_view::npos) return {};
    if (argv0[0] == '/') return hostfs::parent(argv0);
    // A relative argv0 resolves correctly only while the working folder is still the one the
    // program started in.
    if (!::getcwd(buf, sizeof buf)) return {};
    return hostfs::parent(join(buf, argv0));
}

} // namespace host
