// Errors and warnings tied to line numbers, and how they are printed.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace ktdtool {

enum class Severity { Error, Warning };

struct Diagnostic {
    int line;   // 1-based; 0 for the file as a whole
    Severity severity;
    std::string message;
};

// Only the first messages by line are kept, far more than are ever printed; the others
// are counted, so a file with a fault on every line takes no more memory than a few.
class Diagnostics {
public:
    void error(int line, std::string message);
    void warning(int line, std::string message);
    void append(const Diagnostics& other);
    // Gives every message the line `line_of(line)`; line_of keeps the order of lines.
    template <class LineOf>
    void renumber(LineOf line_of)
    {
        for (Diagnostic& d : items_)
            d.line = line_of(d.line);
    }

    const std::vector<Diagnostic>& items() const { return items_; }
    int errors() const { return errors_; }
    int warnings() const { return warnings_; }

    // "FILE:LINE: message" for errors and "FILE:LINE: warning: message" for warnings,
    // in line order. After `limit` messages the rest are only counted.
    void print(std::string& out, const std::string& file, std::size_t limit = 200) const;
    // The same with each place (a line, or what the messages carry instead) written as
    // `place` words it, after the file name and before the message's colon.
    void print(std::string& out, const std::string& file, std::size_t limit,
               const std::function<std::string(int)>& place) const;

private:
    void add(Diagnostic d);

    static constexpr std::size_t kept = 1000;
    std::vector<Diagnostic> items_;
    int unlisted_ = 0;
    int errors_ = 0;
    int warnings_ = 0;
};

// "1 error", "3 warnings".
std::string count_of(int n, const char* singular, const char* plural);

}  // namespace ktdtool
