#include "host/common/places.h"

#include <cstdlib>
#include <fstream>
#include <string>
#include <system_error>

#include "dos/atomic_file.h"

namespace host {
namespace fs = std::filesystem;
namespace {

// The XDG base directory rules: a relative value is ignored like an unset one.
fs::path base_dir(const std::string& xdg, const std::string& home, const char* fallback) {
    if (!xdg.empty() && fs::path(xdg).is_absolute()) return xdg;
    if (!home.empty() && fs::path(home).is_absolute()) return fs::path(home) / fallback;
    return {};
}

bool is_file(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

std::string getenv_or_empty(const char* name) {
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
    bool installed = false;
    if (!r.exe_dir.empty()) {
        if (!r.share_from_exe.empty()) {
            const fs::path shared = (r.exe_dir / r.share_from_exe / kQuestionDataName).lexically_normal();
            if (is_file(shared)) {
                p.bundled_data = shared;
                installed = true;
            }
        }
        if (p.bundled_data.empty() && is_file(r.exe_dir / kQuestionDataName))
            p.bundled_data = r.exe_dir / kQuestionDataName;   // a build tree or a portable folder
    }
    const bool portable = r.window && !r.exe_dir.empty() && is_file(r.exe_dir / "portable");

    if (r.data_dir_option) {
        p.kind = Places::Kind::option;
        p.data_dir = *r.data_dir_option;
    } else if (portable) {
        p.kind = Places::Kind::portable;
        p.data_dir = r.exe_dir;
    } else if (r.window && installed) {
        if (fs::path base = base_dir(r.env.xdg_data_home, r.env.home, ".local/share"); !base.empty()) {
            p.kind = Places::Kind::xdg;
            p.data_dir = base / kAppDirName;
        }
    }

    if (r.window) {
        if (portable) p.settings_file = r.exe_dir / "settings.ini";
        else if (fs::path base = base_dir(r.env.xdg_config_home, r.env.home, ".config"); !base.empty())
            p.settings_file = base / kAppDirName / "settings.ini";
    }
    return p;
}

std::string prepare_data_dir(const Places& p) {
    if (p.data_dir.empty()) return {};
    std::error_code ec;
    if (!fs::is_directory(p.data_dir, ec)) {
        fs::create_directories(p.data_dir, ec);
        if (ec) return "cannot create the folder " + p.data_dir.string() + ": " + ec.message();
        if (p.kind == Places::Kind::xdg)
            fs::permissions(p.data_dir, fs::perms::owner_all, fs::perm_options::replace, ec);
    }
    const fs::path target = p.data_dir / kQuestionDataName;
    if (p.bundled_data.empty() || fs::exists(fs::symlink_status(target, ec))) return {};
    // Through the one writer, so that an interrupted copy leaves nothing that looks like
    // question data.
    const std::string failed = "cannot copy " + p.bundled_data.string() + " to " + p.data_dir.string() + ": ";
    // One block read: a character at a time through the stream buffer takes several
    // milliseconds of the page's first start.
    std::ifstream in(p.bundled_data, std::ios::binary | std::ios::ate);
    const std::streamoff size = in && is_file(p.bundled_data) ? static_cast<std::streamoff>(in.tellg()) : -1;
    if (size < 0) return failed + "cannot read it";
    std::string bytes(static_cast<std::size_t>(size), '\0');
    in.seekg(0);
    if (!in.read(bytes.data(), size)) return failed + "cannot read it";
    std::string error;
    return atomic_file::write(target.c_str(), bytes, &error) ? std::string() : failed + error;
}

fs::path executable_dir(const char* argv0) {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) {
        if (!argv0 || std::string_view(argv0).find('/') == std::string_view::npos) return {};
        exe = fs::absolute(argv0, ec);
        if (ec) return {};
    }
    return exe.parent_path();
}

} // namespace host
