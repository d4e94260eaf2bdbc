// The program's standard output and input on the machine's console.
//
// ConsoleOut puts every byte through the console stream (ESC [ ... m, BEL, CR, LF,
// Shift-JIS pairs) at once: nothing waits in a buffer, so flush() has nothing to do.
// ConsoleIn reads as a formatted stream read does, a line of the line editor at a time:
// a word read skips blanks and line ends (editing new lines as needed) and takes the
// bytes up to the next one; what is left of a line stays for the next read. A quit
// request thrown inside an edit unwinds through the read.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace machine {

class Console;

class ConsoleOut {
public:
    explicit ConsoleOut(Console& c) : c_(c) {}
    ConsoleOut& write(const char* s, std::size_t n);
    ConsoleOut& put(char c) { return write(&c, 1); }
    ConsoleOut& operator<<(std::string_view s) { return write(s.data(), s.size()); }
    ConsoleOut& operator<<(char c) { return put(c); }
    ConsoleOut& flush() { return *this; }

    // While `into` is set, the bytes are appended there instead of reaching the screen.
    std::string* redirect(std::string* into)
    {
        std::string* old = into_;
        into_ = into;
        return old;
    }

private:
    Console& c_;
    std::string* into_ = nullptr;
};

class ConsoleIn {
public:
    explicit ConsoleIn(Console& c) : c_(c) {}
    // The next word, whole.
    ConsoleIn& operator>>(std::string& word);
    // The next word, at most N - 1 bytes of it, NUL-terminated; its other bytes are left
    // for the next read.
    template <std::size_t N>
    ConsoleIn& word(char (&buf)[N])
    {
        std::string w;
        take_word(w, N - 1);
        w.copy(buf, w.size());
        buf[w.size()] = '\0';
        return *this;
    }
    // Discards bytes through the next `delim`, at most `n` of them.
    ConsoleIn& ignore(std::size_t n, char delim);

private:
    int next();    // the next byte, editing a new line when the last one is used up
    void take_word(std::string& w, std::size_t max);

    Console& c_;
    std::string line_;
    std::size_t at_ = 0;
};

} // namespace machine
