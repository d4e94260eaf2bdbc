// The headless host: no window and no sound. Input comes from a script, time is virtual,
// pictures, text dumps and a beeper log are written on request.
//
// The script and what each command does: formats/script.h.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "formats/script.h"
#include "machine/host.h"
#include "machine/machine.h"

namespace host {

using ScriptError = formats::ScriptError;

struct HeadlessOptions {
    bool mouse = false;                 // --mouse
    std::int64_t clock = 946684800;     // --clock, Unix seconds
    std::string log_path;               // --log FILE ("" = none; lines are kept in memory anyway)
};

class ScriptHost final : public machine::Host {
public:
    // Throws ScriptError on a malformed line, std::runtime_error when the log cannot be
    // created.
    explicit ScriptHost(std::string_view script, HeadlessOptions opts = {});
    static ScriptHost from_file(const std::string& path, HeadlessOptions opts = {});

    // "sound 600", "nosound", "delay 80", "bel", in order.
    const std::vector<std::string>& log() const { return log_; }
    // Every command has been carried out.
    bool script_finished() const { return pos_ >= commands_.size(); }
    // Checkpoint files that could not be written, as "shot FILE" / "text FILE".
    const std::vector<std::string>& failed_checkpoints() const { return failed_; }

    void present() override { ++frames_; }
    bool wait_event(machine::HostEvent& ev, int timeout_ms) override;
    void tone_on(int hz) override;
    void tone_off() override;
    void bell() override;
    std::int64_t now_ms() override { return now_ms_; }
    void delay(int ms) override;
    std::int64_t unix_seconds() override;

    // Frames the machine presented so far.
    int frames() const { return frames_; }

    using Command = formats::ScriptCommand;

private:
    void record(std::string line);
    void checkpoint(const Command& c);

    HeadlessOptions opts_;
    std::vector<Command> commands_;
    std::size_t pos_ = 0;
    int pressed_ = 0;            // presses of the current key command already given
    bool click_up_pending_ = false;
    std::int64_t now_ms_;
    std::vector<std::string> log_;
    std::vector<std::string> failed_;
    std::ofstream log_file_;
    int frames_ = 0;
};

// A machine wired to a script host and made current; mouse present as opts.mouse says.
// With load_fonts the fonts are read from the default paths (std::runtime_error when they
// cannot be).
class HeadlessRun {
public:
    explicit HeadlessRun(std::string_view script, HeadlessOptions opts = {}, bool load_fonts = true);
    ~HeadlessRun();                     // set_current(nullptr)
    HeadlessRun(const HeadlessRun&) = delete;
    HeadlessRun& operator=(const HeadlessRun&) = delete;

    machine::Machine& machine() { return machine_; }
    ScriptHost& host() { return host_; }

private:
    ScriptHost host_;
    machine::Machine machine_;
};

} // namespace host

// The scripted host, as the headless module (ktd-headless.so) exports it: the caller owns
// the host. Throws as ScriptHost::from_file.
extern "C" host::ScriptHost* ktd_open_headless(const std::string& script_path,
                                               const host::HeadlessOptions& opts);
