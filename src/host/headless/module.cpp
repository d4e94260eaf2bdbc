// The headless host's module entry point, which ktd looks up by name after loading the
// module.
#include "host/headless/script_host.h"

extern "C" host::ScriptHost* ktd_open_headless(const std::string& script_path,
                                               const host::HeadlessOptions& opts) {
    return new host::ScriptHost(host::ScriptHost::from_file(script_path, opts));
}
