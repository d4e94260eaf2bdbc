/*
 * Moves a single position through a byte buffer and cuts integers, words and lines out of it.
 * Words look ahead with peek and consume with take, so the byte that ends a word stays for the
 * next read. peek sets the end mark when it runs out, so a word touching the last byte succeeds
 * and the next one fails. Items and lines record their place in last_; skip_lines leaves it alone.
 */
#include "formats/textscan.h"

#include "text/integer.h"

namespace formats {

namespace {

constexpr bool is_blank(int c) { return is_line_blank(c) || c == '\n' || c == '\r'; }

} // namespace

int TextScan::peek()
{
    if (pos_ < in_.size()) return static_cast<unsigned char>(in_[pos_]);
    eof_ = true;
    return -1;
}

void TextScan::take()
{
    const char c = in_[pos_++];
    ended_line_ = c == '\n' || c == '\r';
    if (c == '\n' || (c == '\r' && (pos_ == in_.size() || in_[pos_] != '\n'))) ++line_;
}

bool TextScan::read_int(std::int16_t& value)
{
    // Set before the checks, so that a read refused at once still reports where the scan stands.
    last_ = {line_, pos_, pos_};
    if (fail_ || eof_) {
        fail_ = true;
        return false;
    }
    while (is_blank(peek())) take();
    last_ = {line_, pos_, pos_};
    struct Source {
        TextScan& s;
        int peek() { return s.peek(); }
        void take() { s.take(); }
    } source{*this};
    const integer::Read r = integer::read_from(source);
    last_.end = pos_;
    if (r.status != integer::Read::ok) {
        fail_ = true;
        return false;
    }
    value = r.value;
    return true;
}

bool TextScan::word(std::string* out)
{
    last_ = {line_, pos_, pos_};
    if (fail_ || eof_) {
        fail_ = true;
        return false;
    }
    for (;;) {
        const int c = peek();
        if (c < 0) {
            fail_ = true;
            return false;
        }
        if (c != '\0' && !is_blank(c)) break;
        take();
    }
    last_ = {line_, pos_, pos_};
    // Stops at a NUL as well as at the end, since both fail c > 0. Bytes beyond keep_ are still
    // taken, so the next read starts after the whole word.
    for (int c = peek(); c > 0 && !is_blank(c); c = peek()) {
        if (out && out->size() < keep_) out->push_back(static_cast<char>(c));
        take();
    }
    last_.end = pos_;
    return true;
}

bool TextScan::read_word(std::string& w)
{
    w.clear();
    return word(&w);
}

bool TextScan::skip_word() { return word(nullptr); }

bool TextScan::read_line(std::string& line)
{
    last_ = {line_, pos_, pos_};
    if (fail_) return false;
    line.clear();
    bool any = false;
    for (;;) {
        if (pos_ == in_.size()) {
            eof_ = true;
            if (!any) {
                fail_ = true;
                return false;
            }
            break;
        }
        const char c = in_[pos_];
        take();
        any = true;
        if (c == '\n') break;
        if (line.size() < keep_) line.push_back(c);
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    last_.end = last_.begin + line.size();
    return true;
}

void TextScan::skip_lines(int n)
{
    for (int i = 0; i < n && !fail_; ++i) {
        if (eof_) {   // as a stream's ignore, which fails on a stream already at its end
            fail_ = true;
            return;
        }
        for (;;) {
            if (pos_ == in_.size()) {
                eof_ = true;
                break;
            }
            const char c = in_[pos_];
            take();
            if (c == '\n') break;
        }
    }
}

int TextScan::lines() const { return pos_ == 0 ? 0 : ended_line_ ? line_ - 1 : line_; }

} // namespace formats
