// A host whose input events are decoded from the fuzz input, for the console targets.
#pragma once

#include <cstddef>
#include <cstdint>

#include "machine/host.h"

namespace ktdtest {

class InputHost : public machine::Host {
public:
    InputHost(const std::uint8_t* data, std::size_t size) : p_(data), end_(data + size) {}

    void present() override {}
    void tone_on(int) override {}
    void tone_off() override {}
    void bell() override {}
    std::int64_t now_ms() override { return clock_; }
    void delay(int ms) override { clock_ += ms; }
    std::int64_t unix_seconds() override { return 946684800 + clock_ / 1000; }

    // Each event: one byte of kind, then its bytes; the end of the input closes the window.
    bool wait_event(machine::HostEvent& ev, int) override
    {
        using K = machine::HostEvent::Kind;
        ev = machine::HostEvent{};
        if (p_ == end_) {
            ev.kind = K::quit;
            return true;
        }
        const std::uint8_t op = *p_++;
        switch (op % 4) {
        case 0: {   // typed text of up to 31 bytes
            std::size_t n = op >> 3;
            if (n > static_cast<std::size_t>(end_ - p_)) n = static_cast<std::size_t>(end_ - p_);
            ev.kind = K::text;
            ev.text.assign(reinterpret_cast<const char*>(p_), n);
            p_ += n;
            break;
        }
        case 1:
            ev.kind = K::key;
            ev.keyword = (op & 4) ? 0x1C0D : 0x0E08;   // RETURN or BS
            break;
        case 2:   // any other key word
            ev.kind = K::key;
            ev.keyword = static_cast<std::uint16_t>(op << 8 | (p_ != end_ ? *p_++ : 0));
            break;
        default:
            ev.kind = K::mouse_move;
            ev.dx = op >> 2;
            break;
        }
        return true;
    }

private:
    const std::uint8_t* p_;
    const std::uint8_t* end_;
    std::int64_t clock_ = 0;
};

} // namespace ktdtest
