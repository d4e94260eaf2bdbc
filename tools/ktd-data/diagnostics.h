// Errors and warnings tied to line numbers, and how they are printed.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace ktdtool {

enum class Severity { Error, Warning };

struct Diagnostic {
    int line;   // 1-based; 0 for the file as a whole
    Severity severity;
    std::string message;
};

class Diagnostics {
public:
    void error(int line, std::string message);
    void warning(int line, std::string message);
    void append(const Diagnostics& other);

    const std::vector<Diagnostic>& items() const { return items_; }
    int errors() const { return errors_; }
    int warnings() const { return warnings_; }

    // "FILE:LINE: message" for errors and "FILE:LINE: warning: message" for warnings,
    // in line order. After `limit` messages the rest are only counted.
    void print(std::ostream& out, const std::string& file, std::size_t limit = 200) const;

private:
    std::vector<Diagnostic> items_;
    int errors_ = 0;
    int warnings_ = 0;
};

// "1 error", "3 warnings".
std::string count_of(int n, const char* singular, const char* plural);

}  // namespace ktdtool
